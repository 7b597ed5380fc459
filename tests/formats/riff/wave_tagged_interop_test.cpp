// WAV files tagged by others and saved by `audioinfo write`: ffmpeg puts its
// LIST INFO before "data", mutagen adds an "id3 " chunk with a picture, sox
// writes "fact" and extensible formats. After our save ffprobe and exiftool
// see only our change, mutagen still sees its tag, the file ends with the
// RIFF, and further saves change nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "support/test_files.h"
#include "support/wave_builder.h"

namespace audioinfo::test {
namespace {

using nlohmann::json;

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A python that has mutagen's WAVE support, or "".
std::string MutagenPython() {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    int status = -1;
    RunCommand(std::string(python) + " -c 'import mutagen.wave' 2>/dev/null", &status);
    if (status == 0) return python;
  }
  return "";
}

std::string RunChecked(const std::string& command) {
  int status = -1;
  std::string out = RunCommand(command, &status);
  EXPECT_EQ(status, 0) << command << "\n" << out;
  return out;
}

// ffprobe's tags of the file and of its audio stream, by name.
json FfprobeTags(const std::string& path) {
  json probe = json::parse(
      RunChecked("ffprobe -v error -of json -show_entries format_tags:stream_tags " + Quote(path) + " 2>/dev/null"));
  json tags = json::object();
  if (probe["format"].contains("tags")) tags = probe["format"]["tags"];
  if (!probe.contains("streams")) return tags;
  for (json& stream : probe["streams"]) {
    if (!stream.contains("tags")) continue;
    for (auto it = stream["tags"].begin(); it != stream["tags"].end(); ++it) tags["stream:" + it.key()] = it.value();
  }
  return tags;
}

// exiftool's view of every group but the file system's, by group and name.
json ExiftoolTags(const std::string& path) {
  json all = json::parse(RunChecked("exiftool -j -a -G1 -x File:all -x System:all -x ExifTool:all -q " + Quote(path)))[0];
  all.erase("SourceFile");
  // The ID3v2 version a save writes is not what these tests look at.
  json named = json::object();
  for (auto& [key, value] : all.items()) {
    std::string name = key;
    if (name.rfind("ID3v2_", 0) == 0 && name.find(':') == 7) name = "ID3v2" + name.substr(7);
    named[name] = value;
  }
  return named;
}

std::uint64_t RiffEnd(const Bytes& file) {
  return file.size() < 8 ? 0 : 8 + (std::uint64_t{file[4]} | std::uint64_t{file[5]} << 8 |
                                    std::uint64_t{file[6]} << 16 | std::uint64_t{file[7]} << 24);
}

// What changed between two JSON objects of names and values.
std::vector<std::string> Changes(const json& before, const json& after) {
  std::vector<std::string> changes;
  for (const auto& [key, value] : before.items()) {
    if (!after.contains(key)) changes.push_back("-" + key);
    else if (after[key] != value) changes.push_back(key + "=" + after[key].dump());
  }
  for (const auto& [key, value] : after.items()) {
    if (!before.contains(key)) changes.push_back("+" + key + "=" + value.dump());
  }
  return changes;
}

class TaggedWaveInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"ffmpeg", "ffprobe", "exiftool", "sox"}) {
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is needed (scripts/packages/riff.txt)";
    }
    python_ = MutagenPython();
    if (python_.empty()) GTEST_SKIP() << "python3 with mutagen is needed (scripts/packages/riff.txt)";
  }

  void Write(const std::string& path, const std::string& sets) {
    RunChecked(std::string(AUDIOINFO_BINARY_DIR) + "/audioinfo write " + Quote(path) + " " + sets + " 2>&1");
  }

  // mutagen's ID3 frames of the file and the size of its first picture.
  std::string MutagenId3(const std::string& path) {
    const std::string script =
        "import sys\n"
        "from mutagen.wave import WAVE\n"
        "f = WAVE(sys.argv[1])\n"
        "print(sorted(f.tags.keys()) if f.tags else [], [len(p.data) for p in f.tags.getall('APIC')] if f.tags else [])\n";
    return RunChecked(python_ + " -c " + Quote(script) + " " + Quote(path));
  }

  TempDir dir_;
  std::string python_;
};

