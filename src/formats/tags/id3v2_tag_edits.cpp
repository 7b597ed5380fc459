/*
 * Turns changed tag keys and pictures into ID3v2 frames and merges them into a tag's existing
 * frame list. Id3v2TagEditsOf collects the changes from the state, and ApplyId3v2TagEdits walks
 * the old frames in order, moving unchanged ones across and putting a changed key's new frames
 * where its first old frame stood. Id3v2FramesOfKey builds those frames: contents are put together
 * in ID3v2.4's form first, and AsVersion passes them through the conversion when the tag is
 * ID3v2.3. Pictures take a path of their own, AddPictureFrames, as a large image may lie partly in
 * the file and not in memory.
 */
#include "formats/tags/id3v2_tag_edits.h"

#include <algorithm>

#include "formats/tags/id3v2_convert.h"
#include "formats/tags/id3v2_native.h"
#include "formats/tags/id3v2_picture.h"
#include "formats/tags/id3v2_text.h"
#include "model/read_snapshot.h"
#include "model/tag_family.h"
#include "model/tag_state.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

using Bytes = std::vector<std::uint8_t>;

bool IsFrameIdChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The length test matters: the id is cut from the front of a key, so a key of fewer than four
// characters arrives here shorter.
bool IsFrameId(std::string_view id) { return id.size() == 4 && std::all_of(id.begin(), id.end(), IsFrameIdChar); }

// ISO-8859-1 when every string is in it, else UTF-8 (ID3v2.4's; an
// ID3v2.3 tag gets UTF-16 from the conversion).
std::uint8_t EncodingOf(const std::vector<std::string_view>& strings) {
  for (std::string_view s : strings) {
    if (ChooseId3Encoding(Utf8ToUtf16(s)) != kId3Latin1) return kId3Utf8;
  }
  return kId3Latin1;
}

// Text is cut at its first zero, as a reader would take a zero inside it for the terminator and
// read the rest as another string.
void AppendString(Bytes& out, std::uint8_t encoding, std::string_view text, bool terminated) {
  text = UpToFirstZero(text);
  if (encoding == kId3Utf8) {
    out.insert(out.end(), text.begin(), text.end());
    if (terminated) out.push_back(0);
  } else {
    AppendId3String(out, encoding, Utf8ToUtf16(text), terminated);
  }
}

// Values one after the other, each but the last terminated (ID3v2.4's lists).
void AppendList(Bytes& out, std::uint8_t encoding, const std::vector<std::string>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) AppendString(out, encoding, values[i], i + 1 < values.size());
}

// The slash depends on the text so far, not on the position: "a", "", "b" gives "a//b", while "",
// "a" gives just "a".
std::string Joined(const std::vector<std::string>& values) {
  std::string joined;
  for (const std::string& v : values) joined += (joined.empty() ? "" : "/") + v;
  return joined;
}

// Writes no terminator, so a caller that needs one adds it. A UTF-16 unit above 0xFF becomes '?',
// which makes two of them for a character outside the basic plane.
void AppendLatin1(Bytes& out, std::string_view utf8) {
  for (char16_t c : Utf8ToUtf16(UpToFirstZero(utf8))) out.push_back(c <= 0xFF ? static_cast<std::uint8_t>(c) : '?');
}

// The content must be in ID3v2.4's form whatever the target version, as the frame is handed to the
// conversion as one of version 4. One content can come back as several ID3v2.3 frames, hence the
// list.
std::vector<Bytes> AsVersion(std::string_view id, const Bytes& content, int version, Diagnostics& diagnostics) {
  if (version >= 4) return {Id3v24FrameBytes(id, 0, content)};
  Id3v2Frame frame;
  frame.id = std::string(id);
  frame.loaded = true;
  frame.body = content;
  return ToId3v23Frames(4, frame, diagnostics);
}

// The description (and for COMM and USLT the language) of a key after its identifier.
struct KeyParts {
  std::string description;
  std::string language = "eng";
};
// Skips the four-character identifier and its colon, then splits at the last colon, so colons in
// the description survive: "COMM:a:b:deu" gives the description "a:b" and the language "deu".
// Without a three-character language, "eng" stays. For TXXX, WXXX and UFID the whole rest is the
// description.
KeyParts PartsOf(std::string_view canonical, bool withLanguage) {
  KeyParts parts;
  std::string_view rest = canonical.size() > 5 ? canonical.substr(5) : std::string_view();
  if (withLanguage) {
    const std::size_t last = rest.rfind(':');
    if (last != std::string_view::npos) {
      const std::string_view language = rest.substr(last + 1);
      if (language.size() == 3) parts.language = std::string(language);
      rest = rest.substr(0, last);
    }
  }
  parts.description = std::string(rest);
  return parts;
}

