// For a stream whose first audio packets share a page with the setup
// header, the audio pages can't be kept: the link's packets are paged anew
// through libogg. Every packet gets the granule position it has in the
// input's timeline, counted back from the granule of the page it ends on,
// so the decoded audio starts and ends where it did.
#pragma once

#include <cstdint>
#include <vector>

#include "audioinfo/diagnostics.h"
#include "formats/ogg/ogg_headers.h"
#include "formats/ogg/ogg_output.h"
#include "formats/ogg/ogg_page_sync.h"

namespace audioinfo {

class FirstLinkRepager {
 public:
  FirstLinkRepager(OggPageSync& sync, CommentRewriteState& st, OggOutputWriter& writer, Diagnostics& diagnostics)
      : sync_(sync), st_(st), writer_(writer), diagnostics_(diagnostics), os_(st.serial) {}

  // Writes the header pages and the link's packets paged anew; kOggRewriteDone
  // with linkEnd set (where the input's next link or trailing bytes begin),
  // or why not.
  int Repage(const std::vector<unsigned char>& commentPacket, std::int64_t& linkEnd);

 private:
  // The audio packets completed on one input page, with their sample counts.
  struct PagePackets {
    std::vector<ogg_packet> packets;
    std::vector<std::vector<unsigned char>> data;
    std::vector<ogg_int64_t> samples;
  };

  void CollectPacket(ogg_packet& packet);
  void AssignGranules();
  bool SubmitPage();
  // The next input page of the link into the stream state; false at the end
  // of the link, with result set when the input can't be repaged.
  bool NextInputPage(std::int64_t& linkEnd, int& result);

  OggPageSync& sync_;
  CommentRewriteState& st_;
  OggOutputWriter& writer_;
  Diagnostics& diagnostics_;
  OggOutputStream os_;
  std::vector<std::uint8_t> pages_;  // output pages not yet written
  PagePackets page_;
  long previousBlock_ = 0;
  ogg_int64_t granule_ = 0;  // of the last packet submitted
  bool ended_ = false;
};

// The three header packets submitted and paged: the comment header either
// flushed together with the setup header (libogg's usual layout) or on
// pages of its own, as some muxers write it.
bool PageOggHeaders(OggOutputStream& os, const CommentRewriteState& st, const std::vector<unsigned char>& comment,
                    bool commentApart, std::vector<std::uint8_t>& out, int& pages);

}  // namespace audioinfo
