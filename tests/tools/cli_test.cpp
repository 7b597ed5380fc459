// The audioinfo command: output, exit status and the write path.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "audioinfo/version.h"
#include "support/byte_builder.h"
#include "support/riff_builder.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

// Runs the built audioinfo command through the shell and checks what a caller sees of it: standard
// output, standard error, exit status and the files it leaves behind. Most tests build small files
// in a temporary folder, pass them to Audioinfo() and look at the CliRun it returns; some read
// sample files instead. JSON output is parsed where the values count and compared as text where
// key order or escaping counts. Across the tests status 0 stands for success, 1 for a file that
// could not be handled and 2 for wrong usage.
struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// The arguments go into the shell command as they are, so a caller quotes paths itself and can
// also use shell syntax such as $(printf ...). Standard error goes to a file, which keeps it apart
// from the output that RunCommand() returns.
CliRun Audioinfo(const std::string& args) {
  test::TempDir dir;
  std::string command = std::string(AUDIOINFO_BINARY_DIR) + "/audioinfo " + args + " 2>" + dir.File("err");
  CliRun run;
  run.out = test::RunCommand(command, &run.status);
  // Read after the command has ended and before the temporary folder goes away at the end of this
  // function.
  auto err = test::ReadBytes(dir.File("err"));
  run.err.assign(err.begin(), err.end());
  return run;
}

// An apostrophe inside the text would end the quoting, so the text must not contain one.
// Everything else, such as spaces, '$' or bytes that are not UTF-8, reaches the command unchanged.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

TEST(AudioinfoRead, MissingFileGivesTheFileAccessErrorAndStatusOne) {
  CliRun run = Audioinfo("--json does-not-exist.mp3");
  EXPECT_EQ(run.status, 1);
  auto json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["file"], "does-not-exist.mp3");
  // This is 0x80040309. Its top bit is set, so the value has to be printed as an unsigned number;
  // as a signed 32-bit number it would be negative.
  EXPECT_EQ(json["hresult"], 2147746569u);
  EXPECT_EQ(json["error"], "File Access error: No such file or directory");
  // The type comes from the extension here, since there is no file to look into.
  EXPECT_EQ(json["Type"], 2);
  EXPECT_TRUE(json["cues"].is_array());
  EXPECT_NE(run.err.find("does-not-exist.mp3: File Access error: No such file or directory"), std::string::npos) << run.err;
  // Compared as text because parsing would hide the order of the keys and the spacing of the line.
  EXPECT_NE(run.out.find("\"hresult\": 2147746569, \"error\": \"File Access error: No such file or directory\", \"Type\": 2,"),
            std::string::npos)
      << run.out;
}

// Files of no known type are not audio: status 1, and still a complete line each.
TEST(AudioinfoRead, PrintsOneJsonLinePerFileWithEveryProperty) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a.xyz"), test::Bytes(10, 0));
  test::WriteBytes(dir.File("b.xyz"), test::Bytes(20, 0));
  CliRun run = Audioinfo("--json " + Quote(dir.File("a.xyz")) + " " + Quote(dir.File("b.xyz")));
  EXPECT_EQ(run.status, 1) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  std::vector<nlohmann::json> objects;
  while (std::getline(lines, line)) objects.push_back(nlohmann::json::parse(line));
  // Fatal, because the checks below index both objects.
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[1]["Size"], 20);
  // The file could be read, so hresult is 0. That it is no known audio shows only in "error" and
  // in the exit status, so a caller has to look at more than hresult.
  EXPECT_EQ(objects[0]["hresult"], 0);
  EXPECT_EQ(objects[0]["error"], "not audio of a known type: the name's extension is not one of a known format");
  for (const char* key : {"Type", "Frequency", "Bitrate", "Duration", "Size", "Samples", "Channels",
                          "BitsPerSample", "FormatTag", "FormatString", "infoAlbum", "infoArtist", "infoComments",
                          "infoCopyright", "infoGenre", "infoGenreS", "infoTitle", "infoYear", "infoURL",
                          "infoTrack", "infoEncodedBy", "infoComposer", "infoOriginalArtist",
                          "BitrateBitsPerSecond", "DurationSeconds", "cues"}) {
    EXPECT_TRUE(objects[0].contains(key)) << key;
  }
}

