// The frames of an ID3v2 tag as read: their identifiers and flags as
// stored, and their bodies without unsynchronisation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/tags/id3v2_header.h"
#include "platform/bytes.h"

namespace audioinfo {

// What a frame's format flags say, whatever the version's bit layout.
struct Id3v2FrameFormat {
  bool compressed = false;
  bool encrypted = false;
  bool grouped = false;
  bool unsynchronised = false;  // ID3v2.4 only
  bool dataLength = false;      // ID3v2.4: a length before the content; ID3v2.3: the decompressed size
  // The status flags: discard on a tag change, on a file change; read only.
  bool tagAlterDiscard = false;
  bool fileAlterDiscard = false;
  bool readOnly = false;
};

Id3v2FrameFormat FrameFormatOf(int majorVersion, std::uint16_t flags);

struct Id3v2Frame {
  std::string id;              // as stored: three characters in ID3v2.2, four later
  std::uint16_t flags = 0;     // as stored; 0 in ID3v2.2
  std::int64_t offset = 0;     // of the frame header in the file (after unsynchronisation, roughly)
  bool loaded = false;         // whether body holds the frame's bytes
  std::vector<std::uint8_t> body;  // the stored body, unsynchronisation removed
  // A frame whose body a read leaves in the file (a picture's image, a
  // large frame a save copies): body holds its first bytes (a picture's
  // fields before the image), not loaded; the rest lies at bodyOffset.
  bool headOnly = false;
  std::int64_t storedSize = 0;    // the body's bytes as stored
  // Where the stored body begins in the file, when its bytes there are the
  // body's (no unsynchronisation); -1 otherwise.
  std::int64_t bodyOffset = -1;

  // The bytes after the format flags' extra fields: the content itself, when
  // it is loaded and neither compressed nor encrypted.
  std::optional<ByteSpan> Content(int majorVersion) const;
};

struct Id3v2Tag {
  std::int64_t offset = 0;  // where the tag begins in the file
  Id3v2Header header;
  std::vector<Id3v2Frame> frames;
};

// The size of the extra fields before a frame's content: group identifier,
// encryption method, data length or decompressed size.
std::size_t FrameExtrasSize(int majorVersion, std::uint16_t flags);

// The ID3v2.3 identifier of a frame, whatever the tag's version: ID3v2.2's
// three letters mapped where ID3v2.3 defines a frame for them (empty where
// it does not), also when they stand in a later tag; later identifiers as
// they are.
std::string_view Id3v23IdOf(int majorVersion, std::string_view id);
// An ID3v2.2 identifier in a four-byte place, ended by a zero or a blank
// ("TP1\0"), as some taggers write into ID3v2.3 and 2.4 tags.
bool IsId3v22IdInLaterTag(std::string_view id);

}  // namespace audioinfo
