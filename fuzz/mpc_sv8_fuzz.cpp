// Fuzzes the SV8 packet reader: packet headers walked over the input, the
// header packets decoded, and the stream read as a file would be.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formats/mpc/mpc_sv8.h"
#include "platform/byte_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace audioinfo;
  const std::size_t start = size >= 4 && std::memcmp(data, "MPCK", 4) == 0 ? 4 : 0;
  ByteCursor cursor(data + start, size - start);
  for (int n = 0; n < 256 && !cursor.AtEnd(); ++n) {
    std::optional<Sv8Packet> packet = ParseSv8PacketHeader(cursor, 0);
    if (!packet || cursor.failed()) break;
    const auto payload = static_cast<std::size_t>(packet->size - packet->headerSize);
    ByteSpan body = cursor.Take(std::min(payload, cursor.left()));
    Sv8StreamInfo info;
    ParseSv8StreamHeader(body, info);
    ParseSv8ReplayGain(body, info);
    ParseSv8EncoderInfo(body, info);
    if (payload > body.size()) break;
  }
  MemoryByteSource source(ByteSpan(data, size));
  Diagnostics diagnostics;
  diagnostics.Enable(true);
  Sv8StreamInfo info;
  if (ReadSv8Stream(source, static_cast<std::int64_t>(start), static_cast<std::int64_t>(size), info, diagnostics)) {
    if (info.channels == 0 || info.channels > 16) std::abort();
  }
  return 0;
}
