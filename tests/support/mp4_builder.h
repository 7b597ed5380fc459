// Small MP4 files built box by box: one AAC or ALAC sound track, an ilst
// with the given items, free space where a test wants it, the moov before
// or after the mdat.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace audioinfo::test {

using Mp4Bytes = std::vector<std::uint8_t>;

// A box of a four-character type (the copyright sign as "\xA9").
Mp4Bytes Mp4BoxOf(const std::string& type, const Mp4Bytes& payload);
// A text item of the ilst: the item box holding one UTF-8 data box.
Mp4Bytes Mp4TextItem(const std::string& type, const std::string& text);
// trkn with a track and a total.
Mp4Bytes Mp4TrackItem(std::uint16_t track, std::uint16_t total);
// A freeform item of a mean and a name.
Mp4Bytes Mp4FreeformItem(const std::string& mean, const std::string& name, const std::string& text);
// A cover of the given bytes (data type 13, JPEG).
Mp4Bytes Mp4CoverItem(const Mp4Bytes& picture);

struct Mp4Layout {
  bool moovFirst = true;         // moov before mdat (else after it)
  bool alac = false;             // ALAC instead of AAC LC
  std::uint32_t rate = 44100;
  std::uint16_t channels = 2;
  std::uint32_t frames = 100;    // samples of 1024 (AAC) or 4096 (ALAC) frames
  std::uint32_t sampleSize = 200;
  bool withIlst = true;          // udta/meta/ilst present
  std::vector<Mp4Bytes> items;   // the ilst's items
  std::uint32_t freeInMeta = 0;  // a free box of this size after the ilst (0: none)
  std::uint32_t freeAfterMoov = 0;
  std::vector<std::pair<double, std::string>> neroChapters;  // chpl in udta
  bool largeMdat = false;  // the mdat's header with a 64-bit size
  bool moovToEnd = false;  // the moov's size 0 ("to the end of the file"); with moovFirst false
};

Mp4Bytes BuildMp4(const Mp4Layout& layout);

}  // namespace audioinfo::test