TEST_F(TaggedWaveInterop, OnlyTheChangeIsSeenAndTheRestStays) {
  struct Made {
    const char* name;
    std::string command;  // makes %s
    bool id3;             // mutagen adds an "id3 " chunk with a picture
    // What ffprobe sees change besides the artist: where a file had no INFO
    // list, ffmpeg discards the ID3 tags once there is one.
    std::vector<std::string> ffprobeAlso = {};
  };
  const std::string sine = "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=0.5:sample_rate=";
  const Made made[] = {
      {"ffmpeg, INFO before data", sine + "44100 -ac 2 -metadata artist=A -metadata title=T -metadata comment=C "
                                          "-metadata album=Al -metadata genre=G %s", false},
      {"ffmpeg and mutagen's id3 chunk", sine + "22050 -ac 1 -metadata artist=A -metadata comment=C %s", true},
      {"sox IMA ADPCM with fact", "sox -n -r 22050 -c 1 -e ima-adpcm %s synth 0.5 sine 440", false},
      {"sox float, extensible", "sox -n -r 48000 -c 2 -b 32 -e floating-point %s synth 0.5 sine 440", true,
       {"-title"}},
  };
  for (const Made& m : made) {
    SCOPED_TRACE(m.name);
    const std::string path = dir_.File("tagged.wav");
    std::string command = m.command;
    command.replace(command.find("%s"), 2, Quote(path));
    RunChecked(command + " 2>&1");
    if (m.id3) {
      RunChecked(python_ + " -c " + Quote("import sys\n"
                                   "from mutagen.wave import WAVE\n"
                                   "from mutagen.id3 import APIC, TIT2\n"
                                   "f = WAVE(sys.argv[1])\n"
                                   "f.add_tags()\n"
                                   "f.tags.add(TIT2(encoding=3, text='id3 title'))\n"
                                   "f.tags.add(APIC(encoding=3, mime='image/jpeg', type=3, desc='cover', "
                                   "data=b'\\xff\\xd8\\xff' + bytes(3001)))\n"
                                   "f.save()\n") +
          " " + Quote(path));
    }
    AudioInformation2 before;
    ASSERT_EQ(before.GetAudioInformation(HostName(path)), S_OK);
    ASSERT_EQ(before.Type(), FileTypeWav);
    const json ffprobeBefore = FfprobeTags(path);
    const json exifBefore = ExiftoolTags(path);
    const std::string id3Before = m.id3 ? MutagenId3(path) : "";

    Write(path, "--set infoArtist=X");

    std::vector<std::string> ffprobeChanges = m.ffprobeAlso;
    ffprobeChanges.push_back(ffprobeBefore.contains("artist") ? "artist=\"X\"" : "+artist=\"X\"");
    EXPECT_EQ(Changes(ffprobeBefore, FfprobeTags(path)), ffprobeChanges);
    // The id3 chunk gets the change too, so that its readers see it; its other frames stay.
    std::vector<std::string> exifChanges = {exifBefore.contains("RIFF:Artist") ? "RIFF:Artist=\"X\"" : "+RIFF:Artist=\"X\""};
    if (m.id3) exifChanges.push_back("+ID3v2:Artist=\"X\"");
    std::vector<std::string> exifSeen = Changes(exifBefore, ExiftoolTags(path));
    std::sort(exifSeen.begin(), exifSeen.end());
    std::sort(exifChanges.begin(), exifChanges.end());
    EXPECT_EQ(exifSeen, exifChanges);
    if (m.id3) {
      EXPECT_EQ(MutagenId3(path), "['APIC:cover', 'TIT2', 'TPE1'] [3004]\n");
      EXPECT_EQ(id3Before, "['APIC:cover', 'TIT2'] [3004]\n");
      EXPECT_NE(id3Before.find("3004"), std::string::npos) << id3Before;
    }
    const Bytes saved = ReadBytes(path);
    EXPECT_EQ(saved.size(), RiffEnd(saved));
    AudioInformation2 after;
    ASSERT_EQ(after.GetAudioInformation(HostName(path)), S_OK);
    EXPECT_EQ(after.infoArtist(), u"X");
    EXPECT_EQ(after.Samples(), before.Samples());
    EXPECT_EQ(after.Duration(), before.Duration());

    // Five more saves, one with a cue: the cue count and the chunks stay.
    Write(path, "--cue 100,0,mark");
    const Bytes withCue = ReadBytes(path);
    const std::vector<std::string> chunks = RiffChunkIds(withCue);
    for (int i = 0; i < 5; ++i) {
      Write(path, "--set infoArtist=X");
      AudioInformation2 again;
      ASSERT_EQ(again.GetAudioInformation(HostName(path)), S_OK);
      EXPECT_EQ(again.cueCount(), 1);
      EXPECT_EQ(RiffChunkIds(ReadBytes(path)), chunks);
    }
    EXPECT_EQ(ReadBytes(path), withCue);
  }
}

TEST_F(TaggedWaveInterop, TextInEveryScriptRoundTrips) {
  const std::string path = dir_.File("utf8.wav");
  RunChecked("ffmpeg -v error -y -f lavfi -i sine=duration=0.2:sample_rate=8000 " + Quote(path) + " 2>&1");
  const std::u16string text = u"Caf\u00e9 \u65e5\u672c\u8a9e \u03a9\u03bc\u03ad\u03b3\u03b1 \U0001F600";
  const std::string utf8 = "Caf\u00e9 \u65e5\u672c\u8a9e \u03a9\u03bc\u03ad\u03b3\u03b1 \U0001F600";
  AudioInformation2 o;
  ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
  o.put_infoArtist(text);
  o.put_infoTitle(text);
  ASSERT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
  AudioInformation2 r;
  ASSERT_EQ(r.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(r.infoArtist(), text);
  EXPECT_EQ(r.infoTitle(), text);
  EXPECT_EQ(FfprobeTags(path).value("artist", ""), utf8);

  // And as ffmpeg writes it: UTF-8 in the INFO list before "data".
  const std::string made = dir_.File("made.wav");
  RunChecked("ffmpeg -v error -y -f lavfi -i sine=duration=0.2:sample_rate=8000 -metadata artist=" + Quote(utf8) + " " +
      Quote(made) + " 2>&1");
  ASSERT_EQ(r.GetAudioInformation(HostName(made)), S_OK);
  EXPECT_EQ(r.infoArtist(), text);
}

}  // namespace
}  // namespace audioinfo::test
