// ID3v2 frames as the tag model's native entries and pictures.
//
// Keys: a text frame's ID3v2.3/2.4 identifier ("TIT2"; ID3v2.2's three
// letters as their later identifier), "TXXX:<description>",
// "COMM:<description>:<language>", "USLT:<description>:<language>",
// "WXXX:<description>", "UFID:<owner>", a link frame's identifier ("WOAR").
// Values: ID3v2.4's lists one value each; before 2.4 a frame holds one
// value (what follows its terminator is not text). An ID3v2.3 TYER reads
// with the day of its TDAT and the time of its TIME ("2003-05-01T12:30"),
// as ID3v2.4's TDRC holds them. Binary frames (APIC, PRIV, GEOB...) are no
// text entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "audioinfo/tags.h"
#include "formats/tags/id3_values.h"
#include "formats/tags/id3v2_frame.h"
#include "formats/tags/id3v2_picture.h"
#include "model/tag_state.h"

namespace audioinfo {

// T***, W***, COMM, USLT, UFID and ID3v2.3's IPLS, by ID3v2.3 identifier.
bool IsId3v2TextFrame(std::string_view id23);

// A key in the one spelling keys are compared in: "WXXX" is "WXXX:",
// "COMM" and "COMM:<description>" get the language "eng".
std::string CanonicalId3v2Key(std::string_view key);

// The native key of a frame of a tag of the version; empty for a frame
// that is no text entry or can't be read (not loaded, compressed).
std::string Id3v2NativeKeyOf(int majorVersion, const Id3v2Frame& frame);

// The start of a picture frame's body a read takes: the fields before its
// image must end there (they are all but always much shorter).
inline constexpr std::size_t kId3v2PictureHead = 4096;
// The most a compressed picture frame may inflate to (its data length says).
inline constexpr std::uint64_t kLargestInflatedPicture = 64u << 20;

// The fields of a picture frame (APIC, PIC) from the first kId3v2PictureHead
// bytes of its body (`body`: all of it, or at least that start), as a read
// and a save both judge them: none for a frame that is encrypted,
// compressed without its data length or past the limit or damaged, or
// whose fields don't end in that head. A compressed frame's fields are
// those of its inflated content.
std::optional<Id3v2PictureFields> Id3v2PictureFieldsOf(int majorVersion, std::uint16_t flags, ByteSpan body);
std::optional<Id3v2PictureFields> Id3v2PictureFieldsOf(int majorVersion, const Id3v2Frame& frame);

// Whether a picture frame is compressed (its image is inflated to be had).
bool IsCompressedId3v2Frame(int majorVersion, std::uint16_t flags);

// A picture frame's image from its whole body (inflated when the frame is
// compressed); none when it can't be had.
std::optional<std::vector<std::uint8_t>> Id3v2PictureImage(int majorVersion, std::uint16_t flags, ByteSpan body,
                                                           const Id3v2PictureFields& fields);

struct Id3v2ReadPicture {
  Picture picture;            // size set; data only when offset is -1
  std::int64_t offset = -1;   // of the image, in the bytes the tag was read from
  // A compressed frame's: the offset is where its zlib stream begins.
  ZlibPicture zlib;
};

struct Id3v2NativeTags {
  TagList entries;
  std::vector<Id3v2ReadPicture> pictures;
};

// The entries and pictures of the tags at the start of a file, the first
// first: every frame of the first tag, and of the tags behind it the
// frames whose identifier the first has none of (as a save merges them).
Id3v2NativeTags ReadId3v2NativeTags(const std::vector<Id3v2Tag>& tags);

// The frames an ID3v2 tag written from the fields would hold, as entries
// (an ID3v1 tag's fields in the ID3v2 tag a save may add).
TagList Id3v2EntriesOfValues(const Id3Values& values);

}  // namespace audioinfo