// The native key of a frame of the new tag: only text frames have one, and
// their bodies are always whole in memory.
std::string NativeKeyOf(int version, const Id3v2OutFrame& out) {
  // An empty result tells ApplyId3v2TagEdits to carry the frame over untouched.
  if (out.restSize > 0 || !IsId3v2TextFrame(Id3v23IdOf(version, out.id()))) return {};
  Id3v2Frame frame;
  frame.id = std::string(out.id());
  frame.flags = out.flags();
  frame.loaded = true;
  frame.body.assign(out.body().begin(), out.body().end());
  return Id3v2NativeKeyOf(version, frame);
}

// The fields of a picture frame of the new tag, from its body's start in memory.
std::optional<Id3v2PictureFields> PictureFieldsOf(int version, const Id3v2OutFrame& frame) {
  return Id3v2PictureFieldsOf(version, frame.flags(), frame.body());
}

// Unlike AsVersion this converts nothing: the body must already be in the version's own form. The
// flags are written as 0.
Bytes FrameBytes(int version, std::string_view id, ByteSpan body) {
  return version >= 4 ? Id3v24FrameBytes(id, 0, body) : Id3v23FrameBytes(id, 0, body);
}

Bytes StartingWith(std::uint8_t first) {
  Bytes out;
  out.reserve(64);
  out.push_back(first);
  return out;
}


// Answers whether a key changed and what its new values are. Both sides of a comparison go through
// Written, so in ID3v2.3 a change of TDRC is found when the tag's TYER frame is met.
class Edits {
 public:
  Edits(const Id3v2TagEdits& edits, int version) : edits_(edits), version_(version) {}

  // A key as the tag's frames spell it: its canonical form, and in ID3v2.3
  // ID3v2.4's dates as the frames that hold them there (TDRC as TYER, TDOR as TORY).
  std::string Written(std::string_view key) const {
    std::string canonical = CanonicalId3v2Key(key);
    if (version_ < 4 && canonical == "TDRC") return "TYER";
    if (version_ < 4 && canonical == "TDOR") return "TORY";
    return canonical;
  }
  bool Changed(std::string_view written) const {
    if (edits_.allKeys) return true;
    return std::any_of(edits_.keys.begin(), edits_.keys.end(), [&](const std::string& key) {
      return SameNativeKey(TagFamily::Id3v2, Written(key), written);
    });
  }
  // Gathers the values of every matching entry, in entry order. An empty result means the key was
  // removed: no frames are made for it, and its old ones are dropped.
  std::vector<std::string> ValuesOf(std::string_view written) const {
    std::vector<std::string> values;
    for (const TagEntry& entry : edits_.entries) {
      if (SameNativeKey(TagFamily::Id3v2, Written(entry.key), written)) {
        values.insert(values.end(), entry.values.begin(), entry.values.end());
      }
    }
    return values;
  }

 private:
  const Id3v2TagEdits& edits_;
  int version_;
};

// Adds the picture frames the edits ask for; `old` the readable picture
// frames of the tag. A picture whose fields change keeps its image, and a
// large one its image's rest in the file.
void AddPictureFrames(Id3v2OutFrames& out, const Id3v2TagEdits& edits, const std::vector<const Id3v2OutFrame*>& old,
                      int version, Diagnostics& diagnostics) {
  for (const Picture& picture : edits.pictureList) {
    // A picture that brings its own data gets a fresh frame; otherwise fileIndex counts into
    // `old`, the readable picture frames in tag order.
    if (picture.fileIndex < 0 || !picture.data.empty()) {
      out.push_back({FrameBytes(version, "APIC", BuildApicContent(version, picture, picture.data))});
      continue;
    }
    if (static_cast<std::size_t>(picture.fileIndex) >= old.size()) {
      diagnostics.Note("id3v2-picture-lost", -1, "a picture of the read is no longer in the tag: not written");
      continue;
    }
    const Id3v2OutFrame& frame = *old[static_cast<std::size_t>(picture.fileIndex)];
    // Dereferenced without a test because ApplyId3v2TagEdits lists only frames whose fields this
    // same call could read.
    const Id3v2PictureFields fields = *PictureFieldsOf(version, frame);
    if (fields.picture.type == picture.type && fields.picture.mime == picture.mime &&
        fields.picture.description == picture.description) {
      out.push_back(frame);
      continue;
    }
    if (IsCompressedId3v2Frame(version, frame.flags())) {
      // New fields around the inflated image (a save has a compressed frame whole): written uncompressed.
      const std::optional<Bytes> image = frame.restSize == 0
                                             ? Id3v2PictureImage(version, frame.flags(), frame.body(), fields)
                                             : std::nullopt;
      if (!image) {
        diagnostics.Note("id3v2-picture-lost", -1, "a picture of the read can't be inflated: not written");
        continue;
      }
      out.push_back({FrameBytes(version, "APIC", BuildApicContent(version, picture, *image))});
      continue;
    }
    // The new header has flags 0, so the extra bytes the old flags put before the content must be
    // left out. The image's position counts from the content after them.
    const ByteSpan oldContent = frame.body().subspan(FrameExtrasSize(version, frame.flags()));
    Id3v2OutFrame changed{FrameBytes(version, "APIC", BuildApicContent(version, picture, oldContent.subspan(fields.imageAt))),
                          frame.restAt, frame.restSize};
    // FrameBytes stored only the size of the part in memory, but the header must count the rest in
    // the file too, without its own 10 bytes. With 4096 body bytes in memory, no extras, the image
    // at 30 and new fields of 40 bytes, memory holds 40 + 4066 = 4106; a rest of 100000 makes the
    // size 104106.
    if (changed.restSize > 0) {
      const auto size = static_cast<std::uint32_t>(changed.size() - 10);
      version >= 4 ? StoreSynchsafe32(changed.bytes.data() + 4, size) : StoreBe32(changed.bytes.data() + 4, size);
    }
    out.push_back(std::move(changed));
  }
}

}  // namespace

