#include "formats/tags/id3v2_convert.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "formats/tags/id3v2_picture.h"
#include "formats/tags/id3v2_reader.h"
#include "formats/tags/id3v2_text.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes that begin with one byte, with room for more (built so, not from a
// one-element list, which some compilers then believe can't grow).
Bytes StartingWith(std::uint8_t first, std::size_t room) {
  Bytes out;
  out.reserve(1 + room);
  out.push_back(first);
  return out;
}

bool IsUnicodeOnlyIn24(std::uint8_t encoding) { return encoding == kId3Utf16Be || encoding == kId3Utf8; }

std::vector<std::u16string> AllStrings(std::uint8_t encoding, ByteSpan bytes) {
  std::vector<std::u16string> strings;
  Id3StringReader reader(encoding, bytes);
  while (!reader.AtEnd()) strings.push_back(reader.Next());
  return strings;
}

// The strings as they are stored, terminators left out, cut where
// Id3StringReader cuts them.
std::vector<ByteSpan> StoredStrings(std::uint8_t encoding, ByteSpan bytes) {
  std::vector<ByteSpan> strings;
  const bool wide = encoding == kId3Utf16 || encoding == kId3Utf16Be;
  std::size_t at = 0;
  while (at < bytes.size()) {
    ByteSpan rest = bytes.subspan(at);
    std::size_t end = 0;
    if (wide) {
      while (end + 1 < rest.size() && (rest[end] != 0 || rest[end + 1] != 0)) end += 2;
    } else {
      while (end < rest.size() && rest[end] != 0) ++end;
    }
    strings.push_back(rest.first(std::min(end, rest.size())));
    at += std::min(end + (wide ? 2 : 1), rest.size());
  }
  return strings;
}

// Text with a list of values after an optional description, after `prefix`
// bytes (COMM's and USLT's language): T*** frames, TXXX, COMM, USLT. ID3v2.3
// holds one value in ISO-8859-1 or UTF-16: a list is joined by "/" (as the
// reader joins ID3v2.4's), UTF-8 and UTF-16BE become UTF-16.
Bytes TextContent(ByteSpan content, std::size_t prefix, bool described) {
  const std::uint8_t encoding = content[0];
  if (content.size() < 1 + prefix) return Bytes(content.begin(), content.end());
  const ByteSpan strings = content.subspan(1 + prefix);
  const std::vector<ByteSpan> stored = StoredStrings(encoding, strings);
  const std::size_t firstValue = described ? 1 : 0;
  const bool oneValue = std::all_of(stored.begin() + static_cast<std::ptrdiff_t>(std::min(firstValue + 1, stored.size())),
                                    stored.end(), [](ByteSpan s) { return s.empty(); });
  if (!IsUnicodeOnlyIn24(encoding) && oneValue) return Bytes(content.begin(), content.end());

  Bytes out(content.begin(), content.begin() + 1 + static_cast<std::ptrdiff_t>(prefix));
  if (encoding == kId3Latin1 || encoding > kId3Utf8) {
    // 8-bit text: joined byte for byte, whatever the code page.
    if (described) {
      if (!stored.empty()) out.insert(out.end(), stored[0].begin(), stored[0].end());
      out.push_back(0);
    }
    bool first = true;
    for (std::size_t i = firstValue; i < stored.size(); ++i) {
      if (stored[i].empty()) continue;
      if (!first) out.push_back('/');
      out.insert(out.end(), stored[i].begin(), stored[i].end());
      first = false;
    }
    return out;
  }
  out[0] = kId3Utf16;
  std::vector<std::u16string> decoded = AllStrings(encoding, strings);
  if (described) AppendId3String(out, kId3Utf16, decoded.empty() ? std::u16string() : decoded[0], true);
  AppendId3String(out, kId3Utf16, JoinId3Values(decoded, firstValue), false);
  return out;
}

// A list of strings (TIPL, IPLS: pairs of role and name), each terminated.
Bytes ListContent(ByteSpan content) {
  const std::uint8_t encoding = content[0];
  if (!IsUnicodeOnlyIn24(encoding)) return Bytes(content.begin(), content.end());
  Bytes out = StartingWith(kId3Utf16, 2 * content.size());
  for (const std::u16string& s : AllStrings(encoding, content.subspan(1))) AppendId3String(out, kId3Utf16, s, true);
  return out;
}

