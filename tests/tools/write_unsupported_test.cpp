// audioinfo write and the changes a file's format can't store: refused with
// exit 2 and nothing written, or written without them on request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/spawn.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// Every case runs twice on its own copy of a sample: once plainly, which must fail and leave the
// bytes alone, then with the unsupported changes ignored, which must succeed.
TEST(WriteUnsupported, IsRefusedNamingEachChangeUnlessAsked) {
  struct Case {
    const char* name;
    const char* sample;
    const char* fileName;
    std::vector<std::string> changes;
    // Each entry has to occur somewhere in stderr. The Ogg case also sets a title, but only its
    // cue is listed, since the title is not what causes the refusal.
    std::vector<std::string> named;  // what the message names
  };
  const Case cases[] = {
      {"a cue in an MP3", "mpeg1-layer3-cbr128.mp3", "a.mp3", {"--cue", "1000,0,x"}, {"--cue", "MPEG files hold no cue points"}},
      {"a cue in an Ogg file", "vorbis-stereo.ogg", "a.ogg", {"--set", "infoTitle=T", "--cue", "5"}, {"--cue"}},
      {"a composer in ID3v1", "mpeg1-layer3-cbr128.mp3", "a.mp3",
       {"--tag-version", "1", "--set", "infoComposer=C", "--set", "infoURL=u", "--set", "infoTitle=T"},
       {"--set infoComposer", "--set infoURL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File(c.fileName);
    const Bytes before = ReadBytes(SamplesDir() + "/" + c.sample);
    WriteBytes(path, before);
    std::vector<std::string> argv = {AudioinfoProgram(), "write", path};
    argv.insert(argv.end(), c.changes.begin(), c.changes.end());
    const Spawned refused = Spawn(argv);
    EXPECT_EQ(refused.exitCode, 2);
    for (const std::string& name : c.named) EXPECT_NE(refused.err.find(name), std::string::npos) << refused.err;
    // The Ogg and ID3v1 cases also ask for a title, so equal bytes show that a refusal stops the
    // whole save and not just the changes it names.
    EXPECT_EQ(ReadBytes(path), before) << "nothing is written";

    // The same argument list is extended, so the two flags are the only difference from the
    // refused run.
    argv.push_back("--ignore-unsupported");
    argv.push_back("--diagnostics");
    const Spawned written = Spawn(argv);
    EXPECT_EQ(written.exitCode, 0) << written.err;
  }
}

TEST(WriteUnsupported, TheSaveSaysWhatItDropped) {
  TempDir dir;
  const std::string path = dir.File("a.mp3");
  WriteBytes(path, ReadBytes(SamplesDir() + "/mpeg1-layer3-cbr128.mp3"));
  const Spawned run = Spawn({AudioinfoProgram(), "write", path, "--cue", "10", "--set", "infoTitle=T",
                             "--ignore-unsupported", "--diagnostics"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Success alone would hide the loss of the cue, so the diagnostics on stderr must report it.
  EXPECT_NE(run.err.find("cues-not-held"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace audioinfo::test
