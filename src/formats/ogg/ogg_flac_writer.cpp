/*
 * Plans and carries out the save of comments and pictures into an Ogg FLAC stream.
 * WriteOggFlacFile hands PlanOggFlacSave to the shared WriteOggCodecFile, which opens the file and
 * reads its headers. The plan edits a copy of the metadata packets without the mapping header, so
 * header packet i is entry i - 1 there. It replaces the comment block, then the pictures, compares
 * the result with the old packets, and only then corrects the packet count and the last-block
 * flags.
 */
#include "formats/ogg/ogg_flac_writer.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "formats/flac/flac_save_plan.h"
#include "formats/ogg/ogg_codec_save.h"
#include "formats/ogg/ogg_flac_pictures.h"
#include "formats/ogg/ogg_flac_reader.h"
#include "formats/tags/vorbis_comment_set.h"
#include "platform/buffered_reader.h"
#include "platform/file.h"

namespace audioinfo {
namespace {

using Packets = std::vector<std::vector<std::uint8_t>>;

// The mapping header's count of metadata packets is 16 bits; a reader takes
// at most 1023 of them.
constexpr std::size_t kMaxMetadataPackets = 1023;

WriteOutcome Refused(std::string why) { return WriteOutcome::Refused("no Ogg FLAC stream this component takes: " + why); }

// The metadata packets with the PICTURE packets that parse replaced by the
// new ones, where the first of them stood, else after the comment packet.
Packets WithPicturePackets(const Packets& metadata, const OggStreamHeaders& headers, Packets pictures,
                           std::size_t commentAt) {
  std::vector<bool> isPicture(metadata.size(), false);
  for (const OggFlacPicturePacket& found : OggFlacPicturePackets(headers, nullptr)) isPicture[found.packet - 1] = true;
  const auto first = std::find(isPicture.begin(), isPicture.end(), true);
  // With comment, picture, padding, picture, the place is 1 and the result is comment, new
  // pictures, padding. Without an old picture and with the comment at 0, it is 1 as well.
  const std::size_t place = first != isPicture.end() ? static_cast<std::size_t>(first - isPicture.begin()) : commentAt + 1;
  Packets out;
  out.reserve(metadata.size() + pictures.size());
  // The loop runs one step past the end, so the new pictures can also follow the last packet.
  for (std::size_t i = 0; i <= metadata.size(); ++i) {
    if (i == place) std::move(pictures.begin(), pictures.end(), std::back_inserter(out));
    if (i < metadata.size() && !isPicture[i]) out.push_back(metadata[i]);
  }
  return out;
}

// The last-metadata-block flag on the last packet only.
void MarkLastBlock(Packets& metadata) {
  for (std::size_t i = 0; i < metadata.size(); ++i) {
    if (metadata[i].empty()) continue;
    const bool last = i + 1 == metadata.size();
    // The top bit of a block's first byte is the flag and the lower seven are its type: a comment
    // block that is no longer last goes from 0x84 to 0x04.
    metadata[i][0] = static_cast<std::uint8_t>((metadata[i][0] & 0x7F) | (last ? 0x80 : 0));
  }
}

}  // namespace

OggCodecSavePlan PlanOggFlacSave(const OggStreamHeaders& headers, const AudioState& state, Diagnostics& diagnostics) {
  OggCodecSavePlan plan;
  const int at = OggFlacCommentPacket(headers);
  if (at < 0) {
    plan.outcome = Refused("the stream has no Vorbis comment block");
    return plan;
  }
  const auto& packet = headers.packets[static_cast<std::size_t>(at)];
  std::optional<VorbisComments> old = ParseFlacCommentBody(
      ByteSpan(packet.data() + kFlacBlockHeaderSize, packet.size() - kFlacBlockHeaderSize), diagnostics, -1);
  if (!old) {
    plan.outcome = Refused("the Vorbis comment block is damaged");
    return plan;
  }
  OggFlacPicturePlan pictures = PlanOggFlacPictures(headers, state);
  // The refusal is tested first, since the packets are absent both for a refusal and for unchanged
  // pictures.
  if (!pictures.refusal.empty()) {
    plan.outcome = WriteOutcome::Refused(pictures.refusal);
    return plan;
  }
  // Pictures written as PICTURE packets take the place of picture comments.
  const PictureHome home = pictures.packets ? PictureHome::Elsewhere : PictureHome::Untouched;
  VorbisComments updated{old->vendor, MergeVorbisComments(old->entries, state, home)};
  const Packets before(headers.packets.begin() + 1, headers.packets.end());
  Packets after = before;
  const auto commentAt = static_cast<std::size_t>(at - 1);
  // When the comments count as the same, the file's own block stays byte for byte, which lets the
  // comparison below find nothing changed.
  if (!SameVorbisCommentSet(updated.entries, old->entries)) {
    std::optional<std::vector<std::uint8_t>> block = BuildFlacCommentBlock(updated, ParseFlacBlockHeader(packet.data()).last);
    if (!block) {
      plan.outcome = WriteOutcome::Refused("the comments would not fit a FLAC metadata block (16 MiB)");
      return plan;
    }
    after[commentAt] = std::move(*block);
  }
  // Pictures go in after the comment block is replaced, because inserting or removing packets can
  // shift the index commentAt stands for.
  if (pictures.packets) after = WithPicturePackets(after, headers, std::move(*pictures.packets), commentAt);
  // The comparison comes before the flags are set, so a difference in the flags alone does not
  // cause a save.
  if (after == before) {
    plan.unchanged = true;
    return plan;
  }
  // This limit also keeps the count within the 16 bits it is stored in.
  if (after.size() > kMaxMetadataPackets) {
    plan.outcome = WriteOutcome::Refused("more metadata packets than an Ogg FLAC stream holds (1023)");
    return plan;
  }
  if (after.size() != before.size()) {
    // The mapping header counts the metadata packets.
    std::vector<std::uint8_t> first = headers.packets.front();
    // The count follows the 5-byte signature and two version bytes. Adding one picture to two
    // metadata packets stores 00 03 at bytes 7 and 8.
    StoreBe16(first.data() + 7, static_cast<std::uint16_t>(after.size()));
    plan.update.first = std::move(first);
  }
  MarkLastBlock(after);
  plan.update.packets = std::move(after);
  // A comment block can't be padded: in place only when the packets keep their lengths.
  if (at == 1 && !plan.update.first) {
    // The function keeps its own copy of the block, taken after the last-block flag was set, so it
    // matches the packet in the update.
    plan.update.padded = [block = plan.update.packets.front()](std::size_t padding) {
      return padding == 0 ? std::optional<std::vector<std::uint8_t>>(block) : std::nullopt;
    };
  }
  return plan;
}

// The prefix is the one Refused uses, so a stream turned down while its headers are read and one
// turned down by the plan are reported alike.
WriteOutcome WriteOggFlacFile(AudioState& state, const Path& path) {
  return WriteOggCodecFile(state, path, OggFlacHeaderCount, "no Ogg FLAC stream this component takes: ", PlanOggFlacSave);
}

}  // namespace audioinfo