// WXXX (a link after the description) and APIC (a MIME type and a picture
// type before it, the picture after it): the description in UTF-16.
Bytes DescribedContent(ByteSpan content, std::size_t prefix) {
  const std::uint8_t encoding = content[0];
  if (!IsUnicodeOnlyIn24(encoding) || content.size() < 1 + prefix) return Bytes(content.begin(), content.end());
  Bytes out = StartingWith(kId3Utf16, 2 * content.size());
  out.insert(out.end(), content.begin() + 1, content.begin() + 1 + static_cast<std::ptrdiff_t>(prefix));
  Id3StringReader reader(encoding, content.subspan(1 + prefix));
  AppendId3String(out, kId3Utf16, reader.Next(), true);
  ByteSpan rest = reader.Rest();
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// What comes before APIC's description: the MIME type, its zero byte and
// the picture type.
std::size_t PicturePrefix(ByteSpan content) {
  auto zero = std::find(content.begin() + 1, content.end(), 0);
  if (zero == content.end()) return content.size();
  return static_cast<std::size_t>(zero - (content.begin() + 1)) + 2;
}

Bytes Id3v24ContentAs23(std::string_view id, ByteSpan content) {
  if (content.empty()) return {};
  if (id == "TXXX") return TextContent(content, 0, true);
  if (id == "TIPL" || id == "TMCL" || id == "IPLS") return ListContent(content);
  if (id.starts_with("T")) return TextContent(content, 0, false);
  if (id == "COMM" || id == "USLT") return TextContent(content, 3, true);
  if (id == "WXXX") return DescribedContent(content, 0);
  if (id == "APIC") return DescribedContent(content, PicturePrefix(content));
  return Bytes(content.begin(), content.end());
}

Bytes LatinText(std::string_view text) {
  Bytes out = StartingWith(kId3Latin1, text.size());
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

bool AllDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// TDRC "yyyy-MM-ddTHH:mm:ss" as TYER "yyyy", TDAT "ddMM" and TIME "HHmm";
// nothing when the time does not begin with a year. The year is written as
// the number the time begins with, so that it reads as before.
std::vector<Bytes> RecordingTimeAs23(ByteSpan content, std::string_view yearId) {
  std::vector<std::u16string> values = DecodeId3Strings(content[0], content.subspan(1));
  std::string time;
  for (char16_t c : values.empty() ? std::u16string() : values[0]) time.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  const std::int32_t year = ParseLeadingInteger(time);
  if (year == 0) return {};
  std::vector<Bytes> frames;
  frames.push_back(Id3v23FrameBytes(yearId, 0, LatinText(std::to_string(year))));
  if (yearId != "TYER") return frames;
  if (time.size() >= 10 && AllDigits(time.substr(0, 4)) && time[4] == '-' && time[7] == '-' &&
      AllDigits(time.substr(5, 2)) && AllDigits(time.substr(8, 2))) {
    frames.push_back(Id3v23FrameBytes("TDAT", 0, LatinText(time.substr(8, 2) + time.substr(5, 2))));
    if (time.size() >= 16 && time[10] == 'T' && time[13] == ':' && AllDigits(time.substr(11, 2)) &&
        AllDigits(time.substr(14, 2))) {
      frames.push_back(Id3v23FrameBytes("TIME", 0, LatinText(time.substr(11, 2) + time.substr(14, 2))));
    }
  }
  return frames;
}

std::uint16_t Flags23Of(const Id3v2FrameFormat& f) {
  return static_cast<std::uint16_t>((f.tagAlterDiscard ? 0x8000 : 0) | (f.fileAlterDiscard ? 0x4000 : 0) |
                                    (f.readOnly ? 0x2000 : 0) | (f.compressed ? 0x0080 : 0) |
                                    (f.encrypted ? 0x0040 : 0) | (f.grouped ? 0x0020 : 0));
}

void NoteDropped(Diagnostics& diagnostics, const Id3v2Frame& frame, const char* why) {
  diagnostics.Note("id3v2-frame-dropped", frame.offset, [&] { return "frame " + frame.id + " not kept: " + why; });
}

std::vector<Bytes> FromId3v24(const Id3v2Frame& frame, Diagnostics& diagnostics, bool embedded = false);

// The fields before the frames that CHAP and CTOC embed: the element
// identifier, then CHAP's four times and offsets, or CTOC's flags and its
// list of child identifiers. None when they run past the content.
std::optional<std::size_t> ChapterFieldsSize(std::string_view id, ByteSpan content) {
  std::size_t at = 0;
  auto skipIdentifier = [&] {
    const auto zero = std::find(content.begin() + static_cast<std::ptrdiff_t>(at), content.end(), 0);
    if (zero == content.end()) return false;
    at = static_cast<std::size_t>(zero - content.begin()) + 1;
    return true;
  };
  if (!skipIdentifier()) return std::nullopt;
  if (id == "CHAP") {
    at += 16;
  } else {
    if (at + 2 > content.size()) return std::nullopt;
    const std::uint8_t children = content[at + 1];  // after the flags
    at += 2;
    for (int i = 0; i < children; ++i) {
      if (!skipIdentifier()) return std::nullopt;
    }
  }
  if (at > content.size()) return std::nullopt;
  return at;
}

bool IsFrameIdByte(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The frames embedded after a chapter's fields, read with 7-bit or plain
// sizes; none when they do not line up with the content's end.
std::optional<std::vector<Id3v2Frame>> EmbeddedFrames(ByteSpan bytes, std::int64_t offset, bool synchsafe) {
  std::vector<Id3v2Frame> frames;
  std::size_t at = 0;
  while (at < bytes.size() && bytes[at] != 0) {  // a zero byte: padding
    if (bytes.size() - at < 10) return std::nullopt;
    const std::uint8_t* header = bytes.data() + at;
    Id3v2Frame frame;
    frame.id.assign(reinterpret_cast<const char*>(header), 4);
    if (!std::all_of(frame.id.begin(), frame.id.end(), IsFrameIdByte)) return std::nullopt;
    if (synchsafe && ((header[4] | header[5] | header[6] | header[7]) & 0x80) != 0) return std::nullopt;
    const std::size_t length = synchsafe ? LoadSynchsafe32(header + 4) : LoadBe32(header + 4);
    frame.flags = LoadBe16(header + 8);
    at += 10;
    if (length > bytes.size() - at) return std::nullopt;
    frame.body.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
    if (FrameFormatOf(4, frame.flags).unsynchronised) frame.body = RemoveUnsynchronisation(frame.body);
    frame.offset = offset;
    frame.loaded = true;
    frames.push_back(std::move(frame));
  }
  return frames;
}

// CHAP and CTOC with their embedded ID3v2.4 frames as ID3v2.3 frames (a
// chapter's title and picture): left with 7-bit sizes, a tag of ID3v2.3
// would hold frames no reader finds. None when the frames can't be read:
// the content then stays as it is.
std::optional<Bytes> ChapterContentAs23(const Id3v2Frame& chapter, ByteSpan content, Diagnostics& diagnostics) {
  const std::optional<std::size_t> fields = ChapterFieldsSize(chapter.id, content);
  if (!fields) return std::nullopt;
  const ByteSpan embedded = content.subspan(*fields);
  std::optional<std::vector<Id3v2Frame>> frames = EmbeddedFrames(embedded, chapter.offset, true);
  if (!frames) frames = EmbeddedFrames(embedded, chapter.offset, false);
  if (!frames) return std::nullopt;
  Bytes out(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(*fields));
  for (const Id3v2Frame& frame : *frames) {
    for (const Bytes& converted : FromId3v24(frame, diagnostics, true)) out.insert(out.end(), converted.begin(), converted.end());
  }
  return out;
}

// `embedded`: a frame inside a chapter, whose own chapters are left as they are.
std::vector<Bytes> FromId3v24(const Id3v2Frame& frame, Diagnostics& diagnostics, bool embedded) {
  const Id3v2FrameFormat f = FrameFormatOf(4, frame.flags);
  ByteCursor extras(frame.body);
  const std::uint8_t group = f.grouped ? extras.U8() : 0;
  const std::uint8_t method = f.encrypted ? extras.U8() : 0;
  const std::uint32_t dataLength = f.dataLength ? extras.Synchsafe32() : 0;
  if (extras.failed()) {
    NoteDropped(diagnostics, frame, "its flags claim more bytes than it has");
    return {};
  }
  ByteSpan content = extras.Rest();
  if (f.compressed && !f.dataLength) {
    NoteDropped(diagnostics, frame, "it is compressed without its length");
    return {};
  }
  if (content.empty()) {
    NoteDropped(diagnostics, frame, "it holds nothing but its flags' fields");
    return {};
  }
  std::string id = frame.id;
  Bytes converted;
  if (!f.compressed && !f.encrypted && !content.empty()) {
    if (id == "TDRC" || id == "TDOR") {
      std::vector<Bytes> date = RecordingTimeAs23(content, id == "TDRC" ? "TYER" : "TORY");
      if (!date.empty()) return date;
    }
    if (id == "TIPL") id = "IPLS";
    std::optional<Bytes> chapter;
    if ((id == "CHAP" || id == "CTOC") && !embedded) chapter = ChapterContentAs23(frame, content, diagnostics);
    converted = chapter ? std::move(*chapter) : Id3v24ContentAs23(id, content);
    content = converted;
  }
  // ID3v2.3 puts the extras in another order, the decompressed size first.
  Bytes body;
  if (f.compressed) {
    body.resize(4);
    StoreBe32(body.data(), dataLength);
  }
  if (f.encrypted) body.push_back(method);
  if (f.grouped) body.push_back(group);
  body.insert(body.end(), content.begin(), content.end());
  return {Id3v23FrameBytes(id, Flags23Of(f), body)};
}

std::vector<Bytes> FromId3v22(const Id3v2Frame& frame, Diagnostics& diagnostics) {
  const std::string_view id = Id3v23IdOf(2, frame.id);
  if (id.empty()) {
    NoteDropped(diagnostics, frame, "ID3v2.3 has no frame for it");
    return {};
  }
  if (id == "APIC" && frame.body.size() >= 5) {
    // PIC: encoding, a three-letter image format, picture type, description, data.
    Bytes body = StartingWith(frame.body[0], frame.body.size() + 16);
    const std::string mime =
        MimeOfPictureFormat(std::string_view(reinterpret_cast<const char*>(frame.body.data() + 1), 3));
    body.insert(body.end(), mime.begin(), mime.end());
    body.push_back(0);
    body.insert(body.end(), frame.body.begin() + 4, frame.body.end());
    return {Id3v23FrameBytes(id, 0, body)};
  }
  return {Id3v23FrameBytes(id, 0, frame.body)};
}

}  // namespace

std::vector<std::uint8_t> Id3v23FrameBytes(std::string_view id, std::uint16_t flags, ByteSpan body) {
  Bytes out;
  out.reserve(10 + body.size());
  out.insert(out.end(), id.begin(), id.end());
  out.resize(10);
  StoreBe32(out.data() + 4, static_cast<std::uint32_t>(body.size()));
  StoreBe16(out.data() + 8, flags);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<std::uint8_t> Id3v24FrameBytes(std::string_view id, std::uint16_t flags, ByteSpan body) {
  Bytes out = Id3v23FrameBytes(id, flags, body);
  StoreSynchsafe32(out.data() + 4, static_cast<std::uint32_t>(body.size()));
  return out;
}

std::vector<std::vector<std::uint8_t>> ToId3v23Frames(int majorVersion, const Id3v2Frame& frame,
                                                      Diagnostics& diagnostics) {
  if (!frame.loaded) return {};
  if (majorVersion == 2) return FromId3v22(frame, diagnostics);
  if (majorVersion == 4) return FromId3v24(frame, diagnostics);
  return {Id3v23FrameBytes(frame.id, frame.flags, frame.body)};
}

}  // namespace audioinfo
