// The error table and the thread's error information.
#include <gtest/gtest.h>

#include <thread>

#include "audioinfo/audio_information.h"
#include "audioinfo/error_info.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

struct ErrorRowCase {
  int code;
  std::uint32_t hresult;
  const char16_t* message;
};

// The codes from -10 down to -24 run in step with the results from 0x80040301 up to 0x8004030F;
// -18, the ninth, gives 0x80040309. The codes -9 and -25 lie just outside on either side and share
// 0x80040300 with all other strangers, so a slip by one in the table's bounds shows up here.
const ErrorRowCase kRows[] = {
    {-10, 0x80040301, u"Busy error."},
    {-11, 0x80040302, u"Exceeded available memory."},
    {-12, 0x80040303, u"FormatFile error."},
    {-13, 0x80040304, u"Format is not supported."},
    {-14, 0x80040305, u"Output Driver error."},
    {-15, 0x80040306, u"Input Driver error."},
    {-16, 0x80040307, u"Mixer Driver error."},
    {-17, 0x80040308, u"ACM Driver error."},
    {-18, 0x80040309, u"File Access error."},
    {-19, 0x8004030A, u"Invalid operation."},
    {-20, 0x8004030B, u"Invalid parameter(argument)."},
    {-21, 0x8004030C, u"Aspi Driver error."},
    {-22, 0x8004030D, u"Control(object) isn't installed."},
    {-23, 0x8004030E, u"Index is out of range."},
    {-24, 0x8004030F, u"The stream is closed or unavailable."},
    // Every code outside the table is unexpected.
    {-5, 0x80040300, u"Unexpected error."},
    {-25, 0x80040300, u"Unexpected error."},
    {-1, 0x80040300, u"Unexpected error."},
    {-9, 0x80040300, u"Unexpected error."},
    {7, 0x80040300, u"Unexpected error."},
    {-2147483647 - 1, 0x80040300, u"Unexpected error."},
};

TEST(ReportError, SetsTheRowsMessageSourceAndInterface) {
  for (const ErrorRowCase& row : kRows) {
    // Emptying the slot first means that what is read back was set by this call and not by the row
    // before.
    SetErrorInfo(nullptr);
    EXPECT_EQ(static_cast<std::uint32_t>(ReportError(row.code)), row.hresult) << row.code;
    auto info = GetErrorInfo();
    ASSERT_NE(info, nullptr) << row.code;
    EXPECT_EQ(info->description, row.message) << row.code;
    EXPECT_EQ(info->source, std::u16string(u"TavloAudioInformation2.AudioInformation2.2"));
    EXPECT_EQ(info->interfaceId, kInterfaceId);
  }
}

// Success leaves no error information, so a caller goes by the result code and can't count on
// finding an object.
TEST(ReportError, CodeZeroIsSuccessAndSetsNothing) {
  SetErrorInfo(nullptr);
  EXPECT_EQ(ReportError(0), S_OK);
  EXPECT_EQ(GetErrorInfo(), nullptr);
}

TEST(ErrorInfo, IsTakenOnceAndBelongsToTheThread) {
  ReportError(ErrFileAccess);
  // Starts out non-null, so the null seen later must have been stored by the other thread. The
  // join makes that store complete before it is read.
  std::shared_ptr<const ErrorInfo> seenByOtherThread = std::make_shared<ErrorInfo>();
  std::thread([&] { seenByOtherThread = GetErrorInfo(); }).join();
  EXPECT_EQ(seenByOtherThread, nullptr);
  EXPECT_NE(GetErrorInfo(), nullptr);
  // The call above took the information out of the slot, so a second one finds nothing. Code that
  // needs it twice has to keep the pointer.
  EXPECT_EQ(GetErrorInfo(), nullptr);
}

// Since success does not clear the slot, finding information there doesn't mean that the latest
// call failed. It may stem from an earlier one, as here, where two successful calls come in
// between.
TEST(ErrorInfo, MissingFileReportsFileAccessAndSuccessLeavesItAlone) {
  test::TempDir dir;
  test::WriteBytes(dir.File("present.wav"), {0});
  AudioInformation2 o;
  SetErrorInfo(nullptr);
  EXPECT_EQ(static_cast<std::uint32_t>(o.GetAudioInformation(test::HostName(dir.File("missing.wav")))), 0x80040309u);
  // A successful call afterwards leaves what the failure set.
  EXPECT_EQ(o.GetAudioInformation(test::HostName(dir.File("present.wav"))), S_OK);
  VariantBool yes = kTrue;
  EXPECT_EQ(o.IsWAVFile(test::HostName(dir.File("present.wav")), yes), S_OK);
  auto info = GetErrorInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->description, u"File Access error.");
  EXPECT_EQ(info->source, std::u16string(u"TavloAudioInformation2.AudioInformation2.2"));
}

}  // namespace
}  // namespace audioinfo
