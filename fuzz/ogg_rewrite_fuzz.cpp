// Fuzzes the comment save: header parsing, the page walk, the copy and the
// patch in place, all in memory. What a save writes reads back with the
// state's fields, a patch in place reads as the copy does, and saving the
// saved stream again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/ogg/ogg_comment_rewriter.h"
#include "formats/ogg/ogg_vorbis_reader.h"
#include "platform/byte_source.h"

namespace {

using namespace audioinfo;

void Check(bool condition) {
  if (!condition) std::abort();
}

auto Fields(const AudioState& s) {
  return std::make_tuple(s.Type, s.Samples, s.infoTitle, s.infoArtist, s.infoYear, s.infoTrack, s.infoComments);
}

void Read(const std::vector<std::uint8_t>& bytes, AudioState& state) {
  MemoryByteSource source(bytes);
  state.Type = FileTypeOggVorbis;
  ReadOggVorbisFile(state, source);
}

}  // namespace

// vorbisfile 1.3.7 loses the serial-number list of a link whose headers
// fail while it searches a damaged file for links: a few bytes inside the
// library, not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryByteSource input(ByteSpan(data, size));
  Diagnostics diagnostics;
  diagnostics.Enable(true);
  OggCommentSave save(input, diagnostics);
  if (save.ReadHeaders() != kOggRewriteDone) return 0;

  AudioState state;
  state.infoTitle = u"fuzz \u00e9\u65e5";
  state.infoYear = 2024;
  state.infoTrack = static_cast<std::int16_t>(size % 100);
  const VorbisComments& old = save.oldComments();
  VorbisComments updated{old.vendor, MergeVorbisComments(old.entries, state)};

  std::optional<FilePatch> patch = save.InPlacePatch(updated);
  MemorySink sink;
  if (save.Rewrite(sink, updated) != kOggRewriteDone) return 0;
  const std::vector<std::uint8_t> once = sink.bytes();
  AudioState viaCopy;
  Read(once, viaCopy);

  if (patch) {
    // The patch keeps the length and reads as the copy.
    Check(patch->offset >= 0 && patch->offset + static_cast<std::int64_t>(patch->bytes.size()) <= static_cast<std::int64_t>(size));
    std::vector<std::uint8_t> patched(data, data + size);
    std::copy(patch->bytes.begin(), patch->bytes.end(), patched.begin() + patch->offset);
    AudioState viaPatch;
    Read(patched, viaPatch);
    if (viaCopy.Type == FileTypeOggVorbis) Check(Fields(viaPatch) == Fields(viaCopy));
  }

  // The saved stream holds the state's comments: a second save has nothing to change.
  MemoryByteSource saved(once);
  OggCommentSave again(saved, diagnostics);
  Check(again.ReadHeaders() == kOggRewriteDone);
  Check(MergeVorbisComments(again.oldComments().entries, state) == again.oldComments().entries);
  if (viaCopy.Type == FileTypeOggVorbis) {
    Check(viaCopy.infoTitle == state.infoTitle && viaCopy.infoYear == 2024 && viaCopy.infoTrack == state.infoTrack);
  }
  return 0;
}
