// Reads that fail part-way (a disk that stops answering): never a crash;
// a read that met no error reads whole; a failing disk ends the search for pages.
#include <gtest/gtest.h>

#include "audioinfo/audio_state.h"
#include "formats/ogg/ogg_vorbis_reader.h"
#include "platform/byte_source.h"
#include "support/ogg_builder.h"

namespace audioinfo::test {
namespace {

TEST(OggReadFaultTest, EveryReadCanFail) {
  VorbisStreamOptions options;
  options.samples = 100000;
  options.comments = {"TITLE=t"};
  VorbisStreamOptions second = options;
  second.serial = 0x999;
  Bytes chained = EncodeVorbis(options);
  Bytes next = EncodeVorbis(second);
  chained.insert(chained.end(), next.begin(), next.end());
  for (const Bytes& file : {EncodeVorbis(options), chained}) {
    MemoryByteSource memory(file);
    AudioState whole;
    whole.Type = FileTypeOggVorbis;
    ReadOggVorbisFile(whole, memory);
    ASSERT_EQ(whole.Type, FileTypeOggVorbis);
    for (std::int64_t reads = 0; reads < 30; ++reads) {
      FailingByteSource failing(memory, reads);
      AudioState state;
      state.Type = FileTypeOggVorbis;
      ReadOggVorbisFile(state, failing);
      // vorbisfile takes a failed read for the end of the file unless told
      // otherwise; it then searched for pages forever.
      FailingByteSource probed(memory, reads);
      ProbeOggVorbisFile(probed);
      if (failing.ioError() == 0) {
        EXPECT_EQ(state.Samples, whole.Samples) << reads;
        EXPECT_EQ(state.infoTitle, whole.infoTitle) << reads;
      }
    }
  }
}

}  // namespace
}  // namespace audioinfo::test
