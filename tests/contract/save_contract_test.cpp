// The save contract, over every format's files: those the repository keeps
// and those peer taggers and encoders write. For each file of the table:
//   - a save that changes nothing leaves its bytes and its modification time;
//   - a save of one field changes that field and nothing else a peer's
//     structural dump shows (exiftool -a -G1: every tag item by group), and
//     the peers say nothing new about the file (exiftool warnings, ffprobe);
// and for each cut-short file of the second table, a save after the read is
// refused and the file stays as it was.
// A file is a row: add rows for new formats and new taggers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/spawn.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// Puts the fixture at path; false when a tool it needs is missing.
using Maker = std::function<bool(const std::string& path)>;

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

Maker Sample(const std::string& name) {
  return [name](const std::string& path) {
    WriteBytes(path, ReadBytes(SamplesDir() + "/" + name));
    return true;
  };
}

// A sample, then a tool's command on it ({} is the file).
Maker Tagged(const std::string& sample, const std::string& tool, const std::string& command) {
  return [=](const std::string& path) {
    if (!HaveTool(tool)) return false;
    Sample(sample)(path);
    std::string line = command;
    for (auto at = line.find("{}"); at != std::string::npos; at = line.find("{}", at)) {
      line.replace(at, 2, Quoted(path));
    }
    int status = -1;
    RunCommand(line + " >/dev/null 2>&1", &status);
    return status == 0;
  };
}

// A file an encoder makes from nothing ({} is the file).
Maker Encoded(const std::string& tool, const std::string& command) { return Tagged("basic-tone.wav", tool, command); }

struct ContractRow {
  const char* name;
  const char* fileName;  // its extension chooses the format
  Maker make;
  // The one-field save, and the names of the peer's items that field is.
  const char* field = "infoArtist";
  const char* value = "Changed Artist \u00e9";
  std::vector<std::string> fieldItems = {"Artist", "Author"};
  // Why the one-field save does not keep the contract yet; null when it does.
  const char* knownGap = nullptr;
};

const std::string kFfmpegTags =
    "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=1 -metadata title=Tone -metadata artist=Someone "
    "-metadata album=Album -metadata date=2003 -metadata track=3/12 -metadata genre=Rock ";

const ContractRow kRows[] = {
    {"WAV without INFO", "a.wav", Sample("basic-tone.wav")},
    {"WAV with INFO and cues", "a.wav", Sample("pcm-info-cues.wav")},
    {"WAV by ffmpeg", "a.wav", Encoded("ffmpeg", kFfmpegTags + "{}")},
    {"MP3 CBR sample", "a.mp3", Sample("mpeg1-layer3-cbr128.mp3")},
    {"MP3 VBR sample", "a.mp3", Sample("mpeg1-layer3-vbr.mp3")},
    {"MP2 sample", "a.mp2", Sample("mpeg1-layer2-stereo.mp2")},
    {"MPEG-2.5 sample", "a.mp3", Sample("mpeg25-layer3-mono.mp3")},
    {"MP3 by mid3v2: ID3v2.4 multi-values, TXXX, USLT, APIC", "a.mp3",
     Tagged("mpeg1-layer3-cbr128.mp3", "mid3v2",
            "printf '\\377\\330\\377\\340JFIF' > {}.jpg && mid3v2 -e -a 'Alice\\x00Bob' --TXXX 'REPLAYGAIN:1 dB' "
            "--USLT 'Words' -p {}.jpg {} && rm -f {}.jpg")},
    {"MP3 by mid3v2, title changed", "a.mp3",
     Tagged("mpeg1-layer3-cbr128.mp3", "mid3v2", "mid3v2 -e -a 'Alice\\x00Bob' --TDOR 2013-08-30 {}"), "infoTitle",
     "Changed Title", {"Title"}},
    {"MP3 by ffmpeg", "a.mp3", Encoded("ffmpeg", kFfmpegTags + "-c:a libmp3lame {}")},
    {"MP3 by ffmpeg, ID3v1 only", "a.mp3",
     Encoded("ffmpeg", kFfmpegTags + "-c:a libmp3lame -id3v2_version 0 -write_id3v1 1 {}")},
    {"Ogg Vorbis sample", "a.ogg", Sample("vorbis-stereo.ogg")},
    {"Ogg Vorbis chained", "a.ogg", Sample("vorbis-chained.ogg")},
    {"Ogg Vorbis by vorbiscomment", "a.ogg",
     Tagged("vorbis-stereo.ogg", "vorbiscomment",
            "vorbiscomment -w -t ARTIST=Someone -t TRACKNUMBER=3/12 -t REPLAYGAIN_TRACK_GAIN=-1 {}")},
    {"Ogg Vorbis by ffmpeg", "a.ogg", Encoded("ffmpeg", kFfmpegTags + "-c:a libvorbis {}")},
    {"Musepack sample", "a.mpc", Sample("sv7-silence.mpc"), "infoArtist", "Changed Artist \u00e9", {"Artist"}},
    {"WMA sample", "a.wma", Sample("tone-tagged.wma")},
    {"WMA by ffmpeg", "a.wma", Sample("tone-ffmpeg.wma")},
};

