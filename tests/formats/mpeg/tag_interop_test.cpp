// ID3v2 tags written by mutagen (2.3 in UTF-16, 2.4 in UTF-8, with cover
// art, TXXX, USLT, TPOS, TPE2, chapters) and by ffmpeg, read and saved by us: we read
// what mutagen reads, a retitle through `audioinfo write` changes the title
// and nothing else of mutagen's dump of every frame, the audio bytes stay,
// and ffprobe still reads the file. LAME files' durations count their audio
// frames as ffprobe does.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "formats/mpeg/mpeg_layout.h"
#include "mpeg_fixture.h"
#include "platform/byte_source.h"

namespace audioinfo::test {
namespace {

// Each parameterised case encodes a sine tone to a plain MP3, tags it as one row of a table says,
// and leaves the result at path_ for the test body. Tools and Python scripts run through the
// shell, and their printed text is parsed into maps keyed by field or frame. One test compares
// those fields with what the reader returns; the other takes a dump before and after a save and
// compares the two row by row. Missing programs lead to a skip, not a failure. The last test
// stands apart from the table: it checks sample counts for four sets of lame options.
const std::string kUnicode = "Caf\u00e9 \u65e5\u672c\u8a9e \u03a9\u03bc\u03ad\u03b3\u03b1 \U0001F600";

// The absolute path comes first so that another python3 earlier on PATH, perhaps one without
// mutagen, is not picked while the system one exists.
std::string Python() { return Exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }
// Single quotes keep spaces and UTF-8 bytes from the shell. Nothing is escaped, so the text must
// not hold a single quote itself.
std::string Quote(const std::string& s) { return "'" + s + "'"; }
std::string Tool() { return std::string(AUDIOINFO_BINARY_DIR) + "/audioinfo"; }

// A mutagen script's output; the script gets the file as sys.argv[1].
std::string Mutagen(const TempDir& dir, const std::string& script, const std::string& path, int* status) {
  // The script goes through a file, not through python's -c option, because the scripts hold both
  // kinds of quotes.
  std::string file = dir.File("script.py");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // script before Python opens it.
  std::ofstream(file) << script;
  // With stderr joined to the output, a Python traceback ends up in the message of the assertion
  // that fails.
  return RunCommand(Python() + " " + Quote(file) + " " + Quote(path) + " 2>&1", status);
}

// Every frame as mutagen sees it (as ID3v2.4 frames), one line each, without
// the text encoding (a save may store the same text in another one), and so
// the frames chapters hold.
const char* kDump = R"(import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
def fields(f):
    specs = list(f._framespec) + list(getattr(f, '_optionalspec', []))
    out = []
    for s in specs:
        if s.name == 'encoding': continue
        v = getattr(f, s.name, None)
        if s.name == 'sub_frames': v = sorted((k, fields(v[k])) for k in v.keys())
        out.append((s.name, v))
    return out
for key in sorted(t.keys()):
    print(key, repr(fields(t[key])))
)";

// The fields as mutagen reads them.
const char* kFields = R"(import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
def text(key):
    return str(t[key].text[0]) if key in t else ''
comments = [f for f in t.getall('COMM') if f.desc == '']
print('title=' + text('TIT2'))
print('artist=' + text('TPE1'))
print('album=' + text('TALB'))
print('year=' + (str(t['TDRC'].text[0].year) if 'TDRC' in t else '0'))
print('track=' + str(int(text('TRCK').split('/')[0] or '0')))
print('genre=' + (t['TCON'].genres[0] if 'TCON' in t and t['TCON'].genres else ''))
print('comment=' + (comments[0].text[0] if comments else ''))
)";

// Splits at the first '=' alone, so a value may hold more of them: "title=a=b" gives "a=b" under
// "title". Lines without '=' are dropped, and a repeated key keeps its last value.
std::map<std::string, std::string> Lines(const std::string& out) {
  std::map<std::string, std::string> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) lines[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return lines;
}

// The key is the text up to the first space, so "TXXX:MusicBrainz Album Id" is filed under
// "TXXX:MusicBrainz". The value is the whole line, so the rest of the name is still compared. Line
// breaks inside a frame's text are escaped by repr, which keeps each frame on one row.
std::map<std::string, std::string> DumpRows(const std::string& out) {
  std::map<std::string, std::string> rows;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) rows[line.substr(0, line.find(' '))] = line;
  return rows;
}