TEST(AudioinfoRead, TextOutputNamesTheUnitsAndLeavesOutWhatTheFileDoesNotHave) {
  test::TempDir dir;
  // One channel at 8000 Hz with 8 bits and 80 sample frames. This gives the numbers expected
  // below: 8000 * 8 = 64000 bit/s and 80 / 8000 s = 10 ms.
  test::WriteBytes(dir.File("a.wav"), test::PcmWave(1, 8000, 8, 80));
  CliRun run = Audioinfo(Quote(dir.File("a.wav")));
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char* line : {"  Type               1 (WAV)\n", "  Frequency          8000 Hz\n",
                           "  Bitrate            64000 bit/s\n", "  Duration           10 ms\n",
                           "  Size               126 bytes\n", "  Samples            80 sample frames\n",
                           "  Channels           1\n", "  BitsPerSample      8\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
  }
  // The file has no tags and no cues, so these names must not show up anywhere in the text output.
  for (const char* absent : {"infoYear", "infoTrack", "infoGenre", "infoTitle", "cueCount"}) {
    EXPECT_EQ(run.out.find(absent), std::string::npos) << absent << run.out;
  }
  // JSON keeps every key.
  auto json = nlohmann::json::parse(Audioinfo("--json " + Quote(dir.File("a.wav"))).out);
  EXPECT_EQ(json["infoYear"], 0);
  // Without a genre the JSON line still carries a number, here 12, where the text output leaves
  // the line out.
  EXPECT_EQ(json["infoGenre"], 12);
}

// Ogg Vorbis and Musepack count bit rates in kbit/s, Musepack samples over both channels.
// A tag's text is shown on its line as it is, but for control characters: a
// tag can't break the layout or send the terminal a command.
TEST(AudioinfoRead, TextOutputShowsControlCharactersAsEscapes) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a.wav"), test::PcmWave(1, 8000, 8, 80));
  // The value stands in double quotes for the shell, so that printf runs and produces the real
  // bytes: a newline, an escape sequence, a tab, the control character U+009B as two UTF-8 bytes
  // and a note symbol as four.
  CliRun write = Audioinfo("write " + Quote(dir.File("a.wav")) +
                           " --set \"infoTitle=$(printf 'one\\ntwo\\033[2J\\t\\302\\233\\360\\237\\216\\265')\"");
  ASSERT_EQ(write.status, 0) << write.err;
  CliRun run = Audioinfo(Quote(dir.File("a.wav")));
  EXPECT_NE(run.out.find("  infoTitle          one\\ntwo\\u001b[2J\\t\\u009b\xF0\x9F\x8E\xB5\n"), std::string::npos)
      << run.out;
  auto json = nlohmann::json::parse(Audioinfo("--json " + Quote(dir.File("a.wav"))).out);
  // Parsing undoes the escapes of the JSON line, so the value has to equal the text that was
  // written.
  EXPECT_EQ(json["infoTitle"], "one\ntwo\x1b[2J\t\xC2\x9B\xF0\x9F\x8E\xB5") << "JSON has the text itself";
}

TEST(AudioinfoRead, UnitsFollowTheFormat) {
  // Each case is a sample and a piece of text its output has to contain. One sample appears twice,
  // once for the unit of its bit rate and once for the unit of its sample count.
  const struct {
    const char* sample;
    const char* unit;
  } cases[] = {{"vorbis-mono.ogg", " kbit/s\n"},         {"sv7-silence.mpc", " kbit/s\n"},
               {"sv7-silence.mpc", " samples of both channels\n"}, {"mpeg1-layer3-cbr128.mp3", "Bitrate            128000 bit/s\n"},
               {"tone-tagged.wma", " bit/s\n"},          {"pcm-info-cues.wav", "(positions and lengths in sample frames)"}};
  for (const auto& c : cases) {
    const std::string path = test::SamplesDir() + "/" + c.sample;
    // A sample that is not there is passed over, and the other cases still run.
    if (!test::Exists(path)) continue;
    CliRun run = Audioinfo(Quote(path));
    EXPECT_EQ(run.status, 0) << c.sample << run.err;
    EXPECT_NE(run.out.find(c.unit), std::string::npos) << c.sample << run.out;
  }
}

TEST(AudioinfoRead, JsonLinesGiveBitsPerSecondAndSecondsForEveryType) {
  // Unlike the test above, this one does not look whether the samples are there, so it fails
  // without them.
  CliRun run = Audioinfo("--json " + Quote(test::SamplesDir() + "/vorbis-mono.ogg") + " " +
                         Quote(test::SamplesDir() + "/mpeg1-layer3-cbr128.mp3"));
  EXPECT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  std::vector<nlohmann::json> objects;
  while (std::getline(lines, line)) objects.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0]["Bitrate"], 24) << "the format's own unit stays";
  // 24 kbit/s times 1000.
  EXPECT_EQ(objects[0]["BitrateBitsPerSecond"], 24000);
  EXPECT_EQ(objects[0]["DurationSeconds"], 2.0);
  EXPECT_EQ(objects[1]["BitrateBitsPerSecond"], 128000);
  // An exact comparison of floating-point numbers. It holds because both sides are parsed from the
  // same decimal digits, so the command has to print these six decimals.
  EXPECT_EQ(objects[1]["DurationSeconds"], 6.034286);
}

