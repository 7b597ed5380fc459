// Rewrites the comment header of an Ogg Vorbis file's first stream. The new
// header pages are built through libogg; the audio pages that follow are
// copied as they are, so no packet, granule position or later link changes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "audioinfo/audio_state.h"
#include "audioinfo/types.h"
#include "platform/file.h"

namespace audioinfo {

// One comment as written: the key and its 8-bit value.
using OggComment = std::pair<std::string, std::string>;

// The state's texts, year and track, in the order and spelling written.
std::vector<OggComment> BuildOggCommentList(const AudioState& state);

// Any result but kOggRewriteDone leaves the output unusable (empty when the
// headers could not be read): the caller discards it.
enum OggRewriteResult : int {
  kOggRewriteDone = 1,
  kOggRewriteBadHeaders = -1,   // the Vorbis header packets can't be read; nothing written
  kOggRewriteMultiplexed = -2,  // other streams interleave with the first link
  kOggRewriteTooLarge = -3,     // the new comment header would be unreasonably large; nothing written
  kOggRewriteIoFailed = -4,     // a read or write failed part-way
};

// Copies input to output with the first stream's comments replaced by the
// list; the vendor text, the identification and setup headers and every
// audio page stay as they were.
int RewriteOggComments(const File& input, File& output, const std::vector<OggComment>& comments);

// Puts the state's comments into the file. The file is replaced only when
// the whole new file was written and synced; otherwise it stays as it was.
void WriteOggVorbisFile(AudioState& state, const Path& path);

}  // namespace audioinfo
