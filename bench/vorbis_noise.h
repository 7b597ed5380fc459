// Ogg Vorbis streams of quiet noise for the benchmarks, encoded with
// libvorbisenc and handed out page by page.
#pragma once

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace audioinfo::bench {

// Runs generated samples through libvorbis analysis and libogg paging in a fixed order: headers,
// sample chunks, end of input, final flush. Each page reaches out as two calls, header bytes then
// body bytes, which point into libogg's buffers and must be used or copied before the call
// returns.
inline void EncodeVorbisNoise(int channels, long rate, long samples, float quality,
                              const std::function<void(const unsigned char*, std::size_t)>& out) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  vorbis_encode_init_vbr(&vi, channels, rate, quality);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", "Sixty minutes of noise");
  vorbis_comment_add_tag(&vc, "ARTIST", "Benchmark");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x600d);
  ogg_packet h, hc, hs;
  vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hs);
  // Vorbis needs its three headers in this order, and the flush below ends their last page so that
  // audio starts on a new one.
  ogg_stream_packetin(&os, &h);
  ogg_stream_packetin(&os, &hc);
  ogg_stream_packetin(&os, &hs);
  ogg_page page;
  auto write = [&](const ogg_page& p) {
    out(p.header, static_cast<std::size_t>(p.header_len));
    out(p.body, static_cast<std::size_t>(p.body_len));
  };
  while (ogg_stream_flush(&os, &page) != 0) write(page);
  auto drain = [&] {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) write(page);
      }
    }
  };
  // The fixed seed gives the same samples on every run.
  std::uint32_t noise = 1;
  for (long done = 0; done < samples; done += 4096) {
    // The last chunk may be short: 10000 samples go in as 4096, 4096 and 1808.
    const int n = static_cast<int>(samples - done < 4096 ? samples - done : 4096);
    float** buffer = vorbis_analysis_buffer(&vd, n);
    for (int i = 0; i < n; ++i) {
      for (int c = 0; c < channels; ++c) {
        noise = noise * 1664525u + 1013904223u;
        // The top 24 bits scale to 0 up to 1, then shift and shrink to -0.1 up to 0.1.
        buffer[c][i] = static_cast<float>(static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.2f;
      }
    }
    vorbis_analysis_wrote(&vd, n);
    drain();
  }
  // A count of zero tells libvorbis the input has ended, so the drain after it gets the remaining
  // blocks and the end-of-stream packet.
  vorbis_analysis_wrote(&vd, 0);
  drain();
  while (ogg_stream_flush(&os, &page) != 0) write(page);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
}

}  // namespace audioinfo::bench