// Old enough that a write shows.
constexpr time_t kOldTime = 1000000000;

void MakeOld(const std::string& path) {
  struct utimbuf times {kOldTime, kOldTime};
  ::utime(path.c_str(), &times);
}

time_t MtimeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mtime;
}

Spawned Write(const std::string& path, const std::vector<std::string>& changes) {
  std::vector<std::string> argv = {AudioinfoProgram(), "write", path};
  argv.insert(argv.end(), changes.begin(), changes.end());
  return Spawn(argv);
}

// The peer's items: group:name -> value, without what tells the file and
// not its tags (name, size, times, the stream's properties).
struct Dump {
  std::map<std::string, std::string> items;
  std::set<std::string> warnings;
};

Dump DumpOf(const std::string& path) {
  Dump dump;
  const std::string out = RunCommand("exiftool -j -a -G1 -n " + Quoted(path) + " 2>/dev/null");
  const nlohmann::json json = nlohmann::json::parse(out, nullptr, false);
  if (!json.is_array() || json.empty()) return dump;
  for (const auto& [key, value] : json[0].items()) {
    const std::string group = key.substr(0, key.find(':'));
    if (key.find("Warning") != std::string::npos) dump.warnings.insert(value.dump());
    if (group == "SourceFile" || group == "System" || group == "File" || group == "ExifTool" || group == "Composite") {
      continue;
    }
    // The file's length as a container records it follows the tags' size.
    if (key == "ASF:FileLength") continue;
    dump.items[key] = value.dump();
  }
  return dump;
}

std::set<std::string> FfprobeComplaints(const std::string& path) {
  std::set<std::string> lines;
  const std::string err = RunCommand("ffprobe -v warning -hide_banner " + Quoted(path) + " 2>&1 >/dev/null");
  std::size_t at = 0;
  while (at < err.size()) {
    std::size_t end = err.find('\n', at);
    if (end == std::string::npos) end = err.size();
    // Without the stream address ffprobe puts in front.
    std::string line = err.substr(at, end - at);
    if (auto bracket = line.find("] "); bracket != std::string::npos) line = line.substr(bracket + 2);
    if (!line.empty()) lines.insert(line);
    at = end + 1;
  }
  return lines;
}

class SaveContract : public ::testing::TestWithParam<ContractRow> {
 protected:
  void SetUp() override {
    path_ = dir_.File(GetParam().fileName);
    if (!GetParam().make(path_)) GTEST_SKIP() << "a tool that makes the file is missing (scripts/packages)";
  }
  TempDir dir_;
  std::string path_;
};

TEST_P(SaveContract, ASaveThatChangesNothingKeepsTheBytesAndTheTime) {
  const Bytes before = ReadBytes(path_);
  MakeOld(path_);
  const Spawned run = Write(path_, {});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadBytes(path_), before);
  EXPECT_EQ(MtimeOf(path_), kOldTime);
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{GetParam().fileName}) << "no file left beside it";
}

