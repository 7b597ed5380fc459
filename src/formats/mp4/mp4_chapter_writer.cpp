/*
 * Writes a cue list into an MP4's chapters, in two forms: the chpl list in udta, and the QuickTime
 * chapter track if the sound track has one. WriteMp4Chapters splices the chpl into the moov,
 * parses the result afresh, then has ChapterTables build new sample tables and title samples for
 * the chapter track. Titles are written over the old samples at their old offsets, so the media
 * data keeps its layout. A chapter track that can't take the cues is left alone and noted in
 * notWritten, while a failed parse or splice ends the whole write. The returned moov and title
 * patches describe each other and belong together.
 */
#include "formats/mp4/mp4_chapter_writer.h"

#include <algorithm>
#include <cmath>

#include "formats/mp4/mp4_audio_track.h"
#include "formats/mp4/mp4_chapters.h"
#include "formats/mp4/mp4_moov_edit.h"
#include "formats/mp4/mp4_sample_table.h"
#include "platform/bytes.h"
#include "platform/text/utf.h"

namespace audioinfo {
namespace {

constexpr BoxType kChpl = MakeBoxType("chpl");
constexpr BoxType kStbl = MakeBoxType("stbl");

std::vector<std::uint8_t> Box(BoxType type, const std::vector<std::uint8_t>& payload) {
  ByteWriter w;
  w.Be32(static_cast<std::uint32_t>(8 + payload.size())).Be32(type).Raw(payload.data(), payload.size());
  return w.Take();
}

// UTF-8 of at most limit bytes, cut before a character, never inside one.
std::string Utf8Within(std::u16string_view text, std::size_t limit) {
  std::string utf8 = Utf16ToUtf8(text);
  if (utf8.size() <= limit) return utf8;
  // utf8[cut] is the first byte dropped; while it is a continuation byte the cut would split a
  // character, so it moves back. If a two-byte character starts at byte 254 and the limit is 255,
  // the text ends at 254.
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
  utf8.resize(cut);
  return utf8;
}

// A cue's position in units of a timescale.
std::uint64_t InUnits(std::uint32_t position, std::uint32_t rate, std::uint64_t scale) {
  // Position 66150 at 44100 Hz is 1.5 seconds, so 15000000 in units of 100 ns and 1500 at a
  // timescale of 1000. The rate must not be 0, which WriteMp4Chapters checks first.
  return RoundedCount(static_cast<double>(position) * static_cast<double>(scale) / rate);
}

// chpl version 1, as players and taggers write it: 4 reserved bytes, a
// one-byte count, each chapter's start in 100 ns units and its title of a
// length byte.
std::vector<std::uint8_t> ChplBox(const std::vector<CuePoint>& cues, std::uint32_t rate) {
  ByteWriter w;
  // The count is stored in one byte, so cues past the limit are left out here; WriteMp4Chapters
  // reports how many.
  const std::size_t count = std::min(cues.size(), kMaxNeroChapters);
  w.U8(1).U8(0).U8(0).U8(0).Be32(0).U8(static_cast<std::uint8_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    // A cue without a label keeps its place with an empty title. The limit of 255 is what the
    // length byte can say.
    const std::string title = Utf8Within(cues[i].label.value_or(std::u16string()), 255);
    w.Be64(InUnits(cues[i].position, rate, 10000000)).U8(static_cast<std::uint8_t>(title.size())).Chars(title);
  }
  return Box(kChpl, w.bytes());
}

// Tracks are found by ID because node numbers belong to one parsed tree and the moov is parsed
// anew here. Gives -1 when no trak has the ID.
int TrakOfId(const Mp4Tree& moov, std::uint32_t id) {
  for (int trak : moov.ChildrenOfType(0, kTrak)) {
    if (TrackId(moov, trak) == id) return trak;
  }
  return -1;
}

// The chpl list replaced, added to udta (a udta added to the moov), or
// dropped when there are no cues.
std::optional<std::vector<std::uint8_t>> WithChpl(const Mp4Tree& moov, const std::vector<CuePoint>& cues,
                                                  std::uint32_t rate, std::string& error) {
  const int udta = moov.Child(0, kUdta);
  const int chpl = moov.Child(udta, kChpl);
  std::vector<std::uint8_t> box = cues.empty() ? std::vector<std::uint8_t>{} : ChplBox(cues, rate);
  // The old box's range is replaced by the new one; with no cues the replacement is empty and the
  // chpl disappears.
  if (chpl >= 0) return SpliceMoov(moov, udta, moov.node(chpl).box.offset, moov.node(chpl).box.end(), box, error);
  if (cues.empty()) return moov.bytes();
  // The place just behind the last child, not the container's end: some writers pad containers
  // with zeros, and a box placed after such padding would not be found by a walk over the
  // children.
  auto after = [&](int container) {
    const Mp4Node& node = moov.node(container);
    return node.children.empty() ? node.childrenBegin : moov.node(node.children.back()).box.end();
  };
  // Equal begin and end replace nothing, so this is a pure insertion.
  if (udta >= 0) return SpliceMoov(moov, udta, after(udta), after(udta), box, error);
  const std::vector<std::uint8_t> wrapped = Box(kUdta, box);
  return SpliceMoov(moov, 0, after(0), after(0), wrapped, error);
}

// A title sample as QuickTime text: a 16-bit length, the UTF-8 text and,
// when there is room, the encd box that marks it UTF-8.
std::vector<std::uint8_t> TitleSample(const std::u16string& label, std::uint32_t room) {
  const std::string title = Utf8Within(label, 0xFFFF);
  ByteWriter w;
  w.Be16(static_cast<std::uint16_t>(title.size())).Chars(title);
  // room is the old sample's size. A 10-byte title takes 12 bytes with its length, so the encd box
  // goes in from a room of 24. A title that is itself too long is not cut here but refused by
  // ChapterTables.
  if (w.size() + 12 <= room) w.Be32(12).Chars("encd").Be32(0x100);
  return w.Take();
}

struct TrackTables {
  std::vector<std::uint8_t> payload;  // the new stbl payload
  std::vector<FilePatch> titles;
};

// Whether every title sample lies inside an mdat of the file.
bool InMdat(const Mp4File& file, const Mp4Sample& sample) {
  // The sample must fit whole into one mdat, since its bytes are going to be overwritten and
  // anything outside could belong to another box.
  return std::any_of(file.top.begin(), file.top.end(), [&](const Mp4Box& box) {
    return box.type == kMdat && sample.offset >= box.payload() &&
           static_cast<std::int64_t>(sample.size) <= box.end() - sample.offset;
  });
}

// The chapter track's tables for the cues: one chunk per sample, each at
// its old sample's offset, so no byte of the mdat moves; why not when the
// track can't take them.
std::optional<TrackTables> ChapterTables(const Mp4File& file, const Mp4Tree& moov, int trak,
                                         const std::vector<CuePoint>& cues, std::uint32_t rate, std::string& why) {
  const int stbl = moov.Find(trak, {MakeBoxType("mdia"), MakeBoxType("minf"), kStbl});
  auto time = ReadMediaTime(moov, trak);
  std::string error;
  auto samples = stbl >= 0 && time && time->timescale ? SampleList(moov, stbl, kMaxChapters, error) : std::nullopt;
  if (!samples) {
    why = "the chapter track's tables can't be read";
    return std::nullopt;
  }
  // Each title is written into the space of an existing sample, so there must be exactly one
  // sample for each cue.
  if (samples->size() != cues.size()) {
    why = "the chapter track holds " + std::to_string(samples->size()) + " titles, the cue list " +
          std::to_string(cues.size());
    return std::nullopt;
  }
  // The time table stores durations only, and its first sample begins at 0; a later first cue
  // could not be expressed.
  if (cues.empty() || cues.front().position != 0) {
    why = "the chapter track's first title starts at 0, the first cue does not";
    return std::nullopt;
  }
  // The old length of the track, kept below as the end of the last chapter.
  std::uint64_t total = 0;
  for (const Mp4Sample& sample : *samples) total += sample.duration;
  TrackTables tables;
  ByteWriter stts, stsz, stsc, stco;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;  // count, delta
  bool wide = false;
  for (std::size_t i = 0; i < cues.size(); ++i) {
    const Mp4Sample& old = (*samples)[i];
    std::vector<std::uint8_t> sample = TitleSample(cues[i].label.value_or(std::u16string()), old.size);
    if (sample.size() > old.size || !InMdat(file, old)) {
      why = sample.size() > old.size ? "the title of chapter " + std::to_string(i + 1) + " is longer than its sample"
                                     : "a chapter title lies outside the file's media data";
      return std::nullopt;
    }
    const std::uint64_t start = InUnits(cues[i].position, rate, time->timescale);
    const std::uint64_t next = i + 1 < cues.size() ? InUnits(cues[i + 1].position, rate, time->timescale)
                                                   : std::max<std::uint64_t>(total, start + 1);
    // Starts of 0, 1500 and 1500 with a total of 4000 give durations of 1500, 0 and 2500. Cues
    // that coincide or run backwards get 0 instead of wrapping around, and the last chapter lasts
    // at least one unit.
    const std::uint64_t delta = next > start ? next - start : 0;
    if (delta > 0xFFFFFFFFu) {
      why = "a chapter is longer than the track's time tables can say";
      return std::nullopt;
    }
    // The stts table is run-length coded: durations 500, 500 and 700 become the runs (2, 500) and
    // (1, 700).
    if (!runs.empty() && runs.back().second == delta) ++runs.back().first;
    else runs.emplace_back(1, static_cast<std::uint32_t>(delta));
    // The new size may be smaller than the old one; the bytes left over in the mdat are then
    // referred to by no entry of this table. It has to be recorded before sample is moved away
    // below.
    stsz.Be32(static_cast<std::uint32_t>(sample.size()));
    // A single offset beyond 32 bits switches the whole table to co64, as the two widths can't be
    // mixed.
    wide = wide || old.offset > 0xFFFFFFFF;
    tables.titles.push_back({old.offset, std::move(sample)});
  }
  // The sample description of the old first chunk serves every chunk.
  std::uint32_t description = 1;
  if (auto old = ReadFullBox(moov.Payload(moov.Child(stbl, MakeBoxType("stsc"))))) {
    const std::uint32_t entries = old->body.Be32();
    old->body.Skip(8);  // the first entry's first chunk and samples per chunk
    const std::uint32_t index = old->body.Be32();
    if (entries > 0 && old->body.ok() && index > 0) description = index;
  }
  ByteWriter payload;
  // Rebuilds the stbl child by child in its old order, so boxes that don't depend on the sample
  // layout are copied byte for byte.
  for (int child : moov.node(stbl).children) {
    const BoxType type = moov.node(child).box.type;
    if (type == MakeBoxType("stts")) {
      stts.Be32(0).Be32(static_cast<std::uint32_t>(runs.size()));
      for (auto [count, delta] : runs) stts.Be32(count).Be32(delta);
      payload.Raw(Box(type, stts.bytes()));
    } else if (type == MakeBoxType("stsz") || type == MakeBoxType("stz2")) {
      ByteWriter box;
      // A common size of 0 says that a size per sample follows. A compact stz2 is turned into a
      // plain stsz as well.
      box.Be32(0).Be32(0).Be32(static_cast<std::uint32_t>(cues.size())).Raw(stsz.bytes());
      payload.Raw(Box(MakeBoxType("stsz"), box.bytes()));
    } else if (type == MakeBoxType("stsc")) {
      // One entry, from chunk 1 with one sample per chunk, holds for all later chunks too, which
      // matches the one offset per title written for stco or co64.
      stsc.Be32(0).Be32(1).Be32(1).Be32(1).Be32(description);
      payload.Raw(Box(type, stsc.bytes()));
    } else if (type == MakeBoxType("stco") || type == MakeBoxType("co64")) {
      stco.Be32(0).Be32(static_cast<std::uint32_t>(cues.size()));
      for (const FilePatch& title : tables.titles) {
        if (wide) stco.Be64(static_cast<std::uint64_t>(title.offset));
        else stco.Be32(static_cast<std::uint32_t>(title.offset));
      }
      payload.Raw(Box(wide ? MakeBoxType("co64") : MakeBoxType("stco"), stco.bytes()));
    } else {
      payload.Raw(moov.Whole(child));
    }
  }
  tables.payload = payload.Take();
  return tables;
}

}  // namespace

std::optional<Mp4ChapterWrite> WriteMp4Chapters(const Mp4File& file, std::vector<std::uint8_t> moovBytes,
                                                std::uint32_t audioTrackId, std::uint32_t rate,
                                                const std::vector<CuePoint>& cues, std::string& error) {
  const std::int64_t base = file.moov.base();
  Mp4ChapterWrite out;
  if (rate == 0) {
    error = "the sound track has no rate";
    return std::nullopt;
  }
  auto tree = Mp4Tree::Parse(std::move(moovBytes), base, error);
  if (!tree) return std::nullopt;
  auto withChpl = WithChpl(*tree, cues, rate, error);
  if (!withChpl) return std::nullopt;
  const std::size_t cut = static_cast<std::size_t>(std::count_if(cues.begin(), cues.end(), [](const CuePoint& cue) {
    return Utf16ToUtf8(cue.label.value_or(std::u16string())).size() > 255;
  }));
  if (cut > 0) out.notWritten.push_back(std::to_string(cut) + " title(s) cut to the 255 bytes a chpl title holds");
  if (cues.size() > kMaxNeroChapters) {
    out.notWritten.push_back(std::to_string(cues.size() - kMaxNeroChapters) + " cue point(s) past the " +
                             std::to_string(kMaxNeroChapters) + " a chpl chapter list holds");
  }
  // The splice may have moved every box behind the chpl, so offsets and nodes of the first tree no
  // longer fit the new bytes.
  tree = Mp4Tree::Parse(std::move(*withChpl), base, error);
  if (!tree) return std::nullopt;
  const int audio = TrakOfId(*tree, audioTrackId);
  const int track = audio >= 0 ? Mp4ChapterTrack(*tree, audio) : -1;
  std::string why;
  std::optional<TrackTables> tables;
  if (track >= 0) tables = ChapterTables(file, *tree, track, cues, rate, why);
  // Not an error: the chpl list already carries the cues, so the reason is passed on and the moov
  // is returned with that change alone. An empty cue list also ends here when there is a chapter
  // track.
  if (track >= 0 && !tables) {
    out.notWritten.push_back("the QuickTime chapter track keeps its titles (" + why + "); the chpl list has the cues");
  }
  if (!tables) {
    out.moov = tree->bytes();
    return out;
  }
  // stbl refers into tree, which therefore must stay as it is until the splice is done. The range
  // starts behind the stbl's header and runs to its end, so the whole payload is exchanged.
  const Mp4Node& stbl = tree->node(tree->Find(track, {MakeBoxType("mdia"), MakeBoxType("minf"), kStbl}));
  auto spliced = SpliceMoov(*tree, tree->Find(track, {MakeBoxType("mdia"), MakeBoxType("minf"), kStbl}),
                            stbl.childrenBegin, stbl.box.end(), tables->payload, error);
  if (!spliced) return std::nullopt;
  out.moov = std::move(*spliced);
  // Offsets in these patches are positions in the file, to be written along with the moov; the new
  // size table would not fit the old title bytes.
  out.titles = std::move(tables->titles);
  return out;
}

}  // namespace audioinfo
