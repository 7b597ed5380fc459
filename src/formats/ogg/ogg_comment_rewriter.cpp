/*
 * Saves new comments into the first stream of an Ogg Vorbis file, by a patch over the old header
 * pages or by a full copy that takes the file's place. WriteOggVorbisFile drives both:
 * OggCommentSave reads the headers, the state's fields are merged into the old entries, and
 * Rewrite runs only when InPlacePatch gives nothing. ReadHeaders must succeed first, because the
 * later steps use the state it fills. RewriteOggComments takes the copying path alone, into a sink
 * of the caller's. Failures travel as kOggRewrite codes and become sentences or system errors at
 * the end.
 */
#include "formats/ogg/ogg_comment_rewriter.h"

#include <cerrno>
#include <new>

#include "formats/ogg/ogg_header_patch.h"
#include "formats/ogg/ogg_link_copier.h"
#include "formats/ogg/ogg_page_scan.h"
#include "formats/ogg/ogg_repager.h"
#include "platform/file.h"

namespace audioinfo {
namespace {

// The header pages, in the layout whose page count matches the input's
// where one does, so the audio pages after them keep their numbers.
bool BuildHeaderPages(const CommentRewriteState& st, const std::vector<unsigned char>& comment,
                      std::vector<std::uint8_t>& out, int& pages) {
  // Each try needs a new stream and an emptied buffer, since the try before has already put its
  // pages into them.
  for (bool apart : {false, true}) {
    OggOutputStream os(st.serial);
    out.clear();
    if (!PageOggHeaders(os, st, comment, apart, out, pages)) return false;
    if (pages == static_cast<int>(st.headerPages.size())) return true;
  }
  // Neither layout kept the page count, and the buffer now holds the second one. The first layout
  // is built again, and the caller renumbers the audio pages.
  OggOutputStream os(st.serial);
  out.clear();
  return PageOggHeaders(os, st, comment, false, out, pages);
}

// The usual case: header pages from libogg, the link's audio pages copied
// as they are (renumbered only when the header's page count changed), and
// the rest of the file copied unchanged.
int CopyAfterNewHeaders(const ByteSource& input, OggOutputWriter& writer, BufferedReader& reader,
                        const CommentRewriteState& st, const std::vector<unsigned char>& comment,
                        Diagnostics& diagnostics) {
  std::vector<std::uint8_t> headerPages;
  int pages = 0;
  if (!BuildHeaderPages(st, comment, headerPages, pages)) return kOggRewriteBadHeaders;
  writer.Append(headerPages.data(), headerPages.size());
  // The shift is unsigned and may wrap. With a last header sequence of 2, four new pages give 4 -
  // 3 = 1, while two give 2 - 3 = 0xFFFFFFFF, which lowers a 32-bit page number by one when added.
  const std::uint32_t shift = static_cast<std::uint32_t>(pages) - (st.lastHeaderSequence() + 1);
  std::int64_t linkEnd = 0;
  FirstLinkCopier copier(input, reader, writer, diagnostics);
  if (int copied = copier.Copy(st, shift, linkEnd); copied != kOggRewriteDone) return copied;
  writer.CopyRange(input, linkEnd, reader.Size() - linkEnd);
  return kOggRewriteDone;
}

// Each entry counts its text and the 4-byte length stored before it, so "ARTIST=Abc" comes to 10 +
// 4 = 14 bytes. The vendor text is not counted.
std::int64_t EntryBytes(std::span<const std::string> entries) {
  std::int64_t total = 0;
  for (const std::string& entry : entries) total += static_cast<std::int64_t>(entry.size() + 4);
  return total;
}

WriteOutcome Refusal(int result) { return WriteOutcome::Refused(OggRewriteReason(result)); }

// An errno of 0 means the failed call left no reason; EIO stands in so that the outcome still
// carries an error.
WriteOutcome SaveFailure(int error, const char* operation) {
  return WriteOutcome::SystemError(error != 0 ? error : EIO, operation);
}

}  // namespace

std::string OggRewriteReason(int result) {
  switch (result) {
    case kOggRewriteBadHeaders: return "the Vorbis headers can't be read";
    case kOggRewriteMultiplexed: return "the first link is interleaved with other streams";
    case kOggRewriteTooLarge: return "the new comment header would be larger than 64 MiB";
    case kOggRewriteIoFailed: return "a read or write failed while the stream was copied";
    case kOggRewriteFalsePageStart:
      return "the bytes before the first Ogg page hold what looks like the start of a page; with the headers grown, "
             "readers would take it for the stream";
    default: return {};
  }
}

// The input and the diagnostics are held by reference and must outlive this object. The reader is
// declared before the page sync that is built on it.
OggCommentSave::OggCommentSave(const ByteSource& input, Diagnostics& diagnostics)
    : input_(input), diagnostics_(diagnostics), reader_(input), sync_(reader_),
      st_(std::make_unique<CommentRewriteState>()) {}

int OggCommentSave::ReadHeaders() {
  const int result = ReadOggHeaders(sync_, *st_, diagnostics_);
  if (result != kOggRewriteDone) return result;
  // Pages that read well can still carry a malformed comment packet. In that case old_ keeps its
  // former value and the stream counts as unreadable.
  std::optional<VorbisComments> parsed =
      ParseVorbisCommentPacket(st_->commentPacket, diagnostics_, st_->headerPages.front().offset);
  if (!parsed) return kOggRewriteBadHeaders;
  old_ = std::move(*parsed);
  return kOggRewriteDone;
}

std::optional<FilePatch> OggCommentSave::InPlacePatch(const VorbisComments& updated) const {
  return PlanOggHeaderPatch(*st_, updated);
}

int OggCommentSave::Rewrite(OggSink& output, const VorbisComments& updated) {
  // The size is checked before the packet is built, so an oversized set of entries costs no large
  // allocation.
  if (EntryBytes(updated.entries) > kMaxOggHeaderBytes) return kOggRewriteTooLarge;
  std::optional<std::vector<std::uint8_t>> comment = BuildVorbisCommentPacket(updated);
  if (!comment) return kOggRewriteTooLarge;
  OggOutputWriter writer(output);
  // Bytes before the first page (an ID3v2 tag some taggers put there) are
  // the user's: they stay where they were.
  if (const std::int64_t leading = st_->headerPages.front().offset; leading > 0) {
    // The check comes before the first write, so this refusal leaves the output empty.
    if (HoldsOggCapturePattern(input_, leading)) return kOggRewriteFalsePageStart;
    diagnostics_.Note("ogg-leading-bytes-kept", 0, [&] {
      return std::to_string(leading) + " bytes before the first Ogg page are kept as they are";
    });
    writer.CopyRange(input_, 0, leading);
  }
  std::int64_t linkEnd = 0;
  int result = kOggRewriteDone;
  // Here audio shares a page with the end of the setup header, so that page can't be copied whole
  // behind new headers and the link is paged anew.
  if (st_->audioOnSetupPage) {
    FirstLinkRepager repager(sync_, *st_, writer, diagnostics_);
    result = repager.Repage(*comment, linkEnd);
    if (result == kOggRewriteDone) writer.CopyRange(input_, linkEnd, reader_.Size() - linkEnd);
  } else {
    result = CopyAfterNewHeaders(input_, writer, reader_, *st_, *comment, diagnostics_);
  }
  if (result != kOggRewriteDone) return result;
  // Results of the single appends and copies are not looked at above; a failure on either side has
  // to be caught here, before the copy counts as complete.
  if (!writer.Finish() || input_.ioError() != 0) return kOggRewriteIoFailed;
  return kOggRewriteDone;
}

// The vendor text comes from the input, so the headers are read before the new comments can be put
// together.
int RewriteOggComments(const ByteSource& input, OggSink& output, std::span<const std::string> entries,
                       Diagnostics& diagnostics) {
  if (EntryBytes(entries) > kMaxOggHeaderBytes) return kOggRewriteTooLarge;
  OggCommentSave save(input, diagnostics);
  if (int result = save.ReadHeaders(); result != kOggRewriteDone) return result;
  VorbisComments updated{save.oldComments().vendor, {entries.begin(), entries.end()}};
  return save.Rewrite(output, updated);
}

WriteOutcome WriteOggVorbisFile(AudioState& state, const Path& path) {
  try {
    // errno is cleared so that a value left by an earlier call is not reported as the reason for
    // this one.
    errno = 0;
    auto file = File::Open(path, File::Access::ReadWrite);
    if (!file) return SaveFailure(errno, "opening the file for writing");
    OggCommentSave save(*file, state.diagnostics);
    if (int result = save.ReadHeaders(); result != kOggRewriteDone) {
      // A failed read can look like damaged headers, so the file's I/O error is asked for before
      // the stream is blamed.
      return file->ioError() != 0 ? SaveFailure(file->ioError(), "reading the file") : Refusal(result);
    }
    const VorbisComments& old = save.oldComments();
    VorbisComments updated{old.vendor, MergeVorbisComments(old.entries, state)};
    // The lists are compared in order, so the same comments in another order count as a change.
    if (updated.entries == old.entries) return WriteOutcome::Success();  // nothing to change
    if (std::optional<FilePatch> patch = save.InPlacePatch(updated)) {
      return ApplyFilePatches(*file, PatchPlan{{std::move(*patch)}, -1});
    }
    errno = 0;
    auto replacement = ReplacementFile::CreateBeside(path);
    if (!replacement) return SaveFailure(errno, "creating the temporary file");
    // An uncommitted replacement is removed, leaving the file as it was.
    FileSink sink(replacement->file());
    errno = 0;
    if (int result = save.Rewrite(sink, updated); result != kOggRewriteDone) {
      if (result == kOggRewriteIoFailed) {
        // The input's own error goes first; errno is used when reading was not what failed.
        return SaveFailure(file->ioError() != 0 ? file->ioError() : errno, "writing the new file");
      }
      return Refusal(result);
    }
    // A read that failed on the way (the length included) would leave the copy short.
    if (file->ioError() != 0) return SaveFailure(file->ioError(), "reading the file");
    // The old file is closed before the new one takes its name, as an open handle can block the
    // replacement on Windows.
    file->Close();
    return replacement->Commit();
  } catch (const std::bad_alloc&) {
    return WriteOutcome::SystemError(ENOMEM, "holding the stream's headers");
  }
}

}  // namespace audioinfo
