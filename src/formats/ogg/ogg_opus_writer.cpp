/*
 * Saves changed fields into the OpusTags packet of an Ogg Opus file. WriteOggOpusFile hands the
 * work to the shared WriteOggCodecFile, with OpusHeaderCount to recognise the stream and
 * PlanOggOpusSave to supply the new packet. The plan comes back as a refusal, as unchanged, or
 * with the packet to write.
 */
#include "formats/ogg/ogg_opus_writer.h"

#include <cerrno>
#include <new>

#include "formats/ogg/ogg_codec_save.h"
#include "formats/ogg/ogg_opus_reader.h"
#include "formats/ogg/opus_headers.h"
#include "formats/tags/vorbis_comment_set.h"
#include "platform/buffered_reader.h"
#include "platform/file.h"

namespace audioinfo {

OggCodecSavePlan PlanOggOpusSave(const OggStreamHeaders& headers, const AudioState& state, Diagnostics& diagnostics) {
  OggCodecSavePlan plan;
  std::optional<OpusTags> old = ParseOpusTags(headers.packets[1], diagnostics, headers.pages.front().offset);
  if (!old) {
    plan.outcome = WriteOutcome::Refused("no Ogg Opus stream this component takes: the OpusTags header is damaged");
    return plan;
  }
  // Vendor and kept trailer are carried over from the old packet; only the entries are merged with
  // the state.
  OpusTags updated{{old->comments.vendor, MergeVorbisComments(old->comments.entries, state)}, old->keptTrailer};
  // Compared before any packet is built, so a save that changes no comment ends here.
  if (SameVorbisCommentSet(updated.comments.entries, old->comments.entries)) {
    plan.unchanged = true;
    return plan;
  }
  std::optional<std::vector<std::uint8_t>> packet = BuildOpusTags(updated);
  if (!packet) {
    plan.outcome = WriteOutcome::Refused("the comments would be larger than OpusTags holds");
    return plan;
  }
  plan.update.packets = {std::move(*packet)};
  // Padding after data an editor must keep would become part of it.
  if (updated.keptTrailer.empty()) {
    // The lambda holds its own copy of the tags because it leaves this function inside the plan.
    plan.update.padded = [updated](std::size_t padding) { return BuildOpusTags(updated, padding); };
  }
  return plan;
}

WriteOutcome WriteOggOpusFile(AudioState& state, const Path& path) {
  return WriteOggCodecFile(state, path, OpusHeaderCount, "no Ogg Opus stream this component takes: ", PlanOggOpusSave);
}

}  // namespace audioinfo
