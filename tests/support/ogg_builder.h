// Ogg Vorbis fixtures made in code: short streams encoded with libvorbisenc,
// hand-built comment packets, and page and packet views of a file for checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace audioinfo::test {

enum class OggHeaderLayout {
  Standard,         // identification page; comment and setup flushed together (libvorbisenc's tools)
  EachOnOwnPage,    // every header packet flushed on pages of its own
  AudioOnSetupPage  // the first audio packets share the setup header's page
};

struct VorbisStreamOptions {
  int channels = 1;
  long rate = 8000;
  std::int64_t samples = 8000;
  float quality = 0.0f;                       // VBR quality when no bit rate is managed
  std::optional<long> managedBitrate;         // nominal bit rate of a managed encode
  std::optional<std::int32_t> nominalBitrate;  // written into the identification header afterwards
  std::vector<std::string> comments;          // "KEY=value"
  std::optional<Bytes> commentPacket;         // replaces the encoder's comment header
  int serial = 0x1234;
  OggHeaderLayout layout = OggHeaderLayout::Standard;
  bool endOfStream = true;
  std::int64_t granuleOffset = 0;  // added to every granule position: a stream cut from a longer one
};

// An Ogg Vorbis stream of a tone with a little noise.
Bytes EncodeVorbis(const VorbisStreamOptions& options);

// A comment header packet laid out by hand. count overrides the comment
// count field; lengthSlack is added to the last comment's length field.
Bytes CommentPacket(const std::string& vendor, const std::vector<std::string>& comments,
                    std::optional<std::uint32_t> count = std::nullopt, std::uint32_t lengthSlack = 0);

struct OggPageView {
  std::int64_t offset = 0;
  Bytes bytes;
  std::uint32_t serial = 0;
  std::uint32_t sequence = 0;
  std::int64_t granule = 0;
  std::uint8_t flags = 0;
  bool checksumValid = false;
};

// Every page, found by its capture pattern and length (CRCs checked, not required).
std::vector<OggPageView> SplitPages(const Bytes& file);
Bytes JoinPages(const std::vector<OggPageView>& pages);
// Gives a page built or changed by hand its right CRC.
void SealPage(Bytes& page);

struct OggPacketView {
  Bytes data;
  std::int64_t granule = -1;  // the page's granule position for the last packet ending on it
};

// The packets of one logical stream, through libogg's sync and stream layers.
// holes counts the gaps libogg reported; skipped the bytes it passed over.
struct OggStreamView {
  std::vector<OggPacketView> packets;
  int holes = 0;
  long skipped = 0;
};
OggStreamView StreamPackets(const Bytes& file, std::uint32_t serial);

// The serial numbers of the streams in order of their first pages.
std::vector<std::uint32_t> StreamSerials(const Bytes& file);

// Interleaves the pages of two streams as a multiplexing muxer does: the
// beginning pages first, then the rest alternately.
Bytes Multiplex(const Bytes& first, const Bytes& second);

// Decoded 16-bit PCM of every link, through vorbisfile; empty when it can't be opened.
std::vector<std::int16_t> DecodePcm(const std::string& path);

}  // namespace audioinfo::test
