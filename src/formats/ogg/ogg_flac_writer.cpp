#include "formats/ogg/ogg_flac_writer.h"

#include <cerrno>
#include <new>

#include "formats/flac/flac_save_plan.h"
#include "formats/ogg/ogg_codec_save.h"
#include "formats/ogg/ogg_flac_reader.h"
#include "formats/tags/vorbis_comment_set.h"
#include "platform/buffered_reader.h"
#include "platform/file.h"

namespace audioinfo {
namespace {

WriteOutcome Refused(std::string why) { return WriteOutcome::Refused("no Ogg FLAC stream this component takes: " + why); }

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
  VorbisComments updated{old->vendor, MergeVorbisComments(old->entries, state)};
  if (SameVorbisCommentSet(updated.entries, old->entries)) {
    plan.unchanged = true;
    return plan;
  }
  std::optional<std::vector<std::uint8_t>> block = BuildFlacCommentBlock(updated, ParseFlacBlockHeader(packet.data()).last);
  if (!block) {
    plan.outcome = WriteOutcome::Refused("the comments would not fit a FLAC metadata block (16 MiB)");
    return plan;
  }
  plan.update.packets.assign(headers.packets.begin() + 1, headers.packets.end());
  plan.update.packets[static_cast<std::size_t>(at - 1)] = *block;
  // A comment block can't be padded: in place only when it keeps its length.
  if (at == 1) {
    plan.update.padded = [block = *block](std::size_t padding) {
      return padding == 0 ? std::optional<std::vector<std::uint8_t>>(block) : std::nullopt;
    };
  }
  return plan;
}

WriteOutcome WriteOggFlacFile(AudioState& state, const Path& path) {
  return WriteOggCodecFile(state, path, OggFlacHeaderCount, "no Ogg FLAC stream this component takes: ", PlanOggFlacSave);
}

}  // namespace audioinfo
