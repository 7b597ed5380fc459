// The three Vorbis header packets of a file's first stream, read through
// libogg and checked by libvorbis, with the pages that carry them.
#pragma once

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstdint>
#include <vector>

#include "audioinfo/diagnostics.h"
#include "formats/ogg/ogg_page_sync.h"

namespace audioinfo {

// Any result but kOggRewriteDone means nothing usable was written.
enum OggRewriteResult : int {
  kOggRewriteDone = 1,
  kOggRewriteBadHeaders = -1,   // the Vorbis header packets can't be read; nothing written
  kOggRewriteMultiplexed = -2,  // other streams interleave with the first link
  kOggRewriteTooLarge = -3,     // the new comment header would be unreasonably large; nothing written
  kOggRewriteIoFailed = -4,     // a read or write failed part-way
  kOggRewriteFalsePageStart = -5,  // the bytes before the first page look like a page's start; nothing written
};

// Header packets beyond this are not a Vorbis stream anyone made: give up
// rather than hold them in memory.
inline constexpr std::int64_t kMaxOggHeaderBytes = std::int64_t{64} << 20;

struct OggHeaderPage {
  std::int64_t offset = 0;
  std::int64_t length = 0;
  std::uint32_t sequence = 0;
  std::int64_t bodyLength = 0;  // the packet bytes it carries (the page's last bytes); 0 where not recorded
};

// The working record of one rewrite.
struct CommentRewriteState {
  CommentRewriteState() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~CommentRewriteState() {
    if (streamReady) ogg_stream_clear(&in);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
  CommentRewriteState(const CommentRewriteState&) = delete;
  CommentRewriteState& operator=(const CommentRewriteState&) = delete;

  ogg_stream_state in{};
  bool streamReady = false;
  vorbis_info info{};
  vorbis_comment comment{};
  std::vector<unsigned char> identification;
  std::vector<unsigned char> commentPacket;  // as stored, padding and all
  std::vector<unsigned char> setup;
  std::uint32_t serial = 0;
  std::vector<OggHeaderPage> headerPages;  // input pages that carried header packets
  std::int64_t headerEnd = 0;              // file offset just past the last of them
  bool endedWithHeaders = false;           // it closed the stream
  bool audioOnSetupPage = false;           // packet data follows the setup header on its page
  bool identificationAlone = false;        // the first page holds the identification header and nothing more
  bool headerPagesContiguous = true;       // no bytes skipped between the header pages

  std::uint32_t lastHeaderSequence() const { return headerPages.empty() ? 0 : headerPages.back().sequence; }
};

// Reads the header packets from the start of the stream; kOggRewriteDone or
// why not, noted in the diagnostics.
int ReadOggHeaders(OggPageSync& sync, CommentRewriteState& st, Diagnostics& diagnostics);

}  // namespace audioinfo
