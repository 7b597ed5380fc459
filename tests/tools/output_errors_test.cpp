// Output that can't be written fails the command: with standard output on
// a full device, every subcommand exits non-zero and says why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/spawn.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

struct Command {
  const char* name;
  std::vector<std::string> args;  // after the program; "@" stands for the sample's path, "@dir" for its folder
};

void PrintTo(const Command& c, std::ostream* out) { *out << c.name; }

class OutputErrors : public ::testing::TestWithParam<Command> {};

TEST_P(OutputErrors, AFullStandardOutputFailsTheCommand) {
  test::TempDir dir;
  const std::string path = dir.File("song.wav");
  test::WriteBytes(path, test::ReadBytes(test::SamplesDir() + "/pcm-info-cues.wav"));
  std::string command = "exec '" + test::AudioinfoProgram() + "'";
  for (const std::string& arg : GetParam().args) {
    command += " '" + (arg == "@" ? path : arg == "@dir" ? dir.path() : arg) + "'";
  }
  test::Spawned run = test::Spawn({"sh", "-c", command + " > /dev/full"});
  ASSERT_TRUE(run.exited) << "signal " << run.signal;
  EXPECT_NE(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("writing the output: No space left on device"), std::string::npos) << run.err;
}

const Command kCommands[] = {
    {"Read", {"@"}},
    {"ReadJson", {"--json", "@"}},
    {"Probe", {"probe", "@"}},
    {"Genres", {"genres"}},
    {"Scan", {"scan", "@dir"}},
    {"Help", {"--help"}},
};

INSTANTIATE_TEST_SUITE_P(Commands, OutputErrors, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<Command>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace audioinfo
