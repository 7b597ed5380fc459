#include "formats/tags/id3v2_reader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "formats/tags/id3v2_fields.h"
#include "formats/tags/id3v2_native.h"
#include "formats/tags/id3v2_picture.h"

namespace audioinfo {
namespace {

// More frames than any tagger writes; a bound on what a tag can make us keep.
constexpr std::size_t kMaxFrames = 50000;
// The start of a tag is read in one piece; frames beyond it are read one by one.
constexpr std::int64_t kFirstRead = 32 * 1024;

// The tag's bytes after its header: in memory (a tag whose unsynchronisation
// was removed), or read from the source, the first part at once.
class TagBody {
 public:
  TagBody(const ByteSource& source, std::int64_t begin, std::int64_t size)
      : source_(&source), begin_(begin), size_(size) {
    first_.resize(static_cast<std::size_t>(std::min(size, kFirstRead)));
    if (!first_.empty() &&
        source.ReadAt(begin, first_.data(), first_.size()) != static_cast<std::int64_t>(first_.size())) {
      first_.clear();
    }
  }
  explicit TagBody(std::vector<std::uint8_t> bytes, std::int64_t begin)
      : begin_(begin), size_(static_cast<std::int64_t>(bytes.size())), first_(std::move(bytes)) {}

  std::int64_t size() const { return size_; }
  std::int64_t FileOffset(std::int64_t at) const { return begin_ + at; }

  // n bytes at offset; false when they are not all there.
  bool Read(std::int64_t at, std::size_t n, std::uint8_t* out) const {
    if (at < 0 || at + static_cast<std::int64_t>(n) > size_) return false;
    if (at + static_cast<std::int64_t>(n) <= static_cast<std::int64_t>(first_.size())) {
      std::memcpy(out, first_.data() + at, n);
      return true;
    }
    return source_ && n > 0 && source_->ReadAt(begin_ + at, out, n) == static_cast<std::int64_t>(n);
  }

