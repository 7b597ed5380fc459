/*
 * Turns the PICTURE packets of an Ogg FLAC stream into pictures of the state, and plans the
 * packets a save puts in their place. Both start from OggFlacPicturePackets, which pairs the
 * parsed fields with the packet's index. Only the read hands it diagnostics, so a save does not
 * note a damaged packet again.
 */
#include "formats/ogg/ogg_flac_pictures.h"

#include "formats/flac/flac_metadata.h"
#include "formats/flac/flac_picture_plan.h"
#include "model/tag_state.h"

namespace audioinfo {

std::vector<OggFlacPicturePacket> OggFlacPicturePackets(const OggStreamHeaders& headers, Diagnostics* diagnostics) {
  std::vector<OggFlacPicturePacket> found;
  for (std::size_t i = 1; i < headers.packets.size(); ++i) {
    const std::vector<std::uint8_t>& packet = headers.packets[i];
    // The size test must come first, as the header parser is given a bare pointer.
    if (packet.size() < kFlacBlockHeaderSize || ParseFlacBlockHeader(packet.data()).type != kFlacPicture) continue;
    const ByteSpan body(packet.data() + kFlacBlockHeaderSize, packet.size() - kFlacBlockHeaderSize);
    if (std::optional<FlacPictureFields> fields = ParseFlacPictureFields(body, body.size())) {
      found.push_back({i, std::move(*fields)});
    } else if (diagnostics) {
      diagnostics->Note("flac-picture-invalid", -1, "a PICTURE packet's fields run past it: kept as it is");
    }
  }
  return found;
}

void ReadOggFlacPictures(const OggStreamHeaders& headers, AudioState& state) {
  for (OggFlacPicturePacket& found : OggFlacPicturePackets(headers, &state.diagnostics)) {
    // The image offset counts from the block's body, so the 4-byte block header is added: 42 in
    // the body is 46 in the packet.
    const std::size_t within = kFlacBlockHeaderSize + found.fields.imageOffset;
    Picture picture = std::move(found.fields.picture);
    const std::int64_t offset = OggHeaderBytesOffset(headers, found.packet, within, picture.size);
    if (offset < 0) {
      const std::vector<std::uint8_t>& packet = headers.packets[found.packet];
      const auto begin = packet.begin() + static_cast<std::ptrdiff_t>(within);
      picture.data.assign(begin, begin + static_cast<std::ptrdiff_t>(picture.size));
    }
    AddReadPicture(state, std::move(picture), offset);
  }
}

OggFlacPicturePlan PlanOggFlacPictures(const OggStreamHeaders& headers, const AudioState& state) {
  const std::vector<OggFlacPicturePacket> inFile = OggFlacPicturePackets(headers, nullptr);
  std::vector<FlacPictureFields> fields;
  fields.reserve(inFile.size());
  for (const OggFlacPicturePacket& found : inFile) fields.push_back(found.fields);
  PictureBlockPlan plan = PlanPictureBlocks(fields, state);
  // No blocks means either no change or a refusal; the refusal text tells them apart.
  if (!plan.blocks) return {std::nullopt, std::move(plan.refusal)};
  std::vector<std::vector<std::uint8_t>> packets;
  packets.reserve(plan.blocks->size());
  for (PictureBlockChoice& choice : *plan.blocks) {
    // `kept` indexes the parsed pictures, not the packets: if it is 1 and inFile[1].packet is 3,
    // header packet 3 is copied byte for byte.
    packets.push_back(choice.kept ? headers.packets[inFile[*choice.kept].packet] : std::move(choice.fresh));
  }
  return {std::move(packets), {}};
}

}  // namespace audioinfo
