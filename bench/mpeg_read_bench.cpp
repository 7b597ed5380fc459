// MPEG reading and tag writing on long files and on a library of small ones.
// The inputs are made at first use in $MPEG_BENCH_DIR (default
// /tmp/audioinfo-mpeg-bench): a 60-minute 128 kbit/s CBR file and a
// 60-minute VBR file, made by repeating frames that lame encoded (or frames
// of our own when lame is absent), and 200 small tagged files.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "audioinfo/audio_information.h"
#include "audioinfo/audio_state.h"
#include "formats/mpeg/frame_header.h"
#include "formats/mpeg/mpeg_analyzer.h"
#include "platform/bytes.h"
#include "platform/file.h"
#include "platform/text.h"

namespace fs = std::filesystem;
using namespace audioinfo;

namespace {

using Bytes = std::vector<unsigned char>;

std::string Dir() {
  const char* d = std::getenv("MPEG_BENCH_DIR");
  return d && *d ? d : "/tmp/audioinfo-mpeg-bench";
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The frames of an encoded clip, from its first valid header on, without a
// leading Xing/Info frame and without tags.
std::vector<Bytes> SplitFrames(const Bytes& clip) {
  std::vector<Bytes> frames;
  std::size_t p = 0;
  while (p + 4 <= clip.size()) {
    MpegFrameHeader h = DecodeMpegHeader(&clip[p]);
    if (!h.valid || h.layer != 3) {
      ++p;
      continue;
    }
    auto length = static_cast<std::size_t>(MpegPaddedFrameLength(h));
    if (p + length > clip.size()) break;
    Bytes frame(clip.begin() + static_cast<std::ptrdiff_t>(p), clip.begin() + static_cast<std::ptrdiff_t>(p + length));
    auto holds = [&frame](std::string_view tag) {
      return std::search(frame.begin(), frame.end(), tag.begin(), tag.end()) != frame.end();
    };
    bool info = frames.empty() && (holds("Xing") || holds("Info"));
    if (!info) frames.push_back(std::move(frame));
    p += length;
  }
  return frames;
}

// Frames of our own: headers at the given rates, zero bodies.
std::vector<Bytes> SyntheticFrames(const std::vector<int>& rateIndexes) {
  std::vector<Bytes> frames;
  for (int index : rateIndexes) {
    unsigned char header[4] = {0xFF, 0xFB, static_cast<unsigned char>(index << 4), 0x40};
    MpegFrameHeader h = DecodeMpegHeader(header);
    Bytes frame(static_cast<std::size_t>(MpegPaddedFrameLength(h)), 0);
    std::memcpy(frame.data(), header, 4);
    frames.push_back(frame);
  }
  return frames;
}

std::vector<Bytes> EncodedFrames(const std::string& lameOptions, const std::vector<int>& fallbackRates) {
  std::string wav = Dir() + "/clip.wav", mp3 = Dir() + "/clip-" + std::to_string(std::hash<std::string>{}(lameOptions)) + ".mp3";
  std::string make = "command -v lame >/dev/null && command -v ffmpeg >/dev/null && "
                     "{ [ -s " + wav + " ] || ffmpeg -v error -y -f lavfi -i "
                     "'aevalsrc=0.3*sin(2*PI*440*t)*(0.5+0.5*sin(2*PI*0.3*t))+0.1*(random(0)-0.5)|"
                     "0.3*sin(2*PI*550*t)+0.1*(random(1)-0.5):s=44100:d=20' " + wav + "; } && "
                     "lame --quiet " + lameOptions + " " + wav + " " + mp3;
  if (std::system(make.c_str()) == 0) {
    std::vector<Bytes> frames = SplitFrames(ReadAll(mp3));
    if (frames.size() > 100) return frames;
  }
  return SyntheticFrames(fallbackRates);
}

// Sixty minutes of frames: 137813 frames of 1152 samples at 44100 Hz.
void WriteLong(const std::string& path, const std::vector<Bytes>& frames) {
  std::ofstream out(path + ".part", std::ios::binary);
  const long kFrames = 137813;
  for (long i = 0; i < kFrames; ++i) {
    const Bytes& f = frames[static_cast<std::size_t>(i) % frames.size()];
    out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
  }
  out.close();
  fs::rename(path + ".part", path);
}

struct Inputs {
  std::string cbr, vbr, scratch;
  std::vector<std::string> library;
};

const Inputs& GetInputs() {
  static const Inputs inputs = [] {
    Inputs in;
    fs::create_directories(Dir());
    in.cbr = Dir() + "/long-cbr.mp3";
    in.vbr = Dir() + "/long-vbr.mp3";
    in.scratch = Dir() + "/rewrite.mp3";
    std::vector<Bytes> cbrFrames;
    if (!fs::exists(in.cbr)) {
      cbrFrames = EncodedFrames("-t -b 128", {9});
      WriteLong(in.cbr, cbrFrames);
    }
    if (!fs::exists(in.vbr)) WriteLong(in.vbr, EncodedFrames("-t -V 2", {9, 11, 13, 14, 12, 10, 11, 13}));
    fs::create_directories(Dir() + "/library");
    if (!fs::exists(Dir() + "/library/199.mp3") && cbrFrames.empty()) cbrFrames = EncodedFrames("-t -b 128", {9});
    for (int i = 0; i < 200; ++i) {
      std::string path = Dir() + "/library/" + std::to_string(i) + ".mp3";
      in.library.push_back(path);
      if (fs::exists(path)) continue;
      // About 10 seconds each, with an ID3v2.3 tag and an ID3v1 tag.
      std::ofstream out(path, std::ios::binary);
      for (std::size_t f = 0; f < 383; ++f) {
        const Bytes& frame = cbrFrames[(f + static_cast<std::size_t>(i)) % cbrFrames.size()];
        out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
      }
      out.close();
      AudioInformation2 o;
      o.put_infoTitle(u"Title " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
      o.put_infoArtist(u"Artist");
      o.put_infoAlbum(u"Album");
      o.put_infoYear(2000 + i % 20);
      o.put_infoTrack(static_cast<std::int16_t>(i % 15 + 1));
      o.put_infoGenre(static_cast<std::int16_t>(i % 148));
      o.put_infoGenreS(u"Rock");
      o.put_infoComments(u"Comment");
      for (std::int16_t version : {1, 2}) {
        o.put_mp3TagInfoVersion(version);
        o.SetAudioInformation(Utf8ToUtf16(path));
      }
    }
    return in;
  }();
  return inputs;
}

void Read(const std::string& path, bool fast, int tagVersion, benchmark::State& state) {
  AudioState s;
  s.mp3FastAnalysis = fast ? 1 : 0;
  s.mp3TagInfoVersion = static_cast<std::int16_t>(tagVersion);
  auto file = File::Open(path, File::Access::Read);
  if (!file) {
    state.SkipWithError("can't open");
    return;
  }
  ReadMpegFile(s, *file);
  if (s.Frequency == 0) state.SkipWithError("no stream found");
  benchmark::DoNotOptimize(s.Duration);
}

void BM_FullWalk(benchmark::State& state, bool vbr) {
  const std::string& path = vbr ? GetInputs().vbr : GetInputs().cbr;
  for (auto _ : state) Read(path, false, 1, state);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fs::file_size(path)));
}

void BM_FastAnalysis(benchmark::State& state, bool vbr) {
  const std::string& path = vbr ? GetInputs().vbr : GetInputs().cbr;
  for (auto _ : state) Read(path, true, 1, state);
}

// The floor for the walk: every byte of the file read in 128 KiB pieces, as
// cat does.
void BM_SequentialRead(benchmark::State& state, bool vbr) {
  const std::string& path = vbr ? GetInputs().vbr : GetInputs().cbr;
  std::vector<char> buffer(128 * 1024);
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY);
    std::int64_t total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += n;
    ::close(fd);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fs::file_size(path)));
}

