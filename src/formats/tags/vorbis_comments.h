// Vorbis comments: the comment header packet of a Vorbis stream (vendor text
// and "KEY=value" entries), the object's fields read from the entries, and
// the entries a save writes: the fields the host changed replaced, every
// other entry kept as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audioinfo/audio_state.h"
#include "audioinfo/diagnostics.h"
#include "formats/tags/vorbis_comment_tags.h"
#include "platform/bytes.h"

namespace audioinfo {

struct VorbisComments {
  std::string vendor;
  std::vector<std::string> entries;  // "KEY=value", bytes as stored
};

// The comment list every codec's comment header holds (Vorbis, Opus, FLAC):
// the vendor length and text, the entry count, each entry's length and
// bytes, all lengths little-endian. The cursor is left after the last
// entry; none when a length runs past the bytes (noted, at offset).
std::optional<VorbisComments> ParseVorbisCommentList(ByteCursor& c, Diagnostics& diagnostics, std::int64_t offset);
// Appends the list; false when a length does not fit in 32 bits.
bool AppendVorbisCommentList(ByteWriter& w, const VorbisComments& comments);
// The bytes AppendVorbisCommentList makes.
std::size_t VorbisCommentListSize(const VorbisComments& comments);

// The comment header packet: type 3, "vorbis", the vendor, the entries and
// the framing bit. Bytes after the framing bit are padding. None when the
// packet is not a comment header or its lengths run past it; offset is the
// packet's place in the file for the findings.
std::optional<VorbisComments> ParseVorbisCommentPacket(ByteSpan packet, Diagnostics& diagnostics,
                                                       std::int64_t offset = -1);

// The packet for the comments, followed by padding zero bytes. None when a
// length does not fit in 32 bits.
std::optional<std::vector<std::uint8_t>> BuildVorbisCommentPacket(const VorbisComments& comments,
                                                                  std::size_t padding = 0);
// The bytes BuildVorbisCommentPacket makes without padding.
std::size_t VorbisCommentPacketSize(const VorbisComments& comments);

// A comment value as text: UTF-8 when it is valid UTF-8, else the 8-bit
// text of the code page (what earlier writers stored); up to the first zero.
std::u16string VorbisCommentText(std::string_view value);

// Fills the object's fields from the first entry of each key, keys compared
// without regard to case (each field under its own key and the tag name
// table's spellings); infoGenre becomes 12. A value that is not UTF-8 is
// noted. The entries and pictures go into the tag model.
void ReadVorbisCommentFields(std::span<const std::string_view> entries, AudioState& state);

// The entries a save writes: every entry in its place and spelling, except
// that a field whose value the state no longer reads as has its first entry
// rewritten there, under the same key, in UTF-8 (a track keeps the total
// after "/"), and its other entries dropped (none for an empty text or a
// number of 0 or less); then, in the order Album, Title, Artist, Comment,
// Copyright, Genre, Composer, OriginalArtist, URL, EncodedBy, Date,
// TrackNumber, a new entry for each changed field that had none.
std::vector<std::string> MergeVorbisFields(std::span<const std::string> oldEntries, const AudioState& state);

// The entries a save writes: the fields as MergeVorbisFields has them, then
// the tag model's changed keys and pictures (vorbis_comment_tags.h) over
// them. Pictures the save can't have the images of stay as they are.
std::vector<std::string> MergeVorbisComments(std::span<const std::string> oldEntries, const AudioState& state,
                                             PictureHome pictures = PictureHome::Comments);

}  // namespace audioinfo
