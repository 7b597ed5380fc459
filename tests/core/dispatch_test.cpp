// File types by extension, and the hand-off of reads and writes to the formats.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "core/dispatch.h"
#include "support/fake_handlers.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

// Only the part from the last dot of the last path component counts, and it must match in full:
// "mp3x" and "mp" are no types. Both slashes end a folder name, so "dir.wav/song" has no
// extension. A name that is nothing but ".wav" does have one, while "a.wav." ends in an empty one.
TEST(FileTypeOfName, ComparesTheWholeExtensionWithoutCase) {
  struct Case {
    const char16_t* name;
    AudioFileType type;
  };
  const Case cases[] = {
      {u"song.wav", FileTypeWav},       {u"SONG.WAV", FileTypeWav},        {u"song.mp3", FileTypeMpeg},
      {u"song.MP3", FileTypeMpeg},      {u"a.mp2", FileTypeMpeg},          {u"a.mp1", FileTypeMpeg},
      {u"a.mpeg", FileTypeMpeg},        {u"a.Mpg", FileTypeMpeg},          {u"a.ogg", FileTypeOggVorbis},
      {u"a.mpc", FileTypeMpc},          {u"a.MP+", FileTypeMpc},           {u"a.avi", FileTypeAvi},
      {u"a.wma", FileTypeWma},          {u"song.mp3x", FileTypeNone},      {u"song", FileTypeNone},
      {u"song.mp", FileTypeNone},       {u"dir.wav/song", FileTypeNone},   {u"dir.wav\\song", FileTypeNone},
      {u"/music/x.y.ogg", FileTypeOggVorbis}, {u".wav", FileTypeWav},      {u"", FileTypeNone},
      {u"a.wav.", FileTypeNone},
  };
  for (const Case& c : cases) EXPECT_EQ(FileTypeOfName(std::u16string(c.name)), c.type) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
  EXPECT_EQ(FileTypeOfName(std::nullopt), FileTypeNone);
  // Length 10 covers "a.wav", the zero and ".mp3". Were the name not cut at the zero, the last
  // extension would win and give MPEG.
  EXPECT_EQ(FileTypeOfName(std::u16string(u"a.wav\0.mp3", 10)), FileTypeWav) << "the name ends at its first zero";
}

TEST(GetAudioInformation, UnknownTypeRecordsOnlyTheSize) {
  test::TempDir dir;
  for (const char* name : {"song.mp3x", "song"}) {
    test::WriteBytes(dir.File(name), test::Bytes(1234, 7));
    AudioInformation2 o;
    EXPECT_EQ(o.GetAudioInformation(test::HostName(dir.File(name))), S_OK);
    EXPECT_EQ(o.Type(), FileTypeNone);
    EXPECT_EQ(o.Size(), 1234);
    EXPECT_EQ(o.Frequency(), 0);
  }
}

// The result code is what tells an empty file from one that can't be opened, since Size is 0 in
// both cases.
TEST(GetAudioInformation, ZeroByteFileIsNoErrorHere) {
  test::TempDir dir;
  test::WriteBytes(dir.File("empty.xyz"), {});
  AudioInformation2 o;
  EXPECT_EQ(o.GetAudioInformation(test::HostName(dir.File("empty.xyz"))), S_OK);
  EXPECT_EQ(o.Size(), 0);
}

TEST(GetAudioInformation, CallsTheReaderOfTheTypeAfterTheReset) {
  test::TempDir dir;
  test::WriteBytes(dir.File("x.ogg"), test::Bytes(10, 0));
  // Static variables can be used in a lambda without a capture, which is how the reader hands out
  // what it saw.
  static std::string seenPath;
  static std::int32_t seenSize;
  FormatHandlers reader{.read = [](AudioState& s, const ByteSource& source) {
    seenPath = source.Name();
    seenSize = s.Size;
    s.Frequency = 8000;
  }};
  test::ScopedHandlers fake(FileTypeOggVorbis, reader);
  AudioInformation2 o;
  o.InsertCue(1, 1, std::nullopt);
  EXPECT_EQ(o.GetAudioInformation(test::HostName(dir.File("x.ogg"))), S_OK);
  EXPECT_EQ(seenPath, dir.File("x.ogg"));
  // The size is already in the state when the reader starts. The reset has to come earlier still:
  // done after the reader, it would wipe the 8000 checked next.
  EXPECT_EQ(seenSize, 10);
  EXPECT_EQ(o.Frequency(), 8000);
  EXPECT_EQ(o.cueCount(), 0);
}

// Names that can't be read: the File Access error, nothing hangs, nothing changes on disk.
TEST(GetAudioInformation, NamesThatCannotBeReadReportFileAccess) {
  test::TempDir dir;
  // Nobody writes to this pipe, so a plain blocking open for reading would wait forever. Reaching
  // the end of the test shows that a pipe is turned down without such a wait.
  ASSERT_EQ(::mkfifo(dir.File("pipe.wav").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(dir.File("folder.mp3").c_str(), 0700), 0);
  std::vector<std::string> before = dir.Entries();
  // These fail in different ways: names that aren't on disk, a folder, a pipe, a device, no name
  // at all, and a lone surrogate, which has no valid UTF-8 form. All must end in the same error.
  const std::vector<AutomationString> names = {
      test::HostName(dir.File("missing.mp3")),
      test::HostName(dir.File("folder.mp3")),
      test::HostName(dir.File("pipe.wav")),
      test::HostName("/dev/null"),
      std::u16string(),
      std::nullopt,
      test::HostName(dir.File("\xE2\x98\x83 snowman.wav")),
      std::u16string(u"\xD800 lone surrogate.wav"),
  };
  for (const AutomationString& name : names) {
    AudioInformation2 o;
    EXPECT_EQ(static_cast<std::uint32_t>(o.GetAudioInformation(name)), 0x80040309u);
    // Taken before IsWAVFile runs, so that it can only be the information set by
    // GetAudioInformation.
    auto info = GetErrorInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->description, u"File Access error.");
    EXPECT_EQ(o.Size(), 0);
    // Starting from true shows that the failing probe itself writes false and does not leave the
    // caller's variable as it was.
    VariantBool result = kTrue;
    EXPECT_EQ(static_cast<std::uint32_t>(o.IsWAVFile(name, result)), 0x80040309u);
    EXPECT_EQ(result, kFalse);
  }
  EXPECT_EQ(dir.Entries(), before);
}

