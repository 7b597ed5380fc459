/*
 * Rebuilds the first link's pages by taking its packets out of the input stream state and
 * submitting them to a new output stream. Repage drains the state before pulling in another input
 * page, so the packets gathered in between are those completed on one page, and granule positions
 * can be worked out page by page. The headers must have been read first, and the input state is
 * used up on the way, so one object serves one call.
 */
#include "formats/ogg/ogg_repager.h"

#include <algorithm>

namespace audioinfo {
namespace {

constexpr std::size_t kWriteBuffer = std::size_t{1} << 20;

}  // namespace

bool PageOggHeaders(OggOutputStream& os, const CommentRewriteState& st, const std::vector<unsigned char>& comment,
                    bool commentApart, std::vector<std::uint8_t>& out, int& pages) {
  pages = 0;
  if (!os.ready() || !os.In(st.identification, true, false, 0)) return false;
  if (!os.In(comment, false, false, 1)) return false;
  // libogg gives the identification packet a page to itself, and the count includes it: at least 2
  // pages with comment and setup together, 3 with the comment apart.
  if (commentApart) pages += os.FlushAll(out);
  if (!os.In(st.setup, false, st.endedWithHeaders, 2)) return false;
  pages += os.FlushAll(out);
  return true;
}

int FirstLinkRepager::Repage(const std::vector<unsigned char>& commentPacket, std::int64_t& linkEnd) {
  int headerPages = 0;
  if (!PageOggHeaders(os_, st_, commentPacket, false, pages_, headerPages)) return kOggRewriteBadHeaders;
  diagnostics_.Note("ogg-repaged", st_.headerEnd, "audio shares the setup header's page: the first link is paged anew");
  ended_ = st_.endedWithHeaders;
  linkEnd = st_.headerEnd;
  for (;;) {
    ogg_packet packet{};
    const int r = ogg_stream_packetout(&st_.in, &packet);
    if (r < 0) continue;  // a gap in the audio: libogg reports it once
    if (r > 0) {
      CollectPacket(packet);
      continue;
    }
    if (!SubmitPage()) return kOggRewriteIoFailed;
    int result = kOggRewriteDone;
    if (!NextInputPage(linkEnd, result)) {
      if (result != kOggRewriteDone) return result;
      break;
    }
  }
  // libogg sets the end flag while it builds a page, so the mark must come before the last flush.
  os_.MarkEnded();
  os_.FlushAll(pages_);
  writer_.Append(pages_.data(), pages_.size());
  pages_.clear();
  return writer_.ok() ? kOggRewriteDone : kOggRewriteIoFailed;
}

// Keeps a copy of the packet and its sample count: (previous block + this
// block) / 4, nothing for the first.
void FirstLinkRepager::CollectPacket(ogg_packet& packet) {
  const long block = std::max(vorbis_packet_blocksize(&st_.info, &packet), 0L);
  // Blocks of 256 and then 2048 give (256 + 2048) / 4 = 576 samples. A packet that isn't audio has
  // block 0, counts nothing, and makes the next one count nothing too.
  page_.samples.push_back(previousBlock_ == 0 || block == 0 ? 0 : (previousBlock_ + block) / 4);
  previousBlock_ = block;
  // libogg lends the packet's bytes only until the stream state is used again, so they are copied
  // here; SubmitPage points the packet at the copy.
  page_.data.emplace_back(packet.packet, packet.packet + packet.bytes);
  packet.b_o_s = 0;
  packet.e_o_s = 0;
  page_.packets.push_back(packet);
}

// The page's granule position belongs to its last packet; the ones before
// are counted back from it. A page that gives no position counts on from
// the previous one.
void FirstLinkRepager::AssignGranules() {
  std::vector<ogg_packet>& packets = page_.packets;
  const std::size_t n = packets.size();
  const ogg_int64_t last = packets.back().granulepos;
  if (last == -1) {
    for (std::size_t i = 0; i < n; ++i) packets[i].granulepos = (granule_ += page_.samples[i]);
    return;
  }
  // With 10000 on the last of three packets and counts of 0, 1024 and 576, they get 8400, 9424 and
  // 10000; the first packet's own count isn't used.
  for (std::size_t i = n - 1; i > 0; --i) packets[i - 1].granulepos = packets[i].granulepos - page_.samples[i];
  granule_ = last;
}

bool FirstLinkRepager::SubmitPage() {
  if (page_.packets.empty()) return true;
  AssignGranules();
  for (std::size_t i = 0; i < page_.packets.size(); ++i) {
    page_.packets[i].packet = page_.data[i].data();
    if (!os_.In(page_.packets[i])) return false;
    os_.PagesOut(pages_);
  }
  page_ = PagePackets{};
  if (pages_.size() >= kWriteBuffer) {
    writer_.Append(pages_.data(), pages_.size());
    pages_.clear();
  }
  return writer_.ok();
}

bool FirstLinkRepager::NextInputPage(std::int64_t& linkEnd, int& result) {
  ogg_page next{};
  std::int64_t offset = 0;
  if (ended_ || !sync_.Next(next, offset)) return false;
  if (static_cast<std::uint32_t>(ogg_page_serialno(&next)) != st_.serial) {
    if (!ogg_page_bos(&next)) {
      diagnostics_.Note("ogg-multiplexed", offset, "the first link is interleaved with other streams");
      result = kOggRewriteMultiplexed;
      return false;
    }
    linkEnd = offset;
    return false;
  }
  if (ogg_stream_pagein(&st_.in, &next) != 0) {
    result = kOggRewriteBadHeaders;
    return false;
  }
  linkEnd = offset + OggPageLength(next);
  ended_ = ogg_page_eos(&next) != 0;
  return true;
}

}  // namespace audioinfo
