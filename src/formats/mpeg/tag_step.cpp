// The tag step of the analysis: the ID3v1 tag at the end of the file, and
// the ID3v2 tags at its start when the tag choice asks for them.
#include "formats/mpeg/mpeg_analyzer.h"
#include "formats/tags/id3v1.h"
#include "formats/tags/id3v2_fields.h"
#include "formats/tags/id3v2_native.h"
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
    // Fields the first tag lacks come from the tags stacked behind it.
    std::vector<Id3v2Tag> tags;
    for (const Id3v2Place& place : layout.id3v2) {
      std::optional<Id3v2Tag> tag = ReadId3v2Tag(source, place, Id3v2Bodies::Fields, diagnostics);
      if (!tag) {
        a.id3v2Unreadable = true;
        break;
      }
      tags.push_back(std::move(*tag));
    }
    if (!tags.empty()) {
      a.hasId3v2 = true;
      v2 = Id3v2Values(ReadStackedId3v2Fields(tags).fields);
      a.native = ReadId3v2NativeTags(tags);
    }
  }
  if (choice != Mp3TagChoice::Id3v1 && layout.id3v2.empty()) {
    std::uint8_t start[3] = {};
    a.id3v2Unreadable = source.ReadAt(0, start, 3) == 3 && start[0] == 'I' && start[1] == 'D' && start[2] == '3';
  }
  a.usedId3v2 = choice == Mp3TagChoice::Id3v2 || (choice == Mp3TagChoice::Auto && a.hasId3v2);
  a.tags = a.usedId3v2 ? v2 : v1;
  if (choice == Mp3TagChoice::Id3v1) {
    a.native = {};
  } else {
    a.tagFamily = TagFamily::Id3v2;
    // An ID3v1 tag alone: its fields as the ID3v2 tag a save adds would hold them.
    if (!a.usedId3v2) a.native = Id3v2NativeTags{Id3v2EntriesOfValues(v1), {}};
  }
}

}  // namespace audioinfo
