// The quick read of plain files against vorbisfile, the reference: every
// property and comment alike on every stream here and in the fuzz corpus;
// the files it leaves to vorbisfile are the ones it must.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "audioinfo/audio_state.h"
#include "formats/ogg/ogg_vorbis_reader.h"
#include "formats/ogg/vorbis_quick_read.h"
#include "platform/byte_source.h"
#include "support/ogg_builder.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// Every stream is read twice, by the normal entry point and by the vorbisfile route, and the
// resulting states are compared field by field. A third, direct call of the quick read tells
// whether it accepted the file. Plain streams must be accepted and irregular ones declined, with
// equal results in both cases. For damaged files and the fuzz corpus only the equality counts.
auto Fields(const AudioState& s) {
  return std::make_tuple(s.Type, s.Frequency, s.Channels, s.Bitrate, s.Samples, s.Duration, s.Size, s.BitsPerSample,
                         s.FormatTag, std::string(s.FormatText()), s.infoTitle, s.infoArtist, s.infoAlbum, s.infoYear,
                         s.infoTrack, s.infoGenre, s.infoComments);
}

// Whether the quick read took the file, and that ours reads as vorbisfile does.
bool ExpectSameAsVorbisfile(const Bytes& file) {
  MemoryByteSource source(file);
  AudioState ours, reference, quick;
  ours.Type = reference.Type = quick.Type = FileTypeOggVorbis;
  ReadOggVorbisFile(ours, source);
  ReadOggVorbisFileWithVorbisfile(reference, source);
  EXPECT_EQ(Fields(ours), Fields(reference));
  VorbisQuickProperties properties;
  // The quick read gets a state of its own, so its answer is independent of the two states
  // compared above.
  return ReadVorbisQuickly(source, quick, properties);
}

// The date and the track number hold more than a plain number, so the comparison covers the
// parsing of their leading digits too.
VorbisStreamOptions Options(int channels, long rate, float quality, std::int64_t samples) {
  VorbisStreamOptions o;
  o.channels = channels;
  o.rate = rate;
  o.quality = quality;
  o.samples = samples;
  o.comments = {"TITLE=t", "ARTIST=a", "DATE=2001-02-03", "TRACKNUMBER=4/5"};
  return o;
}

TEST(OggQuickReadTest, PlainStreamsReadAsVorbisfileReadsThem) {
  struct Case {
    const char* name;
    VorbisStreamOptions options;
  };
  std::vector<Case> cases = {
      {"mono 8k", Options(1, 8000, 0.0f, 8000)},
      {"stereo 44k q-0.1", Options(2, 44100, -0.1f, 100000)},
      {"stereo 48k q0.9", Options(2, 48000, 0.9f, 30000)},
      {"six channels", Options(6, 48000, 0.3f, 20000)},
      {"one sample", Options(1, 44100, 0.3f, 1)},
      {"no samples", Options(2, 44100, 0.3f, 0)},
  };
  Case late{"starts late", Options(2, 44100, 0.2f, 50000)};
  // Granule positions begin far above zero, so the last one alone doesn't give the length.
  late.options.granuleOffset = 123456;
  cases.push_back(late);
  Case own{"each header on its own page", Options(1, 44100, 0.2f, 20000)};
  own.options.layout = OggHeaderLayout::EachOnOwnPage;
  cases.push_back(own);
  Case shared{"audio on the setup page", Options(1, 44100, 0.2f, 20000)};
  shared.options.layout = OggHeaderLayout::AudioOnSetupPage;
  cases.push_back(shared);
  Case open{"no end page", Options(1, 44100, 0.2f, 20000)};
  // No page carries the end-of-stream mark, so the last page has to be found without it.
  open.options.endOfStream = false;
  cases.push_back(open);
  Case managed{"managed bit rate", Options(2, 44100, 0.0f, 40000)};
  managed.options.managedBitrate = 128000;
  cases.push_back(managed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(ExpectSameAsVorbisfile(EncodeVorbis(c.options)));
  }
}

TEST(OggQuickReadTest, IrregularFilesAreLeftToVorbisfile) {
  VorbisStreamOptions base = Options(1, 8000, 0.0f, 16000);
  Bytes plain = EncodeVorbis(base);
  VorbisStreamOptions second = base;
  // Ogg tells logical streams apart by serial number, so the second stream needs one of its own.
  second.serial = 0x5678;
  Bytes chained = plain;
  Bytes next = EncodeVorbis(second);
  chained.insert(chained.end(), next.begin(), next.end());
  Bytes leading = Bytes(10, 'x');
  leading.insert(leading.end(), plain.begin(), plain.end());
  // An identification page takes 27 + 1 + 30 = 58 bytes, so a cut at 200 leaves that page whole
  // and falls into the headers after it.
  const std::pair<const char*, Bytes> cases[] = {
      {"chained", chained},
      {"multiplexed", Multiplex(plain, EncodeVorbis(second))},
      {"bytes before the first page", leading},
      {"header page cut", Bytes(plain.begin(), plain.begin() + 200)},
      {"not Ogg", Bytes(5000, 'a')},
      {"empty", {}},
  };
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name);
    // False means the quick read declined; the call has still checked that the normal entry point
    // agrees with vorbisfile.
    EXPECT_FALSE(ExpectSameAsVorbisfile(file));
  }
}

TEST(OggQuickReadTest, TrailingBytesAndDamageReadAsVorbisfileReadsThem) {
  Bytes plain = EncodeVorbis(Options(2, 44100, 0.2f, 90000));
  Bytes trailing = plain;
  trailing.insert(trailing.end(), 300, 'z');
  Bytes cut = Bytes(plain.begin(), plain.end() - 30);
  Bytes damaged = plain;
  damaged[damaged.size() / 2] ^= 0x40;
  // The result is ignored on purpose: either route may serve these files as long as the fields
  // agree.
  for (const Bytes& file : {trailing, cut, damaged}) ExpectSameAsVorbisfile(file);
}

TEST(OggQuickReadTest, FuzzCorpusReadsAsVorbisfileReadsIt) {
  int files = 0;
  for (const char* corpus : {"fuzz/corpus/ogg_read", "fuzz/corpus/ogg_rewrite"}) {
    // The folder is built from the source directory, so the test doesn't depend on where it is
    // started.
    const std::filesystem::path folder = std::filesystem::path(AUDIOINFO_SOURCE_DIR) / corpus;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      SCOPED_TRACE(entry.path().string());
      ExpectSameAsVorbisfile(ReadBytes(entry.path().string()));
      ++files;
    }
  }
  // An emptied corpus would otherwise pass without comparing anything.
  EXPECT_GT(files, 50);
}

}  // namespace
}  // namespace audioinfo::test
