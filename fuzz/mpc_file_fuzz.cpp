// Fuzzes the Musepack reader (header, tag, properties) and the tag writer:
// read, probe, write a tag, read again, and check what must hold between.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "audioinfo/audio_state.h"
#include "formats/mpc/mpc_file.h"
#include "formats/mpc/mpc_stream.h"

namespace {

std::vector<std::uint8_t> ReadAll(const char* path) {
  std::vector<std::uint8_t> bytes;
  FILE* f = std::fopen(path, "rb");
  if (!f) return bytes;
  std::uint8_t buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace audioinfo;
  char path[] = "/tmp/audioinfo-mpc-fuzz-XXXXXX";
  int fd = ::mkstemp(path);
  if (fd < 0) return 0;
  bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
  ::close(fd);
  if (!written) {
    ::unlink(path);
    return 0;
  }

  AudioState state;
  state.Type = FileTypeMpc;
  ReadMpcFile(state, path);
  const bool accepted = state.Type == FileTypeMpc;
  Check(ProbeMpcFile(path) == (accepted ? 1 : 0));
  MpcStreamInfo before;
  ReadMpcStreamInfo(path, before);

  // Tag text from the input's first bytes, as a host might set it.
  std::u16string text;
  for (std::size_t i = 0; i < size && i < 40; ++i) text.push_back(static_cast<char16_t>(data[i]));
  state.infoTitle = text;
  state.infoTrack = size > 0 ? data[0] : 0;
  state.infoGenre = static_cast<std::int16_t>(size);
  WriteMpcFile(state, path);

  std::vector<std::uint8_t> after = ReadAll(path);
  if (!accepted || size < kMpcHeaderBytes) {
    // A refused file is never written, nor one without its whole header.
    Check(after.size() == size && (size == 0 || std::memcmp(after.data(), data, size) == 0));
  } else {
    // The stream's bytes stay; the file ends with exactly one new tag.
    Check(after.size() == static_cast<std::size_t>(before.size) + 128);
    Check(std::memcmp(after.data(), data, static_cast<std::size_t>(before.size)) == 0);
    AudioState again;
    again.Type = FileTypeMpc;
    ReadMpcFile(again, path);
    Check(again.Type == FileTypeMpc);
    Check(again.Samples == state.Samples && again.Frequency == state.Frequency);
    Check(again.Size == state.Size && again.Bitrate == state.Bitrate && again.Duration == state.Duration);
    Check(again.FormatText() == state.FormatText());
    // Writing the same fields again changes nothing.
    WriteMpcFile(state, path);
    Check(ReadAll(path) == after);
  }
  ::unlink(path);
  return 0;
}