// The floor for the walk: the file read through a 128 KiB buffer, stepping
// from header to header and summing the rates, with nothing else done.
void BM_HeaderWalkFloor(benchmark::State& state, bool vbr) {
  const std::string& path = vbr ? GetInputs().vbr : GetInputs().cbr;
  std::vector<std::uint8_t> buffer(128 * 1024);
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY);
    std::int64_t bufferStart = 0, held = 0, at = 0, frames = 0, rates = 0;
    for (;;) {
      if (at + 4 > bufferStart + held) {
        const std::int64_t keep = std::max<std::int64_t>(bufferStart + held - at, 0);
        std::memmove(buffer.data(), buffer.data() + (at - bufferStart) * (keep > 0), static_cast<std::size_t>(keep));
        const ssize_t n = ::pread(fd, buffer.data() + keep, buffer.size() - static_cast<std::size_t>(keep), at + keep);
        if (n <= 0) break;
        bufferStart = at;
        held = keep + n;
        if (held < 4) break;
      }
      const std::uint32_t word = LoadBe32(buffer.data() + (at - bufferStart));
      const int length = MpegWordFrameLength(word);
      if (length == 0) {
        ++at;
        continue;
      }
      ++frames;
      rates += MpegWordBitrate(word);
      at += length;
    }
    ::close(fd);
    benchmark::DoNotOptimize(frames);
    benchmark::DoNotOptimize(rates);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fs::file_size(path)));
}