TEST(AudioinfoRead, AFileThatIsNotAudioOfItsTypeIsReportedWithTheReason) {
  test::TempDir dir;
  test::Bytes noise(4000);
  // A fixed formula, so each run sees the same bytes. The remainder of a division by 251 is at
  // most 250, so the byte 0xFF, with which every MPEG frame header starts, can't occur.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>((i * 7919 + 13) % 251);
  test::WriteBytes(dir.File("noise.mp3"), noise);
  test::WriteBytes(dir.File("good.wav"), test::PcmWave(1, 8000, 8, 8));
  const std::string files = Quote(dir.File("noise.mp3")) + " " + Quote(dir.File("good.wav"));

  CliRun text = Audioinfo(files);
  // One file that can't be handled is enough for status 1, although the other one reads well.
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.err.find("noise.mp3: not MPEG audio: no MPEG frame found"), std::string::npos) << text.err;
  EXPECT_EQ(text.err.find("good.wav"), std::string::npos) << text.err;
  EXPECT_EQ(text.out.find("diagnostic"), std::string::npos) << "findings only with --diagnostics: " << text.out;

  CliRun json = Audioinfo("--json " + files);
  EXPECT_EQ(json.status, 1);
  std::istringstream lines(json.out);
  std::string line;
  // The lines come in the order of the arguments: first the noise, then the WAV file, whose
  // "error" is null.
  ASSERT_TRUE(std::getline(lines, line));
  auto first = nlohmann::json::parse(line);
  EXPECT_EQ(first["hresult"], 0);
  EXPECT_EQ(first["Type"], 2);
  EXPECT_EQ(first["Size"], 4000);
  EXPECT_NE(first["error"].get<std::string>().find("not MPEG audio"), std::string::npos) << line;
  EXPECT_FALSE(first.contains("diagnostics"));
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_TRUE(nlohmann::json::parse(line)["error"].is_null()) << line;

  // A WAV named .mp3: the MPEG reader refuses it, the content decides and says so.
  test::WriteBytes(dir.File("wave.mp3"), test::PcmWave(1, 8000, 8, 8));
  CliRun misnamed = Audioinfo("--json --diagnostics " + Quote(dir.File("wave.mp3")));
  // A wrong extension alone is no failure. The content decides the type, and the mismatch is a
  // finding that shows because --diagnostics is given.
  EXPECT_EQ(misnamed.status, 0) << misnamed.err;
  auto wave = nlohmann::json::parse(misnamed.out);
  EXPECT_EQ(wave["Type"], 1);
  EXPECT_EQ(wave["Frequency"], 8000);
  EXPECT_NE(misnamed.out.find("the extension says MPEG, the content is WAV"), std::string::npos) << misnamed.out;
}

TEST(AudioinfoRead, AFolderIsRefusedUnlessRecursive) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.File("music/b"));
  test::WriteBytes(dir.File("music/b/two.wav"), test::PcmWave(1, 8000, 8, 8));
  test::WriteBytes(dir.File("music/a.wav"), test::PcmWave(1, 8000, 8, 8));
  test::WriteBytes(dir.File("music/notes.txt"), test::Bytes(10, 'x'));

  CliRun refused = Audioinfo(Quote(dir.File("music")));
  EXPECT_EQ(refused.status, 1);
  // Nothing may reach standard output, not even a partial record, so a caller that parses it sees
  // an empty result.
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find(dir.File("music") + ": is a folder; use audioinfo scan"), std::string::npos) << refused.err;
  // The subcommands that take files refuse a folder with the same status.
  EXPECT_EQ(Audioinfo("write " + Quote(dir.File("music")) + " --set infoTitle=x").status, 1);
  EXPECT_EQ(Audioinfo("probe " + Quote(dir.File("music"))).status, 1);

  CliRun recursive = Audioinfo("-r --json " + Quote(dir.File("music")));
  // The text file is left out without an error. Named directly, a file of no known type would give
  // status 1.
  EXPECT_EQ(recursive.status, 0) << recursive.err;
  std::istringstream lines(recursive.out);
  std::string line;
  std::vector<std::string> files;
  while (std::getline(lines, line)) files.push_back(nlohmann::json::parse(line)["file"]);
  // The exact list fixes the order too: the file of the folder itself comes before the one in its
  // subfolder.
  EXPECT_EQ(files, (std::vector<std::string>{dir.File("music/a.wav"), dir.File("music/b/two.wav")}));
  EXPECT_EQ(Audioinfo("probe -r " + Quote(dir.File("music"))).status, 0);
}

