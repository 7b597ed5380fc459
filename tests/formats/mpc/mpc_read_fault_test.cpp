// Reads that fail part-way (a disk that stops answering): never a crash, and
// either the whole reading or none.
#include <gtest/gtest.h>

#include "audioinfo/audio_state.h"
#include "formats/mpc/mpc_file.h"
#include "platform/byte_source.h"
#include "support/ape_builder.h"
#include "support/mpc_builder.h"

namespace audioinfo::test {
namespace {

TEST(MpcReadFaultTest, EveryReadCanFail) {
  Sv7Header sv7;
  sv7.frames = 300;
  // One file for each reading path: version 8 packets and a version 7 header, both with an APEv2
  // tag behind them.
  const Bytes files[] = {
      Concat(Sv8Stream(Sv8Header{}), ApeTagBytes({{ApeText("Title", "t"), ApeBinary("Cover", {1, 2, 3})}})),
      Concat(Sv7Stream(sv7, 9000), ApeTagBytes({{ApeText("Title", "t")}})),
  };
  for (const Bytes& file : files) {
    MemoryByteSource memory(file);
    AudioState whole;
    whole.Type = FileTypeMpc;
    ReadMpcFile(whole, memory);
    ASSERT_EQ(whole.Type, FileTypeMpc);
    // The limit grows from 0 to 39, so the failure moves through the reading step by step.
    for (std::int64_t reads = 0; reads < 40; ++reads) {
      FailingByteSource failing(memory, reads);
      AudioState state;
      state.Type = FileTypeMpc;
      ReadMpcFile(state, failing);
      // No error means the reading finished within its limit, so it must match the whole one.
      // After an error the contents are not compared; not crashing is the test.
      if (failing.ioError() == 0) {
        EXPECT_EQ(state.Samples, whole.Samples) << reads;
        EXPECT_EQ(state.infoTitle, whole.infoTitle) << reads;
      }
    }
  }
}

}  // namespace
}  // namespace audioinfo::test