std::vector<Bytes> Id3v2FramesOfKey(std::string_view key, const std::vector<std::string>& values, int version,
                                    Diagnostics& diagnostics) {
  if (values.empty()) return {};
  const std::string canonical = CanonicalId3v2Key(key);
  const std::string id = canonical.substr(0, 4);
  // After the identifier a key must end or go on with a colon, so "TIT2X" is refused although it
  // starts with a text frame's identifier.
  if (!IsFrameId(id) || !IsId3v2TextFrame(id) || (canonical.size() > 4 && canonical[4] != ':')) {
    diagnostics.Note("id3v2-key-not-written", -1, [&] { return "no ID3v2 frame holds the key \"" + std::string(key) + "\""; });
    return {};
  }
  std::vector<Bytes> frames;
  auto add = [&](std::string_view frameId, const Bytes& content) {
    for (Bytes& frame : AsVersion(frameId, content, version, diagnostics)) frames.push_back(std::move(frame));
  };
  if (id == "TXXX" || id == "COMM" || id == "USLT") {
    const KeyParts parts = PartsOf(canonical, id != "TXXX");
    // USLT gets a single text, so several values are joined; TXXX and COMM keep theirs as a list.
    std::vector<std::string> written = id == "USLT" ? std::vector<std::string>{Joined(values)} : values;
    std::vector<std::string_view> strings(written.begin(), written.end());
    // One encoding byte covers both the description and the values, so the description has a say
    // in the choice.
    strings.push_back(parts.description);
    const std::uint8_t encoding = EncodingOf(strings);
    Bytes content = StartingWith(encoding);
    if (id != "TXXX") content.insert(content.end(), parts.language.begin(), parts.language.end());
    AppendString(content, encoding, parts.description, true);
    AppendList(content, encoding, written);
    add(id, content);
  } else if (id == "WXXX") {
    const KeyParts parts = PartsOf(canonical, false);
    for (const std::string& link : values) {
      // Only the description decides the encoding, as the link after it is 8-bit text in any case.
      // Each link gets a frame of its own.
      const std::uint8_t encoding = EncodingOf({parts.description});
      Bytes content = StartingWith(encoding);
      AppendString(content, encoding, parts.description, true);
      AppendLatin1(content, link);
      add(id, content);
    }
  } else if (id == "UFID") {
    // One identifier per owner.
    Bytes content;
    // The content is the owner, a zero, then the first value as the identifier; there is no
    // encoding byte.
    AppendLatin1(content, PartsOf(canonical, false).description);
    content.push_back(0);
    const std::string_view identifier = UpToFirstZero(std::string_view(values.front()));
    content.insert(content.end(), identifier.begin(), identifier.end());
    add(id, content);
  } else if (id[0] == 'W') {
    for (const std::string& link : values) {
      Bytes content;
      AppendLatin1(content, link);
      add(id, content);
    }
  } else {
    std::vector<std::string_view> strings(values.begin(), values.end());
    const std::uint8_t encoding = EncodingOf(strings);
    Bytes content = StartingWith(encoding);
    AppendList(content, encoding, values);
    // ID3v2.3 spells a date as TYER, TDAT and TIME: the conversion of TDRC makes them.
    const bool date = version < 4 && (id == "TYER" || id == "TDRC") && !values.front().empty() &&
                      values.front()[0] >= '0' && values.front()[0] <= '9';
    const bool originalDate = version < 4 && id == "TORY" && !values.front().empty() &&
                              values.front()[0] >= '0' && values.front()[0] <= '9';
    // The content is the same either way; only the identifier picks the conversion. A TYER key
    // with "2004-05-06" goes in as TDRC, while a first value that doesn't start with a digit keeps
    // its own identifier.
    add(date ? std::string_view("TDRC") : originalDate ? std::string_view("TDOR") : std::string_view(id), content);
  }
  return frames;
}