// -r: a folder below that can't be listed is named and fails the run; the
// files of the others are still read.
TEST(AudioinfoRead, AFolderThatCanNotBeListedUnderRecursiveIsReported) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.File("music/closed"));
  test::WriteBytes(dir.File("music/a.wav"), test::PcmWave(1, 8000, 8, 8));
  test::WriteBytes(dir.File("music/closed/b.wav"), test::PcmWave(1, 8000, 8, 8));
  ::chmod(dir.path().c_str(), 0777);  // the output is written there
  // Set openly, so that the unprivileged run below can enter the folder and read the file whatever
  // the umask is. Only "closed" is left without permissions.
  for (const std::string& path : {dir.File("music"), dir.File("music/a.wav")}) ::chmod(path.c_str(), 0755);
  ::chmod(dir.File("music/closed").c_str(), 0);
  const std::string out = dir.File("out");
  // Root ignores permission bits and could list the closed folder, so under root the case would
  // not arise without dropping the privileges.
  int status = test::RunUnprivileged([&] {
    int read = -1;
    int probed = -1;
    // Both streams go to one file that is read after the callback. It then holds messages between
    // JSON lines, so the checks below search the text instead of parsing it.
    test::RunCommand(std::string(AUDIOINFO_BINARY_DIR) + "/audioinfo -r --json " + Quote(dir.File("music")) + " >" +
                         Quote(out) + " 2>&1",
                     &read);
    test::RunCommand(std::string(AUDIOINFO_BINARY_DIR) + "/audioinfo probe -r " + Quote(dir.File("music")) +
                         " >/dev/null 2>&1",
                     &probed);
    // Packs both exit codes into the one number the callback returns: 1 and 1 give 11, and 10 or 1
    // would show which of the two commands failed.
    return read * 10 + probed;
  });
  ::chmod(dir.File("music/closed").c_str(), 0755);
  EXPECT_EQ(status, 11) << "both fail";
  auto bytes = test::ReadBytes(out);
  std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find(dir.File("music/closed") + ": can't list the folder: "), std::string::npos) << text;
  EXPECT_NE(text.find("\"file\": \"" + dir.File("music/a.wav") + "\""), std::string::npos) << "the rest is read: " << text;
}

// Several files in one run read as each does alone: the genre text of one
// file is not the next one's.
TEST(AudioinfoRead, EachFileOfARunReadsAsItDoesAlone) {
  const std::string tagged = test::SamplesDir() + "/vorbis-mono.ogg";  // genre text "Ambient"
  if (!test::Exists(tagged)) GTEST_SKIP() << "no sample " << tagged;
  test::TempDir dir;
  test::WriteBytes(dir.File("plain.wav"), test::PcmWave(1, 8000, 8, 8));
  // The tagged file comes first, so anything that the command carried over from it would show in
  // the line of the plain one.
  CliRun both = Audioinfo("--json " + Quote(tagged) + " " + Quote(dir.File("plain.wav")));
  EXPECT_EQ(both.status, 0) << both.err;
  CliRun first = Audioinfo("--json " + Quote(tagged));
  CliRun second = Audioinfo("--json " + Quote(dir.File("plain.wav")));
  EXPECT_NE(first.out.find("\"infoGenreS\": \"Ambient\""), std::string::npos) << first.out;
  // Compares the whole output and not only the genre, so a carried-over value of any property is
  // noticed.
  EXPECT_EQ(both.out, first.out + second.out);
}

TEST(AudioinfoRead, DoubleDashEndsTheOptions) {
  test::TempDir dir;
  test::WriteBytes(dir.File("-x.wav"), test::PcmWave(1, 8000, 8, 8));
  // Changes into the folder first, because only a relative name can start with a dash; the full
  // path would start with a slash. Audioinfo() has no room for the cd, so the command is built
  // here.
  const std::string command = "cd " + Quote(dir.path()) + " && " + std::string(AUDIOINFO_BINARY_DIR) + "/audioinfo ";
  int status = -1;
  std::string out = test::RunCommand(command + "-- -x.wav", &status);
  EXPECT_EQ(status, 0);
  // rfind() with position 0 only looks at the start of the text, so a result of 0 means that the
  // output begins with these lines.
  EXPECT_EQ(out.rfind("-x.wav\n  Type               1 (WAV)", 0), 0u) << out;
  test::RunCommand(command + "-x.wav 2>/dev/null", &status);
  EXPECT_EQ(status, 2) << "without --, a leading - starts an option";
  test::RunCommand(command + "probe -- -x.wav", &status);
  EXPECT_EQ(status, 0);
}

