/*
 * Reads pages from the start of the file until three Vorbis header packets have been decoded, and
 * records both the packets and the pages that carried them. ReadOggHeaders feeds each page to
 * libogg, and TakeHeaderPackets draws out the packets it completes. The layout flags are set along
 * the way, since they depend on what libogg still holds at that moment.
 */
#include "formats/ogg/ogg_headers.h"

#include <string>

namespace audioinfo {
namespace {

// Hands the result back so that a caller can note the reason and return in one statement.
int Refuse(Diagnostics& diagnostics, std::int64_t offset, int result, const char* why) {
  diagnostics.Note(result == kOggRewriteMultiplexed ? "ogg-multiplexed" : "vorbis-headers-unreadable", offset, why);
  return result;
}

// Takes the packets a page completes, up to the third header; each must
// decode, in order: a stream whose comment or setup header is damaged is
// not rewritten.
int TakeHeaderPackets(CommentRewriteState& st, int& taken, std::int64_t offset, Diagnostics& diagnostics) {
  ogg_packet packet{};
  int r;
  // The count is tested before libogg is asked, so a packet after the third header stays in the
  // stream, where NothingPending can see it. A result of 0 means more pages are needed, a negative
  // one that data is missing.
  while (taken < 3 && (r = ogg_stream_packetout(&st.in, &packet)) != 0) {
    if (r < 0) return Refuse(diagnostics, offset, kOggRewriteBadHeaders, "a gap among the Vorbis header pages");
    if (vorbis_synthesis_headerin(&st.info, &st.comment, &packet) != 0) {
      return Refuse(diagnostics, offset, kOggRewriteBadHeaders, "a Vorbis header packet does not decode");
    }
    // The packet points into libogg's own memory, which later calls on the stream may reuse, so
    // the bytes are copied.
    std::vector<unsigned char> bytes(packet.packet, packet.packet + packet.bytes);
    if (taken == 0) st.identification = std::move(bytes);
    else if (taken == 1) st.commentPacket = std::move(bytes);
    else st.setup = std::move(bytes);
    ++taken;
  }
  return kOggRewriteDone;
}

// Compares the lacing values handed out with those received; the start of an unfinished packet
// counts as pending too.
bool NothingPending(const ogg_stream_state& in) { return in.lacing_returned >= in.lacing_fill; }

}  // namespace

int ReadOggHeaders(OggPageSync& sync, CommentRewriteState& st, Diagnostics& diagnostics) {
  ogg_page page{};
  std::int64_t offset = 0;
  bool found = sync.Feed() && sync.Take(page, offset);
  // In a file shorter than a chunk, a capture pattern whose page would run
  // past the end hides the pages behind it until the end has been fed.
  if (!found && sync.AtEnd()) found = sync.Feed() && sync.Take(page, offset);
  if (!found) {
    return Refuse(diagnostics, -1, kOggRewriteBadHeaders, "no Ogg page begins within the first 8500 bytes");
  }
  st.serial = static_cast<std::uint32_t>(ogg_page_serialno(&page));
  if (ogg_stream_init(&st.in, ogg_page_serialno(&page)) != 0) return kOggRewriteBadHeaders;
  // Set only once the init has succeeded, because the destructor clears the stream when this is
  // true.
  st.streamReady = true;

  int taken = 0;
  for (;;) {
    if (ogg_stream_pagein(&st.in, &page) != 0) {
      return Refuse(diagnostics, offset, kOggRewriteBadHeaders, "a header page does not belong to the stream");
    }
    // headerEnd still holds the end of the previous page here, so this must come before its
    // update.
    if (!st.headerPages.empty() && offset != st.headerEnd) st.headerPagesContiguous = false;
    st.headerPages.push_back({offset, OggPageLength(page), static_cast<std::uint32_t>(ogg_page_pageno(&page))});
    st.headerEnd = offset + OggPageLength(page);
    st.endedWithHeaders = ogg_page_eos(&page) != 0;
    if (st.headerEnd > kMaxOggHeaderBytes) {
      return Refuse(diagnostics, offset, kOggRewriteBadHeaders, "the Vorbis header pages run past 64 MiB");
    }
    const int before = taken;
    if (int r = TakeHeaderPackets(st, taken, offset, diagnostics); r != kOggRewriteDone) return r;
    // A comment packet that begins on the first page, finished or not, makes this false.
    if (st.headerPages.size() == 1) st.identificationAlone = before == 0 && taken == 1 && NothingPending(st.in);
    if (taken == 3) break;
    if (st.endedWithHeaders) {
      return Refuse(diagnostics, offset, kOggRewriteBadHeaders, "the stream ends before its third header");
    }
    if (!sync.Next(page, offset)) {
      return Refuse(diagnostics, -1, kOggRewriteBadHeaders, "the file ends before the third Vorbis header");
    }
    if (static_cast<std::uint32_t>(ogg_page_serialno(&page)) != st.serial) {
      return Refuse(diagnostics, offset, kOggRewriteMultiplexed, "the first link is interleaved with other streams");
    }
  }
  if (st.comment.vendor == nullptr) return Refuse(diagnostics, -1, kOggRewriteBadHeaders, "the comment header has no vendor");
  st.audioOnSetupPage = !NothingPending(st.in);
  return kOggRewriteDone;
}

}  // namespace audioinfo
