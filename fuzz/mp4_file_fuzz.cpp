// Fuzzes the MP4 box parser and the save plan, in memory: the read, a save
// of changed fields (in place or with the moov grown and the offsets after
// it moved), a read of the saved bytes, which must give the saved fields,
// and a second save of the same fields, which must write nothing
// (save_round_trip.h).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/mp4/mp4_format.h"
#include "formats/mp4/mp4_save_plan.h"
#include "platform/byte_source.h"
#include "save_round_trip.h"

namespace {

using namespace audioinfo;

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
  state.infoComments = fuzz::FieldText(fuzz::Bytes(data, data + size));
  auto save = [](const fuzz::Bytes& file, const AudioState& s) -> std::optional<fuzz::Bytes> {
    MemoryByteSource from(file);
    Mp4SavePlan plan = PlanMp4Save(from, s);
    if (!plan.outcome.ok()) return std::nullopt;
    if (plan.nothingToWrite) return file;
    return ApplyMp4SavePlan(file, plan);
  };
  auto read = [](const fuzz::Bytes& file) {
    AudioState again;
    again.Type = FileTypeMp4;
    ReadMp4File(again, MemoryByteSource(file));
    return fuzz::StateAsRead(again);
  };
  fuzz::CheckSaveRoundTrip(fuzz::Bytes(data, data + size), state, save, read,
                           [](const AudioState& s) { return fuzz::StateAsRead(s); });
  return 0;
}
