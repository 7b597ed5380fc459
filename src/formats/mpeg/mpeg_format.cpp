/*
 * Describes MPEG audio as one constant row: its extensions, the functions that read, write and
 * probe a file, and a callback that works out from the object's tag choice which text fields can't
 * be stored.
 */
#include <array>

#include "formats/mpeg/id3_writer.h"
#include "formats/mpeg/mpeg_analyzer.h"
#include "model/format_row.h"

namespace audioinfo {
namespace {

constexpr std::array<std::u16string_view, 5> kExtensions = {u".mp3", u".mp2", u".mp1", u".mpeg", u".mpg"};

// With only ID3v1 written, the texts it has no place for.
InfoFieldSet FieldsId3v1Lacks(const AudioState& state) {
  InfoFieldSet lacks;
  // Id3v2 and Auto can both save to an ID3v2 tag, which has frames for all five texts below, so
  // the set stays empty.
  if (TagChoiceOf(state) != Mp3TagChoice::Id3v1) return lacks;
  for (InfoField f : {InfoField::Composer, InfoField::URL, InfoField::EncodedBy, InfoField::Copyright,
                         InfoField::OriginalArtist}) {
    lacks.set(static_cast<std::size_t>(f));
  }
  return lacks;
}

}  // namespace

// The probe answers 3 for Layer III, 2 for Layer II.
constexpr FormatCheck kChecks[] = {{.method = "IsMP3File", .probeAnswer = 3},
                                   {.method = "IsMP2File", .probeAnswer = 2}};

const FormatRow& MpegFormatRow() {
  // Built on the first call and shared by later ones, so the returned reference outlives the call.
  static const FormatRow row{
      .type = FileTypeMpeg,
      .name = "MPEG",
      .typeName = "FileTypeMpeg",
      .extensions = kExtensions,
      .read = ReadMpegFile,
      .write = WriteMpegFile,
      .probe = [](AudioState&, const ByteSource& source) { return ProbeMpegFile(source); },
      .probeRank = 20,
      .carriesText = true,
      .checks = kChecks,
      .fieldsNotHeld = FieldsId3v1Lacks,
  };
  return row;
}

}  // namespace audioinfo
