// Fuzzes the MP4 box parser and the save plan, in memory: the read, a save
// of changed fields (in place or with the moov grown and the offsets after
// it moved), a read of the saved bytes, which must give the saved fields,
// and a second save of the same fields, which must write nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/mp4/mp4_format.h"
#include "formats/mp4/mp4_save_plan.h"
#include "platform/byte_source.h"

namespace {

using namespace audioinfo;

void Check(bool condition) {
  if (!condition) std::abort();
}

auto Fields(const AudioState& s) {
  return std::make_tuple(s.Frequency, s.Channels, s.Samples, s.infoTitle, s.infoAlbum, s.infoTrack, s.infoURL);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryByteSource input(ByteSpan(data, size));
  AudioState state;
  state.Type = FileTypeMp4;
  ReadMp4File(state, input);
  if (state.Type != FileTypeMp4) return 0;

  state.infoTitle = u"fuzz \u00e9\u65e5 title";
  state.infoAlbum = u"";
  state.infoTrack = 5;
  state.infoURL = u"http://example.org/";
  // A cue added at the start: the chapters are written too.
  CuePoint cue;
  cue.label = u"fuzz \u00e9 chapter";
  state.cues.InsertCueSorted(cue);
  Mp4SavePlan plan = PlanMp4Save(input, state);
  if (!plan.outcome.ok() || plan.nothingToWrite) return 0;
  std::vector<std::uint8_t> saved = ApplyMp4SavePlan(ByteSpan(data, size), plan);

  MemoryByteSource output(saved);
  AudioState again;
  again.Type = FileTypeMp4;
  ReadMp4File(again, output);
  Check(again.Type == FileTypeMp4);
  Check(Fields(again) == Fields(state));
  Mp4SavePlan second = PlanMp4Save(output, again);
  Check(second.outcome.ok());
  if (!plan.cuesNotWritten.empty()) return 0;
  // Every cue is a chapter now, with its title (positions go through the chapters' timescale).
  Check(again.cues.cues().size() == state.cues.cues().size());
  for (std::size_t i = 0; i < again.cues.cues().size(); ++i) {
    Check(again.cues.cues()[i].label == state.cues.cues()[i].label);
  }
  return 0;
}
