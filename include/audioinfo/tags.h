// The tag model as the object hands it out: a tag is a list of keys, each
// with one or more text values in the order the file holds them, and the
// pictures beside it.
//
// Two views of one tag: unified names, one vocabulary across formats
// (TITLE, ALBUMARTIST, TRACKNUMBER, REPLAYGAIN_TRACK_GAIN, ... and the
// format's free-form keys under their own names), and native keys, as the
// format spells them ("TIT2", "TXXX:MusicBrainz Album Id", "COMM::eng",
// "ALBUMARTIST", "\xC2\xA9nam", "----:com.apple.iTunes:BARCODE",
// "WM/AlbumArtist", "INAM", "NAME"). The README's tag table says which
// native key each unified name is in each format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audioinfo {

// One key and its values, all UTF-8.
struct TagEntry {
  std::string key;
  std::vector<std::string> values;

  friend bool operator==(const TagEntry& a, const TagEntry& b) { return a.key == b.key && a.values == b.values; }
  friend bool operator!=(const TagEntry& a, const TagEntry& b) { return !(a == b); }
};
using TagList = std::vector<TagEntry>;

// Picture types as ID3v2 APIC frames and FLAC PICTURE blocks number them.
enum PictureType : std::int32_t {
  PictureOther = 0,
  PictureFileIcon = 1,
  PictureOtherFileIcon = 2,
  PictureFrontCover = 3,
  PictureBackCover = 4,
  PictureLeaflet = 5,
  PictureMedia = 6,
  PictureLeadArtist = 7,
  PictureArtist = 8,
  PictureConductor = 9,
  PictureBand = 10,
  PictureComposer = 11,
  PictureLyricist = 12,
  PictureRecordingLocation = 13,
  PictureDuringRecording = 14,
  PictureDuringPerformance = 15,
  PictureScreenCapture = 16,
  PictureBrightFish = 17,
  PictureIllustration = 18,
  PictureBandLogo = 19,
  PicturePublisherLogo = 20,
};
inline constexpr std::int32_t kPictureTypeCount = 21;

struct Picture {
  std::int32_t type = PictureFrontCover;
  std::string mime;         // "image/jpeg"; "-->" for a link, as ID3v2 has it
  std::string description;  // UTF-8
  // As the format stores them; 0 where it stores none.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t depth = 0;
  std::uint32_t colors = 0;
  std::uint64_t size = 0;  // bytes of the image
  // The image. A read leaves it empty (PictureData loads it); a picture
  // handed to SetPictures carries it, unless it is one the read gave
  // (fileIndex), kept as the file has it.
  std::vector<std::uint8_t> data;
  // The picture's place among the pictures the last read found; -1 for one
  // the host made.
  std::int32_t fileIndex = -1;
};
using PictureList = std::vector<Picture>;

}  // namespace audioinfo
