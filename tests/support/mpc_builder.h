// Musepack streams laid out bit by bit: the "MP+" header of stream version 7
// and the packed header of versions 4 to 6, followed by frames of silence
// (each a 20-bit length and that many zero bits), and ID3v1 tags.
#pragma once

#include <cstdint>
#include <string>

#include "support/id3_builder.h"

#include "support/test_files.h"

namespace audioinfo::test {

struct Sv7Header {
  std::uint32_t frames = 0;
  std::uint8_t versionByte = 7;
  unsigned profile = 10;        // 4-bit field; 8 to 12 are thumb to insane
  unsigned frequencyIndex = 0;  // 0 44100, 1 48000, 2 37800, 3 32000 Hz
  bool intensityStereo = false;
  bool midSide = false;
  unsigned maxBand = 0;  // frames of zero bits decode as silence with band 0 alone
  unsigned lastFrameSamples = 1152;
  std::uint8_t encoderVersion = 0;
  // Bits after each frame's length: 0 spreads the frames over the file
  // size; 8 makes the smallest frame of silence that decoders take whole
  // (two 4-bit band resolutions of 0), the rest of the size then being zeros.
  unsigned frameBits = 0;
};

struct Sv456Header {
  unsigned version = 6;  // 10-bit field
  std::uint32_t frames = 0;  // as stored: versions 4 and 5 hold one less; version 4 keeps 16 bits
  unsigned headerBitrate = 0;  // 9-bit field
  bool intensityStereo = false;
  bool midSide = false;
  unsigned maxBand = 0;
  unsigned blockSize = 1;  // 6-bit field
  unsigned frameBits = 0;  // as for Sv7Header
};

// The frequency of an index of the version 7 header.
int Sv7Frequency(unsigned frequencyIndex);

// A whole stream of exactly fileSize bytes (at least the header's words):
// the header, then as many equal frames as the header counts and the size
// holds, then zero bytes. With frameBits set, a fileSize of 0 gives all the
// frames and no more.
Bytes Sv7Stream(const Sv7Header& header, std::size_t fileSize);
Bytes Sv456Stream(const Sv456Header& header, std::size_t fileSize);


// A stream of version 8: "MPCK", the stream header, replay gain and
// encoder information packets, audio packets of zero bytes, the end packet.
struct Sv8Header {
  std::uint64_t samples = 441000;  // per channel
  std::uint64_t beginningSilence = 0;
  unsigned frequencyIndex = 0;  // 0 44100, 1 48000, 2 37800, 3 32000; 4 to 7 name none
  unsigned channels = 2;
  unsigned maxBands = 28;
  bool midSide = true;
  unsigned blockPower = 3;    // frames per block: 4 to this power
  unsigned profile = 80;      // in eighths: 80 is 10.0, "standard"
  bool replayGain = true;
  bool encoderInfo = true;
  bool damageCrc = false;
  std::uint8_t streamVersion = 8;
  std::size_t audioBytes = 20000;
};
Bytes Sv8Stream(const Sv8Header& header);
// A packet: key, size (of the whole packet) in the variable-length form, payload.
Bytes Sv8PacketBytes(const char* key, const Bytes& payload);
// The variable-length size field.
Bytes Sv8Size(std::uint64_t value);

// a followed by b.
Bytes Concat(Bytes a, const Bytes& b);

}  // namespace audioinfo::test