 private:
  const ByteSource* source_ = nullptr;
  std::int64_t begin_;
  std::int64_t size_;
  std::vector<std::uint8_t> first_;
};

struct FrameSpot {
  std::string id;
  std::uint16_t flags = 0;
  std::int64_t at = 0;  // the frame header, in the body
  std::int64_t size = 0;
  std::size_t headerSize = 0;
};

struct FrameList {
  std::vector<FrameSpot> frames;
  std::size_t emptyFrames = 0;
  bool linesUp = false;     // ended at the end of the tag or in its padding
  std::int64_t stopAt = 0;  // where it ended
  const char* why = "";     // why it ended before the tag did
  std::string cutFrame;     // a frame that ran past the tag's end, read as far as the tag holds it
  std::int64_t cutAt = 0;
  bool Clean() const { return linesUp && *why == '\0' && cutFrame.empty(); }
};

bool IsFrameIdByte(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Walks the frame headers from `from`, reading sizes as 7-bit digits or as
// plain numbers.
FrameList WalkFrameHeaders(const TagBody& body, std::int64_t from, int version, bool synchsafe) {
  FrameList list;
  const std::size_t idSize = version == 2 ? 3 : 4;
  const std::size_t headerSize = version == 2 ? 6 : 10;
  std::int64_t at = from;
  while (at < body.size()) {
    std::uint8_t h[10] = {};
    const std::size_t have = static_cast<std::size_t>(std::min<std::int64_t>(body.size() - at, 10));
    if (!body.Read(at, std::min(have, headerSize), h)) {
      list.why = "it could not be read";
      break;
    }
    if (h[0] == 0) {  // the padding
      list.linesUp = true;
      break;
    }
    const std::string_view id(reinterpret_cast<const char*>(h), idSize);
    if (have < headerSize || (!std::all_of(h, h + idSize, IsFrameIdByte) && !IsId3v22IdInLaterTag(id))) {
      list.why = "a frame header makes no sense";
      break;
    }
    FrameSpot spot;
    spot.id.assign(id);
    spot.at = at;
    spot.headerSize = headerSize;
    if (version == 2) {
      spot.size = LoadBe24(h + 3);
    } else {
      if (synchsafe && ((h[4] | h[5] | h[6] | h[7]) & 0x80) != 0) {
        list.why = "a frame size is no 7-bit number";
        break;
      }
      spot.size = synchsafe ? LoadSynchsafe32(h + 4) : LoadBe32(h + 4);
      spot.flags = LoadBe16(h + 8);
    }
    if (spot.size > body.size() - at - static_cast<std::int64_t>(headerSize)) {
      // Peers read what the tag holds of it.
      spot.size = body.size() - at - static_cast<std::int64_t>(headerSize);
      list.cutFrame = spot.id;
      list.cutAt = at;
    }
    at += static_cast<std::int64_t>(headerSize) + spot.size;
    if (spot.size == 0) {
      ++list.emptyFrames;
      continue;
    }
    list.frames.push_back(std::move(spot));
    if (list.frames.size() >= kMaxFrames) {
      list.why = "it holds too many frames";
      break;
    }
  }
  list.stopAt = at;
  if (at >= body.size()) list.linesUp = true;
  return list;
}

std::string VersionName(const Id3v2Header& header) { return "ID3v2." + std::to_string(header.majorVersion); }

// Where the frames begin: after the extended header, when there is one;
// -1 when it is damaged.
std::int64_t FramesStart(const TagBody& body, const Id3v2Header& header) {
  if (!header.HasExtendedHeader()) return 0;
  std::uint8_t size[4];
  if (!body.Read(0, 4, size)) return -1;
  // ID3v2.3 counts the bytes after the size; ID3v2.4 counts them all, in 7-bit digits.
  const std::int64_t length = header.majorVersion == 3 ? 4 + std::int64_t{LoadBe32(size)} : LoadSynchsafe32(size);
  return length >= 6 && length <= body.size() ? length : -1;
}

// What a read loads of a frame: its body, nothing, or the start of it (a
// picture's fields before the image; a large frame a save copies).
enum class Load { Nothing, Body, PictureHead, Head };

Load WhatToLoad(Id3v2Bodies bodies, int version, const std::string& id) {
  if (bodies == Id3v2Bodies::All) return Load::Body;
  const std::string_view id23 = Id3v23IdOf(version, id);
  if (Id3FieldOfFrame(id23) >= 0 || IsId3v2TextFrame(id23)) return Load::Body;
  if (bodies == Id3v2Bodies::ForSave) return Load::Head;
  return id23 == "APIC" ? Load::PictureHead : Load::Nothing;
}

// A save copies a frame's body from the file past this size; smaller ones
// cost less read whole.
constexpr std::int64_t kLargeBody = 64 * 1024;

}  // namespace

std::vector<std::uint8_t> RemoveUnsynchronisation(ByteSpan bytes) {
  std::vector<std::uint8_t> out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out.push_back(bytes[i]);
    if (bytes[i] == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == 0x00) ++i;
  }
  return out;
}

std::optional<Id3v2Tag> ReadId3v2Tag(const ByteSource& source, const Id3v2Place& place, Id3v2Bodies bodies,
                                     Diagnostics& diagnostics) {
  const Id3v2Header& header = place.header;
  auto notRead = [&](const std::string& why) {
    diagnostics.Note("id3v2-tag-not-read", place.offset, [&] { return VersionName(header) + " tag not read: " + why; });
    return std::nullopt;
  };
  if (header.Compressed()) return notRead("it is compressed, which ID3v2.2 never defined");
  const std::int64_t begin = place.offset + static_cast<std::int64_t>(kId3v2HeaderSize);
  std::optional<TagBody> body;
  // ID3v2.2 and 2.3 unsynchronise the whole tag; ID3v2.4 each frame on its own.
  if (header.Unsynchronised() && header.majorVersion < 4) {
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(header.bodySize));
    if (!stored.empty() &&
        source.ReadAt(begin, stored.data(), stored.size()) != static_cast<std::int64_t>(stored.size())) {
      return notRead("it could not be read");
    }
    body.emplace(RemoveUnsynchronisation(stored), begin);
  } else {
    body.emplace(source, begin, header.bodySize);
  }
  const std::int64_t start = FramesStart(*body, header);
  if (start < 0) return notRead("its extended header is damaged");