TEST_P(SaveContract, AOneFieldSaveChangesThatFieldOnly) {
  if (!HaveTool("exiftool")) GTEST_SKIP() << "exiftool is not installed (scripts/packages)";
  const ContractRow& row = GetParam();
  if (row.knownGap) GTEST_SKIP() << row.knownGap;
  const Dump before = DumpOf(path_);
  const std::set<std::string> complaintsBefore = HaveTool("ffprobe") ? FfprobeComplaints(path_) : std::set<std::string>{};
  const Spawned run = Write(path_, {"--set", std::string(row.field) + "=" + row.value});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Dump after = DumpOf(path_);

  std::set<std::string> keys;
  for (const auto& [k, v] : before.items) keys.insert(k);
  for (const auto& [k, v] : after.items) keys.insert(k);
  bool fieldChanged = false;
  for (const std::string& key : keys) {
    auto was = before.items.find(key), is = after.items.find(key);
    const bool same = was != before.items.end() && is != after.items.end() && was->second == is->second;
    if (same) continue;
    const std::string name = key.substr(key.find(':') + 1);
    bool isField = false;
    for (const std::string& item : row.fieldItems) isField = isField || name.find(item) != std::string::npos;
    fieldChanged = fieldChanged || isField;
    EXPECT_TRUE(isField) << key << ": " << (was == before.items.end() ? "(none)" : was->second) << " -> "
                         << (is == after.items.end() ? "(none)" : is->second);
  }
  EXPECT_TRUE(fieldChanged) << "the peer sees the new " << row.field;
  for (const std::string& warning : after.warnings) {
    EXPECT_TRUE(before.warnings.count(warning)) << "exiftool warns: " << warning;
  }
  if (HaveTool("ffprobe")) {
    for (const std::string& complaint : FfprobeComplaints(path_)) {
      EXPECT_TRUE(complaintsBefore.count(complaint)) << "ffprobe says: " << complaint;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SaveContract, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<ContractRow>& row) {
                           std::string name;
                           for (char c : std::string(row.param.name)) {
                             if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name += c;
                           }
                           return name;
                         });

// Files whose read finds nothing to save: a save after it is refused.
struct CutRow {
  const char* name;
  const char* fileName;
  const char* sample;
  std::size_t keep;  // bytes of the sample kept; 0: the ID3v1 tag alone
};

const CutRow kCutRows[] = {
    {"Ogg cut inside its headers", "c.ogg", "vorbis-chained.ogg", 7762},
    {"MP3 cut inside its ID3v2 tag", "c.mp3", "mpeg1-layer3-cbr128.mp3", 1403},
    {"MP3 of its ID3v1 tag alone", "c.mp3", "mpeg1-layer3-cbr128.mp3", 0},
    {"WAV of its header alone", "c.wav", "pcm-info-cues.wav", 12},
    {"Musepack of a few bytes", "c.mpc", "sv7-silence.mpc", 10},
};

class CutShort : public ::testing::TestWithParam<CutRow> {};

TEST_P(CutShort, ASaveAfterTheReadIsRefusedAndTheFileKept) {
  TempDir dir;
  const CutRow& row = GetParam();
  const Bytes sample = ReadBytes(SamplesDir() + "/" + row.sample);
  const Bytes cut = row.keep > 0 ? Bytes(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(row.keep))
                                 : Bytes(sample.end() - 128, sample.end());
  const std::string path = dir.File(row.fileName);
  WriteBytes(path, cut);
  const Spawned run = Write(path, {"--set", "infoTitle=X"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(ReadBytes(path), cut);
}

INSTANTIATE_TEST_SUITE_P(Files, CutShort, ::testing::ValuesIn(kCutRows),
                         [](const ::testing::TestParamInfo<CutRow>& row) {
                           std::string name;
                           for (char c : std::string(row.param.name)) {
                             if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name += c;
                           }
                           return name;
                         });

}  // namespace
}  // namespace audioinfo::test
