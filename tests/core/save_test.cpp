// The save that reports, and reads that report: what a host learns of a
// save that failed, and that a state from a failed read is never written.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "core/dispatch.h"
#include "platform/save_sync.h"
#include "support/fake_handlers.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

// Handlers are plain function pointers and can't capture, so the writer leaves its notes in
// statics. These live across tests, so a test that checks the log clears it first.
struct Writes {
  static inline std::vector<std::string> log;
  static inline bool synced = false;
};

WriteOutcome LoggingWriter(AudioState&, const Path& path) {
  Writes::log.push_back(path);
  // The setting is asked for inside the writer because it holds for the length of a save. Asked
  // after the save, it would give the default again.
  Writes::synced = SavesSync();
  return WriteOutcome::Success();
}

// Runs both save methods on a target that can't be written. SetAudioInformation returns S_OK and
// leaves no error information, while SaveAudioInformation gives the code, the text and the
// system's error number. The file must keep its three bytes in every case.
TEST(SaveAudioInformation, TellsWhyASaveFailed) {
  struct Case {
    const char* name;
    const char* file;
    // Null means that no writer is scripted, and the outcome comes from what dispatch does with
    // the extension itself.
    WriteOutcome (*writer)(AudioState&, const Path&);
    std::uint32_t hresult;
    std::u16string description;
    // This is the errno value for failures of the system, and 0 where the refusal came from the
    // format or the content.
    int systemError;
  };
  const Case cases[] = {
      {"a format that is read only", "a.avi", nullptr, 0x8004030Au, u"AVI files are read only", 0},
      {"no format", "a.txt", nullptr, 0x80040304u,
       u"the name's extension is not one of a format that can be written", 0},
      {"damaged content", "a.wma",
       [](AudioState&, const Path&) { return WriteOutcome::Refused("the ASF header is damaged"); }, 0x80040303u,
       u"the ASF header is damaged", 0},
      {"a full disk", "a.ogg",
       [](AudioState&, const Path&) { return WriteOutcome::SystemError(ENOSPC, "writing the new file"); },
       0x80040309u, u"writing the new file: No space left on device", ENOSPC},
      {"no permission", "a.mp3",
       [](AudioState&, const Path&) { return WriteOutcome::SystemError(EACCES, "opening the file for writing"); },
       0x80040309u, u"opening the file for writing: Permission denied", EACCES},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    test::WriteBytes(dir.File(c.file), {1, 2, 3});
    AudioInformation2 o;
    // Handlers are replaced by file type, so the type is worked out from the same name the save
    // will get.
    const std::int16_t type = FileTypeOfName(test::HostName(dir.File(c.file)));
    // It is optional so that cases without a writer replace nothing. Being declared in the loop,
    // it ends with its case.
    std::optional<test::ScopedHandlers> fake;
    if (c.writer) fake.emplace(type, FormatHandlers{.write = c.writer});
    // Error information outlives the object, so that of the case before is cleared. Without this
    // the null check below would see the last failure.
    SetErrorInfo(nullptr);
    // This method goes first, because SaveAudioInformation fills in the error information that
    // must still be null here.
    EXPECT_EQ(o.SetAudioInformation(test::HostName(dir.File(c.file))), S_OK) << c.name;
    EXPECT_EQ(GetErrorInfo(), nullptr) << "the interface's method reports nothing";
    EXPECT_EQ(static_cast<std::uint32_t>(o.SaveAudioInformation(test::HostName(dir.File(c.file)))), c.hresult)
        << c.name;
    auto info = GetErrorInfo();
    ASSERT_NE(info, nullptr) << c.name;
    EXPECT_EQ(info->description, c.description) << c.name;
    EXPECT_EQ(info->systemError, c.systemError) << c.name;
    EXPECT_EQ(info->source, AutomationString(kVersionedProgId));
    EXPECT_EQ(test::ReadBytes(dir.File(c.file)), (test::Bytes{1, 2, 3})) << c.name;
  }
}

// The object has read nothing, so there is no unchanged state that could keep the writer from
// being called.
TEST(SaveAudioInformation, SucceedsOnlyWhenTheWriterDid) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a.wav"), {0});
  test::ScopedHandlers fake(FileTypeWav, FormatHandlers{.write = LoggingWriter});
  Writes::log.clear();
  AudioInformation2 o;
  SetErrorInfo(nullptr);
  EXPECT_EQ(o.SaveAudioInformation(test::HostName(dir.File("a.wav"))), S_OK);
  EXPECT_EQ(GetErrorInfo(), nullptr);
  // Comparing the whole log checks both the path handed over and that there was one call.
  EXPECT_EQ(Writes::log, std::vector<std::string>{dir.File("a.wav")});
}

