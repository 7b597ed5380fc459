#include "support/wave_builder.h"

#include "support/byte_builder.h"

namespace audioinfo::test {

Bytes InfoList(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::vector<Bytes> chunks;
  for (const auto& [id, text] : fields) chunks.push_back(Chunk(id, ZText(text)));
  return List("LIST", "INFO", chunks);
}

Bytes DispChunk(std::string_view title) {
  return Chunk("DISP", ByteBuilder().U32LE(1).Text(title).U8(0).Build());
}

Bytes CueChunk(const std::vector<std::uint32_t>& positions) {
  ByteBuilder b;
  b.U32LE(static_cast<std::uint32_t>(positions.size()));
  std::uint32_t id = 1;
  for (std::uint32_t position : positions) {
    b.U32LE(id++).U32LE(position).Text("data").U32LE(0).U32LE(0).U32LE(position);
  }
  return Chunk("cue ", b.Build());
}

Bytes CueTextChunk(std::string_view id, std::uint32_t cueId, std::string_view text) {
  return Chunk(id, ByteBuilder().U32LE(cueId).Text(text).U8(0).Build());
}

Bytes LtxtChunk(const LtxtFields& f, const std::string* text) {
  ByteBuilder b;
  b.U32LE(f.cueId).U32LE(f.length).Text("rgn ").U16LE(f.country).U16LE(f.language).U16LE(f.dialect);
  b.U16LE(f.codePage).U32LE(0);
  if (text) b.Text(*text).U8(0);
  return Chunk("ltxt", b.Build());
}

Bytes AdtlList(const std::vector<Bytes>& chunks) { return List("LIST", "adtl", chunks); }

Bytes FormatChunk(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint32_t bytesPerSecond,
                  std::uint16_t blockAlign, std::uint16_t bits, const Bytes& extra) {
  ByteBuilder b;
  b.Bytes(WaveFormat(tag, channels, rate, bytesPerSecond, blockAlign, bits, static_cast<int>(extra.size())));
  b.Bytes(extra);
  return Chunk("fmt ", b.Build());
}

Bytes AviFile(const std::vector<AviStreamFixture>& streams) {
  std::vector<Bytes> hdrl = {Chunk("avih", Bytes(56, 0))};
  for (const AviStreamFixture& s : streams) {
    ByteBuilder strh;
    strh.Text(s.type).Zeros(28).U32LE(s.length).Zeros(20);
    std::vector<Bytes> strl = {Chunk("strh", strh.Build())};
    if (!s.format.empty()) strl.push_back(Chunk("strf", s.format));
    hdrl.push_back(List("LIST", "strl", strl));
  }
  return Riff("AVI ", {List("LIST", "hdrl", hdrl), List("LIST", "movi", {}), Chunk("idx1", {})});
}

}  // namespace audioinfo::test
