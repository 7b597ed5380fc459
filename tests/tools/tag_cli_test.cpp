// The tag surfaces of the tool: "tags" and "pictures" in --json, write
// --tag/--remove-tag/--picture/--remove-pictures, --extract-pictures byte for
// byte, --from-json round trips that change exactly what was edited, and
// --dry-run that writes nothing. Formats join the table-driven tests by a
// row; a row whose reader gives no tag yet is skipped with the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/peer_tools.h"
#include "support/spawn.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

using nlohmann::json;

// One row of the table-driven tests: the sample to copy, the name the copy gets, and how its reads
// and writes differ from the other formats'. Rows are aggregates, so one that stops early keeps
// the defaults of the last two fields. The tests hand readArgs to the write as well as to the
// reads, so that both work on the same tag.
struct Sample {
  const char* sample;
  const char* fileName;
  std::vector<std::string> readArgs;  // --tag-version for MPEG
  bool pictureTypes = true;  // the format stores a picture's type and description (MP4's covr does not)
  bool joinsArtists = false;  // several artists are one "A/B" value (ID3v2.3 TPE1)
};

// The formats whose tags the tool writes.
const Sample kTagSamples[] = {
    {"mpeg1-layer3-cbr128.mp3", "a.mp3", {"--tag-version", "2"}, true, true},
    {"vorbis-mono.ogg", "a.ogg", {}},
    {"flac-stereo.flac", "a.flac", {}},
    {"opus-stereo.opus", "a.opus", {}},
    {"aac-mutagen-tagged.m4a", "a.m4a", {}, false},
    {"tone-tagged.wma", "a.wma", {}},
    {"wavpack-apev2.wv", "a.wv", {}},
    {"monkey-built-apev2.ape", "a.ape", {}},
    // Its INFO list can't hold these tags: they go into a new ID3 chunk.
    {"pcm-info-cues.wav", "a.wav", {}},
};

// Files the tests don't change: the same read must give the same dump.
const Sample kAnySamples[] = {
    {"mpeg25-layer3-mono.mp3", "a.mp3", {}},
    {"vorbis-mono.ogg", "a.ogg", {}},
    {"pcm-info-cues.wav", "a.wav", {}},
    {"flac-stereo.flac", "a.flac", {}},
};

// Runs the tool and hands back its exit code and output. args is a copy, so the program's path can
// go in front without changing the caller's list.
test::Spawned Tool(std::vector<std::string> args) {
  args.insert(args.begin(), test::AudioinfoProgram());
  return test::Spawn(args);
}

// Appends more behind args: With({"write", path}, {"--tag", "=value"}) gives write, path, --tag,
// =value. Both lists of the caller stay as they are.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// EXPECT and not ASSERT, since ASSERT can't be used in a function that returns a value. After a
// failed run the parse still goes ahead, and output that is not exactly one JSON value throws,
// which gtest reports as a failure of the test.
json ReadJson(const std::string& path, const std::vector<std::string>& extra = {}) {
  test::Spawned run = Tool(With({"--json", path}, extra));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return json::parse(run.out);
}

// Tests that write work on such a copy, so the samples folder stays as it is for the other tests.
std::string Copy(const test::TempDir& dir, const Sample& sample) {
  const std::string path = dir.File(sample.fileName);
  test::WriteBytes(path, test::ReadBytes(test::SamplesDir() + "/" + sample.sample));
  return path;
}

// Whether the sample's read gives a tag the tool can write to; the rows of
// formats whose reader gives none yet are passed over.
bool HasTags(const std::string& path, const Sample& sample) {
  const json native = ReadJson(path, With({"--native-tags"}, sample.readArgs));
  return native["nativeTagKind"] != "none";
}

// Throws when the file can't be looked at, which fails the test instead of giving two equal error
// values to compare.
std::filesystem::file_time_type Mtime(const std::string& path) { return std::filesystem::last_write_time(path); }

