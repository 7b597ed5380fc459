// RIFF fixtures: chunks with their sizes and pad bytes, lists and whole files.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace audioinfo::test {

using Bytes = std::vector<std::uint8_t>;

// A chunk: id, u32 size of the data, the data and a pad byte when the size is odd.
Bytes Chunk(std::string_view id, const Bytes& data);
// A chunk whose size field says declaredSize whatever the data holds.
Bytes ChunkWithSize(std::string_view id, std::uint32_t declaredSize, const Bytes& data);
// "LIST" or "RIFF" with a form type and the concatenated sub-chunks.
Bytes List(std::string_view id, std::string_view form, const std::vector<Bytes>& chunks);
Bytes Riff(std::string_view form, const std::vector<Bytes>& chunks);

// The same chunks with big-endian sizes (IFF files such as AIFF): a chunk, and
// the "FORM" chunk with its form type and sub-chunks.
Bytes IffChunk(std::string_view id, const Bytes& data);
Bytes IffForm(std::string_view form, const std::vector<Bytes>& chunks);

// Text bytes with a terminating zero.
Bytes ZText(std::string_view text);

// The 16 or 18 bytes of a WAVEFORMATEX header (cbSize included when given).
Bytes WaveFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint32_t bytesPerSecond,
                 std::uint16_t blockAlign, std::uint16_t bits, int cbSize = -1);

// A PCM WAV file: "fmt " and a "data" chunk of dataBytes zero bytes, then the extra chunks.
Bytes PcmWave(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::uint32_t dataBytes,
              const std::vector<Bytes>& extraChunks = {});

Bytes Concat(const std::vector<Bytes>& parts);

}  // namespace audioinfo::test
