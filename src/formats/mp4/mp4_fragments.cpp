/*
 * Reads the moof and mfra boxes of fragmented files for two purposes. SumFragments adds up the
 * durations and sizes of one track's samples, starting from the moov's trex defaults, which each
 * track fragment and then each run may override. OffsetFieldsAfterMoov gathers where absolute file
 * offsets are stored, so that they can be rewritten when data moves. Both load one box at a time
 * through ReadBox, but the sums pass over a box that can't be read while the offset list fails on
 * it.
 */
#include "formats/mp4/mp4_fragments.h"

#include "formats/mp4/mp4_sample_table.h"

namespace audioinfo {
namespace {

constexpr std::int64_t kMaxFragmentBoxBytes = 64 << 20;
constexpr BoxType kTraf = MakeBoxType("traf");
constexpr BoxType kTfhd = MakeBoxType("tfhd");
constexpr BoxType kTrun = MakeBoxType("trun");
constexpr BoxType kTfra = MakeBoxType("tfra");

struct Defaults {
  std::uint32_t duration = 0;
  std::uint32_t size = 0;
};

// Gives zeros when no trex names the track, so samples then count only by the values their own
// fragments state.
Defaults TrackDefaults(const Mp4Tree& moov, std::uint32_t trackId) {
  for (int trex : moov.ChildrenOfType(moov.Child(0, MakeBoxType("mvex")), MakeBoxType("trex"))) {
    auto box = ReadFullBox(moov.Payload(trex));
    if (!box) continue;
    std::uint32_t id = box->body.Be32();
    box->body.Skip(4);
    // Duration is stored before size, and a braced list is evaluated from left to right, so the
    // two reads happen in that order.
    Defaults d{box->body.Be32(), box->body.Be32()};
    if (box->body.ok() && id == trackId) return d;
  }
  return {};
}

std::optional<Mp4Tree> ReadBox(const ByteSource& source, const Mp4Box& box, std::string& error) {
  // The limit is tested before the allocation, as the size is the file's own claim.
  if (box.size > kMaxFragmentBoxBytes) {
    error = "the " + BoxTypeText(box.type) + " box at offset " + std::to_string(box.offset) + " is too large";
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(box.size));
  if (source.ReadAt(box.offset, bytes.data(), bytes.size()) != box.size) {
    error = "the " + BoxTypeText(box.type) + " box at offset " + std::to_string(box.offset) + " could not be read";
    return std::nullopt;
  }
  return Mp4Tree::Parse(std::move(bytes), box.offset, error);
}

// A track fragment's run durations and sizes, added to the totals.
void AddTrackFragment(const Mp4Tree& moof, int traf, Defaults defaults, std::uint32_t trackId,
                      Mp4FragmentTotals& totals) {
  auto tfhd = ReadFullBox(moof.Payload(moof.Child(traf, kTfhd)));
  if (!tfhd) return;
  if (tfhd->body.Be32() != trackId) return;
  // The optional fields are packed in the order of their flag bits, so those not needed must still
  // be skipped to reach the ones after them. With flags 0x0A, 4 bytes are skipped and the next 4
  // are the duration.
  if (tfhd->flags & 0x01) tfhd->body.Skip(8);
  if (tfhd->flags & 0x02) tfhd->body.Skip(4);
  // The defaults were passed by value, so an override holds for this track fragment only.
  if (tfhd->flags & 0x08) defaults.duration = tfhd->body.Be32();
  if (tfhd->flags & 0x10) defaults.size = tfhd->body.Be32();
  if (tfhd->body.failed()) return;
  for (int trun : moof.ChildrenOfType(traf, kTrun)) {
    auto run = ReadFullBox(moof.Payload(trun));
    if (!run) continue;
    std::uint32_t count = run->body.Be32();
    if (run->flags & 0x01) run->body.Skip(4);
    if (run->flags & 0x04) run->body.Skip(4);
    std::size_t entry = 0;
    // Each of these four flags adds a 4-byte field to every sample: flags 0x301 make 8 bytes, as
    // the 0x01 concerns the run's head.
    for (std::uint32_t bit : {0x100u, 0x200u, 0x400u, 0x800u}) entry += (run->flags & bit) ? 4 : 0;
    // Compared by division, because count times entry could overflow a 32-bit size. A run that
    // claims more samples than it has bytes for is left out whole; the other runs still count.
    if (run->body.failed() || (entry > 0 && run->body.left() / entry < count)) continue;
    // No sample has fields of its own, so the count is backed by no bytes and may be huge.
    // Multiplying in 64 bits spares a loop of up to four billion turns.
    if (entry == 0) {
      totals.duration += std::uint64_t{count} * defaults.duration;
      totals.bytes += std::uint64_t{count} * defaults.size;
      continue;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      totals.duration += (run->flags & 0x100) ? run->body.Be32() : defaults.duration;
      totals.bytes += (run->flags & 0x200) ? run->body.Be32() : defaults.size;
      if (run->flags & 0x400) run->body.Skip(4);
      if (run->flags & 0x800) run->body.Skip(4);
    }
  }
}

void AddTfraOffsets(const Mp4Tree& mfra, int tfra, std::vector<Mp4OffsetField>& fields) {
  auto box = ReadFullBox(mfra.Payload(tfra));
  if (!box) return;
  box->body.Skip(4);  // track ID
  std::uint32_t sizes = box->body.Be32();
  std::uint32_t count = box->body.Be32();
  const std::size_t timeWidth = box->version == 1 ? 8 : 4;
  // Three numbers follow the two times, each with its width less one stored in 2 bits. Sizes of 0
  // mean 3 bytes, so a version 1 entry takes 2 * 8 + 3 = 19.
  const std::size_t numbers = ((sizes >> 4 & 3) + 1) + ((sizes >> 2 & 3) + 1) + ((sizes & 3) + 1);
  const std::size_t entry = 2 * timeWidth + numbers;
  if (box->body.failed() || box->body.left() / entry < count) return;
  // The body starts 4 bytes into the payload.
  const std::int64_t bodyAt = mfra.node(tfra).box.payload() + 4;
  for (std::uint32_t i = 0; i < count; ++i) {
    // The offset is the second of the two wide fields. In version 0 the first entry starts 12
    // bytes into the body, so its offset stands at 16, which is 20 bytes into the payload.
    std::size_t position = box->body.position() + timeWidth;
    box->body.Skip(timeWidth);
    std::uint64_t value = timeWidth == 8 ? box->body.Be64() : box->body.Be32();
    fields.push_back({bodyAt + static_cast<std::int64_t>(position), static_cast<int>(timeWidth), value});
    box->body.Skip(numbers);
  }
}

}  // namespace

Mp4FragmentTotals SumFragments(const Mp4File& file, const ByteSource& source, std::uint32_t trackId) {
  Mp4FragmentTotals totals;
  const Defaults defaults = TrackDefaults(file.moov, trackId);
  for (const Mp4Box& box : file.top) {
    if (box.type != kMoof) continue;
    std::string error;
    auto moof = ReadBox(source, box, error);
    if (!moof) continue;
    for (int traf : moof->ChildrenOfType(0, kTraf)) AddTrackFragment(*moof, traf, defaults, trackId, totals);
  }
  return totals;
}

std::optional<std::vector<Mp4OffsetField>> OffsetFieldsAfterMoov(const Mp4File& file, const ByteSource& source,
                                                                 std::string& error) {
  std::vector<Mp4OffsetField> fields;
  // Starts past the moov, so boxes standing before it are not searched.
  for (std::size_t i = file.moovIndex + 1; i < file.top.size(); ++i) {
    const Mp4Box& box = file.top[i];
    if (box.type != kMoof && box.type != kMfra) continue;
    auto tree = ReadBox(source, box, error);
    // Leaving a box out would leave its offsets unlisted and so pointing at the old places; the
    // whole list is given up instead.
    if (!tree) return std::nullopt;
    if (box.type == kMfra) {
      for (int tfra : tree->ChildrenOfType(0, kTfra)) AddTfraOffsets(*tree, tfra, fields);
      continue;
    }
    for (int traf : tree->ChildrenOfType(0, kTraf)) {
      int tfhd = tree->Child(traf, kTfhd);
      auto header = ReadFullBox(tree->Payload(tfhd));
      // Without this flag the fragment stores no base offset, so there is nothing to list.
      if (!header || !(header->flags & 0x01)) continue;
      header->body.Skip(4);
      std::uint64_t value = header->body.Be64();
      if (header->body.failed()) continue;
      // Version and flags take 4 bytes and the track ID 4 more, which puts the 8-byte offset 8
      // bytes into the payload.
      fields.push_back({tree->node(tfhd).box.payload() + 8, 8, value});
    }
  }
  return fields;
}

}  // namespace audioinfo