TEST(AudioinfoUsage, BadArgumentsGiveStatusTwo) {
  // The value starts with a dash itself. It has to end as a usage error as well, whether it is
  // read as a wrong position or as an option.
  EXPECT_EQ(Audioinfo("write x.wav --cue -5").status, 2);
  // x.wav and x.mp3 are not created here. Status 2 instead of 1 shows that the arguments are
  // checked before a file is opened.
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
  // Only the presence of these keys is checked, as their values are not the point here.
  for (const char* key : {"IsMP2File", "IsMPCFile", "IsAVIFile", "IsWMAFile", "IsOggVorbisFile", "IsInfoSupported"}) {
    EXPECT_TRUE(json.contains(key)) << key;
  }
  EXPECT_EQ(Audioinfo("probe /nonexistent/x.wav").status, 1);
}

TEST(AudioinfoWrite, ChecksItsChangesAndFailsOnAMissingFile) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a.xyz"), test::Bytes(10, 0));
  std::string file = Quote(dir.File("a.xyz"));
  // All changes are valid in themselves, so the status is 1 for the file and not 2 for the usage.
  CliRun noFormat = Audioinfo("write " + file + " --set infoTitle=x --set infoYear=1999 --cue 10,2,l,n,t");
  EXPECT_EQ(noFormat.status, 1) << "a file of no format can't be saved";
  EXPECT_NE(noFormat.err.find("a.xyz: the name's extension is not one of a format that can be written"),
            std::string::npos)
      << noFormat.err;
  // The same file that can't be saved, but now with a wrong setting: status 2 shows that the
  // settings are judged first.
  EXPECT_EQ(Audioinfo("write " + file + " --set noSuchProperty=1").status, 2);
  EXPECT_EQ(Audioinfo("write " + file + " --set infoYear=soon").status, 2);
  EXPECT_EQ(Audioinfo("write /nonexistent/a.wav --set infoTitle=x").status, 1);
  EXPECT_EQ(test::ReadBytes(dir.File("a.xyz")), test::Bytes(10, 0)) << "no type: nothing written";
}

TEST(AudioinfoWrite, WritesSeveralFilesAndTakesAGenreByName) {
  const std::string sample = test::SamplesDir() + "/mpeg1-layer3-cbr128.mp3";
  if (!test::Exists(sample)) GTEST_SKIP() << "no MPEG sample";
  test::TempDir dir;
  // Works on copies, because the command writes into the files.
  for (const char* name : {"a.mp3", "b.mp3"}) std::filesystem::copy_file(sample, dir.File(name));
  const std::string files = Quote(dir.File("a.mp3")) + " " + Quote(dir.File("b.mp3"));
  // The genre is given in lower case and is found in the table all the same. The number 17 and the
  // spelling "Rock" that are read back below come from there.
  CliRun write = Audioinfo("write --tag-version 2 " + files + " --set infoGenre=rock --set infoTitle=Both");
  EXPECT_EQ(write.status, 0) << write.err;
  // Reads with the same tag version that was written, so the values come from the tag just saved.
  std::istringstream lines(Audioinfo("--json --tag-version 2 " + files).out);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    auto json = nlohmann::json::parse(line);
    EXPECT_EQ(json["infoGenre"], 17) << line;
    EXPECT_EQ(json["infoGenreS"], "Rock") << line;
    EXPECT_EQ(json["infoTitle"], "Both") << line;
    // Without the count the loop would pass on empty output, with no line checked.
    ++count;
  }
  EXPECT_EQ(count, 2);
}

