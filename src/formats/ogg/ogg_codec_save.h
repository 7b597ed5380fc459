// Saves new header packets (a new comment header, and for Ogg FLAC the
// metadata packets after it) into the first stream of an Ogg file whose
// headers ReadOggStreamHeaders read: over the old header pages in place
// when they fit there with the first changed packet padded, else into a new
// file with new header pages, the stream's audio pages copied as they are
// (renumbered when the header's page count changed) and the rest of the
// file unchanged, which replaces the old one.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "audioinfo/diagnostics.h"
#include "formats/ogg/ogg_header_patch.h"
#include "formats/ogg/ogg_output.h"
#include "formats/ogg/ogg_stream_headers.h"
#include "platform/file.h"
#include "platform/write_outcome.h"

namespace audioinfo {

struct OggHeaderUpdate {
  // Header packets 1 and on as the new file has them.
  std::vector<std::vector<std::uint8_t>> packets;
  // For a save in place: packet 1 made with padding bytes (none when the
  // codec can't pad it); the others are taken as they are.
  std::function<std::optional<std::vector<std::uint8_t>>(std::size_t padding)> padded;
  // A new first packet of the old one's length (an Ogg FLAC mapping header
  // with a new packet count), written over the first page; such an update
  // is never saved in place.
  std::optional<std::vector<std::uint8_t>> first;
};

// What a save of a state puts into a stream whose headers were read: a
// refusal, nothing (the comments are the stream's), or the update.
struct OggCodecSavePlan {
  WriteOutcome outcome;
  bool unchanged = false;
  OggHeaderUpdate update;
};

// The whole new file into the sink; empty on success, else why not.
std::string RewriteOggStreamHeaders(const ByteSource& input, OggSink& output, const OggStreamHeaders& headers,
                                    const OggHeaderUpdate& update, Diagnostics& diagnostics);

// The patch that puts the update over the old header pages, when it fits.
std::optional<FilePatch> PlanOggStreamHeadersInPlace(const OggStreamHeaders& headers, const OggHeaderUpdate& update);

// Saves the update into the file it was read from: in place when it fits,
// else by replacement.
WriteOutcome SaveOggStreamHeaders(File& file, const Path& path, const OggStreamHeaders& headers,
                                  const OggHeaderUpdate& update, Diagnostics& diagnostics);

// A codec's save from start to end: the file opened, its header packets
// read (a stream the codec's reader would not take is refused, `refusal`
// before why), the save planned and, unless nothing changed, carried out.
using OggCodecPlanner = OggCodecSavePlan (*)(const OggStreamHeaders& headers, const AudioState& state,
                                             Diagnostics& diagnostics);
WriteOutcome WriteOggCodecFile(AudioState& state, const Path& path, const HeaderCount& count,
                               std::string_view refusal, OggCodecPlanner plan);

}  // namespace audioinfo
