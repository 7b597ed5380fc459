// The ID3v2 tag a save writes: every frame of the old tag carried over, and
// only the frames of the fields whose values changed replaced; the tag keeps
// its version (ID3v2.3 or 2.4).
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "audioinfo/diagnostics.h"
#include "formats/tags/id3_values.h"
#include "formats/tags/id3v2_fields.h"
#include "formats/tags/id3v2_frame.h"
#include "platform/byte_pieces.h"
#include "platform/bytes.h"

namespace audioinfo {

// The fields a save may rewrite, by Id3Field.
using Id3FieldSet = std::bitset<kId3FieldCount>;
inline Id3FieldSet AllId3Fields() { return Id3FieldSet().set(); }

// The fields among `edited` whose value differs from what the tags read as.
Id3FieldSet ChangedId3Fields(const Id3Values& was, const Id3Values& now, const Id3FieldSet& edited);

// The version a save of the tags writes: that of the tags when they all have
// ID3v2.3's or all ID3v2.4's; ID3v2.3 for ID3v2.2 tags (converted when a
// change must be written), mixed versions and new tags.
int Id3v2VersionToWrite(const std::vector<Id3v2Tag>& old);

struct Id3v2BuildOptions {
  Id3FieldSet edited = AllId3Fields();  // the fields the save may rewrite
  int version = 3;                      // 3 or 4: the tag's version
};

// A frame of a tag being written: its header and body in memory, or for a
// large frame carried over as it is (read headOnly: Id3v2Bodies::ForSave),
// its header and the body's first bytes, the rest a range of the old file.
struct Id3v2OutFrame {
  std::vector<std::uint8_t> bytes;  // the header (10 bytes), then the body or its first bytes
  std::int64_t restAt = -1;         // where the rest of the body lies in the old file
  std::int64_t restSize = 0;

  std::string_view id() const { return std::string_view(reinterpret_cast<const char*>(bytes.data()), 4); }
  std::uint16_t flags() const { return LoadBe16(bytes.data() + 8); }
  // The body, or its first bytes when the rest is in the file.
  ByteSpan body() const { return ByteSpan(bytes).subspan(10); }
  std::int64_t size() const { return static_cast<std::int64_t>(bytes.size()) + restSize; }
};
using Id3v2OutFrames = std::vector<Id3v2OutFrame>;

// The frames of the new tag, without its header. `old` holds the tags at the
// start of the file, the first one first (empty when there are none); their
// bodies must be loaded, or headOnly in a tag of the version written (such a
// frame, carried over, keeps its body's rest in the file). The fields read as ReadStackedId3v2Fields reads
// them. A field that is not edited, or whose value equals what the tags read
// as, keeps its frame exactly; a changed field's frame is replaced where it
// stood (a comment keeps its language and description, a track its total),
// its repeats are dropped, and a field that had no frame gets one after the
// others. A changed year drops the TDAT and TIME that belonged to the old
// date. An empty text, a year or track of 0 write no frame. Text that
// ISO-8859-1 holds (in the same bytes as the code page's) is written in it,
// other text in UTF-16 (ID3v2.3) or UTF-8 (ID3v2.4). Frames of a tag of the
// written version stay as they are; others are converted (id3v2_convert.h).
// Frames of the tags stacked behind the first are carried over too, where
// the first has no frame of their identifier, and so are the frames fields
// were read from. The genre number is not written: the genre text is.
Id3v2OutFrames BuildId3v2FrameList(const std::vector<Id3v2Tag>& old, const Id3Values& values, Diagnostics& diagnostics,
                                   const Id3v2BuildOptions& options = {});
// The same frames one after the other, for tags whose bodies are all loaded.
std::vector<std::uint8_t> BuildId3v2Frames(const std::vector<Id3v2Tag>& old, const Id3Values& values,
                                           Diagnostics& diagnostics, const Id3v2BuildOptions& options = {});

// The frames' bytes one after the other; none of them may keep a rest in the file.
std::vector<std::uint8_t> JoinedId3v2Frames(const Id3v2OutFrames& frames);
// The frames' size together.
std::int64_t Id3v2FramesSize(const Id3v2OutFrames& frames);

// The largest tag the size field's 28 bits hold, header included.
inline constexpr std::size_t kLargestId3v2Tag = 0x0FFFFFFF + 10;

// A whole ID3v2 tag of the version (3 or 4) of `total` bytes: header,
// frames, then zero padding. None when the frames do not fit or total is
// past the largest tag.
std::optional<std::vector<std::uint8_t>> AssembleId3v2Tag(const std::vector<std::uint8_t>& frames, std::size_t total,
                                                          int version = 3);

// The same tag as pieces: the frames' bodies that lie in the file stay
// ranges of it, and the padding a run of zeros.
std::optional<BytePieces> AssembleId3v2TagPieces(const Id3v2OutFrames& frames, std::int64_t total, int version);

// The version of a tag a WAV or AIFF file gets in a new chunk for its tag
// model: ID3v2.4, whose lists hold several values as they are.
inline constexpr int kNewChunkId3v2Version = 4;

// The padding a new or grown tag gets, so that the next edits fit in place.
std::size_t Id3v2PaddingFor(std::size_t framesSize);

}  // namespace audioinfo
