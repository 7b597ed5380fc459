#include "formats/tags/id3v2_writer.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "formats/tags/id3v2_convert.h"
#include "formats/tags/id3v2_fields.h"
#include "formats/tags/id3v2_text.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The slots of year and track stay empty, because those are numbers: their changes are found by
// comparing the numbers, and FieldFrame makes their text itself.
std::array<std::u16string, kId3FieldCount> TextsOf(const Id3Values& v) {
  std::array<std::u16string, kId3FieldCount> t;
  t[kFieldTitle] = v.title;
  t[kFieldArtist] = v.artist;
  t[kFieldAlbum] = v.album;
  t[kFieldGenre] = v.genreText;
  t[kFieldComments] = v.comments;
  t[kFieldComposer] = v.composer;
  t[kFieldUrl] = v.url;
  t[kFieldEncodedBy] = v.encodedBy;
  t[kFieldCopyright] = v.copyright;
  t[kFieldOriginalArtist] = v.originalArtist;
  return t;
}

// Widens each char to one UTF-16 unit, which is right for ASCII only; here it gets nothing but
// digits.
std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// What the old track text had after its number: "/12" of "03/12".
std::u16string TrackTotal(std::u16string_view oldTrack) {
  // The slash stays in the result, so it can be put straight behind a new number: "03/12" changed
  // to track 5 becomes "5/12". Without a slash there is no total to keep.
  const std::size_t slash = oldTrack.find(u'/');
  return slash == std::u16string_view::npos ? std::u16string() : std::u16string(oldTrack.substr(slash));
}

// The frame is borrowed from the caller's old tags. A null one stands for a field that had no
// frame, and then the new frame gets the default language and description.
struct OldFrame {
  int version = 3;
  const Id3v2Frame* frame = nullptr;
};

// The language and description a replaced comment keeps, and the
// description a replaced link keeps.
void OldPrefix(const OldFrame& old, std::size_t field, std::array<std::uint8_t, 3>& language,
               std::u16string& description) {
  // Both early returns leave the caller's defaults as they are, "eng" and an empty description.
  if (!old.frame) return;
  std::optional<ByteSpan> content = old.frame->Content(old.version);
  if (!content) return;
  // Four bytes are the encoding byte and the three language bytes, so the copy from index 1 stays
  // inside the content.
  if (field == kFieldComments && content->size() >= 4) {
    std::copy_n(content->begin() + 1, 3, language.begin());
    description = ReadCommentContent(old.version, *content).description;
  } else if (field == kFieldUrl) {
    description = ReadLinkContent(*content).description;
  }
}

// Text in the encoding a tag of the version writes it in.
std::uint8_t EncodingFor(int version, std::u16string_view text) {
  const std::uint8_t encoding = ChooseId3Encoding(text);
  return version >= 4 && encoding != kId3Latin1 ? std::uint8_t{kId3Utf8} : encoding;
}

void AppendText(Bytes& out, std::uint8_t encoding, std::u16string_view text, bool terminated) {
  if (encoding != kId3Utf8) {
    AppendId3String(out, encoding, text, terminated);
    return;
  }
  const std::string utf8 = Utf16ToUtf8(text.substr(0, text.find(u'\0')));
  out.insert(out.end(), utf8.begin(), utf8.end());
  if (terminated) out.push_back(0);
}

// The new frame of a field; empty for a value that writes none.
Bytes FieldFrame(std::size_t field, const Id3Values& values, const std::u16string& text,
                 const Id3v2Fields& oldFields, const OldFrame& old, int version) {
  std::u16string value = text;
  if (field == kFieldYear) {
    if (values.year <= 0) return {};
    value = U16(std::to_string(values.year));
  } else if (field == kFieldTrack) {
    if (values.track <= 0) return {};
    value = U16(std::to_string(values.track)) + TrackTotal(oldFields.text[kFieldTrack]);
  }
  value = value.substr(0, value.find(u'\0'));
  if (value.empty()) return {};

  Bytes body;
  // The link of an artist's page (WOAR) the field was read from stays one.
  const bool page = field == kFieldUrl && old.frame && Id3v23IdOf(old.version, old.frame->id) == "WOAR";
  if (page) {
    AppendText(body, kId3Latin1, value, false);
  } else if (field == kFieldComments || field == kFieldUrl) {
    std::array<std::uint8_t, 3> language = {'e', 'n', 'g'};
    std::u16string description;
    OldPrefix(old, field, language, description);
    const std::uint8_t encoding =
        field == kFieldUrl ? EncodingFor(version, description)
                           : EncodingFor(version, ChooseId3Encoding(description) == kId3Latin1 ? value : description + value);
    body.push_back(encoding);
    if (field == kFieldComments) body.insert(body.end(), language.begin(), language.end());
    AppendText(body, encoding, description, true);
    // A link is 8-bit text whatever the encoding of its description.
    AppendText(body, field == kFieldUrl ? std::uint8_t{kId3Latin1} : encoding, value, false);
  } else {
    const std::uint8_t encoding = EncodingFor(version, value);
    body.push_back(encoding);
    AppendText(body, encoding, value, false);
  }
  const std::string_view id = page                                      ? std::string_view("WOAR")
                              : field == kFieldYear && version >= 4 ? std::string_view("TDRC")
                                                                     : kId3FieldFrames[field];
  return version >= 4 ? Id3v24FrameBytes(id, 0, body) : Id3v23FrameBytes(id, 0, body);
}

