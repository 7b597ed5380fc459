/*
 * Lists the chunks of a big-endian FORM, then takes the audio's figures from COMM and the place of
 * its samples from SSND. The walk comes first because both chunks are looked up in the finished
 * list, whatever their order in the file. Sizes that run past the end of the file set the cut flag
 * and don't by themselves reject it.
 */
#include "formats/aiff/aiff_layout.h"

#include <cmath>
#include <cstring>

#include "formats/riff/riff_io.h"

namespace audioinfo {
namespace {

bool ParseCommon(ByteSpan data, bool aifc, AiffCommon& common) {
  ByteCursor c(data);
  common.channels = static_cast<std::int16_t>(c.Be16());
  common.sampleFrames = c.Be32();
  common.sampleSize = static_cast<std::int16_t>(c.Be16());
  common.sampleRate = ExtendedToDouble(c.Take(10));
  // The fixed fields take 2 + 4 + 2 + 10 = 18 bytes; the compression type and name after them are
  // read for AIFF-C only.
  if (c.failed()) return false;
  if (aifc && c.left() >= 4) {
    common.compressionType = std::string(c.Chars(4));
    const std::size_t nameLength = c.U8();
    // The name is length-prefixed; a length larger than the rest of the chunk is cut to what is
    // left.
    std::string_view name = c.Chars(std::min(nameLength, c.left()));
    common.compressionName = std::string(name);
  }
  return common.channels > 0 && common.sampleRate >= 1;
}

}  // namespace

const AiffChunk* AiffLayout::Find(std::string_view id) const {
  for (const AiffChunk& chunk : chunks) {
    if (chunk.Id() == id) return &chunk;
  }
  return nullptr;
}

// The 80-bit value is mantissa * 2^(exponent - 16383 - 63). For 40 0E AC 44 and six zero bytes the
// exponent is 16398, so 44100 * 2^48 is scaled by 2^-48 to 44100. Negative, infinite, NaN and too
// large values give 0, which ParseCommon then refuses as a rate.
double ExtendedToDouble(ByteSpan b) {
  if (b.size() < 10) return 0;
  const int exponent = (b[0] & 0x7F) << 8 | b[1];
  const std::uint64_t mantissa = LoadBe64(b.data() + 2);
  if ((b[0] & 0x80) != 0 || exponent == 0x7FFF || mantissa == 0) return 0;
  const double value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
  return std::isfinite(value) ? value : 0;
}

bool LooksLikeAiff(ByteSpan b) {
  return b.size() >= 12 && std::memcmp(b.data(), "FORM", 4) == 0 &&
         (std::memcmp(b.data() + 8, "AIFF", 4) == 0 || std::memcmp(b.data() + 8, "AIFC", 4) == 0);
}

// The content probe uses this function too, so a new reason to return nullopt also stops such
// files from being recognized as AIFF.
std::optional<AiffLayout> ReadAiffLayout(const ByteSource& source, Diagnostics& diagnostics) {
  std::uint8_t head[12] = {};
  if (source.ReadAt(0, head, sizeof head) != 12 || !LooksLikeAiff(head)) {
    diagnostics.Note("not-aiff", 0, "the file does not begin with an AIFF or AIFF-C FORM");
    return std::nullopt;
  }
  AiffLayout layout;
  layout.aifc = head[11] == 'C';
  layout.fileLength = source.Size();
  RiffReader riff(source, ByteOrder::Big);
  RiffChunk form;
  // Ids are handled as little-endian codes although the sizes are big-endian; StoreLe32 below puts
  // an id's characters back in file order.
  if (!riff.FindRiff(LoadLe32(head + 8), form, {kFourCCForm}) || form.HeaderOffset() != 0) return std::nullopt;
  layout.formEnd = std::min(form.DataEnd(), layout.fileLength);
  if (form.DataEnd() > layout.fileLength) layout.cut = true;
  RiffChunk found;
  while (riff.Descend(found, form)) {
    if (layout.chunks.size() >= kMaxAiffChunks) {
      diagnostics.Note("too-many-chunks", found.HeaderOffset(), "more chunks than an AIFF file is read for");
      return std::nullopt;
    }
    AiffChunk chunk;
    StoreLe32(reinterpret_cast<std::uint8_t*>(chunk.id.data()), found.id);
    chunk.offset = found.HeaderOffset();
    chunk.size = static_cast<std::uint32_t>(found.size);
    if (found.DataEnd() > layout.fileLength) {
      layout.cut = true;
      diagnostics.Note("chunk-overrun", chunk.offset, [&] {
        return "the chunk \"" + std::string(chunk.Id()) + "\" runs past the end of the file";
      });
    }
    found.padMissing = riff.PadByteMissing(found, form);
    // True only when padding follows the data and its byte lies inside the file.
    chunk.padByte = found.PaddedEnd() != found.DataEnd() && found.DataEnd() < layout.fileLength;
    layout.chunks.push_back(chunk);
    riff.Seek(found.PaddedEnd());
  }
  const AiffChunk* comm = layout.Find("COMM");
  // 18 bytes is what ParseCommon needs, and 4096 bounds the buffer allocated below. The end may
  // pass the file's length by one, but the read still demands every byte of the chunk's data.
  if (comm == nullptr || comm->size < 18 || comm->size > 4096 || comm->End() > layout.fileLength + 1) {
    diagnostics.Note("no-aiff-common", 12, "the AIFF file has no whole COMM chunk");
    return std::nullopt;
  }
  std::vector<std::uint8_t> common(comm->size);
  if (source.ReadAt(comm->DataOffset(), common.data(), common.size()) != comm->size ||
      !ParseCommon(common, layout.aifc, layout.common)) {
    diagnostics.Note("no-aiff-common", comm->offset, "the AIFF COMM chunk names no channels or no rate");
    return std::nullopt;
  }
  const AiffChunk* sound = layout.Find("SSND");
  if (sound == nullptr) {
    // A file of no sample frames may leave its SSND chunk out.
    if (layout.common.sampleFrames == 0) return layout;
    diagnostics.Note("no-aiff-sound", 12, "the AIFF file has no SSND chunk");
    return std::nullopt;
  }
  std::uint8_t offsets[8] = {};
  if (sound->size < 8 || source.ReadAt(sound->DataOffset(), offsets, 8) != 8) {
    diagnostics.Note("no-aiff-sound", sound->offset, "the AIFF SSND chunk is too short for its header");
    return std::nullopt;
  }
  const std::int64_t dataEnd = std::min(sound->DataOffset() + sound->size, layout.fileLength);
  // The samples follow the 8-byte header plus the offset in its first four bytes: a chunk of 1008
  // bytes with offset 16 holds 984 sound bytes. Adding in 64 bits avoids wraparound, and the limit
  // to dataEnd keeps soundBytes from going negative.
  layout.soundStart = std::min(sound->DataOffset() + 8 + std::int64_t{LoadBe32(offsets)}, dataEnd);
  layout.soundBytes = dataEnd - layout.soundStart;
  return layout;
}

}  // namespace audioinfo
