// The audioinfo command: output, exit status and the write path.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "audioinfo/version.h"
#include "support/byte_builder.h"
#include "support/riff_builder.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

CliRun Audioinfo(const std::string& args) {
  test::TempDir dir;
  std::string command = std::string(AUDIOINFO_BINARY_DIR) + "/audioinfo " + args + " 2>" + dir.File("err");
  CliRun run;
  run.out = test::RunCommand(command, &run.status);
  auto err = test::ReadBytes(dir.File("err"));
  run.err.assign(err.begin(), err.end());
  return run;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

TEST(AudioinfoRead, MissingFileGivesTheFileAccessErrorAndStatusOne) {
  CliRun run = Audioinfo("--json does-not-exist.mp3");
  EXPECT_EQ(run.status, 1);
  auto json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["file"], "does-not-exist.mp3");
  EXPECT_EQ(json["hresult"], 2147746569u);
  EXPECT_EQ(json["error"], "File Access error.");
  EXPECT_EQ(json["Type"], 2);
  EXPECT_TRUE(json["cues"].is_array());
  EXPECT_NE(run.err.find("does-not-exist.mp3: File Access error."), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("\"hresult\": 2147746569, \"error\": \"File Access error.\", \"Type\": 2,"),
            std::string::npos)
      << run.out;
}

TEST(AudioinfoRead, PrintsOneJsonLinePerFileWithEveryProperty) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a.xyz"), test::Bytes(10, 0));
  test::WriteBytes(dir.File("b.xyz"), test::Bytes(20, 0));
  CliRun run = Audioinfo("--json " + Quote(dir.File("a.xyz")) + " " + Quote(dir.File("b.xyz")));
  EXPECT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  std::vector<nlohmann::json> objects;
  while (std::getline(lines, line)) objects.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[1]["Size"], 20);
  EXPECT_EQ(objects[0]["hresult"], 0);
  EXPECT_TRUE(objects[0]["error"].is_null());
  for (const char* key : {"Type", "Frequency", "Bitrate", "Duration", "Size", "Samples", "Channels",
                          "BitsPerSample", "FormatTag", "FormatString", "infoAlbum", "infoArtist", "infoComments",
                          "infoCopyright", "infoGenre", "infoGenreS", "infoTitle", "infoYear", "infoURL",
                          "infoTrack", "infoEncodedBy", "infoComposer", "infoOriginalArtist", "cues"}) {
    EXPECT_TRUE(objects[0].contains(key)) << key;
  }
}

TEST(AudioinfoRead, TextOutputNamesTheProperties) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a.xyz"), test::Bytes(10, 0));
  CliRun run = Audioinfo(Quote(dir.File("a.xyz")));
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Size               10"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("infoGenre          12 (Other)"), std::string::npos) << run.out;
}

TEST(AudioinfoUsage, BadArgumentsGiveStatusTwo) {
  for (const char* args : {"", "--tag-version 3 x.mp3", "--no-such-flag x.mp3", "probe", "write",
                           "write x.wav --cue abc", "genres extra"}) {
    EXPECT_EQ(Audioinfo(args).status, 2) << args;
  }
  EXPECT_EQ(Audioinfo("--help").status, 0);
}

TEST(AudioinfoProbe, AnswersEveryProbeByName) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a.wav"), test::PcmWave(1, 8000, 8, 8));
  CliRun run = Audioinfo("probe --json " + Quote(dir.File("a.wav")));
  EXPECT_EQ(run.status, 0) << run.err;
  auto json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["IsWAVFile"], true);
  EXPECT_EQ(json["IsAudioFile"], true);
  EXPECT_EQ(json["IsMP3File"], false);
  for (const char* key : {"IsMP2File", "IsMPCFile", "IsAVIFile", "IsWMAFile", "IsOggVorbisFile", "IsInfoSupported"}) {
    EXPECT_TRUE(json.contains(key)) << key;
  }
  EXPECT_EQ(Audioinfo("probe /nonexistent/x.wav").status, 1);
}

TEST(AudioinfoWrite, ChecksItsChangesAndFailsOnAMissingFile) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a.xyz"), test::Bytes(10, 0));
  std::string file = Quote(dir.File("a.xyz"));
  CliRun noFormat = Audioinfo("write " + file + " --set infoTitle=x --set infoYear=1999 --cue 10,2,l,n,t");
  EXPECT_EQ(noFormat.status, 1) << "a file of no format can't be saved";
  EXPECT_NE(noFormat.err.find("a.xyz: the name's extension is not one of a format that can be written"),
            std::string::npos)
      << noFormat.err;
  EXPECT_EQ(Audioinfo("write " + file + " --set noSuchProperty=1").status, 2);
  EXPECT_EQ(Audioinfo("write " + file + " --set infoYear=soon").status, 2);
  EXPECT_EQ(Audioinfo("write /nonexistent/a.wav --set infoTitle=x").status, 1);
  EXPECT_EQ(test::ReadBytes(dir.File("a.xyz")), test::Bytes(10, 0)) << "no type: nothing written";
}

