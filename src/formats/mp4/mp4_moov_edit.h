// A new moov with a new ilst: the ilst (with the free boxes after it in its
// meta) replaced, or udta/meta/ilst added where they are missing, the sizes
// of the boxes around it grown or shrunk, and, when the moov's growth moves
// what follows it, every chunk offset past the moov moved with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/mp4/mp4_file.h"

namespace audioinfo {

struct Mp4MoovEdit {
  // The bytes of the moov the edit replaces: [replaceBegin, replaceEnd) of
  // the file; the new bytes that take their place.
  std::int64_t replaceBegin = 0;
  std::int64_t replaceEnd = 0;
  std::vector<std::uint8_t> insert;
  // The size fields of the boxes around the ilst: where each is and its new value.
  struct SizeField {
    std::int64_t at = 0;
    int width = 4;
    std::uint64_t value = 0;
  };
  std::vector<SizeField> sizes;
  std::int64_t growth = 0;  // new moov size - old

  // The whole new moov, its chunk offsets past oldMoovEnd moved by shift.
  std::optional<std::vector<std::uint8_t>> NewMoov(const Mp4File& file, std::int64_t shift, std::string& error) const;
};

// The edit that puts newIlst in place of the file's ilst, followed by a
// free box of freePayload bytes inside the meta (none when freePayload < 0).
std::optional<Mp4MoovEdit> EditForIlst(const Mp4File& file, const std::vector<std::uint8_t>& newIlst,
                                       std::int64_t freePayload, std::string& error);

// The room the edit may use without growing the moov: the ilst and the free
// boxes right after it in its meta (0 when the file has no ilst).
std::int64_t RoomOfIlst(const Mp4File& file);

// A free box of the given total size (at least 8), zero-filled.
std::vector<std::uint8_t> FreeBox(std::int64_t size);

// The moov's bytes with [begin, end) (file offsets inside the container
// node's box) replaced by bytes, the sizes of the container and of every box
// around it set to match. Null with error set when a 32-bit size would pass
// 4 GiB.
std::optional<std::vector<std::uint8_t>> SpliceMoov(const Mp4Tree& moov, int container, std::int64_t begin,
                                                    std::int64_t end, ByteSpan bytes, std::string& error);

// Moves the chunk offsets (stco, co64) of every track in bytes, the moov's
// as the tree holds them, that point at or past from.
bool ShiftChunkOffsets(const Mp4Tree& moov, std::vector<std::uint8_t>& bytes, std::int64_t from, std::int64_t shift,
                       std::string& error);

}  // namespace audioinfo
