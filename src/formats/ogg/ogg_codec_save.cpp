/*
 * Saves new header packets into an Ogg stream whose audio stays as it is. WriteOggCodecFile opens
 * the file, reads the old headers and lets the codec's planner turn them into an update, which
 * SaveOggStreamHeaders then stores. That tries a patch over the existing header pages first; when
 * none can be planned, the whole stream is rewritten into a replacement file that is committed
 * only after the rewrite succeeded. Read errors are looked up on the input file itself and take
 * precedence over a refusal, so a failing disk isn't reported as an unsuitable stream.
 */
#include "formats/ogg/ogg_codec_save.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "formats/ogg/ogg_comment_rewriter.h"
#include "formats/ogg/ogg_link_copier.h"
#include "formats/ogg/ogg_page_scan.h"
#include "platform/file_patch.h"
#include "platform/file.h"
#include "platform/buffered_reader.h"

namespace audioinfo {
namespace {

// A failed step may leave errno at 0; EIO then stands in, so the outcome still carries an error
// code.
WriteOutcome SaveFailure(int error, const char* operation) {
  return WriteOutcome::SystemError(error != 0 ? error : EIO, operation);
}

// Pages for the packets after the first, numbered from the first page's on.
bool BuildHeaderPages(const OggStreamHeaders& headers, const OggHeaderUpdate& update, std::vector<std::uint8_t>& out,
                      int& pages) {
  OggOutputStream os(headers.serial);
  // The first packet goes in although its page is dropped: it takes page number 0, so the pages
  // kept in out start at 1.
  if (!os.ready() || !os.In(headers.packets[0], true, false, 0)) return false;
  std::vector<std::uint8_t> first;
  os.FlushAll(first);  // the first page is copied from the input instead
  for (std::size_t i = 0; i < update.packets.size(); ++i) {
    if (!os.In(std::vector<unsigned char>(update.packets[i].begin(), update.packets[i].end()), false, false,
               static_cast<ogg_int64_t>(i + 1))) {
      return false;
    }
  }
  if (headers.endedWithHeaders) os.MarkEnded();
  pages = os.FlushAll(out);
  // With a first page numbered 0 the new pages already carry the right numbers. Otherwise they go
  // on from it: a base of 7 turns pages 1 and 2 into 8 and 9.
  const std::uint32_t base = headers.pages.front().sequence;
  if (base == 0) return true;
  std::size_t at = 0;
  for (int k = 0; k < pages; ++k) {
    OggPageInfo page;
    if (ParseOggPageHeader(out.data() + at, out.size() - at, page) != 1) return false;
    RenumberOggPage(out.data() + at, page.length, base + 1 + static_cast<std::uint32_t>(k));
    at += page.length;
  }
  return true;
}

// The bytes up to the first page, then that page with the new first packet
// (of the old one's length) as its body.
bool WriteFirstPage(const ByteSource& input, OggOutputWriter& writer, const OggStreamHeaders& headers,
                    const std::vector<std::uint8_t>& packet) {
  const OggHeaderPage& first = headers.pages.front();
  // The page keeps its header and segment table, so the new packet must have the old one's length
  // and be the whole body.
  if (packet.size() != headers.packets.front().size() || first.bodyLength != static_cast<std::int64_t>(packet.size()) ||
      first.length > static_cast<std::int64_t>(kOggMaxPageSize)) {
    return false;
  }
  std::vector<std::uint8_t> page(static_cast<std::size_t>(first.length));
  if (input.ReadAt(first.offset, page.data(), page.size()) != first.length) return false;
  std::copy(packet.begin(), packet.end(), page.end() - static_cast<std::ptrdiff_t>(packet.size()));
  // An Ogg page's checksum covers its body, so sealing has to follow the copy.
  SealOggPage(page.data(), page.size());
  writer.CopyRange(input, 0, first.offset);
  writer.Append(page.data(), page.size());
  return true;
}

}  // namespace

std::optional<FilePatch> PlanOggStreamHeadersInPlace(const OggStreamHeaders& headers, const OggHeaderUpdate& update) {
  // The patch covers only the pages from the second on. A changed first packet, header pages with
  // other data between them or audio on a header page therefore rule it out.
  if (!update.padded || update.first || update.packets.empty() || !headers.firstPageAlone || headers.audioOnHeaderPage ||
      !headers.pagesContiguous || headers.pages.size() < 2) {
    return std::nullopt;
  }
  OggPacketsOverPages plan;
  plan.serial = headers.serial;
  plan.pages.assign(headers.pages.begin() + 1, headers.pages.end());
  plan.endsStream = headers.endedWithHeaders;
  plan.build = update.padded;
  // The front packet is handed over as a builder with its unpadded size as the least; the packets
  // behind it go over as they are.
  plan.least = update.packets.front().size();
  plan.rest.assign(update.packets.begin() + 1, update.packets.end());
  return PlanOggPacketsOverPages(plan);
}

// Returns an empty string on success, else the reason. Output may already be partly written by
// then, so the caller must discard it on failure.
std::string RewriteOggStreamHeaders(const ByteSource& input, OggSink& output, const OggStreamHeaders& headers,
                                    const OggHeaderUpdate& update, Diagnostics& diagnostics) {
  if (!headers.firstPageAlone || headers.audioOnHeaderPage) {
    return "the stream's headers share pages with other packets, which this component does not rewrite";
  }
  std::int64_t bytes = 0;
  for (const auto& packet : update.packets) bytes += static_cast<std::int64_t>(packet.size());
  if (bytes > kMaxOggHeaderBytes) return "the new headers would be larger than 64 MiB";
  std::vector<std::uint8_t> pages;
  int count = 0;
  // Built before anything is written, as the page count also decides the renumbering below.
  if (!BuildHeaderPages(headers, update, pages, count)) return "the new header pages can't be made";
  OggOutputWriter writer(output);
  const OggHeaderPage& first = headers.pages.front();
  // Bytes before the first page (an ID3v2 tag some taggers put there) stay.
  if (first.offset > 0 && HoldsOggCapturePattern(input, first.offset)) {
    return OggRewriteReason(kOggRewriteFalsePageStart);
  }
  if (update.first) {
    if (!WriteFirstPage(input, writer, headers, *update.first)) return "the first page can't be rewritten";
  } else {
    writer.CopyRange(input, 0, first.offset + first.length);
  }
  writer.Append(pages.data(), pages.size());
  CommentRewriteState st;
  st.serial = headers.serial;
  st.headerPages = headers.pages;
  st.headerEnd = headers.headerEnd;
  st.endedWithHeaders = headers.endedWithHeaders;
  // New last header number minus the old one. With a first page 0, three new pages and an old last
  // header page 1, the shift is 4 - 2 = 2, so page 2 becomes 4. Fewer pages than before make the
  // unsigned difference wrap, which 32-bit addition undoes.
  const std::uint32_t shift = first.sequence + 1 + static_cast<std::uint32_t>(count) - (st.lastHeaderSequence() + 1);
  BufferedReader reader(input);
  FirstLinkCopier copier(input, reader, writer, diagnostics);
  std::int64_t linkEnd = 0;
  if (int copied = copier.Copy(st, shift, linkEnd); copied != kOggRewriteDone) return OggRewriteReason(copied);
  // What follows the first link is copied byte for byte, with its own page numbers.
  writer.CopyRange(input, linkEnd, reader.Size() - linkEnd);
  // A read error on the input counts as a failure too, or a copy cut short could pass for a
  // finished one.
  if (!writer.Finish() || input.ioError() != 0) return OggRewriteReason(kOggRewriteIoFailed);
  return {};
}

WriteOutcome SaveOggStreamHeaders(File& file, const Path& path, const OggStreamHeaders& headers,
                                  const OggHeaderUpdate& update, Diagnostics& diagnostics) {
  if (std::optional<FilePatch> patch = PlanOggStreamHeadersInPlace(headers, update)) {
    return ApplyFilePatches(file, PatchPlan{{std::move(*patch)}, -1});
  }
  // Cleared so that a code left by an earlier call isn't blamed on this step.
  errno = 0;
  auto replacement = ReplacementFile::CreateBeside(path);
  if (!replacement) return SaveFailure(errno, "creating the temporary file");
  FileSink sink(replacement->file());
  errno = 0;
  if (std::string why = RewriteOggStreamHeaders(file, sink, headers, update, diagnostics); !why.empty()) {
    // Asked first, because the rewrite's I/O reason covers reading and writing alike.
    if (file.ioError() != 0) return SaveFailure(file.ioError(), "reading the file");
    if (why == OggRewriteReason(kOggRewriteIoFailed)) return SaveFailure(errno, "writing the new file");
    return WriteOutcome::Refused(why);
  }
  // Closed before the commit, as some platforms, Windows among them, can refuse to replace an open
  // file.
  file.Close();
  return replacement->Commit();
}

WriteOutcome WriteOggCodecFile(AudioState& state, const Path& path, const HeaderCount& count,
                               std::string_view refusal, OggCodecPlanner planner) {
  try {
    errno = 0;
    auto file = File::Open(path, File::Access::ReadWrite);
    if (!file) return WriteOutcome::SystemError(errno != 0 ? errno : EIO, "opening the file for writing");
    OggStreamHeaders headers;
    {
      BufferedReader reader(*file);
      if (std::string why = ReadOggStreamHeaders(reader, count, headers, state.diagnostics); !why.empty()) {
        if (file->ioError() != 0) return WriteOutcome::SystemError(file->ioError(), "reading the file");
        return WriteOutcome::Refused(std::string(refusal) + why);
      }
    }
    OggCodecSavePlan plan = planner(headers, state, state.diagnostics);
    if (!plan.outcome.ok() && file->ioError() != 0) return WriteOutcome::SystemError(file->ioError(), "reading the file");
    // An unchanged plan ends here with the planner's outcome, and the file isn't written.
    if (!plan.outcome.ok() || plan.unchanged) return plan.outcome;
    return SaveOggStreamHeaders(*file, path, headers, plan.update, state.diagnostics);
  } catch (const std::bad_alloc&) {
    // The try block spans planning and saving as well, so running out of memory there ends here
    // too.
    return WriteOutcome::SystemError(ENOMEM, "holding the stream's headers");
  }
}

}  // namespace audioinfo