// Every --set is checked before a file is read; a wrong one is a usage error
// that says what is wrong, and no file changes.
TEST(AudioinfoWrite, ValuesAreCheckedAgainstTheirProperties) {
  // Each message is searched as a part of the error text, so a case can give only the piece that
  // matters. The limits are those of the property: infoYear takes 32 bits, infoTrack and infoGenre
  // take 16. -32769 is one below the lowest 16-bit number, and the long negative year does not
  // even fit in 64 bits.
  const struct {
    const char* setting;
    const char* message;
  } cases[] = {
      {"infoYear=99999999999", "99999999999 is out of the range of infoYear (-2147483648 to 2147483647)"},
      {"infoYear=-99999999999999999999999", "is out of the range of infoYear"},
      {"infoTrack=40000", "40000 is out of the range of infoTrack (-32768 to 32767)"},
      {"infoGenre=-32769", "out of the range of infoGenre"},
      {"infoYeer=1", "unknown property infoYeer; the properties are infoAlbum, infoArtist, infoComments"},
      {"infoGenre=Rok", "unknown genre Rok; audioinfo genres lists them"},
      {"infoYear=12a", "12a is not a whole number"},
      {"infoYear=", " is not a whole number"},
      {"Frequency=1", "unknown property Frequency"},
  };
  test::TempDir dir;
  const test::Bytes wave = test::PcmWave(1, 8000, 8, 8);
  test::WriteBytes(dir.File("a.wav"), wave);
  for (const auto& c : cases) {
    CliRun run = Audioinfo("write " + Quote(dir.File("a.wav")) + " --set " + Quote(c.setting));
    EXPECT_EQ(run.status, 2) << c.setting;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.setting << ": " << run.err;
  }
  // Compared once after all cases: a single write by any of the refused commands would show here.
  EXPECT_EQ(test::ReadBytes(dir.File("a.wav")), wave);
  // A sign is part of a valid number: +2001 is read as 2001, and a negative track is accepted
  // because it is within the range.
  EXPECT_EQ(Audioinfo("write " + Quote(dir.File("a.wav")) + " --set infoYear=+2001 --set infoTrack=-3").status, 0);
  EXPECT_EQ(Audioinfo("write " + Quote(dir.File("a.wav")) + " --set infoGenre=8").status, 0);
  EXPECT_EQ(nlohmann::json::parse(Audioinfo("--json " + Quote(dir.File("a.wav"))).out)["infoGenreS"], "Jazz")
      << "a genre of the table by its number sets its text too";
  auto json = nlohmann::json::parse(Audioinfo("--json " + Quote(dir.File("a.wav"))).out);
  // The year was set two commands before. The later write named only the genre, so it had to keep
  // the year.
  EXPECT_EQ(json["infoYear"], 2001);
}

// MPEG files: --tag-version auto (the default) reads the ID3v2 tag when the
// file has one and writes every tag kind it has; 1 and 2 choose one kind.
TEST(AudioinfoTagVersion, AutoIsTheDefault) {
  test::TempDir dir;
  // One MPEG-1 Layer III frame of 128 kbit/s at 44100 Hz without padding: 144 * 128000 / 44100 is
  // 417.96, cut to 417 bytes. With another length the next header would not stand where the first
  // one says.
  test::Bytes frame(417, 0);
  frame[0] = 0xFF, frame[1] = 0xFB, frame[2] = 0x90, frame[3] = 0x40;
  // An ID3v2.3 tag with one title frame. The size 40 leaves out the 10-byte tag header, so the tag
  // ends at byte 50, and the resize below fills it up with zeros. The frame size 3 counts the
  // encoding byte and the two letters.
  test::Bytes file = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 40, 'T', 'I', 'T', '2', 0, 0, 0, 3, 0, 0, 0, 'V', '2'};
  file.resize(50, 0);
  for (int i = 0; i < 40; ++i) file.insert(file.end(), frame.begin(), frame.end());
  // An ID3v1 tag is the last 128 bytes of a file and has its title right after "TAG". It holds a
  // different title from the ID3v2 tag, so the title shows which tag was read.
  test::Bytes v1(128, 0);
  v1[0] = 'T', v1[1] = 'A', v1[2] = 'G', v1[3] = 'V', v1[4] = '1';
  file.insert(file.end(), v1.begin(), v1.end());
  const std::string path = dir.File("both.mp3");
  test::WriteBytes(path, file);
  // Reads the title anew from the file with the given options, so each check below sees the state
  // after the last write.
  auto title = [&](const std::string& args) {
    CliRun run = Audioinfo("--json " + args + " " + Quote(path));
    EXPECT_EQ(run.status, 0) << run.err;
    return nlohmann::json::parse(run.out)["infoTitle"].get<std::string>();
  };
  EXPECT_EQ(title(""), "V2");
  EXPECT_EQ(title("--tag-version auto"), "V2");
  EXPECT_EQ(title("--tag-version 1"), "V1");
  EXPECT_EQ(title("--tag-version 2"), "V2");
  // Without the option the write goes to both tags, as the next two checks show.
  EXPECT_EQ(Audioinfo("write " + Quote(path) + " --set infoTitle=Both").status, 0);
  EXPECT_EQ(title("--tag-version 1"), "Both");
  EXPECT_EQ(title("--tag-version 2"), "Both");
  // Choosing one kind leaves the other tag alone: the ID3v2 title stays "Both".
  EXPECT_EQ(Audioinfo("write " + Quote(path) + " --tag-version 1 --set infoTitle=One").status, 0);
  EXPECT_EQ(title("--tag-version 1"), "One");
  EXPECT_EQ(title("--tag-version 2"), "Both");
  EXPECT_EQ(Audioinfo("--tag-version 3 " + Quote(path)).status, 2);
}

