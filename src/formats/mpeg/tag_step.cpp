// The tag step of the analysis: the ID3v1 tag at the end of the file, and
// the first ID3v2 tag at its start when the tag choice asks for it.
#include "formats/mpeg/mpeg_analyzer.h"
#include "formats/tags/id3v1.h"
#include "formats/tags/id3v2_fields.h"
#include "formats/tags/id3v2_reader.h"

namespace audioinfo {

void ReadMpegTags(const ByteSource& source, const MpegLayout& layout, Mp3TagChoice choice, MpegAnalyzer& a,
                  Diagnostics& diagnostics) {
  Id3Values v1;
  a.hasId3v1 = layout.id3v1.has_value();
  if (a.hasId3v1) v1 = Id3v1Values(*layout.id3v1);

  Id3Values v2;
  a.hasId3v2 = false;
  if (choice != Mp3TagChoice::Id3v1 && !layout.id3v2.empty()) {
    std::optional<Id3v2Tag> tag = ReadId3v2Tag(source, layout.id3v2.front(), Id3v2Bodies::Fields, diagnostics);
    if (tag) {
      a.hasId3v2 = true;
      v2 = Id3v2Values(ReadId3v2Fields(*tag));
    }
  }
  a.usedId3v2 = choice == Mp3TagChoice::Id3v2 || (choice == Mp3TagChoice::Auto && a.hasId3v2);
  a.tags = a.usedId3v2 ? v2 : v1;
}

}  // namespace audioinfo
