/*
 * Encodes short Vorbis streams in memory, and takes Ogg files apart, changes them and puts them
 * together again. The encoder feeds a synthetic tone through libvorbisenc and hands each packet to
 * libogg, which forms the pages. Two readers work on the result: SplitPages walks the raw bytes
 * and keeps pages with a wrong CRC, while StreamPackets goes through libogg, which passes over
 * such pages. StreamSerials and Multiplex build on SplitPages. DecodePcm reads a file from disk
 * through vorbisfile.
 */
#include "support/ogg_builder.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "support/byte_builder.h"

namespace audioinfo::test {
namespace {

void AppendPage(Bytes& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

// Runs libvorbis in its required order: settings, comments, analysis state, the three header
// packets, audio, then an end mark. The output depends on the options and the library alone, since
// the noise starts from a fixed seed.
Bytes EncodeVorbis(const VorbisStreamOptions& options) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  // The three bit rates are maximum, nominal and minimum; -1 leaves a limit unset.
  int rc = options.managedBitrate ? vorbis_encode_init(&vi, options.channels, options.rate, -1, *options.managedBitrate, -1)
                               : vorbis_encode_init_vbr(&vi, options.channels, options.rate, options.quality);
  if (rc != 0) throw std::runtime_error("vorbis_encode_init failed");
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  for (const std::string& c : options.comments) vorbis_comment_add(&vc, c.c_str());
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, options.serial);

  Bytes out;
  ogg_page page;
  // Unlike pageout, flush closes a page however little it holds, so its calls decide which packets
  // share a page.
  auto flush = [&] {
    while (ogg_stream_flush(&os, &page) != 0) AppendPage(out, page);
  };
  ogg_packet id, comment, setup;
  vorbis_analysis_headerout(&vd, &vc, &id, &comment, &setup);
  // The header is patched in a copy, which must live until ogg_stream_packetin has taken the bytes
  // over.
  Bytes idBytes(id.packet, id.packet + id.bytes);
  if (options.nominalBitrate) {
    auto v = static_cast<std::uint32_t>(*options.nominalBitrate);
    // The nominal bit rate is a little-endian field at byte 20, after type and "vorbis" (7),
    // version (4), channels (1), rate (4) and maximum bit rate (4).
    for (int i = 0; i < 4; ++i) idBytes[20 + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  id.packet = idBytes.data();
  Bytes commentBytes;
  if (options.commentPacket) {
    commentBytes = *options.commentPacket;
    comment.packet = commentBytes.data();
    comment.bytes = static_cast<long>(commentBytes.size());
  }
  ogg_stream_packetin(&os, &id);
  if (options.layout == OggHeaderLayout::EachOnOwnPage) flush();
  ogg_stream_packetin(&os, &comment);
  if (options.layout == OggHeaderLayout::EachOnOwnPage) flush();
  ogg_stream_packetin(&os, &setup);
  // In the standard layout this one flush still yields the identification header on a page alone,
  // as libogg keeps the first packet apart. Without it, the setup header waits in the stream for
  // the first audio packets.
  if (options.layout != OggHeaderLayout::AudioOnSetupPage) flush();

  // Moves all that the encoder has ready into pages. It must run after each vorbis_analysis_wrote,
  // the closing one included.
  auto drain = [&] {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
        // With the mark cleared, libogg sets no end-of-stream flag on the last page.
        if (!options.endOfStream) packet.e_o_s = 0;
        // A negative position means that none is set, so it is left alone.
        if (packet.granulepos >= 0) packet.granulepos += options.granuleOffset;
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) AppendPage(out, page);
      }
    }
  };
  std::uint32_t noise = 12345;
  std::int64_t done = 0;
  while (done < options.samples) {
    int n = static_cast<int>(std::min<std::int64_t>(1024, options.samples - done));
    float** buffer = vorbis_analysis_buffer(&vd, n);
    for (int i = 0; i < n; ++i) {
      // Time counts from the start of the stream, so the tone runs on smoothly across blocks of
      // 1024 samples.
      double t = static_cast<double>(done + i) / static_cast<double>(options.rate);
      for (int c = 0; c < options.channels; ++c) {
        noise = noise * 1664525u + 1013904223u;
        // The upper 24 bits scale to 0 up to 1, then to -0.025 up to 0.025; with the 0.4 tone the
        // signal stays well below full scale.
        double jitter = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.05;
        buffer[c][i] = static_cast<float>(0.4 * std::sin(2 * M_PI * (220.0 + 110.0 * c) * t) + jitter);
      }
    }
    vorbis_analysis_wrote(&vd, n);
    drain();
    done += n;
  }
  // Zero samples tell the encoder that the input has ended, which releases its remaining blocks.
  vorbis_analysis_wrote(&vd, 0);
  drain();
  flush();

