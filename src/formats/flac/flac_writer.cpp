/*
 * Saves an AudioState's tags into an existing FLAC file. WriteFlacFile reads the metadata afresh
 * from the opened file, plans pictures before comments because the picture plan decides what
 * becomes of picture comments, and stops early when nothing would change. It then tries a patch in
 * place and falls back to Rewrite, which builds a replacement beside the file. Refusals come
 * before the first byte is written, so a refused save leaves the file as it was.
 */
#include "formats/flac/flac_writer.h"

#include <cerrno>
#include <new>

#include "formats/flac/flac_metadata.h"
#include "formats/flac/flac_picture_plan.h"
#include "formats/flac/flac_save_plan.h"
#include "formats/tags/vorbis_comment_set.h"
#include "platform/file.h"
#include "platform/file_patch.h"

namespace audioinfo {
namespace {

// The vendor text of a comment block this component adds.
constexpr std::string_view kVendor = "AudioInformation2";

// errno may still be 0 after a failure, as callers clear it first; EIO then stands in, so a
// failure never carries the code 0.
WriteOutcome SaveFailure(int error, const char* operation) {
  return WriteOutcome::SystemError(error != 0 ? error : EIO, operation);
}

// The new file: the bytes before "fLaC", the new metadata, the frames.
WriteOutcome Rewrite(File& file, const Path& path, const FlacMetadata& metadata,
                     const std::vector<PlannedFlacBlock>& layout) {
  const BytePieces blocks = FlacMetadataPieces(layout);
  errno = 0;
  auto replacement = ReplacementFile::CreateBeside(path);
  if (!replacement) return SaveFailure(errno, "creating the temporary file");
  File& out = replacement->file();
  const std::int64_t lead = metadata.markerOffset;
  const std::int64_t audio = file.Size() - metadata.audioStart;
  errno = 0;
  // The frames land at lead + blocks.size(), which may differ from their old offset. The copy runs
  // to the end of the file, so a tag after the frames comes along.
  if ((lead > 0 && !CopyFileRange(file, 0, out, 0, lead)) || !WriteBytePieces(blocks, file, out, lead) ||
      !CopyFileRange(file, metadata.audioStart, out, lead + blocks.size(), audio)) {
    return SaveFailure(file.ioError() != 0 ? file.ioError() : errno, "writing the new file");
  }
  if (file.ioError() != 0) return SaveFailure(file.ioError(), "reading the file");
  // All ranges that blocks refers to have been copied by now, so the old file is no longer needed
  // when the new one takes its place.
  file.Close();
  return replacement->Commit();
}

// The layout is the file's blocks as they are (pictures rewritten to what
// they were).
bool KeepsEveryBlock(const FlacMetadata& metadata, const std::vector<PlannedFlacBlock>& layout) {
  if (layout.size() != metadata.blocks.size()) return false;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    // Compares addresses: a fresh block has a null old and counts as a change even if its bytes
    // equal the file's.
    if (layout[i].old != &metadata.blocks[i]) return false;
  }
  return true;
}

}  // namespace

WriteOutcome WriteFlacFile(AudioState& state, const Path& path) {
  try {
    errno = 0;
    auto file = File::Open(path, File::Access::ReadWrite);
    if (!file) return SaveFailure(errno, "opening the file for writing");
    FlacMetadata metadata;
    if (std::string why = ReadFlacMetadata(*file, metadata, state.diagnostics); !why.empty()) {
      if (file->ioError() != 0) return SaveFailure(file->ioError(), "reading the file");
      return WriteOutcome::Refused("no FLAC stream this component takes: " + why);
    }
    FlacPicturePlan pictures = PlanFlacPictures(metadata, state);
    if (!pictures.refusal.empty()) return WriteOutcome::Refused(pictures.refusal);
    // Pictures written as blocks take the place of picture comments.
    const PictureHome home = pictures.blocks ? PictureHome::Elsewhere : PictureHome::Untouched;
    const bool hadComments = metadata.commentBlock >= 0;
    VorbisComments updated{hadComments ? metadata.comments.vendor : std::string(kVendor),
                           MergeVorbisComments(metadata.comments.entries, state, home)};
    FlacBlockChanges changes;
    // For an unchanged set commentBlock stays empty, and PlanFlacLayout keeps the file's own block
    // byte for byte.
    if (!SameVorbisCommentSet(updated.entries, metadata.comments.entries)) {
      changes.commentBlock = BuildFlacCommentBlock(updated, false);
      if (!changes.commentBlock) return WriteOutcome::Refused("the comments would not fit a FLAC metadata block (16 MiB)");
    }
    changes.pictureBlocks = std::move(pictures.blocks);
    if (!changes.commentBlock && !changes.pictureBlocks) return WriteOutcome::Success();
    const std::vector<PlannedFlacBlock> layout = PlanFlacLayout(metadata, std::move(changes));
    if (KeepsEveryBlock(metadata, layout)) return WriteOutcome::Success();
    if (std::optional<FilePatch> patch = PlanFlacLayoutInPlace(metadata, layout, *file)) {
      return ApplyFilePatches(*file, PatchPlan{{std::move(*patch)}, -1});
    }
    // A missing patch means either that no padding fits or that a read failed; only the first may
    // go on to a rewrite.
    if (file->ioError() != 0) return SaveFailure(file->ioError(), "reading the file");
    return Rewrite(*file, path, metadata, layout);
  } catch (const std::bad_alloc&) {
    return WriteOutcome::SystemError(ENOMEM, "holding the file's metadata");
  }
}

}  // namespace audioinfo