// The type comes from the name, before the file is opened, and a failed open does not undo it. A
// Type other than none is therefore no sign that the read succeeded.
TEST(GetAudioInformation, MissingFileKeepsTheTypeOfItsExtension) {
  AudioInformation2 o;
  EXPECT_EQ(static_cast<std::uint32_t>(o.GetAudioInformation(std::u16string(u"/nonexistent/dir/x.mp3"))),
            0x80040309u);
  EXPECT_EQ(o.Type(), FileTypeMpeg);
}

// The path must get to the file system without a detour through the code page, which has no byte
// for the snowman and would lose the name.
TEST(GetAudioInformation, NamesOutsideTheCodePageOpen) {
  test::TempDir dir;
  std::string name = dir.File("\xE2\x98\x83 \xE6\x97\xA5\xE6\x9C\xAC.xyz");  // a snowman and two CJK letters
  test::WriteBytes(name, test::Bytes(5, 1));
  AudioInformation2 o;
  EXPECT_EQ(o.GetAudioInformation(test::HostName(name)), S_OK);
  EXPECT_EQ(o.Size(), 5);
}

// Shared storage for the writer lambda, which has no capture. It outlives a single test, so a test
// has to clear it before counting calls.
struct WriteLog {
  static inline std::vector<std::string> calls;
};

TEST(SetAudioInformation, ClearsTheReadOnlyMarkAndCallsTheWriterOfTheNewType) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a.wav"), {0});
  test::WriteBytes(dir.File("b.avi"), {0});
  test::WriteBytes(dir.File("c.txt"), {0});
  // 0444 takes write permission from everyone, the owner included. The modes checked at the end
  // show which calls gave the owner's back: 0644 for the two known types.
  for (const char* n : {"a.wav", "b.avi", "c.txt"}) ::chmod(dir.File(n).c_str(), 0444);
  FormatHandlers wav{.write = [](AudioState&, const Path& p) {
    WriteLog::calls.push_back("wav:" + p);
    return WriteOutcome::Success();
  }};
  FormatHandlers avi{};  // AVI files are not written
  test::ScopedHandlers fakeWav(FileTypeWav, wav);
  test::ScopedHandlers fakeAvi(FileTypeAvi, avi);
  WriteLog::calls.clear();

  AudioInformation2 o;
  EXPECT_EQ(o.SetAudioInformation(test::HostName(dir.File("a.wav"))), S_OK);
  EXPECT_EQ(o.Type(), FileTypeWav);
  // A type without a writer still succeeds, sets Type and clears the read-only mark; it just
  // writes nothing.
  EXPECT_EQ(o.SetAudioInformation(test::HostName(dir.File("b.avi"))), S_OK);
  EXPECT_EQ(o.Type(), FileTypeAvi);
  EXPECT_EQ(o.SetAudioInformation(test::HostName(dir.File("c.txt"))), S_OK);
  EXPECT_EQ(o.Type(), FileTypeNone);
  // The file's existence is not checked before the writer is called, so a writer must cope with a
  // path that isn't there. The log below holds this call although no file was created.
  EXPECT_EQ(o.SetAudioInformation(test::HostName(dir.File("missing.wav"))), S_OK);

  // The mask drops the file kind from st_mode and leaves the permission bits.
  auto mode = [&](const char* n) {
    struct stat st {};
    ::stat(dir.File(n).c_str(), &st);
    return st.st_mode & 0777;
  };
  EXPECT_EQ(mode("a.wav"), 0644u);
  EXPECT_EQ(mode("b.avi"), 0644u);
  EXPECT_EQ(mode("c.txt"), 0444u) << "no type: nothing is done";
  EXPECT_EQ(WriteLog::calls, (std::vector<std::string>{"wav:" + dir.File("a.wav"), "wav:" + dir.File("missing.wav")}));
  EXPECT_FALSE(test::Exists(dir.File("missing.wav")));
}

// Unlike a read, a write does not reset the state first; a reset here would hand the writer an
// empty title in place of "kept".
TEST(SetAudioInformation, WritesTheStateAsTheHostLeftIt) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a.mpc"), {0});
  static std::u16string written;
  FormatHandlers mpc{.write = [](AudioState& s, const Path&) {
    written = *s.infoTitle;
    return WriteOutcome::Success();
  }};
  test::ScopedHandlers fake(FileTypeMpc, mpc);
  AudioInformation2 o;
  o.put_infoTitle(std::u16string(u"kept"));
  o.SetAudioInformation(test::HostName(dir.File("a.mpc")));
  EXPECT_EQ(written, u"kept");
  EXPECT_EQ(o.infoTitle(), AutomationString(u"kept"));
}

}  // namespace
}  // namespace audioinfo
