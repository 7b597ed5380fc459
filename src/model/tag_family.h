// Which kind of tag a file's native keys belong to: it decides how the keys
// are spelled and compared, and which column of the tag name table maps
// them to unified names.
#pragma once

#include <cstdint>
#include <string_view>

namespace audioinfo {

enum class TagFamily : std::uint8_t {
  None,      // the file has no tag the model reads
  Id3v2,     // frame IDs: "TIT2", "TXXX:<description>", "COMM:<description>:<language>"
  Vorbis,    // Vorbis comments (Ogg, FLAC, Opus): keys without regard to case
  Ape,       // APEv2 items: keys without regard to case
  Mp4,       // iTunes atoms: "\xC2\xA9nam", "trkn", "----:<mean>:<name>"
  Asf,       // ASF attributes: "Title", "WM/AlbumArtist"
  RiffInfo,  // RIFF INFO IDs: "INAM"
  Aiff,      // AIFF text chunks: "NAME", "AUTH", "(c) ", "ANNO"
};

std::string_view TagFamilyName(TagFamily family);

// Whether the family's tags hold pictures (RIFF INFO and AIFF text chunks don't).
bool FamilyHoldsPictures(TagFamily family);

// Whether two native keys are the same key in the family: Vorbis, APE and
// ASF compare ASCII letters without regard to case, ID3v2 descriptions too
// ("TXXX:MusicBrainz Album Id"); frame IDs, atoms and chunk IDs exactly.
bool SameNativeKey(TagFamily family, std::string_view a, std::string_view b);

}  // namespace audioinfo