// Names are bytes: one that is not UTF-8 (Latin-1 "café") is read, written
// and listed as it is on disk.
TEST(AudioinfoNames, ANameThatIsNotUtf8IsReadWrittenAndListed) {
  test::TempDir dir;
  // A single 0xE9 followed by a dot is not valid UTF-8. The hex escape ends at the dot, because
  // that is no hex digit.
  std::string path = dir.File("caf\xE9.wav");
  test::WriteBytes(path, test::PcmWave(1, 8000, 8, 8));
  CliRun write = Audioinfo("write " + Quote(path) + " --set infoTitle=X --set 'infoArtist=Zo\xC3\xAB'");
  EXPECT_EQ(write.status, 0) << write.err;
  // Compares the whole folder: a save that converted the name would leave a second file under
  // another name.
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
  // The parser used here rejects a lone surrogate. Its six characters are therefore replaced by a
  // normal escape before parsing; the name itself was already compared above.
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
    // The name combines a byte that is not UTF-8, a control character and a double quote, each of
    // which needs an escape of its own in JSON.
    CliRun run = Audioinfo(std::string(args) + " '/nonexistent/\xFF\x01\"q.mp3'");
    EXPECT_EQ(run.status, 1) << args;
    // The message on standard error carries the bytes of the name unchanged, in both output forms.
    EXPECT_NE(run.err.find("/nonexistent/\xFF\x01\"q.mp3: File Access error: No such file or directory"), std::string::npos) << run.err;
    if (std::string(args).find("--json") != std::string::npos) {
      EXPECT_NE(run.out.find("\"file\": \"/nonexistent/\\udcff\\u0001\\\"q.mp3\""), std::string::npos) << run.out;
    }
  }
}

// The codes of the diagnostics a --json --diagnostics line carries.
std::vector<std::string> DiagnosticCodes(const std::string& line) {
  std::vector<std::string> codes;
  // The at() calls below throw if a key is missing, so a line without "diagnostics" fails the test
  // instead of looking like a line without findings.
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
  // The 48 zero bytes are room for two cue records of 24 bytes each, while 90000 records would
  // need 2160000 bytes. The reader has to go by what is there.
  test::WriteBytes(dir.File("cues.wav"), test::PcmWave(1, 8000, 8, 8, {test::Chunk("cue ", cue)}));

  // One run for all three files, so the codes also have to stay with the line of their own file.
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

  // Reads the file that does have a finding, since a file without one would prove nothing about
  // the missing option.
  EXPECT_EQ(Audioinfo("--json " + Quote(dir.File("cues.wav"))).out.find("diagnostics"), std::string::npos)
      << "only when asked for";

  // A "data" chunk that claims more than the file holds: the WAV writer refuses.
  test::Bytes damaged = test::PcmWave(1, 8000, 8, 8);
  damaged[40] = 0xFF;
  test::WriteBytes(dir.File("damaged.wav"), damaged);
  CliRun write = Audioinfo("write --diagnostics " + Quote(dir.File("damaged.wav")) + " --set infoTitle=x");
  EXPECT_NE(write.err.find("write-refused"), std::string::npos) << write.err;
  // The refusal has to leave the file as it was, byte for byte.
  EXPECT_EQ(test::ReadBytes(dir.File("damaged.wav")), damaged);
}

// A text line that starts with a dot or an apostrophe is a request to roff,
// which drops it: every such line of the man page is one of the man macros.
TEST(AudioinfoDocs, ManPageRendersEveryLine) {
  const test::Bytes bytes = test::ReadBytes(std::string(AUDIOINFO_SOURCE_DIR) + "/tools/audioinfo/audioinfo.1");
  std::istringstream lines(std::string(bytes.begin(), bytes.end()));
  // Allows a listed macro, alone or followed by a space and its arguments, or a roff comment.
  // ".TP" passes and ".5 seconds" does not. Both forms start with a dot, so a line that starts
  // with an apostrophe always fails. A new macro in the man page has to be added here.
  const std::regex request(R"(^(\.(TH|SH|SS|TP|PP|IP|B|I|BR|BI|IB|IR|RB|RI|br|nf|fi|RS|RE|EX|EE)( .*)?|\.\\".*)$)");
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    // Only lines that roff could take as a request are checked; all others are plain text.
    if (line.empty() || (line[0] != '.' && line[0] != '\'')) continue;
    EXPECT_TRUE(std::regex_match(line, request)) << "audioinfo.1:" << number << " is dropped as a request: " << line;
  }
  if (test::HaveTool("man")) {
    // The order of the redirections matters: standard error goes to the captured stream first, and
    // only then is the rendered page thrown away. The other way round the warnings would be lost
    // too.
    const std::string warnings = test::RunCommand("man --warnings -l " + std::string(AUDIOINFO_SOURCE_DIR) +
                                                  "/tools/audioinfo/audioinfo.1 2>&1 >/dev/null");
    EXPECT_EQ(warnings, "");
  }
}