void BM_Library(benchmark::State& state) {
  const auto& library = GetInputs().library;
  for (auto _ : state) {
    for (const std::string& path : library) Read(path, false, 2, state);
  }
  state.counters["files"] = static_cast<double>(library.size());
}

void FreshScratch() {
  fs::copy_file(GetInputs().cbr, GetInputs().scratch, fs::copy_options::overwrite_existing);
}

// A retitle of the long file whose tag has room for it: the tag is written
// in place.
void BM_Id3v2RetitleInPlace(benchmark::State& state) {
  FreshScratch();
  AudioInformation2 o;
  o.put_mp3TagInfoVersion(2);
  o.put_infoTitle(u"A title");
  o.SetAudioInformation(Utf8ToUtf16(GetInputs().scratch));  // the tag, with room to spare
  int i = 0;
  for (auto _ : state) {
    o.put_infoTitle(u"Title " + std::u16string(1, static_cast<char16_t>(u'A' + i++ % 26)));
    o.SetAudioInformation(Utf8ToUtf16(GetInputs().scratch));
  }
}

// A tag that grows past its room each time: the file is copied.
void BM_Id3v2RetitleGrown(benchmark::State& state) {
  FreshScratch();
  AudioInformation2 o;
  o.put_mp3TagInfoVersion(2);
  std::u16string title = u"T";
  for (auto _ : state) {
    title += std::u16string(2048, u'x');
    o.put_infoTitle(title);
    o.SetAudioInformation(Utf8ToUtf16(GetInputs().scratch));
  }
}

// What any safe rewrite must at least do: copy the file to a new file
// beside it, sync it and rename it over the target.
void BM_DurableCopyFloor(benchmark::State& state) {
  FreshScratch();
  const std::string& target = GetInputs().scratch;
  for (auto _ : state) {
    auto from = File::Open(target, File::Access::Read);
    auto to = ReplacementFile::CreateBeside(target);
    if (!from || !to || !CopyFileRange(*from, 0, to->file(), 0, from->Size()) || !to->Commit().ok()) {
      state.SkipWithError("copy failed");
    }
  }
}

}  // namespace

BENCHMARK_CAPTURE(BM_SequentialRead, cbr, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HeaderWalkFloor, cbr, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullWalk, cbr, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FastAnalysis, cbr, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SequentialRead, vbr, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HeaderWalkFloor, vbr, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullWalk, vbr, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FastAnalysis, vbr, true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Library)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DurableCopyFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Id3v2RetitleInPlace)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Id3v2RetitleGrown)->Unit(benchmark::kMillisecond)->MinTime(2.0);