  FrameList list = WalkFrameHeaders(*body, start, header.majorVersion, header.majorVersion == 4);
  if (header.majorVersion == 4 && !list.Clean()) {
    // Some writers put plain sizes into ID3v2.4 frame headers.
    FrameList plain = WalkFrameHeaders(*body, start, 4, false);
    if (plain.Clean()) {
      diagnostics.Note("id3v2-plain-frame-sizes", place.offset,
                       "the ID3v2.4 frame sizes are plain numbers, not 7-bit digits");
      list = std::move(plain);
    }
  }
  if (!list.linesUp || *list.why != '\0') {
    diagnostics.Note("id3v2-frames-end", body->FileOffset(list.stopAt), [&] {
      return std::string("the frame list ends early: ") + list.why;
    });
  }
  if (!list.cutFrame.empty()) {
    diagnostics.Note("id3v2-frame-cut", body->FileOffset(list.cutAt), [&] {
      return "frame " + list.cutFrame + " runs past the end of the tag: what the tag holds of it is read";
    });
  }
  if (list.emptyFrames > 0) {
    diagnostics.Note("id3v2-frame-skipped", place.offset, [&] {
      return std::to_string(list.emptyFrames) + " empty frame(s) skipped";
    });
  }

  Id3v2Tag tag;
  tag.offset = place.offset;
  tag.header = header;
  tag.frames.reserve(list.frames.size());
  for (const FrameSpot& spot : list.frames) {
    Id3v2Frame frame;
    frame.id = spot.id;
    frame.flags = spot.flags;
    frame.offset = body->FileOffset(spot.at);
    frame.storedSize = spot.size;
    const Id3v2FrameFormat format = FrameFormatOf(header.majorVersion, frame.flags);
    const bool unsynchronised = header.Unsynchronised() || format.unsynchronised;
    const std::int64_t bodyAt = spot.at + static_cast<std::int64_t>(spot.headerSize);
    if (!unsynchronised) frame.bodyOffset = body->FileOffset(bodyAt);
    Load load = WhatToLoad(bodies, header.majorVersion, spot.id);
    if (load == Load::PictureHead && (unsynchronised || spot.size <= static_cast<std::int64_t>(kId3v2PictureHead))) {
      load = Load::Body;  // the image can't be taken from the file as it is, or is small
    }
    // A compressed frame is inflated from its whole body: a save has it in hand.
    if (load == Load::Head && (unsynchronised || spot.size <= kLargeBody || format.compressed)) load = Load::Body;
    if (load == Load::Head) {
      frame.body.resize(kId3v2PictureHead);
      if (!body->Read(bodyAt, frame.body.size(), frame.body.data())) return notRead("a frame could not be read");
      frame.headOnly = true;
    }
    if (load == Load::PictureHead && !format.encrypted) {
      frame.body.resize(kId3v2PictureHead);
      if (!body->Read(bodyAt, frame.body.size(), frame.body.data())) return notRead("a frame could not be read");
      frame.headOnly = true;
      if (!Id3v2PictureFieldsOf(header.majorVersion, frame)) {
        // Fields longer than any tagger writes, or no picture: not read.
        frame.headOnly = false;
        frame.body.clear();
      }
    }
    if (load == Load::Body) {
      frame.body.resize(static_cast<std::size_t>(spot.size));
      if (!body->Read(bodyAt, frame.body.size(), frame.body.data())) {
        return notRead("a frame could not be read");
      }
      if (format.unsynchronised || (header.majorVersion == 4 && header.Unsynchronised())) {
        frame.body = RemoveUnsynchronisation(frame.body);
      }
      frame.loaded = true;
      const bool picture = Id3v23IdOf(header.majorVersion, spot.id) == "APIC";
      if (format.encrypted || (format.compressed && !(picture && Id3v2PictureFieldsOf(header.majorVersion, frame)))) {
        diagnostics.Note("id3v2-frame-skipped", frame.offset, [&] {
          return "frame " + frame.id + " is " + (format.encrypted ? "encrypted" : "compressed") + ": not read";
        });
      }
    }
    tag.frames.push_back(std::move(frame));
  }
  return tag;
}

}  // namespace audioinfo