// Names are bytes: one that is not UTF-8 (Latin-1 "café") is read, written
// and listed as it is on disk.
TEST(AudioinfoNames, ANameThatIsNotUtf8IsReadWrittenAndListed) {
  test::TempDir dir;
  std::string path = dir.File("caf\xE9.wav");
  test::WriteBytes(path, test::PcmWave(1, 8000, 8, 8));
  CliRun write = Audioinfo("write " + Quote(path) + " --set infoTitle=X --set 'infoArtist=Zo\xC3\xAB'");
  EXPECT_EQ(write.status, 0) << write.err;
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"caf\xE9.wav"}) << "no other file appears";

  CliRun text = Audioinfo(Quote(path));
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out.rfind(path + "\n", 0), 0u) << "the name's own bytes: " << text.out;
  EXPECT_NE(text.out.find("infoTitle          X\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("infoArtist         Zo\xC3\xAB\n"), std::string::npos) << "option texts are UTF-8";

  CliRun json = Audioinfo("--json " + Quote(path));
  EXPECT_EQ(json.status, 0) << json.err;
  std::string escaped = dir.File("caf\\udce9.wav");
  EXPECT_EQ(json.out.rfind("{\"file\": \"" + escaped + "\", \"hresult\": 0,", 0), 0u) << json.out;
  // JSON readers that take lone surrogates (Python's) get the name back; the
  // rest of the line is plain JSON.
  std::string line = json.out;
  line.replace(line.find("\\udce9"), 6, "\\u00e9");
  auto parsed = nlohmann::json::parse(line);
  EXPECT_EQ(parsed["infoTitle"], "X");
  EXPECT_EQ(parsed["infoArtist"], "Zo\xC3\xAB");
  EXPECT_EQ(parsed["Type"], 1);

  CliRun probe = Audioinfo("probe --json " + Quote(path));
  EXPECT_EQ(probe.status, 0) << probe.err;
  EXPECT_NE(probe.out.find("\"IsWAVFile\": true"), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find(escaped), std::string::npos) << probe.out;
}

TEST(AudioinfoNames, AMissingNameThatIsNotUtf8IsReportedNotAborted) {
  for (const char* args : {"--json", "", "probe --json"}) {
    CliRun run = Audioinfo(std::string(args) + " '/nonexistent/\xFF\x01\"q.mp3'");
    EXPECT_EQ(run.status, 1) << args;
    EXPECT_NE(run.err.find("/nonexistent/\xFF\x01\"q.mp3: File Access error."), std::string::npos) << run.err;
    if (std::string(args).find("--json") != std::string::npos) {
      EXPECT_NE(run.out.find("\"file\": \"/nonexistent/\\udcff\\u0001\\\"q.mp3\""), std::string::npos) << run.out;
    }
  }
}

// The codes of the diagnostics a --json --diagnostics line carries.
std::vector<std::string> DiagnosticCodes(const std::string& line) {
  std::vector<std::string> codes;
  const nlohmann::json object = nlohmann::json::parse(line);
  for (const auto& finding : object.at("diagnostics")) codes.push_back(finding.at("code"));
  return codes;
}

bool Has(const std::vector<std::string>& codes, const std::string& code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

TEST(AudioinfoDiagnostics, ExplainWhatAReadOrWriteCouldNotDo) {
  test::TempDir dir;
  test::Bytes noise(4000);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>((i * 7919 + 13) % 251);
  test::WriteBytes(dir.File("noise.mp3"), noise);
  // A LIST whose sub-chunk claims more than the LIST holds.
  test::WriteBytes(dir.File("overrun.wav"),
                   test::PcmWave(1, 8000, 8, 8, {test::List("LIST", "INFO", {test::ChunkWithSize("INAM", 500, test::ZText("x"))})}));
  // A cue chunk that declares 90000 cues and holds two.
  test::Bytes cue = test::ByteBuilder().U32LE(90000).Zeros(48).Build();
  test::WriteBytes(dir.File("cues.wav"), test::PcmWave(1, 8000, 8, 8, {test::Chunk("cue ", cue)}));

  CliRun run = Audioinfo("--json --diagnostics " + Quote(dir.File("noise.mp3")) + " " + Quote(dir.File("overrun.wav")) +
                         " " + Quote(dir.File("cues.wav")));
  std::istringstream lines(run.out);
  std::string line;
  std::vector<std::vector<std::string>> codes;
  while (std::getline(lines, line)) codes.push_back(DiagnosticCodes(line));
  ASSERT_EQ(codes.size(), 3u) << run.out;
  EXPECT_TRUE(Has(codes[0], "no-mpeg-frame")) << run.out;
  EXPECT_TRUE(Has(codes[1], "chunk-overrun")) << run.out;
  EXPECT_TRUE(Has(codes[2], "cue-count-clamped")) << run.out;

  EXPECT_EQ(Audioinfo("--json " + Quote(dir.File("cues.wav"))).out.find("diagnostics"), std::string::npos)
      << "only when asked for";

  // A "data" chunk that claims more than the file holds: the WAV writer refuses.
  test::Bytes damaged = test::PcmWave(1, 8000, 8, 8);
  damaged[40] = 0xFF;
  test::WriteBytes(dir.File("damaged.wav"), damaged);
  CliRun write = Audioinfo("write --diagnostics " + Quote(dir.File("damaged.wav")) + " --set infoTitle=x");
  EXPECT_NE(write.err.find("write-refused"), std::string::npos) << write.err;
  EXPECT_EQ(test::ReadBytes(dir.File("damaged.wav")), damaged);
}

TEST(AudioinfoGenres, ListsTheWholeTable) {
  CliRun run = Audioinfo("genres");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("0\tBlues\n"), std::string::npos);
  EXPECT_NE(run.out.find("17\tRock\n"), std::string::npos);
  EXPECT_NE(run.out.find("147\tSynthPop\n"), std::string::npos);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 148);
}

TEST(AudioinfoVersion, PrintsTheProjectVersion) {
  CliRun run = Audioinfo("--version");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "audioinfo " AUDIOINFO_VERSION_STRING "\n");
}

}  // namespace
}  // namespace audioinfo
