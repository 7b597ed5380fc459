// Fuzzes the ID3v1 parser and builder, and the in-place ID3v1 write: a
// parsed tag, built and parsed again, gives the same fields, and writing it
// into the file and reading it back keeps them.
#include <cstdlib>
#include <cstring>

#include "audioinfo/audio_state.h"
#include "formats/mpeg/id3_writer.h"
#include "formats/mpeg/id3v1.h"
#include "formats/mpeg/mpeg_analyzer.h"
#include "mpeg_fuzz_file.h"
#include "platform/file.h"
#include "platform/text.h"

namespace {

// A field's text as it is written back: up to its first zero byte, without
// trailing blanks.
std::string_view Written(const std::array<char, 31>& field) {
  std::string_view text = audioinfo::TagFieldText(field);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool SameFields(const audioinfo::Id3v1Tag& a, const audioinfo::Id3v1Tag& b) {
  return a.title == b.title && a.artist == b.artist && a.album == b.album && a.genre == b.genre;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  audioinfo::Id3v1Block block{};
  std::memcpy(block.data(), data, std::min(size, block.size()));
  audioinfo::Id3v1Tag tag;
  if (audioinfo::ParseId3v1(block, tag)) {
    audioinfo::Id3v1Tag again;
    if (!audioinfo::ParseId3v1(audioinfo::BuildId3v1(tag), again) || !SameFields(tag, again)) std::abort();
  }

  // The save path: the input is the file; write the parsed texts back.
  FuzzFile file(data, size);
  if (!file.ok()) return 0;
  audioinfo::AudioState state;
  audioinfo::ReadMpegFile(state, file.path());
  audioinfo::TagWriteRequest request;
  request.fileName = file.path();
  request.tagVersion = 1;
  request.title = audioinfo::FromAnsi(audioinfo::TagFieldText(tag.title));
  request.artist = audioinfo::FromAnsi(audioinfo::TagFieldText(tag.artist));
  request.year = tag.year;
  request.track = tag.track;
  request.genre = tag.genre;
  audioinfo::WriteMpegTags(request);
  std::int64_t length = audioinfo::MeasureFileLength(file.path());
  if (length < static_cast<std::int64_t>(size) - 128 || length > static_cast<std::int64_t>(size) + 128) std::abort();
  auto written = audioinfo::File::Open(file.path(), audioinfo::File::Access::Read);
  if (written && length >= 128) {
    audioinfo::Id3v1Block tail{};
    written->ReadAt(length - 128, tail.data(), tail.size());
    audioinfo::Id3v1Tag back;
    bool empty = request.title->empty() && request.artist->empty() && tag.year == 0 && tag.track == 0 && tag.genre == 12;
    if (!empty && (!audioinfo::ParseId3v1(tail, back) || Written(back.title) != Written(tag.title) ||
                   Written(back.artist) != Written(tag.artist))) {
      std::abort();
    }
  }
  return 0;
}