  // The block and the analysis state refer to the settings, so vorbis_info is cleared last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// Both overrides change only the length fields, never the text written. A last comment "A=b" with
// a slack of 5 declares 8 bytes but holds 3. The closing byte 1 is the framing bit.
Bytes CommentPacket(const std::string& vendor, const std::vector<std::string>& comments,
                    std::optional<std::uint32_t> count, std::uint32_t lengthSlack) {
  ByteBuilder b;
  b.U8(3).Text("vorbis").U32LE(static_cast<std::uint32_t>(vendor.size())).Text(vendor);
  b.U32LE(count.value_or(static_cast<std::uint32_t>(comments.size())));
  for (std::size_t i = 0; i < comments.size(); ++i) {
    std::uint32_t length = static_cast<std::uint32_t>(comments[i].size());
    if (i + 1 == comments.size()) length += lengthSlack;
    b.U32LE(length).Text(comments[i]);
  }
  b.U8(1);
  return b.Build();
}

std::vector<OggPageView> SplitPages(const Bytes& file) {
  std::vector<OggPageView> pages;
  std::size_t at = 0;
  while (at + 27 <= file.size()) {
    if (std::memcmp(file.data() + at, "OggS", 4) != 0) {
      // Junk between pages is passed over one byte at a time until a capture pattern matches.
      ++at;
      continue;
    }
    std::size_t segments = file[at + 26];
    if (at + 27 + segments > file.size()) break;
    std::size_t body = 0;
    // The body length is the sum of the segment table: two segments of 255 and 10 give a page of
    // 27 + 2 + 265 = 294 bytes. A page cut off by the end of the file ends the search.
    for (std::size_t i = 0; i < segments; ++i) body += file[at + 27 + i];
    std::size_t length = 27 + segments + body;
    if (at + length > file.size()) break;
    OggPageView view;
    view.offset = static_cast<std::int64_t>(at);
    view.bytes.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
                      file.begin() + static_cast<std::ptrdiff_t>(at + length));
    view.flags = file[at + 5];
    view.granule = static_cast<std::int64_t>(Le32(&file[at + 6]) | static_cast<std::uint64_t>(Le32(&file[at + 10])) << 32);
    view.serial = Le32(&file[at + 14]);
    view.sequence = Le32(&file[at + 18]);
    // Setting the checksum overwrites the field at byte 22, so it is done on a copy and compared
    // with the stored one.
    Bytes copy = view.bytes;
    ogg_page page{copy.data(), static_cast<long>(27 + segments), copy.data() + 27 + segments, static_cast<long>(body)};
    ogg_page_checksum_set(&page);
    view.checksumValid = std::memcmp(copy.data() + 22, view.bytes.data() + 22, 4) == 0;
    pages.push_back(std::move(view));
    at += length;
  }
  return pages;
}

// The segment count in byte 26 must be right beforehand, as it divides header from body; all bytes
// after the header count as body.
void SealPage(Bytes& bytes) {
  long header = 27 + bytes[26];
  ogg_page page{bytes.data(), header, bytes.data() + header, static_cast<long>(bytes.size()) - header};
  ogg_page_checksum_set(&page);
}

