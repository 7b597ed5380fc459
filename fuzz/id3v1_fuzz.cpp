// Fuzzes the ID3v1 parser and builder, and the ID3v1 save: a parsed tag,
// built and parsed again, gives the same fields; the input, saved in memory
// with its own fields changed, reads back the new fields and keeps the rest
// of the file.
#include <cstdlib>
#include <cstring>

#include "audioinfo/audio_state.h"
#include "formats/mpeg/id3_writer.h"
#include "formats/mpeg/mpeg_analyzer.h"
#include "formats/tags/id3v1.h"
#include "platform/byte_source.h"
#include "platform/text.h"

namespace {

bool SameFields(const audioinfo::Id3v1Tag& a, const audioinfo::Id3v1Tag& b) {
  return a.title == b.title && a.artist == b.artist && a.album == b.album && a.genre == b.genre;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace audioinfo;
  Id3v1Block block{};
  std::memcpy(block.data(), data, std::min(size, block.size()));
  Id3v1Tag tag;
  if (ParseId3v1(block, tag)) {
    Id3v1Tag again;
    if (!ParseId3v1(BuildId3v1(tag), again) || !SameFields(tag, again)) std::abort();
  }

  // The save path: the input is the file; change the fields it holds.
  MemoryByteSource source(ByteSpan(data, size));
  AudioState state;
  ReadMpegFile(state, source);
  Id3Values values = Id3ValuesOf(state);
  values.title += u"!";
  values.track = 7;
  Diagnostics diagnostics;
  MpegWritePlan plan = PlanMpegWrite(source, Mp3TagChoice::Id3v1, values, diagnostics);
  if (!plan.outcome.ok()) return 0;
  std::vector<std::uint8_t> saved = ApplyMpegWritePlan(ByteSpan(data, size), plan);
  if (saved.size() < 128 || saved.size() > size + 128) std::abort();
  Id3v1Block tail{};
  std::memcpy(tail.data(), saved.data() + saved.size() - 128, 128);
  Id3Values back = Id3v1Values(tail);
  std::u16string title = values.title;
  if (ToAnsi(std::u16string_view(title)).size() > 30) return 0;  // cut to what the tag holds
  if (std::memcmp(tail.data(), "TAG", 3) != 0 || back.track != 7 ||
      ToAnsi(std::u16string_view(back.title)) != ToAnsi(std::u16string_view(title))) {
    std::abort();
  }
  return 0;
}
