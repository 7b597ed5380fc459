/*
 * Turns a track's size, chunk offset, sample-to-chunk and time-to-sample tables into a flat list
 * of samples, or into just the sum of their sizes. The list starts from the sizes, which fix how
 * many samples there are; the chunk tables then place them in the file and the durations are added
 * up into start times. The table readers check an entry count against the bytes left before they
 * loop over it, and the list's readers report damage as null with error set.
 */
#include "formats/mp4/mp4_sample_table.h"

namespace audioinfo {
namespace {

struct ChunkRun {
  std::uint32_t firstChunk = 0;
  std::uint32_t samplesPerChunk = 0;
};

// A table's entry count, checked against the bytes that hold the entries.
bool CountFits(ByteCursor& body, std::uint32_t count, std::size_t entrySize) {
  // Dividing avoids the overflow that count * entrySize could hit, and rounds a partial last entry
  // away: 30 bytes left hold 2 entries of 12.
  return body.ok() && body.left() / entrySize >= count;
}

std::optional<std::vector<std::int64_t>> ChunkOffsets(const Mp4Tree& moov, int stbl, std::string& error) {
  int stco = moov.Child(stbl, MakeBoxType("stco"));
  int co64 = moov.Child(stbl, MakeBoxType("co64"));
  // When both boxes are present, stco is the one read.
  int table = stco >= 0 ? stco : co64;
  auto box = table >= 0 ? ReadFullBox(moov.Payload(table)) : std::nullopt;
  std::uint32_t count = box ? box->body.Be32() : 0;
  const std::size_t width = stco >= 0 ? 4 : 8;
  if (!box || !CountFits(box->body, count, width)) {
    error = "the chunk offset table is missing or cut off";
    return std::nullopt;
  }
  std::vector<std::int64_t> offsets;
  offsets.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint64_t value = width == 4 ? box->body.Be32() : box->body.Be64();
    // Clearing the top bit keeps a 64-bit offset non-negative as a signed value; 4-byte offsets
    // pass unchanged.
    offsets.push_back(static_cast<std::int64_t>(value & 0x7FFFFFFFFFFFFFFFULL));
  }
  return offsets;
}

std::optional<std::vector<ChunkRun>> ChunkRuns(const Mp4Tree& moov, int stbl, std::string& error) {
  auto box = ReadFullBox(moov.Payload(moov.Child(stbl, MakeBoxType("stsc"))));
  std::uint32_t count = box ? box->body.Be32() : 0;
  if (!box || !CountFits(box->body, count, 12)) {
    error = "the sample-to-chunk table is missing or cut off";
    return std::nullopt;
  }
  std::vector<ChunkRun> runs;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Braces evaluate left to right, so the two reads follow the order of the fields in the entry.
    ChunkRun run{box->body.Be32(), box->body.Be32()};
    box->body.Skip(4);
    // Chunk numbers start at 1 and must strictly rise; SampleList relies on this when it takes the
    // next run's firstChunk - 1 as the end of a run.
    if (run.firstChunk == 0 || (!runs.empty() && run.firstChunk <= runs.back().firstChunk)) {
      error = "the sample-to-chunk table is out of order";
      return std::nullopt;
    }
    runs.push_back(run);
  }
  return runs;
}

std::optional<std::vector<std::uint32_t>> SampleSizes(const Mp4Tree& moov, int stbl, std::size_t maxSamples,
                                                      std::string& error) {
  auto box = ReadFullBox(moov.Payload(moov.Child(stbl, MakeBoxType("stsz"))));
  std::uint32_t fixed = box ? box->body.Be32() : 0;
  std::uint32_t count = box ? box->body.Be32() : 0;
  // With a fixed size no entries follow, so maxSamples is what bounds the allocation below.
  if (!box || count > maxSamples || (fixed == 0 && !CountFits(box->body, count, 4))) {
    error = "the sample size table is missing, cut off or too long";
    return std::nullopt;
  }
  std::vector<std::uint32_t> sizes(count, fixed);
  if (fixed == 0) {
    for (auto& size : sizes) size = box->body.Be32();
  }
  return sizes;
}

}  // namespace