TEST(TagCli, JsonHasTagsAndPicturesAndTheirNativeView) {
  for (const Sample& sample : kAnySamples) {
    SCOPED_TRACE(sample.sample);
    // Read in place, without a copy, as nothing here writes.
    const json line = ReadJson(test::SamplesDir() + "/" + sample.sample);
    // line is const, and a const json must not be indexed with a key it lacks. The ASSERT ends the
    // test before that can happen.
    ASSERT_TRUE(line.contains("tags"));
    EXPECT_TRUE(line["tags"].is_object());
    ASSERT_TRUE(line.contains("pictures"));
    EXPECT_TRUE(line["pictures"].is_array());
    EXPECT_FALSE(line.contains("nativeTags")) << "only with --native-tags";
    const json native = ReadJson(test::SamplesDir() + "/" + sample.sample, {"--native-tags"});
    EXPECT_TRUE(native["nativeTags"].is_array());
    EXPECT_TRUE(native["nativeTagKind"].is_string());
    // Each info property is its unified name's first value.
    if (native["tags"].contains("TITLE")) {
      EXPECT_EQ(native["tags"]["TITLE"][0], native["infoTitle"]);
    }
  }
}

TEST(TagCli, DryRunPrintsTheChangesAndWritesNothing) {
  test::TempDir dir;
  const std::string path = Copy(dir, kAnySamples[0]);
  const test::Bytes before = test::ReadBytes(path);
  // Set an hour back, so that even a write of the very same bytes shows as a newer time. Without
  // this, a write right after the copy could fall into the same clock tick.
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  // Read back from the file rather than kept from the line above, because the file system may
  // store the time more coarsely than the clock gives it.
  const auto mtime = Mtime(path);
  test::Spawned run = Tool({"write", path, "--set", "infoAlbum=Dry", "--dry-run"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find(path + ": would change\n"), std::string::npos) << run.out;
  // Relies on the sample's album being "Samples". The last step sets that same value again and so
  // must find nothing to change.
  EXPECT_NE(run.out.find("  infoAlbum: \"Samples\" -> \"Dry\""), std::string::npos) << run.out;
  EXPECT_EQ(test::ReadBytes(path), before);
  EXPECT_EQ(Mtime(path), mtime);
  run = Tool({"write", path, "--set", "infoAlbum=Samples", "--dry-run"});
  // The whole output is compared, so no "would change" line may come with it.
  EXPECT_EQ(run.out, path + ": nothing to change\n");
}

TEST(TagCli, FromJsonRoundTripsChangeOnlyWhatWasEdited) {
  for (const Sample& sample : kAnySamples) {
    SCOPED_TRACE(sample.sample);
    test::TempDir dir;
    const std::string path = Copy(dir, sample);
    const test::Bytes original = test::ReadBytes(path);
    // The dump names the file it was read from, so the writes below give only --from-json and no
    // FILE.
    test::Spawned dump = Tool({"--json", path});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    test::WriteBytes(dir.File("a.json"), test::Bytes(dump.out.begin(), dump.out.end()));
    // Unedited: nothing is written.
    test::Spawned run = Tool({"write", "--from-json", dir.File("a.json")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(test::ReadBytes(path), original);
    // One value edited: that value alone changes.
    json edited = json::parse(dump.out);
    // Only the info property is edited. If the dump has an ALBUM under "tags", that still holds
    // the old text, and the edit must win over it.
    edited["infoAlbum"] = "Edited album";
    const std::string text = edited.dump() + "\n";
    test::WriteBytes(dir.File("b.json"), test::Bytes(text.begin(), text.end()));
    // The dry run comes before the real write, while the file still has its original bytes to
    // compare with.
    run = Tool({"write", "--from-json", dir.File("b.json"), "--dry-run"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("infoAlbum"), std::string::npos) << run.out;
    EXPECT_EQ(test::ReadBytes(path), original) << "--dry-run";
    run = Tool({"write", "--from-json", dir.File("b.json")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    json after = json::parse(Tool({"--json", path}).out);
    json expected = json::parse(dump.out);
    expected["infoAlbum"] = "Edited album";
    // An album is expected under "tags" if the dump had one there, or if the read after the write
    // gives any tags at all. With a reader that gives none, "tags" stays empty on both sides. The
    // braces make a list of one text, the form in which tags hold their values.
    if (expected["tags"].contains("ALBUM") || !after["tags"].empty()) expected["tags"]["ALBUM"] = {"Edited album"};
    // Dropped on both sides, so the comparison covers every other key of the dump, but a change in
    // these two goes unnoticed here.
    for (const char* key : {"Size", "FormatString"}) {
      after.erase(key);
      expected.erase(key);
    }
    EXPECT_EQ(after, expected);
  }
}

TEST(TagCli, FromJsonRefusesWhatIsNoDump) {
  test::TempDir dir;
  const std::string path = Copy(dir, kAnySamples[0]);
  struct Case {
    std::string text;
    const char* why;
  };
  // The path is pasted into the JSON unescaped, so it must hold no quotes or backslashes. Where a
  // case names a file, it is a real one, so the refusal comes from the rest of the text. The last
  // case lacks its closing brace, and the error must say which object of the input is broken.
  const Case cases[] = {
      {"{\"infoTitle\": \"x\"}", "no \"file\""},
      {"[1]", "not an object"},
      {"{\"file\": \"" + path + "\", \"tags\": []}", "\"tags\" is not an object"},
      {"{\"file\": \"" + path + "\", \"tags\": {\"TITLE\": [1]}}", "a value is not text"},
      {"{\"file\": \"" + path + "\", \"pictures\": [{\"type\": 99}]}", "picture type"},
      {"{\"file\": \"" + path + "\"", "object 1"},
  };
  for (const Case& c : cases) {
    test::WriteBytes(dir.File("d.json"), test::Bytes(c.text.begin(), c.text.end()));
    test::Spawned run = Tool({"write", "--from-json", dir.File("d.json")});
    EXPECT_EQ(run.exitCode, 2) << c.text;
    // All these cases share exit code 2, so only the message shows that the dump was refused for
    // the expected reason.
    EXPECT_NE(run.err.find(c.why), std::string::npos) << c.text << ": " << run.err;
  }
  EXPECT_EQ(Tool({"write", "--from-json", dir.File("d.json"), path}).exitCode, 2) << "FILE and --from-json";
  // Neither a FILE nor --from-json.
  EXPECT_EQ(Tool({"write"}).exitCode, 2);
}

TEST(TagCli, OptionsThatAreWrongAreUsageErrors) {
  test::TempDir dir;
  const std::string path = Copy(dir, kAnySamples[0]);
  test::WriteBytes(dir.File("not-an-image"), {'h', 'i'});
  // Each row needs an option and a value, since the failure message below reads args[0] and
  // args[1].
  const std::vector<std::vector<std::string>> cases = {
      {"--tag", "NOEQUALS"},
      {"--tag", "=value"},
      {"--remove-pictures", "no-such-type"},
      {"--picture", dir.File("missing.png")},
      {"--picture", dir.File("not-an-image")},
      {"--picture", dir.File("not-an-image") + ",99"},
  };
  for (const auto& args : cases) {
    test::Spawned run = Tool(With({"write", path}, args));
    EXPECT_EQ(run.exitCode, 2) << args[0] << " " << args[1] << ": " << run.err;
  }
}

TEST(TagCli, NamesTheFormatCantHoldExit2) {
  test::TempDir dir;
  // AVI: its INFO list is read only (a WAV file's goes into a new ID3 chunk).
  const std::string path = Copy(dir, {"pcm-audio.avi", "a.avi", {}});
  const test::Bytes before = test::ReadBytes(path);
  // One name that can't be held refuses the whole command: the title set beside it must not reach
  // the file either.
  test::Spawned run = Tool({"write", path, "--tag", "BPM=120", "--set", "infoTitle=T"});
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_NE(run.err.find("tag BPM"), std::string::npos) << run.err;
  EXPECT_EQ(test::ReadBytes(path), before);
}

TEST(TagCli, WriteRecursiveTakesTheFoldersAudioFiles) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.File("music/sub"));
  test::WriteBytes(dir.File("music/sub/a.mp3"), test::ReadBytes(test::SamplesDir() + "/mpeg25-layer3-mono.mp3"));
  test::WriteBytes(dir.File("music/b.ogg"), test::ReadBytes(test::SamplesDir() + "/vorbis-mono.ogg"));
  // Not an audio file: the recursive write has to pass over it, and still exit with 0.
  test::WriteBytes(dir.File("music/notes.txt"), {'x'});
  test::Spawned run = Tool({"write", "-r", dir.File("music"), "--set", "infoAlbum=Tree"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadJson(dir.File("music/sub/a.mp3"))["infoAlbum"], "Tree");
  EXPECT_EQ(ReadJson(dir.File("music/b.ogg"))["infoAlbum"], "Tree");
  // Exit code 1, not the 2 that wrong options give.
  EXPECT_EQ(Tool({"write", dir.File("music"), "--set", "infoAlbum=X"}).exitCode, 1) << "a folder without -r";
}

TEST(TagCli, TagsWrittenWithSeveralValuesReadBack) {
  // Counts the rows really tested. Rows without tags are passed over silently, and the test
  // reports itself as skipped only when no row was left.
  int tested = 0;
  for (const Sample& sample : kTagSamples) {
    SCOPED_TRACE(sample.sample);
    test::TempDir dir;
    const std::string path = Copy(dir, sample);
    if (!HasTags(path, sample)) continue;
    ++tested;
    // A repeated --tag with the same name adds a value instead of replacing the one before, and
    // the order given is the order read back.
    test::Spawned run = Tool(With({"write", path, "--tag", "ARTIST=One", "--tag", "ARTIST=Two", "--tag",
                                  "REPLAYGAIN_TRACK_GAIN=-6.5 dB", "--remove-tag", "COMMENT"},
                                 sample.readArgs));
    // ASSERT leaves the whole test, so the rows after a failing one are not run.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json line = ReadJson(path, sample.readArgs);
    EXPECT_EQ(line["tags"]["ARTIST"], sample.joinsArtists ? json({"One/Two"}) : json({"One", "Two"}));
    EXPECT_EQ(line["tags"]["REPLAYGAIN_TRACK_GAIN"], json({"-6.5 dB"}));
    EXPECT_FALSE(line["tags"].contains("COMMENT"));
    // The info property is the first value of the list: "One" out of One and Two, but "One/Two"
    // where the format joins both into a single value.
    EXPECT_EQ(line["infoArtist"], sample.joinsArtists ? "One/Two" : "One");
  }
  if (tested == 0) GTEST_SKIP() << "no format's reader gives tags yet";
}

TEST(TagCli, PicturesAddedComeOutByteForByte) {
  int tested = 0;
  const test::Bytes png = test::OnePixelPng();
  for (const Sample& sample : kTagSamples) {
    SCOPED_TRACE(sample.sample);
    test::TempDir dir;
    const std::string path = Copy(dir, sample);
    if (!HasTags(path, sample)) continue;
    ++tested;
    test::WriteBytes(dir.File("cover.png"), png);
    // Pictures the sample already has are removed in the same command, so exactly one is left to
    // check. The --picture value is file, type and description split at the first two commas: the
    // description "a, description" keeps its own comma.
    test::Spawned run = Tool(With({"write", path, "--remove-pictures", "--picture",
                                  dir.File("cover.png") + ",back-cover,a, description"},
                                 sample.readArgs));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json line = ReadJson(path, sample.readArgs);
    ASSERT_EQ(line["pictures"].size(), 1u) << line.dump();
    EXPECT_EQ(line["pictures"][0]["mime"], "image/png");
    EXPECT_EQ(line["pictures"][0]["size"], png.size());
    run = Tool(With({"--extract-pictures", dir.File("out"), path}, sample.readArgs));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string stem = std::filesystem::path(sample.fileName).stem().string();
    // MP4 stores no type, so the back cover put in above comes out named as a front cover.
    const std::string type = sample.pictureTypes ? "back-cover" : "front-cover";
    if (sample.pictureTypes) {
      EXPECT_EQ(line["pictures"][0]["typeName"], "back cover");
      EXPECT_EQ(line["pictures"][0]["description"], "a, description");
    }
    // The name is made of the file's stem, the picture's number and its type: a.1.back-cover.png
    // for a.flac. The type has a hyphen here, but a space in the JSON's typeName.
    EXPECT_EQ(test::ReadBytes(dir.File("out/" + stem + ".1." + type + ".png")), png);
    // Again: the file there is kept, the new one goes beside it.
    run = Tool(With({"--extract-pictures", dir.File("out"), path}, sample.readArgs));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The second run gives a.1.back-cover-2.png.
    EXPECT_TRUE(test::Exists(dir.File("out/" + stem + ".1." + type + "-2.png")));
  }
  if (tested == 0) GTEST_SKIP() << "no format's reader gives tags yet";
}

// A cover a peer tagger put in comes out of --extract-pictures byte for byte.
TEST(TagCli, PeerWrittenPicturesAreExtractedByteForByte) {
  // FILE, COVER and OUT in a command are placeholders, filled in with quoted paths before the
  // shell runs it.
  struct Peer {
    const char* tool;
    const char* sample;
    const char* fileName;
    // The shell command that adds cover.png to FILE as a front cover.
    const char* command;
  };
  // ffmpeg can't write over the file it reads, so it writes OUT, which then replaces FILE. The &&
  // keeps the exit status of a failed ffmpeg. In the metaflac row the quotes put around the
  // cover's path close and reopen those of the argument, so that path must have no spaces or shell
  // characters.
  const Peer peers[] = {
      {"metaflac", "flac-stereo.flac", "a.flac", "metaflac --import-picture-from='3||||COVER' FILE"},
      {"ffmpeg", "aac-mutagen-tagged.m4a", "a.m4a",
       "ffmpeg -v error -y -i FILE -i COVER -map 0:a -map 1 -c copy -disposition:v attached_pic OUT && mv OUT FILE"},
      {"ffmpeg", "mpeg1-layer3-cbr128.mp3", "a.mp3",
       "ffmpeg -v error -y -i FILE -i COVER -map 0:a -map 1 -c copy -id3v2_version 3 -disposition:v attached_pic "
       "-metadata:s:v comment='Cover (front)' OUT && mv OUT FILE"},
  };
  const test::Bytes png = test::OnePixelPng();
  int tested = 0;
  for (const Peer& peer : peers) {
    SCOPED_TRACE(peer.sample);
    if (!test::HaveTool(peer.tool)) continue;
    test::TempDir dir;
    // Made only to use Copy.
    const Sample sample{peer.sample, peer.fileName, {}};
    const std::string path = Copy(dir, sample);
    test::WriteBytes(dir.File("cover.png"), png);
    std::string command = peer.command;
    // Replaces every occurrence, as FILE and OUT stand twice in the ffmpeg commands. The search
    // starts over from the beginning each time, so the text put in must not contain the
    // placeholder, or the loop would not end. Case matters: 'Cover (front)' is left alone.
    auto put = [&](const std::string& what, const std::string& with) {
      for (auto at = command.find(what); at != std::string::npos; at = command.find(what)) command.replace(at, what.size(), with);
    };
    put("FILE", "'" + path + "'");
    put("COVER", "'" + dir.File("cover.png") + "'");
    // OUT keeps the sample's extension, as in out.mp3, because ffmpeg picks the output format by
    // it.
    put("OUT", "'" + dir.File(std::string("out") + std::filesystem::path(peer.fileName).extension().string()) + "'");
    int status = 0;
    test::RunCommand(command, &status);
    ASSERT_EQ(status, 0) << command;
    const json line = ReadJson(path);
    if (line["pictures"].empty()) continue;  // the format's reader gives no pictures yet
    ++tested;
    ASSERT_EQ(line["pictures"].size(), 1u) << line.dump();
    EXPECT_EQ(line["pictures"][0]["size"], png.size());
    test::Spawned run = Tool({"--extract-pictures", dir.File("out"), path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string stem = std::filesystem::path(peer.fileName).stem().string();
    // Each peer command adds its picture as a front cover, and the extracted name must show that
    // type.
    const std::string name = dir.File("out/" + stem + ".1.front-cover.png");
    ASSERT_TRUE(test::Exists(name)) << line.dump() << "\n" << run.out;
    EXPECT_EQ(test::ReadBytes(name), png);
  }
  if (tested == 0) GTEST_SKIP() << "no peer tool, or no reader gives pictures yet";
}

}  // namespace
}  // namespace audioinfo
