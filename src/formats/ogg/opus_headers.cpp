/*
 * Decodes the two header packets of an Ogg Opus stream and lays the comment packet out again for
 * writing. Parser, builder and size function share one order of parts: magic, comment list, kept
 * trailer. A change to that layout has to be made in all three.
 */
#include "formats/ogg/opus_headers.h"

namespace audioinfo {
namespace {

constexpr std::string_view kHeadMagic = "OpusHead";
constexpr std::string_view kTagsMagic = "OpusTags";

}  // namespace

std::optional<OpusHead> ParseOpusHead(ByteSpan packet) {
  ByteCursor c(packet);
  if (!c.Expect(kHeadMagic)) return std::nullopt;
  OpusHead head;
  head.version = c.U8();
  head.channels = c.U8();
  head.preSkip = c.Le16();
  head.inputRate = c.Le32();
  head.outputGain = static_cast<std::int16_t>(c.Le16());
  head.mappingFamily = c.U8();
  // With 6 channels this steps over 8 bytes. The values are not kept, but a table cut short then
  // shows up in the failed() check.
  if (head.mappingFamily != 0) c.Skip(2 + static_cast<std::size_t>(head.channels));  // stream counts and mapping
  // Only the high four bits of the version must be zero, so 1 to 15 pass and 16 is refused.
  if (c.failed() || (head.version >> 4) != 0 || head.channels == 0) return std::nullopt;
  if (head.mappingFamily == 0 && head.channels > 2) return std::nullopt;
  return head;
}

std::optional<OpusTags> ParseOpusTags(ByteSpan packet, Diagnostics& diagnostics, std::int64_t offset) {
  ByteCursor c(packet);
  if (!c.Expect(kTagsMagic)) return std::nullopt;
  std::optional<VorbisComments> comments = ParseVorbisCommentList(c, diagnostics, offset);
  if (!comments) return std::nullopt;
  OpusTags tags{std::move(*comments), {}};
  ByteSpan rest = c.Rest();
  // Padding is dropped here, so a rebuilt packet has only the padding its caller asks for.
  if (!rest.empty() && (rest[0] & 1) != 0) tags.keptTrailer.assign(rest.begin(), rest.end());
  return tags;
}

std::size_t OpusTagsSize(const OpusTags& tags) {
  return kTagsMagic.size() + VorbisCommentListSize(tags.comments) + tags.keptTrailer.size();
}

std::optional<std::vector<std::uint8_t>> BuildOpusTags(const OpusTags& tags, std::size_t padding) {
  ByteWriter w;
  w.bytes().reserve(OpusTagsSize(tags) + padding);
  w.Chars(kTagsMagic);
  if (!AppendVorbisCommentList(w, tags.comments)) return std::nullopt;
  w.Raw(tags.keptTrailer.data(), tags.keptTrailer.size());
  w.Fill(padding, 0);
  return w.Take();
}

}  // namespace audioinfo