Id3v2OutFrames ApplyId3v2TagEdits(Id3v2OutFrames frames, int version, const Id3v2TagEdits& edits,
                                  Diagnostics& diagnostics) {
  if (!edits.Any()) return frames;
  const Edits changes(edits, version);
  // These point into `frames`, which must therefore not be resized or reordered below. A picture
  // frame whose fields can't be read is not listed, and so is neither replaced nor counted by
  // fileIndex.
  std::vector<const Id3v2OutFrame*> pictures;
  for (const Id3v2OutFrame& frame : frames) {
    if (frame.id() != "APIC") continue;
    if (PictureFieldsOf(version, frame)) pictures.push_back(&frame);
  }
  const bool dateChanged = version < 4 && changes.Changed("TYER");

  // Frames move from `frames` into `out`; the pictures, all at or after the
  // first one, are read where they stand when the first one is met.
  Id3v2OutFrames out;
  out.reserve(frames.size());
  // Keys already dealt with, including those that gave no frames. Without it a second old frame of
  // a key, or the loop over the entries, would write the values again.
  std::vector<std::string> placed;
  auto isPlaced = [&](std::string_view key) {
    return std::any_of(placed.begin(), placed.end(),
                       [&](const std::string& p) { return SameNativeKey(TagFamily::Id3v2, p, key); });
  };
  auto put = [&](const std::string& key) {
    placed.push_back(key);
    for (Bytes& frame : Id3v2FramesOfKey(key, changes.ValuesOf(key), version, diagnostics)) out.push_back({std::move(frame)});
  };
  bool picturesPlaced = false;
  for (Id3v2OutFrame& frame : frames) {
    // The first old picture is the place for all the new ones, and the others are dropped. An
    // empty new list thus removes every readable picture.
    if (edits.pictures && std::find(pictures.begin(), pictures.end(), &frame) != pictures.end()) {
      if (!picturesPlaced) AddPictureFrames(out, edits, pictures, version, diagnostics);
      picturesPlaced = true;
      continue;
    }
    // Must go even though their own keys may be unchanged: the new date brings its own day and
    // time, or has none.
    if (dateChanged && (frame.id() == "TDAT" || frame.id() == "TIME")) continue;  // the old date's day and time
    const std::string key = changes.Written(NativeKeyOf(version, frame));
    // A frame without a native key stays even when all keys are written, since no entry could
    // bring it back.
    if (key.empty() || !changes.Changed(key)) {
      out.push_back(std::move(frame));
      continue;
    }
    if (!isPlaced(key)) put(key);
  }
  // Adds keys the tag had no frame for. The entries are the state's whole list, so unchanged ones
  // have to be filtered out here.
  for (const TagEntry& entry : edits.entries) {
    const std::string key = changes.Written(entry.key);
    if (changes.Changed(key) && !isPlaced(key)) put(key);
  }
  if (edits.pictures && !picturesPlaced) AddPictureFrames(out, edits, pictures, version, diagnostics);
  return out;
}

std::optional<Id3v2TagEdits> Id3v2TagEditsOf(const AudioState& state, Diagnostics& diagnostics) {
  const TagModelState& tags = TagsOf(state);
  if (tags.family != TagFamily::Id3v2) return std::nullopt;
  const SaveEdits& edits = SaveEditsOf(state);
  Id3v2TagEdits out;
  out.allKeys = edits.allTags;
  out.keys = edits.tagKeys;
  out.entries = CurrentNativeTags(state);  // changed info properties folded in
  out.pictures = edits.pictures;
  if (!out.pictures) return out;
  for (std::size_t i = 0; i < tags.pictures.size(); ++i) {
    Picture picture = tags.pictures[i];
    // In a save to the same file a picture without data keeps its fileIndex, and AddPictureFrames
    // takes the image from the old frame. For another file that index would count into the wrong
    // tag, so the image is loaded now.
    if (!edits.sameFile && picture.data.empty()) {
      // Another file: its pictures are not the read's.
      std::optional<std::vector<std::uint8_t>> data = PictureDataOf(state, i);
      if (!data || data->empty()) {
        diagnostics.Note("id3v2-picture-lost", -1, "a picture of the read can't be loaded: not written");
        continue;
      }
      picture.data = std::move(*data);
      // Marks the picture as new, no longer tied to a frame of the file read.
      picture.fileIndex = -1;
    }
    out.pictureList.push_back(std::move(picture));
  }
  return out;
}

}  // namespace audioinfo