// Sync is on by default and is a setting of the object. It is changed between saves here, and the
// writer records what it saw.
TEST(SaveAudioInformation, SyncsUnlessTheObjectSaysNot) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a.wav"), {0});
  test::ScopedHandlers fake(FileTypeWav, FormatHandlers{.write = LoggingWriter});
  AudioInformation2 o;
  EXPECT_TRUE(o.SyncOnSave());
  o.SaveAudioInformation(test::HostName(dir.File("a.wav")));
  EXPECT_TRUE(Writes::synced);
  o.put_SyncOnSave(false);
  o.SaveAudioInformation(test::HostName(dir.File("a.wav")));
  // The save before left this true, so false shows that the writer ran again and saw the new
  // setting.
  EXPECT_FALSE(Writes::synced);
  o.SetAudioInformation(test::HostName(dir.File("a.wav")));
  EXPECT_FALSE(Writes::synced) << "the interface's method too";
  // The object still has sync off, but outside its saves the default is back.
  EXPECT_TRUE(SavesSync()) << "the setting is the object's, for its saves only";
}

// A reader that reads the file in four pieces, as a reader that walks a file would.
void ReadInPieces(AudioState& state, const ByteSource& source) {
  // Adds up the first four bytes one read at a time, which lets a fault strike between reads. The
  // bytes 1, 2, 3 and 4 give 10.
  std::uint8_t byte = 0;
  for (std::int64_t at = 0; at < 4; ++at) {
    // A piece that can't be read is skipped without a word, so the failure has to be noticed by
    // the code around the reader.
    if (source.ReadAt(at, &byte, 1) == 1) state.Frequency += byte;
  }
  // This is set even after a failed piece, so that the test can see it thrown away.
  state.infoTitle = std::u16string(u"partial");
}

// Follows one object through a failed read, refused saves and a good read. If a half-read state
// could be saved, it would replace good tags with partial ones.
TEST(GetAudioInformation, AReadTheSystemFailedIsAFileAccessErrorAndIsNeverWritten) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a.wav"), {1, 2, 3, 4});
  test::ScopedHandlers fake(FileTypeWav, FormatHandlers{.read = ReadInPieces, .write = LoggingWriter});
  Writes::log.clear();
  AudioInformation2 o;
  o.put_DiagnosticsEnabled(true);
  {
    // The fault lasts for this block only, which lets the later read of the same file succeed.
    ScopedReadFaultForTesting fault(2);
    EXPECT_EQ(static_cast<std::uint32_t>(o.GetAudioInformation(test::HostName(dir.File("a.wav")))), 0x80040309u);
  }
  auto info = GetErrorInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->description, u"File Access error.");
  EXPECT_EQ(info->systemError, EIO);
  EXPECT_EQ(o.Frequency(), 0) << "nothing of a failed read is kept";
  EXPECT_EQ(o.infoTitle(), AutomationString(u""));
  // The type stays although the rest of the state is emptied.
  EXPECT_EQ(o.Type(), FileTypeWav);
  EXPECT_EQ(o.Findings().back().code, "read-failed");

  // The host changes a field and saves: nothing is written.
  o.put_infoTitle(std::u16string(u"new"));
  // The title was changed just before, so it is the failed read that stops this save and not a
  // lack of changes.
  EXPECT_EQ(o.SetAudioInformation(test::HostName(dir.File("a.wav"))), S_OK);
  EXPECT_EQ(static_cast<std::uint32_t>(o.SaveAudioInformation(test::HostName(dir.File("a.wav")))), 0x8004030Au);
  EXPECT_EQ(GetErrorInfo()->description, u"nothing was written: the last read of the object failed");
  EXPECT_TRUE(Writes::log.empty());

  // A read that succeeds makes the state a file's again.
  EXPECT_EQ(o.GetAudioInformation(test::HostName(dir.File("a.wav"))), S_OK);
  // The sum is 1 + 2 + 3 + 4. More than 10 would mean that pieces of the failed read were still in
  // the state.
  EXPECT_EQ(o.Frequency(), 10);
  o.put_infoTitle(std::u16string(u"new"));
  EXPECT_EQ(o.SaveAudioInformation(test::HostName(dir.File("a.wav"))), S_OK);
  // The one entry is from the last save; the two refused ones left nothing in the log.
  EXPECT_EQ(Writes::log.size(), 1u);
}

// The code is the same as for a read that fails halfway, and the system's number tells the cases
// apart: ENOENT here, EIO there.
TEST(GetAudioInformation, AFileThatCantBeOpenedTellsTheSystemsReason) {
  test::TempDir dir;
  AudioInformation2 o;
  EXPECT_EQ(static_cast<std::uint32_t>(o.GetAudioInformation(test::HostName(dir.File("missing.wav")))), 0x80040309u);
  EXPECT_EQ(GetErrorInfo()->systemError, ENOENT);
  // The save is refused because of the state, before the question of creating the file comes up.
  EXPECT_EQ(static_cast<std::uint32_t>(o.SaveAudioInformation(test::HostName(dir.File("missing.wav")))), 0x8004030Au)
      << "the state of a read that failed is no file's";
}

}  // namespace
}  // namespace audioinfo
