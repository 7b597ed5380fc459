/*
 * Finds the chapters of a file and turns them into cues. ReadMp4Chapters first follows the sound
 * track's chap reference to a chapter track and reads its sample table and title samples; when
 * that yields no chapter, it turns to the chpl list. Both ways give Mp4Chapter entries in seconds,
 * which AddChapterCues scales to sample frames and inserts into the state. Damage is noted in the
 * diagnostics, and chapters read before it are kept.
 */
#include "formats/mp4/mp4_chapters.h"

#include <cmath>
#include <limits>

#include "formats/mp4/mp4_sample_table.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

constexpr std::size_t kMaxTitleBytes = 65535;

// A chapter sample: a 16-bit length and the title (UTF-8, or UTF-16 after a
// byte order mark), then optional boxes (encd, styl) that are skipped.
std::u16string SampleTitle(ByteSpan sample) {
  if (sample.size() < 2) return {};
  // The stored length is cut to what the sample holds: a length of 50 in a 12-byte sample gives a
  // title of 10 bytes.
  std::size_t length = std::min<std::size_t>(LoadBe16(sample.data()), sample.size() - 2);
  ByteSpan text = sample.subspan(2, length);
  if (text.size() >= 2 && ((text[0] == 0xFE && text[1] == 0xFF) || (text[0] == 0xFF && text[1] == 0xFE))) {
    return DecodeUtf16(text, ByteOrder::Big);
  }
  return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

}  // namespace

int Mp4ChapterTrack(const Mp4Tree& moov, int audioTrak) {
  int chap = moov.Find(audioTrak, {MakeBoxType("tref"), MakeBoxType("chap")});
  ByteSpan ids = moov.Payload(chap);
  // References are tried in their stored order. An ID that no track has, or that is the sound
  // track's own, is passed over for the next one, and a rest of under 4 bytes is ignored.
  for (std::size_t at = 0; chap >= 0 && at + 4 <= ids.size(); at += 4) {
    std::uint32_t id = LoadBe32(ids.data() + at);
    for (int trak : moov.ChildrenOfType(0, kTrak)) {
      if (TrackId(moov, trak) == id && trak != audioTrak) return trak;
    }
  }
  return -1;
}

namespace {

std::vector<Mp4Chapter> TrackChapters(const Mp4File& file, const ByteSource& source, int trak,
                                      Diagnostics& diagnostics) {
  std::vector<Mp4Chapter> chapters;
  const Mp4Tree& moov = file.moov;
  auto time = ReadMediaTime(moov, trak);
  int stbl = moov.Find(trak, {MakeBoxType("mdia"), MakeBoxType("minf"), MakeBoxType("stbl")});
  std::string error;
  // The timescale must not be zero, as every start and duration below is divided by it.
  auto samples = stbl >= 0 && time && time->timescale ? SampleList(moov, stbl, kMaxChapters, error) : std::nullopt;
  if (!samples) {
    diagnostics.Note("mp4-chapters-damaged", -1, [&] { return "the chapter track can't be read: " + error; });
    return chapters;
  }
  for (const Mp4Sample& sample : *samples) {
    // A sample can claim any size, so the buffer is capped at the longest title a 16-bit length
    // can state plus the length's own 2 bytes.
    std::vector<std::uint8_t> bytes(std::min<std::size_t>(sample.size, kMaxTitleBytes + 2));
    if (source.ReadAt(sample.offset, bytes.data(), bytes.size()) != static_cast<std::int64_t>(bytes.size())) {
      diagnostics.Note("mp4-chapters-damaged", sample.offset, "a chapter title lies outside the file");
      break;
    }
    chapters.push_back({static_cast<double>(sample.start) / time->timescale,
                        static_cast<double>(sample.duration) / time->timescale, SampleTitle(bytes)});
  }
  return chapters;
}

// chpl: version and flags, 4 more bytes in version 1, a count, then per
// chapter its start in 100 ns units and a title of a length byte.
std::vector<Mp4Chapter> NeroChapters(const Mp4Tree& moov, Diagnostics& diagnostics) {
  std::vector<Mp4Chapter> chapters;
  auto box = ReadFullBox(moov.Payload(moov.Find(0, {kUdta, MakeBoxType("chpl")})));
  if (!box) return chapters;
  if (box->version == 1) box->body.Skip(4);
  std::uint32_t count = box->body.U8();
  for (std::uint32_t i = 0; i < count && box->body.ok(); ++i) {
    std::uint64_t start = box->body.Be64();
    std::string_view title = box->body.Chars(box->body.U8());
    // Checked before the chapter is added, so one whose start or title is cut off is left out
    // whole.
    if (box->body.failed()) {
      diagnostics.Note("mp4-chapters-damaged", moov.node(0).box.offset, "the chpl chapter list is cut off");
      break;
    }
    chapters.push_back({static_cast<double>(start) / 1e7, 0, Utf8ToUtf16(title)});
  }
  // The list stores starts only, so a chapter lasts until the next one: starts at 0 and 95 s give
  // the first 95 s. The last keeps 0, and a next start that lies earlier gives 0 too.
  for (std::size_t i = 0; i + 1 < chapters.size(); ++i) {
    chapters[i].lengthSeconds = std::max(0.0, chapters[i + 1].seconds - chapters[i].seconds);
  }
  return chapters;
}

// Rounds to the nearest frame: 1.5 s at 44100 Hz is 66150. The negated test also sends NaN to 0,
// and the upper limit is applied before the cast because converting a double that doesn't fit is
// undefined.
std::uint32_t Frames(double seconds, std::uint32_t rate) {
  double frames = std::floor(seconds * rate + 0.5);
  if (!(frames > 0)) return 0;
  return frames >= std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                              : static_cast<std::uint32_t>(frames);
}

}  // namespace

std::vector<Mp4Chapter> ReadMp4Chapters(const Mp4File& file, const ByteSource& source, const Mp4AudioTrack& audio,
                                        Diagnostics& diagnostics) {
  int trak = Mp4ChapterTrack(file.moov, audio.trak);
  if (trak >= 0) {
    auto chapters = TrackChapters(file, source, trak, diagnostics);
    if (!chapters.empty()) return chapters;
  }
  return NeroChapters(file.moov, diagnostics);
}

void AddChapterCues(const std::vector<Mp4Chapter>& chapters, std::uint32_t rate, AudioState& state) {
  for (const Mp4Chapter& chapter : chapters) {
    CuePoint cue;
    cue.position = Frames(chapter.seconds, rate);
    // The cue's length is signed, unlike its position, hence the lower limit.
    cue.length = static_cast<std::int32_t>(std::min<std::uint32_t>(Frames(chapter.lengthSeconds, rate), 0x7FFFFFFF));
    cue.label = chapter.title;
    cue.note = std::u16string();
    cue.text = std::u16string();
    state.cues.InsertCueSorted(std::move(cue));
  }
}

}  // namespace audioinfo
