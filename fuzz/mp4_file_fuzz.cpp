// Fuzzes the MP4 box parser and the save plan, in memory: the read, a save
// of changed fields (in place or with the moov grown and the offsets after
// it moved), a read of the saved bytes, which must give the saved fields,
// and a second save of the same fields, which must write nothing
// (save_round_trip.h); and the tag model's save of every entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/mp4/mp4_format.h"
#include "formats/mp4/mp4_save_plan.h"
#include "model/read_snapshot.h"
#include "model/tag_state.h"
#include "platform/byte_source.h"
#include "save_round_trip.h"

namespace {

using namespace audioinfo;

void Check(bool condition) {
  if (!condition) std::abort();
}

// The tag model's save (a save the object runs, to another file: every
// key): a freeform key of two values added, the rest written back as read;
// the saved file reads back with the same entries and as many pictures.
void CheckTagModelSave(const MemoryByteSource& input) {
  AudioState model;
  model.Type = FileTypeMp4;
  ReadMp4File(model, input);
  model.readSnapshot = std::make_unique<ReadSnapshot>();
  TagList native = TagsOf(model).native;
  native.push_back({"----:com.apple.iTunes:FUZZ", {"one", "two \xC3\xA9"}});
  SetNativeTags(model, native);
  Mp4SavePlan plan = PlanMp4Save(input, model);
  if (!plan.outcome.ok() || plan.nothingToWrite) return;
  fuzz::Bytes original(static_cast<std::size_t>(input.Size()));
  Check(input.ReadAt(0, original.data(), original.size()) == input.Size());
  const fuzz::Bytes saved = ApplyMp4SavePlan(original, plan);
  AudioState again;
  again.Type = FileTypeMp4;
  ReadMp4File(again, MemoryByteSource(saved));
  Check(again.Type == FileTypeMp4);
  Check(TagsOf(again).native == TagsOf(model).native);
  Check(TagsOf(again).pictures.size() == TagsOf(model).pictures.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryByteSource input(ByteSpan(data, size));
  AudioState state;
  state.Type = FileTypeMp4;
  ReadMp4File(state, input);
  if (state.Type != FileTypeMp4) return 0;
  CheckTagModelSave(input);

  state.infoTitle = u"fuzz \u00e9\u65e5 title";
  state.infoAlbum = u"";
  state.infoTrack = 5;
  state.infoURL = u"http://example.org/";
  state.infoComments = fuzz::FieldText(fuzz::Bytes(data, data + size));
  // A cue added at the start: the chapters are written too.
  CuePoint cue;
  cue.label = u"fuzz \u00e9 chapter";
  state.cues.InsertCueSorted(cue);
  auto save = [](const fuzz::Bytes& file, const AudioState& s) -> std::optional<fuzz::Bytes> {
    MemoryByteSource from(file);
    Mp4SavePlan plan = PlanMp4Save(from, s);
    if (!plan.outcome.ok()) return std::nullopt;
    if (plan.nothingToWrite) return file;
    return ApplyMp4SavePlan(file, plan);
  };
  // Every cue is a chapter after the save, with its title (positions go
  // through the chapters' timescale), unless the plan said it can't be.
  const bool cuesWritten = PlanMp4Save(input, state).cuesNotWritten.empty();
  auto labels = [](const AudioState& s) {
    std::vector<AutomationString> all;
    for (const CuePoint& c : s.cues.cues()) all.push_back(c.label);
    return all;
  };
  auto read = [&](const fuzz::Bytes& file) {
    AudioState again;
    again.Type = FileTypeMp4;
    ReadMp4File(again, MemoryByteSource(file));
    return std::make_pair(fuzz::StateAsRead(again), cuesWritten ? labels(again) : std::vector<AutomationString>{});
  };
  fuzz::CheckSaveRoundTrip(fuzz::Bytes(data, data + size), state, save, read, [&](const AudioState& s) {
    return std::make_pair(fuzz::StateAsRead(s), cuesWritten ? labels(s) : std::vector<AutomationString>{});
  });
  return 0;
}
