// The contract every format row keeps, run for every row of the registry: a
// new format gets these cases by adding its row (and a real file of it under
// samples/ for the cases that need one).
//
// - garbage, a truncated header and an empty file read as no audio and are
//   never written;
// - a read the system fails is a file access error, and nothing is written;
// - a save that changes nothing writes nothing.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "audioinfo/audio_state.h"
#include "core/dispatch.h"
#include "core/format_registry.h"
#include "platform/text.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

namespace fs = std::filesystem;

// Cases a row does not keep yet, by type name and case. Each is run: while it
// fails it is skipped with its reason; once it passes the test fails until its
// line here is removed.
const std::map<std::string, std::set<std::string>> kExpectedToFail = {
    // "truncated": the Musepack reader takes an SV7 header cut short after its
    // first 12 bytes as a stream, and a save appends a tag to it.
    {"FileTypeMpc", {"truncated"}},
};

std::vector<const FormatRow*> AllRows() { return {FormatRows().begin(), FormatRows().end()}; }

std::string Extension(const FormatRow& row) { return Utf16ToUtf8(std::u16string(row.extensions.front())); }

// The first file under samples/ whose extension is the row's.
std::optional<std::string> SampleOf(const FormatRow& row) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(std::string(AUDIOINFO_SOURCE_DIR) + "/samples")) {
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    if (FormatTypeOfName(Utf8ToUtf16(file.filename().string())) == row.type) return file.string();
  }
  return std::nullopt;
}

class FormatContract : public ::testing::TestWithParam<const FormatRow*> {
 protected:
  // The cases name files by the row's extension; a row found by content
  // alone (Ogg FLAC) has none, and its own tests cover these cases.
  void SetUp() override {
    if (row().extensions.empty()) GTEST_SKIP() << row().typeName << " has no extension of its own";
  }
  const FormatRow& row() const { return *GetParam(); }

  // Skips a case the row is listed as not keeping yet while it fails.
  template <typename Check>
  void Expect(const std::string& caseName, Check check) {
    auto gaps = kExpectedToFail.find(std::string(row().typeName));
    const bool expectedToFail = gaps != kExpectedToFail.end() && gaps->second.count(caseName) > 0;
    if (!expectedToFail) {
      check();
      return;
    }
    // Run it quietly: its failures are expected.
    ::testing::TestPartResultArray results;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      check();
    }
    bool failed = false;
    for (int i = 0; i < results.size(); ++i) failed = failed || results.GetTestPartResult(i).failed();
    if (failed) GTEST_SKIP() << row().typeName << " does not keep \"" << caseName << "\" yet (kExpectedToFail)";
    ADD_FAILURE() << row().typeName << " now keeps \"" << caseName << "\": remove it from kExpectedToFail";
  }

  // The file is read as no audio, and a save of a changed field leaves it as it was.
  void ExpectNoAudioAndNoWrite(const test::Bytes& bytes) {
    const std::string path = dir_.File("contract" + Extension(row()));
    test::WriteBytes(path, bytes);
    AudioInformation2 o;
    o.put_DiagnosticsEnabled(true);
    EXPECT_EQ(o.GetAudioInformation(test::HostName(path)), S_OK);
    EXPECT_EQ(o.Frequency(), 0) << "no audio is found in it";
    EXPECT_FALSE(o.Findings().empty()) << "the findings say why";
    o.put_infoTitle(std::u16string(u"contract"));
    o.SaveAudioInformation(test::HostName(path));
    EXPECT_EQ(test::ReadBytes(path), bytes) << "nothing is written";
    ExpectOnlyTheFile(path);
  }

  // No temporary or journal file is left beside it.
  void ExpectOnlyTheFile(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{fs::path(path).filename().string()});
  }

  test::TempDir dir_;
};

TEST_P(FormatContract, GarbageIsNoAudioAndIsNeverWritten) {
  std::mt19937 random(7);
  test::Bytes garbage(4096);
  for (auto& byte : garbage) byte = static_cast<std::uint8_t>(random());
  Expect("garbage", [&] { ExpectNoAudioAndNoWrite(garbage); });
}