// The man page and the bash completion name every option each command's help lists.
TEST(AudioinfoDocs, ManPageAndCompletionKnowEveryOption) {
  const auto read = [](const std::string& path) {
    test::Bytes bytes = test::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
  };
  const std::string man = read(std::string(AUDIOINFO_SOURCE_DIR) + "/tools/audioinfo/audioinfo.1");
  const std::string completion = read(std::string(AUDIOINFO_SOURCE_DIR) + "/tools/audioinfo/audioinfo.bash");
  // The empty name asks for the help of the command itself, the others for that of each
  // subcommand.
  for (const char* command : {"", "probe ", "write ", "scan ", "genres "}) {
    CliRun help = Audioinfo(std::string(command) + "--help");
    EXPECT_EQ(help.status, 0) << command;
    std::istringstream lines(help.out);
    std::string line;
    int options = 0;
    while (std::getline(lines, line)) {
      // A line can name several options, so the search goes on behind the two dashes just found.
      for (std::size_t at = line.find("--"); at != std::string::npos; at = line.find("--", at + 2)) {
        // The name ends at the first character that is neither a small letter nor a dash; npos
        // means that it runs to the end of the line. In "  --json  text" the option starts at 2
        // and ends at 8, which gives "--json".
        std::size_t end = line.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
        const std::string option = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Dashes in the middle of a word are no option, so a name only counts at the start of the
        // line or after a space or a comma.
        const bool startsAWord = at == 0 || line[at - 1] == ' ' || line[at - 1] == ',';
        // A bare "--" has size 2 and is passed over as well.
        if (option.size() <= 2 || option == "--help" || !startsAWord) continue;
        // The man page writes a dash as \-.
        std::string roff;
        // "--json" becomes "\-\-json", the form to look for in the source of the man page. The
        // completion file has the plain name.
        for (char c : option) roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(man.find(roff), std::string::npos) << command << option << " is not in audioinfo.1";
        EXPECT_NE(completion.find(option), std::string::npos) << command << option << " is not in audioinfo.bash";
        ++options;
      }
    }
    // At least one option has to be found, or a change in the layout of the help could leave the
    // checks above without work. The genres command is exempt, so its help may list nothing but
    // --help.
    if (std::string(command) != "genres ") {
      EXPECT_GT(options, 0) << command;
    }
  }
}

TEST(AudioinfoGenres, ListsTheWholeTable) {
  CliRun run = Audioinfo("genres");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("0\tBlues\n"), std::string::npos);
  EXPECT_NE(run.out.find("17\tRock\n"), std::string::npos);
  EXPECT_NE(run.out.find("147\tSynthPop\n"), std::string::npos);
  // The numbers run from 0 to 147, one per line, which makes 148 lines and leaves no room for a
  // heading.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 148);
}

TEST(AudioinfoVersion, PrintsTheProjectVersion) {
  CliRun run = Audioinfo("--version");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "audioinfo " AUDIOINFO_VERSION_STRING "\n");
}

}  // namespace
}  // namespace audioinfo

namespace audioinfo {
namespace {

// A file that is not audio of its type reads the same in a scan as in
// `audioinfo --json`: the reason in "error", and a failing exit status.
TEST(AudioinfoScan, ReportsAFileThatIsNotAudioAsAReadDoes) {
  test::TempDir dir;
  // The same noise as in the read test: no byte is 0xFF, so no MPEG frame can be found in it.
  test::Bytes noise(4000);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>((i * 7919 + 13) % 251);
  test::WriteBytes(dir.File("noise.mp3"), noise);
  CliRun read = Audioinfo("--json " + Quote(dir.File("noise.mp3")));
  // Scans the folder and not the file. The noise file is the only one in it, so the scan prints a
  // single record.
  CliRun scan = Audioinfo("scan --quiet " + Quote(dir.path()));
  EXPECT_EQ(read.status, 1);
  EXPECT_EQ(scan.status, 1);
  // The whole line has to match, including the path: the scan names a file it found just as if it
  // had been given on the command line.
  EXPECT_EQ(scan.out, read.out);
  EXPECT_NE(read.out.find("\"error\": \"not MPEG audio: "), std::string::npos) << read.out;
}

}  // namespace
}  // namespace audioinfo