Bytes JoinPages(const std::vector<OggPageView>& pages) {
  Bytes out;
  for (const auto& p : pages) out.insert(out.end(), p.bytes.begin(), p.bytes.end());
  return out;
}

OggStreamView StreamPackets(const Bytes& file, std::uint32_t serial) {
  OggStreamView view;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
  std::memcpy(buffer, file.data(), file.size());
  ogg_sync_wrote(&sync, static_cast<long>(file.size()));
  ogg_stream_state os;
  ogg_stream_init(&os, static_cast<int>(serial));
  ogg_page page;
  for (;;) {
    // Returns the page size, minus the number of bytes skipped, or 0 when more data is needed. As
    // the whole file is already in, 0 means the end, and an incomplete last page isn't counted as
    // skipped.
    long r = ogg_sync_pageseek(&sync, &page);
    if (r == 0) break;
    if (r < 0) {
      view.skipped += -r;
      continue;
    }
    if (static_cast<std::uint32_t>(ogg_page_serialno(&page)) != serial) continue;
    ogg_stream_pagein(&os, &page);
    ogg_packet packet;
    int got;
    while ((got = ogg_stream_packetout(&os, &packet)) != 0) {
      if (got < 0) {
        ++view.holes;
        continue;
      }
      // The packet points into the stream's own buffer, which the next page may change, so its
      // bytes are copied.
      view.packets.push_back({Bytes(packet.packet, packet.packet + packet.bytes), packet.granulepos});
    }
  }
  ogg_stream_clear(&os);
  ogg_sync_clear(&sync);
  return view;
}

std::vector<std::uint32_t> StreamSerials(const Bytes& file) {
  std::vector<std::uint32_t> serials;
  for (const auto& page : SplitPages(file)) {
    // Flag 0x02 marks the first page of a logical stream. A serial used again by a later link is
    // listed again.
    if (page.flags & 0x02) serials.push_back(page.serial);
  }
  return serials;
}

// Each input needs at least one page. Pages a0 a1 a2 and b0 b1 come out as a0 b0 a1 b1 a2; when
// one stream runs out, the rest of the other follows in order.
Bytes Multiplex(const Bytes& first, const Bytes& second) {
  auto a = SplitPages(first);
  auto b = SplitPages(second);
  std::vector<OggPageView> out;
  out.push_back(a.front());
  out.push_back(b.front());
  std::size_t i = 1;
  std::size_t j = 1;
  while (i < a.size() || j < b.size()) {
    if (i < a.size()) out.push_back(a[i++]);
    if (j < b.size()) out.push_back(b[j++]);
  }
  return JoinPages(out);
}

std::vector<std::int16_t> DecodePcm(const std::string& path) {
  std::vector<std::int16_t> pcm;
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) return pcm;
  char buffer[8192];
  int link = 0;
  for (;;) {
    // Asks for little-endian, 2-byte, signed samples. The result is in bytes, hence n / 2 below. A
    // hole is skipped, while another error ends decoding with the samples so far.
    long n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &link);
    if (n == OV_HOLE) continue;
    if (n <= 0) break;
    auto* samples = reinterpret_cast<std::int16_t*>(buffer);
    pcm.insert(pcm.end(), samples, samples + n / 2);
  }
  ov_clear(&vf);
  return pcm;
}

}  // namespace audioinfo::test

// libvorbisenc 1.3.7 keeps one allocation of a six-channel setup past
// vorbis_info_clear, and vorbisfile loses a few bytes on some damaged files:
// both inside the libraries, so the leak checker leaves them alone.
extern "C" const char* __lsan_default_suppressions() {
  // One pattern to a line, matched against the functions and modules in a leak's allocation stack.
  return "leak:vorbis_encode_setup_init\nleak:libvorbisfile.so\n";
}