// The audio between the tags at the start and at the end.
Bytes AudioBytes(const std::string& path) {
  Bytes bytes = ReadBytes(path);
  MemoryByteSource source(bytes);
  Diagnostics quiet;
  MpegLayout layout = LocateMpegParts(source, quiet);
  // The range is half open, from audioStart up to but not including audioEnd. Comparing contents
  // instead of offsets lets a tag grow or shrink without a false alarm.
  return Bytes(bytes.begin() + layout.audioStart, bytes.begin() + layout.audioEnd);
}

// The output format drops section wrappers and the key, leaving the bare title. Trailing line ends
// are cut so that it compares equal to a plain string; the exit status is left for the caller to
// check.
std::string FfprobeTitle(const std::string& path, int* status) {
  std::string out = RunCommand("ffprobe -v quiet -show_entries format_tags=title -of default=nw=1:nk=1 " +
                               Quote(path), status);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Our genre as a name: the table's name of the genre number, or the genre
// text when it names none.
std::string GenreName(AudioInformation2& o) {
  // Number 12 is "Other" in the ID3v1 list, so a different text beside it is a genre the table has
  // no number for, such as "Synthwave" in the second row. "(17)Rock" takes the other way and gets
  // its name from 17.
  if (o.infoGenre() == 12 && Narrow(o.infoGenreS()) != "Other") return Narrow(o.infoGenreS());
  AutomationString name;
  o.GenreToString(o.infoGenre(), name);
  return Narrow(name);
}

// One way of tagging the same plain MP3. SetUp takes any `tool` other than "mutagen" for ffmpeg,
// so a third tool needs a branch there.
struct Tagging {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  const char* tool;  // "mutagen" or "ffmpeg"
  const char* command;  // a mutagen script, or ffmpeg's arguments between input and output
};

const Tagging kTaggings[] = {
    {"mutagen_v23_utf16", "mutagen", R"(import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TDRC, TRCK, TCON, COMM, APIC, TXXX, USLT, TPOS, TPE2, UFID, POPM, PRIV, TSOP
t = ID3()
e = 1
t.add(TIT2(encoding=e, text='Title \u00e9\u00e8'))
t.add(TPE1(encoding=e, text='Artist \u0416'))
t.add(TALB(encoding=e, text='Album'))
t.add(TDRC(encoding=e, text='2003'))
t.add(TRCK(encoding=e, text='03/12'))
t.add(TCON(encoding=e, text='(17)Rock'))
t.add(COMM(encoding=e, lang='eng', desc='', text='A comment \u00fc'))
t.add(COMM(encoding=e, lang='eng', desc='iTunNORM', text=' 0000044E 00000061'))
t.add(APIC(encoding=e, mime='image/png', type=3, desc='Cover', data=b'\x89PNG\r\n\x1a\n' + bytes(range(256)) * 40))
t.add(TXXX(encoding=e, desc='REPLAYGAIN_TRACK_GAIN', text='-6.50 dB'))
t.add(USLT(encoding=e, lang='eng', desc='', text='Some lyrics\nover lines'))
t.add(TPOS(encoding=e, text='1/2'))
t.add(TPE2(encoding=e, text='Album Artist'))
t.add(UFID(owner='http://musicbrainz.org', data=b'1234-5678'))
t.add(POPM(email='someone@example.org', rating=196, count=7))
t.add(PRIV(owner='WM/MediaClassPrimaryID', data=b'\xbc\x7d\x60\xd1'))
t.save(sys.argv[1], v2_version=3, v1=0)
)"},
    {"mutagen_v24_utf8", "mutagen", R"(import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TDRC, TRCK, TCON, COMM, APIC, TXXX, USLT, TPOS, TPE2, UFID, POPM, PRIV, TSOP, CHAP, CTOC
t = ID3()
e = 3
t.add(CTOC(element_id='toc', flags=3, child_element_ids=['c0'], sub_frames=[TIT2(encoding=e, text='Contents')]))
t.add(CHAP(element_id='c0', start_time=0, end_time=2000, start_offset=0xFFFFFFFF, end_offset=0xFFFFFFFF,
           sub_frames=[TIT2(encoding=e, text='Chapter \u00e9 ' + 'x' * 200),
                       APIC(encoding=e, mime='image/png', type=3, desc='', data=b'\x89PNG' + bytes(300))]))
t.add(TIT2(encoding=e, text='Caf\u00e9 \u65e5\u672c\u8a9e \u03a9\u03bc\u03ad\u03b3\u03b1 \U0001F600'))
t.add(TPE1(encoding=e, text='Artist'))
t.add(TALB(encoding=e, text='\u00c4lbum'))
t.add(TDRC(encoding=e, text='2004-05-06'))
t.add(TRCK(encoding=e, text='7'))
t.add(TCON(encoding=e, text='Synthwave'))
t.add(COMM(encoding=e, lang='deu', desc='', text='Kommentar'))
t.add(APIC(encoding=e, mime='image/jpeg', type=3, desc='Cover \u00e9', data=b'\xff\xd8\xff\xe0' + bytes(range(256)) * 40))
t.add(TXXX(encoding=e, desc='MusicBrainz Album Id', text='abcd-ef'))
t.add(USLT(encoding=e, lang='eng', desc='', text='Lyrics \u00e9'))
t.add(TPOS(encoding=e, text='2/2'))
t.add(TPE2(encoding=e, text='Band'))
t.add(TSOP(encoding=e, text='Artist, The'))
t.save(sys.argv[1], v2_version=4, v1=2)
)"},
    {"ffmpeg_v24", "ffmpeg", "-metadata title=Title -metadata artist=Artist -metadata album=Album -metadata date=2001 "
                             "-metadata track=3/12 -metadata genre=Rock -metadata comment=Comment -id3v2_version 4"},
    {"ffmpeg_v23", "ffmpeg", "-metadata title=Titel -metadata artist=K\u00fcnstler -metadata album=Album -metadata date=2002 "
                             "-metadata track=4 -metadata genre=Jazz -id3v2_version 3"},
};

class TagInteropFiles : public ::testing::TestWithParam<Tagging> {
 protected:
  // All the checks come before the first file is made. A skip or a failed ASSERT returns from
  // here, and gtest then does not run the test body, so the tests can rely on a tagged file at
  // path_.
  void SetUp() override {
    for (const char* tool : {"lame", "ffmpeg", "ffprobe"}) {
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    int status = -1;
    RunCommand(Python() + " -c 'import mutagen' 2>/dev/null", &status);
    if (status != 0) GTEST_SKIP() << "mutagen is not installed";
    if (!Exists(Tool())) GTEST_SKIP() << "the audioinfo tool is not built";
    path_ = dir_.File("tagged.mp3");
    const std::string wav = dir_.File("s.wav"), plain = dir_.File("plain.mp3");
    // The && gives one status for both steps: lame does not run when ffmpeg has failed.
    RunCommand("ffmpeg -v error -y -f lavfi -i 'sine=f=440:d=4' -ac 2 " + Quote(wav) + " && lame --quiet -b 128 " +
                   Quote(wav) + " " + Quote(plain), &status);
    ASSERT_EQ(status, 0);
    const Tagging& t = GetParam();
    if (std::string(t.tool) == "mutagen") {
      // mutagen changes a file in place, so it works on a copy; ffmpeg below writes a new file
      // itself.
      RunCommand("cp " + Quote(plain) + " " + Quote(path_), &status);
      std::string out = Mutagen(dir_, t.command, path_, &status);
      ASSERT_EQ(status, 0) << out;
    } else {
      // The row's arguments go to the shell unquoted, so a metadata value in the table must not
      // hold spaces. "-c copy" passes the encoded audio on without encoding it again.
      RunCommand("ffmpeg -v error -y -i " + Quote(plain) + " " + t.command + " -c copy " + Quote(path_), &status);
      ASSERT_EQ(status, 0);
    }
  }
  // ASSERT needs a function that returns void, so a failing script is recorded with EXPECT and its
  // output is returned all the same.
  std::string Run(const std::string& script) {
    int status = -1;
    std::string out = Mutagen(dir_, script, path_, &status);
    EXPECT_EQ(status, 0) << out;
    return out;
  }
  TempDir dir_;
  std::string path_;
};

TEST_P(TagInteropFiles, ReadAsMutagenReadsThem) {
  // The expected values are read from the same file, not written down here, so a new row in the
  // table needs no new expectations.
  std::map<std::string, std::string> theirs = Lines(Run(kFields));
  AudioInformation2 o;
  o.put_mp3TagVersionAuto(true);
  ASSERT_EQ(o.GetAudioInformation(HostName(path_)), S_OK);
  EXPECT_EQ(Narrow(o.infoTitle()), theirs["title"]);
  EXPECT_EQ(Narrow(o.infoArtist()), theirs["artist"]);
  EXPECT_EQ(Narrow(o.infoAlbum()), theirs["album"]);
  EXPECT_EQ(std::to_string(o.infoYear()), theirs["year"]);
  // The script passes the number before the slash through int, so "03/12" is printed as 3, and a
  // missing track or year as 0. That matches the decimal text made here.
  EXPECT_EQ(std::to_string(o.infoTrack()), theirs["track"]);
  EXPECT_EQ(GenreName(o), theirs["genre"]);
  EXPECT_EQ(Narrow(o.infoComments()), theirs["comment"]);
  int status = -1;
  EXPECT_EQ(FfprobeTitle(path_, &status), theirs["title"]) << "ffprobe reads the title alike";
}

TEST_P(TagInteropFiles, RetitleChangesTheTitleAndNothingElse) {
  const std::map<std::string, std::string> before = DumpRows(Run(kDump));
  const Bytes audioBefore = AudioBytes(path_);
  int status = -1;
  RunCommand(Tool() + " write " + Quote(path_) + " --set infoTitle=" + Quote(kUnicode), &status);
  ASSERT_EQ(status, 0);
  const std::map<std::string, std::string> after = DumpRows(Run(kDump));
  EXPECT_EQ(after.size(), before.size());
  // The size check shows only that something differs; this loop names the frame that was added.
  for (const auto& [key, row] : after) EXPECT_TRUE(before.count(key)) << row << " is new";
  for (const auto& [key, row] : before) {
    ASSERT_TRUE(after.count(key)) << key << " is gone";
    // Only the file's own title is exempt. A chapter's title sits inside its CHAP row, so a save
    // that touched it would fail the comparison below.
    if (key == "TIT2") continue;
    EXPECT_EQ(after.at(key), row) << key;
  }
  // An ASCII piece is enough here, as the dump holds Python's repr of the text; the exact title is
  // compared through kFields next.
  EXPECT_NE(after.at("TIT2").find("Caf"), std::string::npos) << after.at("TIT2");
  EXPECT_EQ(Lines(Run(kFields))["title"], kUnicode) << "mutagen reads our UTF-16 title";
  EXPECT_EQ(AudioBytes(path_), audioBefore) << "the audio bytes";
  EXPECT_EQ(FfprobeTitle(path_, &status), kUnicode);
  EXPECT_EQ(status, 0) << "ffprobe reads the file";
  AudioInformation2 back;
  back.put_mp3TagVersionAuto(true);
  back.GetAudioInformation(HostName(path_));
  EXPECT_EQ(Narrow(back.infoTitle()), kUnicode);
  // A second save changes nothing.
  const Bytes saved = ReadBytes(path_);
  RunCommand(Tool() + " write " + Quote(path_) + " --set infoTitle=" + Quote(kUnicode), &status);
  EXPECT_EQ(ReadBytes(path_), saved);
}

// The row's name replaces gtest's index, giving names such as
// Taggers/TagInteropFiles.ReadAsMutagenReadsThem/ffmpeg_v23.
INSTANTIATE_TEST_SUITE_P(Taggers, TagInteropFiles, ::testing::ValuesIn(kTaggings),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(LameInterop, DurationsCountTheAudioFrames) {
  if (!HaveTool("lame") || !HaveTool("ffprobe")) GTEST_SKIP() << "lame and ffprobe are needed";
  TempDir dir;
  const std::string wav = dir.File("s.wav");
  int status = -1;
  RunCommand("ffmpeg -v error -y -f lavfi -i 'sine=f=330:d=7' -ac 2 " + Quote(wav), &status);
  ASSERT_EQ(status, 0);
  // Constant rate, variable rate, a low sample rate with shorter frames, and mono.
  for (const char* options : {"-b 128", "-V 2", "--resample 22.05 -V 5", "-b 64 -m m"}) {
    const std::string path = dir.File("lame.mp3");
    RunCommand(std::string("lame --quiet ") + options + " " + Quote(wav) + " " + Quote(path), &status);
    ASSERT_EQ(status, 0) << options;
    // ffprobe counts one packet for each audio frame and leaves out the info frame that LAME puts
    // first.
    const std::string packets = RunCommand("ffprobe -v error -count_packets -select_streams a:0 -show_entries "
                                           "stream=nb_read_packets -of default=nw=1:nk=1 " + Quote(path));
    // Empty or unreadable output turns into 0, which the next line rejects.
    const long count = std::atol(packets.c_str());
    ASSERT_GT(count, 0);
    for (bool fast : {false, true}) {
      AudioInformation2 o;
      ReadInto(o, path, {fast});
      // Layer III frames hold 1152 samples in MPEG-1 and 576 at the lower rates of MPEG-2 and 2.5.
      // At 44,100 Hz the seven seconds are 308,700 samples, so at least 268 frames; the 22,050 Hz
      // file takes 576.
      const int perFrame = o.Frequency() < 32000 ? 576 : 1152;
      EXPECT_EQ(o.Samples(), count * perFrame) << options << (fast ? " fast" : " walk");
    }
  }
}

}  // namespace
}  // namespace audioinfo::test
