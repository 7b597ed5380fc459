// Fuzzes the APEv2 reader and writer: the tag at the end of the input is
// read, its fields taken, a save's items merged and built, and the built tag
// must read back as exactly those items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/tags/apev2.h"
#include "model/read_snapshot.h"
#include "model/tag_state.h"
#include "platform/byte_source.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace audioinfo;
  MemoryByteSource source(ByteSpan(data, size));
  Diagnostics diagnostics;
  diagnostics.Enable(true);
  ApeTagRead read = ReadApeTag(source, diagnostics);
  // The items alone, as the count at the start says.
  if (size >= 4) ParseApeItems(ByteSpan(data + 4, size - 4), data[0] | data[1] << 8, diagnostics, 4);
  if (!read.tag) return 0;
  Check(read.tag->place.start >= 0 && read.tag->place.end <= static_cast<std::int64_t>(size));

  AudioState state;
  ReadApeTagFields(read.tag->items, state);
  // Every picture's image lies inside the input.
  for (const Picture& picture : TagsOf(state).pictures) {
    const PictureLocation& at = TagsOf(state).locations[static_cast<std::size_t>(picture.fileIndex)];
    Check(at.offset < 0 || at.offset + static_cast<std::int64_t>(picture.size) <= static_cast<std::int64_t>(size));
  }
  // A save of the same file with nothing changed in the tag model.
  ScopedSaveEdits unchanged(state, SaveEdits{});
  std::vector<ApeItem> same = MergeApeItems(read.tag->items, state);
  Check(same.size() == read.tag->items.size());
  state.infoTitle = u"fuzz \u00e9";
  state.infoYear = static_cast<std::int32_t>(size);
  std::vector<ApeItem> merged = MergeApeItems(read.tag->items, state);

  for (bool header : {false, true}) {
    std::vector<std::uint8_t> built = BuildApeTag(merged, header);
    MemoryByteSource back(built);
    ApeTagRead again = ReadApeTag(back, diagnostics);
    Check(again.tag && again.tag->items == merged);
    AudioState reread;
    ReadApeTagFields(again.tag->items, reread);
    Check(reread.infoTitle == state.infoTitle && reread.infoYear == state.infoYear);
  }
  return 0;
}
