// Fuzzes the comment rewriter: header parsing, the page walk and the save
// path. A rewritten file is read again and rewritten once more, which must
// change nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "audioinfo/audio_state.h"
#include "formats/ogg/ogg_comment_rewriter.h"
#include "formats/ogg/ogg_vorbis_reader.h"
#include "platform/file.h"

namespace {

std::string TempFile(const std::uint8_t* data, std::size_t size) {
  char path[] = "/tmp/audioinfo-ogg-rewrite-XXXXXX";
  int fd = ::mkstemp(path);
  if (fd < 0) return {};
  bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
  ::close(fd);
  if (!written) {
    ::unlink(path);
    return {};
  }
  return path;
}

std::vector<std::uint8_t> Contents(const std::string& path) {
  auto file = audioinfo::File::Open(path, audioinfo::File::Access::Read);
  std::vector<std::uint8_t> bytes(file ? static_cast<std::size_t>(file->Size()) : 0);
  if (file && !bytes.empty()) file->ReadAt(0, bytes.data(), bytes.size());
  return bytes;
}

}  // namespace

// vorbisfile 1.3.7 loses the serial-number list of a link whose headers
// fail while it searches a damaged file for links: a few bytes inside the
// library, not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input = TempFile(data, size);
  if (input.empty()) return 0;
  std::string output = TempFile(nullptr, 0);
  if (output.empty()) {
    ::unlink(input.c_str());
    return 0;
  }
  const std::vector<audioinfo::OggComment> comments = {{"Title", "fuzz"}, {"Date", "2024"}};
  int result = 0;
  {
    auto in = audioinfo::File::Open(input, audioinfo::File::Access::Read);
    auto out = audioinfo::File::Open(output, audioinfo::File::Access::ReadWrite);
    if (in && out) result = audioinfo::RewriteOggComments(*in, *out, comments);
  }
  if (result == audioinfo::kOggRewriteDone) {
    audioinfo::AudioState state;
    audioinfo::ReadOggVorbisFile(state, output);
    // Saving the saved file again changes nothing.
    std::vector<std::uint8_t> once = Contents(output);
    audioinfo::AudioState again;
    again.infoTitle = u"fuzz";
    again.infoYear = 2024;
    audioinfo::WriteOggVorbisFile(again, output);
    if (Contents(output) != once) std::abort();
  }
  ::unlink(input.c_str());
  ::unlink(output.c_str());
  return 0;
}
