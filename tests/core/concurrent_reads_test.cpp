// Reads while another thread saves the same file in place, over and over:
// every read sees the whole old or the whole new state (or is told "the
// file is being saved"), never a save half done. Readers hold the file's
// read lock and saves in place its save lock, so the two never overlap;
// each thread has its own handle, as separate processes would.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audioinfo/audio_information.h"
#include "audioinfo/error_info.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

struct Case {
  const char* name;
  const char* sample;
  const char* fileName;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Titles of one length, so that every save fits where the old title was.
const char16_t* const kTitles[] = {u"Alpha one", u"Bravo two"};
constexpr int kReaders = 4;
constexpr int kMostSaves = 150;
constexpr auto kMostTime = std::chrono::milliseconds(1500);

class ConcurrentReads : public ::testing::TestWithParam<Case> {};

TEST_P(ConcurrentReads, NoReadSeesASaveHalfDone) {
  test::TempDir dir;
  const std::string path = dir.File(GetParam().fileName);
  test::WriteBytes(path, test::ReadBytes(test::SamplesDir() + "/" + GetParam().sample));
  const AutomationString name = test::U16(path);

  AudioInformation2 first;
  ASSERT_EQ(first.GetAudioInformation(name), S_OK);
  const std::int32_t frequency = first.Frequency();
  const std::int32_t cues = first.cueCount();
  first.put_infoTitle(std::u16string(kTitles[0]));
  ASSERT_EQ(first.SaveAudioInformation(name), S_OK);

  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, busy{0}, torn{0};
  std::mutex firstTornLock;
  std::string firstTorn;
  auto reader = [&] {
    AudioInformation2 object;
    while (!done.load()) {
      const HRESULT hr = object.GetAudioInformation(name);
      if (hr == ComponentErrorHResult(ErrBusy)) {
        busy.fetch_add(1);
        continue;
      }
      reads.fetch_add(1);
      const AutomationString title = object.infoTitle();
      const bool whole = hr == S_OK && object.Frequency() == frequency && object.cueCount() == cues &&
                         (title == std::u16string(kTitles[0]) || title == std::u16string(kTitles[1]));
      if (!whole && torn.fetch_add(1) == 0) {
        std::lock_guard<std::mutex> hold(firstTornLock);
        firstTorn = "hresult " + std::to_string(hr) + ", " + std::to_string(object.cueCount()) + " cues, title " +
                    (title ? std::string(title->begin(), title->end()) : std::string("(null)"));
      }
    }
  };
  std::vector<std::thread> readers;
  for (int i = 0; i < kReaders; ++i) readers.emplace_back(reader);

  AudioInformation2 saver;
  saver.put_SyncOnSave(false);  // the locks are the point here, not the disk
  int saves = 0, failedSaves = 0;
  std::string whySaveFailed;
  const auto until = std::chrono::steady_clock::now() + kMostTime;
  while (saves < kMostSaves && std::chrono::steady_clock::now() < until) {
    if (saver.GetAudioInformation(name) != S_OK) continue;  // "being saved" can't be: this is the only saver
    saver.put_infoTitle(std::u16string(kTitles[(saves + 1) % 2]));
    if (saver.SaveAudioInformation(name) != S_OK && failedSaves++ == 0) {
      auto info = GetErrorInfo();
      whySaveFailed = info ? std::string(info->description.begin(), info->description.end()) : "";
    }
    ++saves;
  }
  done.store(true);
  for (std::thread& t : readers) t.join();

  EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads; the first: " << firstTorn;
  EXPECT_EQ(failedSaves, 0) << "of " << saves << " saves: " << whySaveFailed;
  EXPECT_GT(reads.load(), 0);
  RecordProperty("reads", reads.load());
  RecordProperty("busy", busy.load());
  RecordProperty("saves", saves);
}

const Case kCases[] = {
    {"Wav", "pcm-info-cues.wav", "song.wav"},
    {"Mp3", "mpeg25-layer3-mono.mp3", "song.mp3"},
    {"Ogg", "vorbis-mono.ogg", "song.ogg"},
    {"Wma", "tone-tagged.wma", "song.wma"},
    {"Mpc", "sv7-silence.mpc", "song.mpc"},
    {"Flac", "flac-stereo.flac", "song.flac"},
    {"Opus", "opus-stereo.opus", "song.opus"},
    {"Mp4", "aac-mutagen-tagged.m4a", "song.m4a"},
    {"Aiff", "aiff-id3-markers.aiff", "song.aiff"},
    {"WavPack", "wavpack-apev2.wv", "song.wv"},
    {"Ape", "monkey-built-apev2.ape", "song.ape"},
};

INSTANTIATE_TEST_SUITE_P(Writers, ConcurrentReads, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace audioinfo