void Append(Id3v2OutFrames& out, Bytes frame) {
  if (!frame.empty()) out.push_back({std::move(frame)});
}

// A large frame kept as it is: its header and the body's first bytes, the
// rest of the body where it lies in the file.
Id3v2OutFrame KeptFrame(const Id3v2Frame& frame, int version) {
  Id3v2OutFrame out;
  out.bytes = Id3v23FrameBytes(frame.id, frame.flags, frame.body);
  const auto stored = static_cast<std::uint32_t>(frame.storedSize);
  version == 4 ? StoreSynchsafe32(out.bytes.data() + 4, stored) : StoreBe32(out.bytes.data() + 4, stored);
  out.restAt = frame.bodyOffset + static_cast<std::int64_t>(frame.body.size());
  out.restSize = frame.storedSize - static_cast<std::int64_t>(frame.body.size());
  return out;
}

// A frame as the written version holds it: a frame of that version stays
// as it is (ID3v2.4's unsynchronisation, already removed, no longer flagged).
void CarryOver(Id3v2OutFrames& out, const Id3v2Tag& tag, const Id3v2Frame& frame, int version,
               Diagnostics& diagnostics) {
  const int from = tag.header.majorVersion;
  if (frame.headOnly && from == version && frame.bodyOffset >= 0 &&
      frame.storedSize >= static_cast<std::int64_t>(frame.body.size())) {
    out.push_back(KeptFrame(frame, version));
    return;
  }
  if (version == 4 && from == 4) {
    if (frame.loaded) Append(out, Id3v24FrameBytes(frame.id, static_cast<std::uint16_t>(frame.flags & ~0x0002u), frame.body));
    return;
  }
  for (Bytes& converted : ToId3v23Frames(from, frame, diagnostics)) Append(out, std::move(converted));
}

std::array<std::uint8_t, 10> TagHeader(std::size_t total, int version) {
  std::array<std::uint8_t, 10> header = {'I', 'D', '3', static_cast<std::uint8_t>(version == 4 ? 4 : 3), 0, 0};
  StoreSynchsafe32(header.data() + 6, static_cast<std::uint32_t>(total - 10));
  return header;
}

// TDAT and TIME: the day and time of the year a TYER holds.
bool IsPartOfTheDate(std::string_view id23) { return id23 == "TDAT" || id23 == "TIME"; }

}  // namespace

Id3FieldSet ChangedId3Fields(const Id3Values& was, const Id3Values& now, const Id3FieldSet& edited) {
  const std::array<std::u16string, kId3FieldCount> texts = TextsOf(now), oldTexts = TextsOf(was);
  Id3FieldSet changed;
  for (std::size_t f = 0; f < kId3FieldCount; ++f) changed[f] = texts[f] != oldTexts[f];
  changed[kFieldYear] = now.year != was.year;
  changed[kFieldTrack] = now.track != was.track;
  return changed & edited;
}

int Id3v2VersionToWrite(const std::vector<Id3v2Tag>& old) {
  if (old.empty()) return 3;
  const int first = old.front().header.majorVersion;
  for (const Id3v2Tag& tag : old) {
    if (tag.header.majorVersion != first) return 3;
  }
  return first == 4 ? 4 : 3;
}