std::optional<FullBox> ReadFullBox(ByteSpan payload) {
  if (payload.size() < 4) return std::nullopt;
  // The first byte is the version, the low 24 bits the flags: 01 00 00 07 gives version 1, flags
  // 7.
  FullBox box{payload[0], LoadBe32(payload.data()) & 0xFFFFFF, ByteCursor(payload.subspan(4))};
  return box;
}

std::optional<std::uint64_t> TotalSampleBytes(const Mp4Tree& moov, int stbl) {
  int stsz = moov.Child(stbl, MakeBoxType("stsz"));
  if (stsz < 0) return std::nullopt;
  auto box = ReadFullBox(moov.Payload(stsz));
  if (!box) return std::nullopt;
  // Held in 64 bits so that fixed * count can't overflow.
  std::uint64_t fixed = box->body.Be32();
  std::uint32_t count = box->body.Be32();
  if (box->body.failed()) return std::nullopt;
  if (fixed != 0) return fixed * count;
  if (!CountFits(box->body, count, 4)) return std::nullopt;
  // Tables of long files hold hundreds of thousands of entries: read them
  // straight from the bytes, checked once above.
  ByteSpan entries = box->body.Take(std::size_t{count} * 4);
  std::uint64_t total = 0;
  for (std::size_t at = 0; at < entries.size(); at += 4) total += LoadBe32(entries.data() + at);
  return total;
}

std::optional<std::vector<Mp4Sample>> SampleList(const Mp4Tree& moov, int stbl, std::size_t maxSamples,
                                                 std::string& error) {
  auto sizes = SampleSizes(moov, stbl, maxSamples, error);
  if (!sizes) return std::nullopt;
  auto chunks = ChunkOffsets(moov, stbl, error);
  if (!chunks) return std::nullopt;
  auto runs = ChunkRuns(moov, stbl, error);
  if (!runs) return std::nullopt;

  std::vector<Mp4Sample> samples(sizes->size());
  // Where each sample lies: chunk by chunk, the run in force giving the count.
  std::size_t sample = 0;
  for (std::size_t run = 0; run < runs->size() && sample < samples.size(); ++run) {
    // A run lasts until the chunk before the next run, the last one to the end of the offset
    // table. With 4 chunks, runs {1, 3} and {3, 2} give chunks 1 and 2 three samples, chunks 3 and
    // 4 two.
    std::uint64_t last = run + 1 < runs->size() ? (*runs)[run + 1].firstChunk - 1 : chunks->size();
    for (std::uint64_t chunk = (*runs)[run].firstChunk; chunk <= last && sample < samples.size(); ++chunk) {
      if (chunk > chunks->size()) {
        error = "the sample-to-chunk table names a chunk the offset table lacks";
        return std::nullopt;
      }
      std::int64_t at = (*chunks)[chunk - 1];
      // Samples lie back to back in a chunk: sizes 10, 20, 30 in a chunk at 1000 start at 1000,
      // 1010 and 1030.
      for (std::uint32_t i = 0; i < (*runs)[run].samplesPerChunk && sample < samples.size(); ++i, ++sample) {
        samples[sample].offset = at;
        samples[sample].size = (*sizes)[sample];
        at += (*sizes)[sample];
      }
    }
  }
  if (sample != samples.size()) {
    error = "the chunks hold fewer samples than the size table lists";
    return std::nullopt;
  }

  auto stts = ReadFullBox(moov.Payload(moov.Child(stbl, MakeBoxType("stts"))));
  std::uint32_t entries = stts ? stts->body.Be32() : 0;
  if (!stts || !CountFits(stts->body, entries, 8)) {
    error = "the time-to-sample table is missing or cut off";
    return std::nullopt;
  }
  std::uint64_t time = 0;
  sample = 0;
  for (std::uint32_t e = 0; e < entries && sample < samples.size(); ++e) {
    std::uint32_t count = stts->body.Be32();
    std::uint32_t delta = stts->body.Be32();
    // Entries {2, 1024} and {1, 512} give starts 0, 1024, 2048 and durations 1024, 1024, 512.
    for (std::uint32_t i = 0; i < count && sample < samples.size(); ++i, ++sample) {
      samples[sample].start = time;
      samples[sample].duration = delta;
      time += delta;
    }
  }
  return samples;
}

}  // namespace audioinfo
