// Fuzzes the ID3v2.3 reader and the rewrite: the texts read, written into a
// new tag in front of the file and read again, come back the same.
#include <cstdlib>

#include "formats/mpeg/id3_writer.h"
#include "formats/mpeg/id3v2_reader.h"
#include "mpeg_fuzz_file.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzFile file(data, size);
  if (!file.ok()) return 0;
  audioinfo::Id3v2Tag tag;
  bool found = audioinfo::ReadId3v2Tag(file.path(), tag);
  for (const auto& text : tag.frameTexts) {
    if (text.size() > size) std::abort();
  }
  audioinfo::GenreFromText(audioinfo::ToAnsi(std::u16string_view(tag.frameTexts[audioinfo::kFrameGenre])));
  if (!found) return 0;

  if (!audioinfo::WriteId3v2Tag(file.path(), tag.frameTexts)) std::abort();
  audioinfo::Id3v2Tag again;
  if (!audioinfo::ReadId3v2Tag(file.path(), again) || again.frameTexts != tag.frameTexts) std::abort();
  return 0;
}
