// The diagnostics channel: off unless asked for, cheap when off, bounded when on.
#include <gtest/gtest.h>

#include <string>

#include "audioinfo/audio_information.h"
#include "audioinfo/diagnostics.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

// The message is passed as a callable that runs only when the channel is on, so building the text
// costs nothing otherwise. The counter stays at 0 after the first note and reaches 1 after the
// second.
TEST(Diagnostics, MakesNoMessageWhileOff) {
  Diagnostics d;
  int made = 0;
  d.Note("x", 1, [&] {
    ++made;
    return std::string("never");
  });
  EXPECT_EQ(made, 0);
  EXPECT_TRUE(d.findings().empty());
  d.Enable(true);
  d.Note("chunk-overrun", 1234, [&] {
    ++made;
    return std::string("chunk LIST at 1234 runs past its parent");
  });
  EXPECT_EQ(made, 1);
  ASSERT_EQ(d.findings().size(), 1u);
  EXPECT_EQ(d.findings()[0].code, "chunk-overrun");
  EXPECT_EQ(d.findings()[0].offset, 1234);
}

// Ten notes more than the limit leave the list at the limit and are counted as dropped instead.
// Clear resets the list and the count together.
TEST(Diagnostics, KeepsABoundedNumberOfFindings) {
  Diagnostics d;
  d.Enable(true);
  for (std::size_t i = 0; i < Diagnostics::kMaxFindings + 10; ++i) d.Note("resync", static_cast<std::int64_t>(i), "lost");
  EXPECT_EQ(d.findings().size(), Diagnostics::kMaxFindings);
  EXPECT_EQ(d.dropped(), 10u);
  d.Clear();
  EXPECT_TRUE(d.findings().empty());
  EXPECT_EQ(d.dropped(), 0u);
}

// An unknown type is a finding but no error, so the second call succeeds and its finding replaces
// "open-failed". A call with the channel off leaves the list empty too, instead of keeping older
// findings.
TEST(Diagnostics, TheObjectKeepsThoseOfItsLastCallOnly) {
  AudioInformation2 o;
  EXPECT_FALSE(o.DiagnosticsEnabled());
  o.put_DiagnosticsEnabled(true);
  EXPECT_TRUE(Failed(o.GetAudioInformation(std::u16string(u"/no/such/file.wav"))));
  ASSERT_EQ(o.Findings().size(), 1u);
  EXPECT_EQ(o.Findings()[0].code, "open-failed");
  test::TempDir dir;
  test::WriteBytes(dir.File("a.xyz"), {1});
  EXPECT_EQ(o.GetAudioInformation(test::HostName(dir.File("a.xyz"))), S_OK);
  ASSERT_EQ(o.Findings().size(), 1u);
  EXPECT_EQ(o.Findings()[0].code, "unknown-type");
  o.put_DiagnosticsEnabled(false);
  EXPECT_EQ(o.GetAudioInformation(test::HostName(dir.File("a.xyz"))), S_OK);
  EXPECT_TRUE(o.Findings().empty());
}

}  // namespace
}  // namespace audioinfo
