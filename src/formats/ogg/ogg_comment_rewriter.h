// Saves the comment header of an Ogg Vorbis file's first stream. When the
// new header fits the old header pages, only those pages are rewritten in
// place; otherwise the file is copied with new header pages built through
// libogg and the audio pages that follow copied as they are, so no packet,
// granule position or later link changes.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "audioinfo/audio_state.h"
#include "audioinfo/diagnostics.h"
#include "audioinfo/types.h"
#include "formats/ogg/ogg_headers.h"
#include "formats/ogg/ogg_output.h"
#include "formats/ogg/ogg_page_sync.h"
#include "formats/tags/vorbis_comments.h"
#include "platform/buffered_reader.h"
#include "platform/byte_source.h"
#include "platform/file_patch.h"
#include "platform/write_outcome.h"

namespace audioinfo {

// One save of the comments of an input: its headers read once, then either
// a patch of the header pages or a whole new copy.
class OggCommentSave {
 public:
  OggCommentSave(const ByteSource& input, Diagnostics& diagnostics);

  // kOggRewriteDone, or why the stream can't be saved.
  int ReadHeaders();
  // The comments the input holds (after ReadHeaders succeeded).
  const VorbisComments& oldComments() const { return old_; }
  // The header pages with the updated comments over the old ones, when they fit.
  std::optional<FilePatch> InPlacePatch(const VorbisComments& updated) const;
  // Writes the whole file with the updated comments to the output.
  int Rewrite(OggSink& output, const VorbisComments& updated);

 private:
  const ByteSource& input_;
  Diagnostics& diagnostics_;
  BufferedReader reader_;
  OggPageSync sync_;
  std::unique_ptr<CommentRewriteState> st_;
  VorbisComments old_;
};

// The sentence for a result that is not kOggRewriteDone.
std::string OggRewriteReason(int result);

// Copies input to output with the first stream's comments replaced by the
// entries; the vendor text, the identification and setup headers and every
// audio page stay as they were.
int RewriteOggComments(const ByteSource& input, OggSink& output, std::span<const std::string> entries,
                       Diagnostics& diagnostics);

// Puts the state's fields into the file: the fields the host changed are
// replaced, every other comment is kept. A save that can't be made leaves
// the file as it was and says why.
WriteOutcome WriteOggVorbisFile(AudioState& state, const Path& path);

}  // namespace audioinfo
