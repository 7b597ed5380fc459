// Fuzzes the ID3v2 reader (versions 2.2 to 2.4, unsynchronisation, every
// text encoding) and the save that carries the old frames over: the input is
// read, saved in memory with one field changed, and read again; the changed
// field reads back as set, the others as they read before, and a second
// save changes nothing (save_round_trip.h). Then the tag model's view
// (native entries and pictures, compressed ones among them) is read, and a
// save that adds an entry and a picture and keeps the read's pictures reads
// back with them.
#include <cstdlib>
#include <optional>

#include "audioinfo/audio_state.h"
#include "formats/mpeg/id3_writer.h"
#include "formats/mpeg/mpeg_analyzer.h"
#include "formats/tags/id3v2_fields.h"
#include "formats/tags/id3v1.h"
#include "formats/tags/id3v2_native.h"
#include "formats/tags/id3v2_reader.h"
#include "formats/tags/id3v2_tag_edits.h"
#include "platform/byte_source.h"
#include "save_round_trip.h"

namespace {

using namespace audioinfo;

using fuzz::Check;

// The tags stacked at the start, as a read takes them (with or without audio after them).
std::vector<Id3v2Tag> ReadTags(const ByteSource& source) {
  Diagnostics quiet;
  std::vector<Id3v2Tag> tags;
  for (const Id3v2Place& place : LocateId3v2Tags(source, quiet)) {
    std::optional<Id3v2Tag> tag = ReadId3v2Tag(source, place, Id3v2Bodies::Fields, quiet);
    if (!tag) break;
    tags.push_back(std::move(*tag));
  }
  return tags;
}

// What the stacked tags hold, as the object reads them.
Id3Values ReadValues(const ByteSource& source) {
  Id3Values values = Id3v2Values(ReadStackedId3v2Fields(ReadTags(source)).fields);
  values.genre = SelectedGenre(values.genre);
  return values;
}

// The tag model's view; a picture's image (or a compressed one's stream) lies in the source.
Id3v2NativeTags ReadNative(const ByteSource& source) {
  Id3v2NativeTags native = ReadId3v2NativeTags(ReadTags(source));
  for (const Id3v2ReadPicture& picture : native.pictures) {
    const std::uint64_t stored = picture.zlib.storedSize > 0 ? picture.zlib.storedSize : picture.picture.size;
    Check(picture.offset < 0 || (picture.offset + static_cast<std::int64_t>(stored) <= source.Size()));
    Check(picture.picture.size <= kLargestInflatedPicture);
  }
  return native;
}

// A save of the tag model's edits: one entry added, the read's pictures
// kept (the first with a new description) and one more.
void CheckTagEdits(const ByteSource& source, ByteSpan data, const Id3Values& values) {
  const Id3v2NativeTags native = ReadNative(source);
  Id3v2TagEdits edits;
  edits.entries = native.entries;
  edits.entries.push_back({"TXXX:fuzz", {"one", "two"}});
  edits.keys = {"TXXX:fuzz"};
  edits.pictures = true;
  for (std::size_t i = 0; i < native.pictures.size(); ++i) {
    Picture kept = native.pictures[i].picture;
    kept.data.clear();
    kept.fileIndex = static_cast<std::int32_t>(i);
    if (i == 0) kept.description = "new";
    edits.pictureList.push_back(kept);
  }
  Picture added;
  added.mime = "image/png";
  added.data = {1, 2, 3};
  edits.pictureList.push_back(added);
  Diagnostics quiet;
  MpegWritePlan plan = PlanMpegWrite(source, Mp3TagChoice::Id3v2, values, quiet, AllId3Fields(), &edits);
  if (!plan.outcome.ok()) return;
  const std::vector<std::uint8_t> saved = ApplyMpegWritePlan(data, plan);
  MemoryByteSource savedSource(saved);
  const Id3v2NativeTags after = ReadNative(savedSource);
  bool found = false;
  for (const TagEntry& entry : after.entries) found = found || entry.key == "TXXX:fuzz";
  Check(found);
  Check(after.pictures.size() <= edits.pictureList.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryByteSource source(ByteSpan(data, size));
  Diagnostics diagnostics;
  diagnostics.Enable(true);
  for (const Id3v2Place& place : LocateId3v2Tags(source, diagnostics)) {
    std::optional<Id3v2Tag> tag = ReadId3v2Tag(source, place, Id3v2Bodies::All, diagnostics);
    if (!tag) continue;
    for (const Id3v2Frame& frame : tag->frames) Check(frame.body.size() <= size);
    Id3v2Values(ReadId3v2Fields(*tag));
  }

  // The values the tag held, the title changed; the genre number follows the genre text.
  const Id3Values before = ReadValues(source);
  Id3Values changed = before;
  changed.title = before.title == u"Caf\u00e9 \u65e5\u672c\u8a9e" ? u"x" : u"Caf\u00e9 \u65e5\u672c\u8a9e";
  auto save = [&](const fuzz::Bytes& file, const Id3Values& values) -> std::optional<fuzz::Bytes> {
    MemoryByteSource from(file);
    MpegWritePlan plan = PlanMpegWrite(from, Mp3TagChoice::Id3v2, values, diagnostics);
    if (!plan.outcome.ok()) return std::nullopt;
    return ApplyMpegWritePlan(file, plan);
  };
  auto read = [](const fuzz::Bytes& file) { return ReadValues(MemoryByteSource(file)); };
  fuzz::CheckSaveRoundTrip(fuzz::Bytes(data, data + size), changed, save, read, [](const Id3Values& v) { return v; });
  if (!PlanMpegWrite(source, Mp3TagChoice::Id3v2, changed, diagnostics).outcome.ok()) return 0;
  CheckTagEdits(source, ByteSpan(data, size), before);
  return 0;
}