Id3v2OutFrames BuildId3v2FrameList(const std::vector<Id3v2Tag>& old, const Id3Values& values, Diagnostics& diagnostics,
                                   const Id3v2BuildOptions& options) {
  const StackedId3v2Fields stacked = ReadStackedId3v2Fields(old);
  const Id3v2Fields& oldFields = stacked.fields;
  const Id3FieldSet changed = ChangedId3Fields(Id3v2Values(oldFields), values, options.edited);
  const std::array<std::u16string, kId3FieldCount> texts = TextsOf(values);
  const int outVersion = options.version;

  Id3v2OutFrames out;
  std::set<std::string> idsOfFirst;
  for (std::size_t t = 0; t < old.size(); ++t) {
    const Id3v2Tag& tag = old[t];
    const int version = tag.header.majorVersion;
    for (std::size_t i = 0; i < tag.frames.size(); ++i) {
      const Id3v2Frame& frame = tag.frames[i];
      const std::string_view id = Id3v23IdOf(version, frame.id);
      const std::string ownId(id.empty() ? std::string_view(frame.id) : id);
      const int field = Id3FieldOfFrame(id);
      // The frame a field was read from, in whichever tag it stood.
      const bool isSource = field >= 0 && stacked.tag[static_cast<std::size_t>(field)] == static_cast<int>(t) &&
                            oldFields.frame[static_cast<std::size_t>(field)] == static_cast<int>(i);
      if (changed[kFieldYear] && IsPartOfTheDate(id)) continue;  // the old date's day and time
      if (t > 0 && !isSource) {
        // Behind the first tag: what the first has no frame of, but no
        // second value of a field.
        // Other comments and links than the field's are keys of their own.
        const bool ownKey = field < 0 || field == kFieldComments || field == kFieldUrl;
        if (idsOfFirst.count(ownId) == 0 && ownKey) CarryOver(out, tag, frame, outVersion, diagnostics);
        continue;
      }
      if (t == 0) idsOfFirst.insert(ownId);
      // ID3v2.4's recording time becomes TYER: a TYER beside it would be a second year.
      if (field == kFieldYear && version == 4 && outVersion == 3 && !isSource) continue;
      if (field < 0 || !changed[static_cast<std::size_t>(field)]) {
        CarryOver(out, tag, frame, outVersion, diagnostics);
        continue;
      }
      const auto f = static_cast<std::size_t>(field);
      if (isSource) {
        Append(out, FieldFrame(f, values, texts[f], oldFields, {version, &frame}, outVersion));
      } else if (f == kFieldComments || f == kFieldUrl) {
        CarryOver(out, tag, frame, outVersion, diagnostics);  // another comment, another link
      }
      // Repeats of a changed field would contradict its new value.
    }
  }
  for (std::size_t f = 0; f < kId3FieldCount; ++f) {
    if (changed[f] && stacked.tag[f] < 0) Append(out, FieldFrame(f, values, texts[f], oldFields, {}, outVersion));
  }
  return out;
}

std::vector<std::uint8_t> BuildId3v2Frames(const std::vector<Id3v2Tag>& old, const Id3Values& values,
                                           Diagnostics& diagnostics, const Id3v2BuildOptions& options) {
  return JoinedId3v2Frames(BuildId3v2FrameList(old, values, diagnostics, options));
}

std::vector<std::uint8_t> JoinedId3v2Frames(const Id3v2OutFrames& frames) {
  Bytes out;
  out.reserve(static_cast<std::size_t>(Id3v2FramesSize(frames)));
  for (const Id3v2OutFrame& frame : frames) out.insert(out.end(), frame.bytes.begin(), frame.bytes.end());
  return out;
}

std::int64_t Id3v2FramesSize(const Id3v2OutFrames& frames) {
  std::int64_t size = 0;
  for (const Id3v2OutFrame& frame : frames) size += frame.size();
  return size;
}

std::optional<std::vector<std::uint8_t>> AssembleId3v2Tag(const std::vector<std::uint8_t>& frames, std::size_t total,
                                                          int version) {
  if (total > kLargestId3v2Tag || frames.size() + 10 > total) return std::nullopt;
  Bytes tag(total, 0);
  const std::array<std::uint8_t, 10> header = TagHeader(total, version);
  std::copy(header.begin(), header.end(), tag.begin());
  std::copy(frames.begin(), frames.end(), tag.begin() + 10);
  return tag;
}

std::optional<BytePieces> AssembleId3v2TagPieces(const Id3v2OutFrames& frames, std::int64_t total, int version) {
  const std::int64_t framesSize = Id3v2FramesSize(frames);
  if (total < 0 || static_cast<std::uint64_t>(total) > kLargestId3v2Tag || framesSize + 10 > total) return std::nullopt;
  BytePieces tag;
  tag.Append(TagHeader(static_cast<std::size_t>(total), version));
  for (const Id3v2OutFrame& frame : frames) {
    tag.Append(frame.bytes);
    tag.AppendKept(frame.restAt, frame.restSize);
  }
  tag.AppendZeros(total - 10 - framesSize);
  return tag;
}

// 5,000 bytes of frames give 500, raised to 1024; 200,000 give 20,000; 1,000,000 give 100,000,
// lowered to 65,536.
std::size_t Id3v2PaddingFor(std::size_t framesSize) {
  // A tenth of the frames, between 1 KiB and 64 KiB.
  return std::clamp<std::size_t>(framesSize / 10, 1024, 64 * 1024);
}

}  // namespace audioinfo
