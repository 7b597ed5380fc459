/*
 * Lays header packets out again over the bytes of existing Ogg pages and returns the result as one
 * patch. PlanOggHeaderPatch turns the Vorbis rewrite state into a plan, and
 * PlanOggPacketsOverPages carries it out. The size of the region fixes the room for packets, the
 * room fixes the length of the first packet, and lacing values and body bytes are then dealt out
 * page by page. Where the numbers do not come out exactly, the result is nullopt.
 */
#include "formats/ogg/ogg_header_patch.h"

#include <algorithm>

#include "formats/ogg/ogg_page_scan.h"
#include "platform/bytes.h"

namespace audioinfo {
namespace {

constexpr std::int64_t kMaxSegments = 255;

// Lacing values a packet of n bytes takes: one per 255 bytes and a last one
// below 255 (0 when n is a multiple of 255).
std::int64_t Segments(std::int64_t n) { return n / 255 + 1; }

// The comment packet length whose bytes and lacing values come to exactly
// `room`, when there is one of at least `least` bytes. Lengths just past a
// multiple of 255 take one more lacing value, so a few rooms are out of reach.
std::optional<std::int64_t> PacketLengthFor(std::int64_t room, std::int64_t least) {
  if (room < least + Segments(least)) return std::nullopt;
  // About one byte in 256 of the room is a lacing value, so the estimate lands next to the answer
  // and five candidates are tried exactly. Room 257 gives estimate 256 and finds n = 255 (255
  // bytes and 2 lacing values). Room 256 finds nothing: 254 bytes need 255, and 255 bytes already
  // need 257.
  const std::int64_t estimate = room - room / 256;
  for (std::int64_t n = estimate - 2; n <= estimate + 2; ++n) {
    if (n >= least && n + Segments(n) == room) return n;
  }
  return std::nullopt;
}

// Adds the lacing values of one packet and marks the one that ends it. 510 bytes become 255, 255,
// 0; without the closing 0 the next packet would read as part of this one.
void AppendLacing(std::vector<std::uint8_t>& lacing, std::vector<bool>& packetEnds, std::size_t bytes) {
  for (std::size_t left = bytes; left >= 255; left -= 255) {
    lacing.push_back(255);
    packetEnds.push_back(false);
  }
  lacing.push_back(static_cast<std::uint8_t>(bytes % 255));
  packetEnds.push_back(true);
}

}  // namespace

std::optional<FilePatch> PlanOggHeaderPatch(const CommentRewriteState& st, const VorbisComments& comments) {
  // The first page is left as it is, so nothing but the identification header may be on it. The
  // later pages are rebuilt from the comment and setup packets alone: audio data on the setup
  // page, or stray bytes between pages, would be lost.
  if (!st.identificationAlone || st.audioOnSetupPage || !st.headerPagesContiguous || st.headerPages.size() < 2) {
    return std::nullopt;
  }
  OggPacketsOverPages plan;
  plan.serial = st.serial;
  plan.pages.assign(st.headerPages.begin() + 1, st.headerPages.end());
  plan.endsStream = st.endedWithHeaders;
  plan.build = [&](std::size_t padding) { return BuildVorbisCommentPacket(comments, padding); };
  plan.least = VorbisCommentPacketSize(comments);
  plan.rest = {std::vector<std::uint8_t>(st.setup.begin(), st.setup.end())};
  return PlanOggPacketsOverPages(plan);
}

std::optional<FilePatch> PlanOggPacketsOverPages(const OggPacketsOverPages& plan) {
  if (plan.pages.empty()) return std::nullopt;
  const auto pages = static_cast<std::int64_t>(plan.pages.size());
  const std::int64_t start = plan.pages.front().offset;
  // Taking the span from first to last page as the sum of their lengths holds only for contiguous
  // pages.
  const std::int64_t regionLength = plan.pages.back().offset + plan.pages.back().length - start;
  std::int64_t room = regionLength - static_cast<std::int64_t>(kOggPageHeaderSize) * pages;
  for (const auto& packet : plan.rest) {
    room -= static_cast<std::int64_t>(packet.size()) + Segments(static_cast<std::int64_t>(packet.size()));
  }
  const auto least = static_cast<std::int64_t>(plan.least);
  std::optional<std::int64_t> length = PacketLengthFor(room, least);
  if (!length) return std::nullopt;
  std::int64_t segments = Segments(*length);
  for (const auto& packet : plan.rest) segments += Segments(static_cast<std::int64_t>(packet.size()));
  // Each page must get at least one lacing value and can hold at most 255.
  if (segments < pages || segments > kMaxSegments * pages) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> packet = plan.build(static_cast<std::size_t>(*length - least));
  // The page sizes were worked out for exactly this length, so a packet of another length cannot
  // be used.
  if (!packet || static_cast<std::int64_t>(packet->size()) != *length) return std::nullopt;

  std::vector<std::uint8_t> lacing;
  std::vector<bool> packetEnds;
  AppendLacing(lacing, packetEnds, packet->size());
  std::vector<std::uint8_t> body(packet->begin(), packet->end());
  for (const auto& other : plan.rest) {
    AppendLacing(lacing, packetEnds, other.size());
    body.insert(body.end(), other.begin(), other.end());
  }

  ByteWriter out;
  out.bytes().reserve(static_cast<std::size_t>(regionLength));
  std::size_t segment = 0, bodyAt = 0;
  for (std::int64_t i = 0; i < pages; ++i) {
    // As many lacing values as a page holds, leaving one for each page after.
    const std::int64_t left = static_cast<std::int64_t>(lacing.size() - segment);
    // With 300 lacing values over 3 pages the counts are 255, 44 and 1.
    const auto count = static_cast<std::size_t>(std::min(kMaxSegments, left - (pages - i - 1)));
    const bool continued = segment > 0 && !packetEnds[segment - 1];
    bool packetEndsHere = false;
    std::size_t bodyBytes = 0;
    for (std::size_t k = segment; k < segment + count; ++k) {
      packetEndsHere = packetEndsHere || packetEnds[k];
      bodyBytes += lacing[k];
    }
    const bool last = i == pages - 1;
    const std::size_t pageStart = out.size();
    out.Chars("OggS").U8(0);
    out.U8(static_cast<std::uint8_t>((continued ? 0x01 : 0) | (last && plan.endsStream ? kOggEndOfStream : 0)));
    // A page on which no packet ends carries granule position -1, all bits set, as Ogg requires.
    out.Le64(packetEndsHere ? 0 : ~std::uint64_t{0});  // header packets end at granule 0
    // The old sequence numbers are kept so that the pages after the region still follow on. The
    // zero holds the place of the checksum, which Ogg computes with that field zeroed.
    out.Le32(plan.serial).Le32(plan.pages[static_cast<std::size_t>(i)].sequence).Le32(0);
    out.U8(static_cast<std::uint8_t>(count));
    out.Raw(lacing.data() + segment, count);
    out.Raw(body.data() + bodyAt, bodyBytes);
    SealOggPage(out.bytes().data() + pageStart, out.size() - pageStart);
    segment += count;
    bodyAt += bodyBytes;
  }
  if (static_cast<std::int64_t>(out.size()) != regionLength || segment != lacing.size()) return std::nullopt;
  return FilePatch{start, out.Take()};
}

}  // namespace audioinfo