TEST_P(FormatContract, ATruncatedHeaderIsNoAudioAndIsNeverWritten) {
  auto sample = SampleOf(row());
  if (!sample) GTEST_SKIP() << "no file of " << row().name << " under samples/";
  test::Bytes head = test::ReadBytes(*sample);
  head.resize(std::min<std::size_t>(head.size(), 12));
  Expect("truncated", [&] { ExpectNoAudioAndNoWrite(head); });
}

TEST_P(FormatContract, AnEmptyFileIsNoAudioAndIsNeverWritten) {
  Expect("empty", [&] { ExpectNoAudioAndNoWrite({}); });
}

TEST_P(FormatContract, AFailingReadIsAFileAccessErrorAndNothingIsWritten) {
  auto sample = SampleOf(row());
  if (!sample) GTEST_SKIP() << "no file of " << row().name << " under samples/";
  Expect("failing read", [&] {
    const std::string path = dir_.File("contract" + Extension(row()));
    fs::copy_file(*sample, path, fs::copy_options::overwrite_existing);
    const test::Bytes before = test::ReadBytes(path);
    AudioInformation2 whole;
    ASSERT_EQ(whole.GetAudioInformation(test::HostName(path)), S_OK);
    // The first read fails, or a later one: a file access error and nothing
    // kept, or (when the reader had all it needed) the whole reading.
    for (std::int64_t reads = 0; reads < 4; ++reads) {
      AudioInformation2 o;
      HRESULT hr;
      {
        ScopedReadFaultForTesting fault(reads);
        hr = o.GetAudioInformation(test::HostName(path));
      }
      if (reads == 0) {
        EXPECT_EQ(static_cast<std::uint32_t>(hr), 0x80040309u) << "every read failing";
      }
      if (hr == S_OK) {
        EXPECT_EQ(o.Frequency(), whole.Frequency()) << "after " << reads << " reads";
        EXPECT_EQ(o.Duration(), whole.Duration()) << "after " << reads << " reads";
        continue;
      }
      EXPECT_EQ(static_cast<std::uint32_t>(hr), 0x80040309u) << "after " << reads << " reads";
      EXPECT_EQ(o.Frequency(), 0) << "nothing of a failed read is kept";
      o.put_infoTitle(std::u16string(u"contract"));
      EXPECT_NE(o.SaveAudioInformation(test::HostName(path)), S_OK);
      EXPECT_EQ(test::ReadBytes(path), before);
    }
    ExpectOnlyTheFile(path);
  });
}

TEST_P(FormatContract, ASaveThatChangesNothingWritesNothing) {
  if (!row().write) GTEST_SKIP() << row().name << " files are read only";
  auto sample = SampleOf(row());
  if (!sample) GTEST_SKIP() << "no file of " << row().name << " under samples/";
  Expect("no-change save", [&] {
    const std::string path = dir_.File("contract" + Extension(row()));
    fs::copy_file(*sample, path, fs::copy_options::overwrite_existing);
    const test::Bytes before = test::ReadBytes(path);
    const auto modified = fs::last_write_time(path);
    AudioInformation2 o;
    ASSERT_EQ(o.GetAudioInformation(test::HostName(path)), S_OK);
    ASSERT_GT(o.Frequency(), 0);
    EXPECT_EQ(o.SaveAudioInformation(test::HostName(path)), S_OK);
    EXPECT_EQ(test::ReadBytes(path), before);
    EXPECT_EQ(fs::last_write_time(path), modified) << "the file was not written at all";
    ExpectOnlyTheFile(path);
  });
}

INSTANTIATE_TEST_SUITE_P(EveryRow, FormatContract, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<const FormatRow*>& rowInfo) {
                           return std::string(rowInfo.param->typeName);
                         });

}  // namespace
}  // namespace audioinfo
