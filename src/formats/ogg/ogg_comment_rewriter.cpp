#include "formats/ogg/ogg_comment_rewriter.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>

#include "formats/ogg/ogg_page_scan.h"
#include "platform/buffered_reader.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

using Bytes = std::vector<unsigned char>;

// The sync layer is fed in chunks of this size; the first page must lie in
// the first chunk.
constexpr std::size_t kChunk = 8500;
// Header packets beyond this are not a Vorbis stream anyone made: give up
// rather than hold them in memory.
constexpr std::int64_t kMaxHeaderBytes = std::int64_t{64} << 20;
// How far past damaged bytes the page walk looks for the next page.
constexpr std::int64_t kResyncLimit = std::int64_t{1} << 20;
constexpr std::size_t kWriteBuffer = std::size_t{1} << 20;
constexpr std::size_t kDirectWrite = std::size_t{64} << 10;

// libogg's sync layer over the file, keeping the file offset of each page.
class PageSync {
 public:
  explicit PageSync(BufferedReader& reader) : reader_(reader) { ogg_sync_init(&sync_); }
  ~PageSync() { ogg_sync_clear(&sync_); }
  PageSync(const PageSync&) = delete;
  PageSync& operator=(const PageSync&) = delete;

  // Reads one more chunk into the sync state; false at the end of the file.
  bool Feed() {
    char* buffer = ogg_sync_buffer(&sync_, static_cast<long>(kChunk));
    if (buffer == nullptr) return false;
    std::size_t n = reader_.Read(buffer, kChunk);
    if (n == 0) return false;
    ogg_sync_wrote(&sync_, static_cast<long>(n));
    return true;
  }

  // The next whole page of what was fed; bytes the sync layer skips as
  // garbage are passed over.
  bool Take(ogg_page& page, std::int64_t& offset) {
    for (;;) {
      long r = ogg_sync_pageseek(&sync_, &page);
      if (r == 0) return false;
      if (r < 0) {
        consumed_ += -r;
        continue;
      }
      offset = consumed_;
      consumed_ += r;
      return true;
    }
  }

  bool Next(ogg_page& page, std::int64_t& offset) {
    while (!Take(page, offset)) {
      if (!Feed()) return false;
    }
    return true;
  }

 private:
  BufferedReader& reader_;
  ogg_sync_state sync_{};
  std::int64_t consumed_ = 0;
};

std::int64_t PageLength(const ogg_page& page) { return page.header_len + page.body_len; }

// The working record of one rewrite.
struct CommentRewriteState {
  CommentRewriteState() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~CommentRewriteState() {
    if (streamReady) ogg_stream_clear(&in);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
  CommentRewriteState(const CommentRewriteState&) = delete;
  CommentRewriteState& operator=(const CommentRewriteState&) = delete;

  ogg_stream_state in{};
  bool streamReady = false;
  vorbis_info info{};
  vorbis_comment comment{};
  Bytes identification;
  Bytes setup;
  std::string vendor;
  std::uint32_t serial = 0;
  int headerPages = 0;                   // input pages that carried header packets
  std::uint32_t lastHeaderSequence = 0;  // page sequence number of the last of them
  std::int64_t headerEnd = 0;            // file offset just past it
  bool endedWithHeaders = false;         // it closed the stream
  bool audioOnSetupPage = false;         // packet data follows the setup header on its page
};

int ReadHeaders(PageSync& sync, CommentRewriteState& st) {
  ogg_page page{};
  std::int64_t offset = 0;
  if (!sync.Feed() || !sync.Take(page, offset)) return kOggRewriteBadHeaders;
  st.serial = static_cast<std::uint32_t>(ogg_page_serialno(&page));
  if (ogg_stream_init(&st.in, ogg_page_serialno(&page)) != 0) return kOggRewriteBadHeaders;
  st.streamReady = true;

  int taken = 0;
  for (;;) {
    if (ogg_stream_pagein(&st.in, &page) != 0) return kOggRewriteBadHeaders;
    ++st.headerPages;
    st.lastHeaderSequence = static_cast<std::uint32_t>(ogg_page_pageno(&page));
    st.headerEnd = offset + PageLength(page);
    st.endedWithHeaders = ogg_page_eos(&page) != 0;
    if (st.headerEnd > kMaxHeaderBytes) return kOggRewriteBadHeaders;

    ogg_packet packet{};
    int r;
    while (taken < 3 && (r = ogg_stream_packetout(&st.in, &packet)) != 0) {
      if (r < 0) return kOggRewriteBadHeaders;  // a gap inside the headers
      // All three must decode, in order: a stream whose comment or setup
      // header is damaged is not rewritten.
      if (vorbis_synthesis_headerin(&st.info, &st.comment, &packet) != 0) return kOggRewriteBadHeaders;
      if (taken == 0) st.identification.assign(packet.packet, packet.packet + packet.bytes);
      if (taken == 2) st.setup.assign(packet.packet, packet.packet + packet.bytes);
      ++taken;
    }
    if (taken == 3) break;
    if (st.endedWithHeaders) return kOggRewriteBadHeaders;
    if (!sync.Next(page, offset)) return kOggRewriteBadHeaders;
    if (static_cast<std::uint32_t>(ogg_page_serialno(&page)) != st.serial) return kOggRewriteMultiplexed;
  }
  if (st.comment.vendor == nullptr) return kOggRewriteBadHeaders;
  st.vendor = st.comment.vendor;
  st.audioOnSetupPage = st.in.lacing_returned < st.in.lacing_fill;
  return kOggRewriteDone;
}

// The comment header packet: type 3, "vorbis", the vendor, the count and
// each comment with its length, and the framing bit.
std::optional<Bytes> BuildCommentPacket(const std::string& vendor, const vorbis_comment& comment) {
  oggpack_buffer pack{};
  oggpack_writeinit(&pack);
  auto writeBytes = [&pack](const char* data, std::size_t length) {
    oggpack_write(&pack, static_cast<unsigned long>(length), 32);
    if (length > 0) oggpack_writecopy(&pack, const_cast<char*>(data), static_cast<long>(length * 8));
  };
  oggpack_write(&pack, 3, 8);
  for (char c : std::string_view("vorbis")) oggpack_write(&pack, static_cast<unsigned char>(c), 8);
  writeBytes(vendor.data(), vendor.size());
  oggpack_write(&pack, static_cast<unsigned long>(comment.comments), 32);
  for (int i = 0; i < comment.comments; ++i) {
    writeBytes(comment.user_comments[i], static_cast<std::size_t>(comment.comment_lengths[i]));
  }
  oggpack_write(&pack, 1, 1);
  std::optional<Bytes> packet;
  if (unsigned char* data = oggpack_get_buffer(&pack)) packet.emplace(data, data + oggpack_bytes(&pack));
  oggpack_writeclear(&pack);
  return packet;
}

// Buffers output and writes it at the running offset; remembers any failure.
class OutputWriter {
 public:
  explicit OutputWriter(File& output) : output_(output) { buffer_.reserve(kWriteBuffer); }

  void Append(const unsigned char* data, std::size_t length) {
    if (buffer_.size() + length > kWriteBuffer) Flush();
    if (length >= kDirectWrite) {  // large runs go out as they are, without another copy
      Flush();
      ok_ = ok_ && output_.WriteAt(offset_, data, length);
      offset_ += static_cast<std::int64_t>(length);
      return;
    }
    buffer_.insert(buffer_.end(), data, data + length);
  }
  void Append(const ogg_page& page) {
    Append(page.header, static_cast<std::size_t>(page.header_len));
    Append(page.body, static_cast<std::size_t>(page.body_len));
  }
  // Copies a range of the input unchanged: in the kernel when source and
  // destination share their offset within a memory page (it then moves
  // whole pages), through a buffer otherwise, which is faster than the
  // kernel's copy of unaligned ranges.
  void CopyRange(const File& input, std::int64_t from, std::int64_t length) {
    if (length <= 0) return;
    Flush();
    constexpr std::int64_t kPage = 4096;
    if ((from - offset_) % kPage == 0) {
      ok_ = ok_ && CopyFileRange(input, from, output_, offset_, length);
      offset_ += length;
      return;
    }
    Bytes buffer(static_cast<std::size_t>(std::min<std::int64_t>(length, kWriteBuffer)));
    while (ok_ && length > 0) {
      auto piece = static_cast<std::size_t>(std::min<std::int64_t>(length, static_cast<std::int64_t>(buffer.size())));
      ok_ = input.ReadAt(from, buffer.data(), piece) == static_cast<std::int64_t>(piece) &&
            output_.WriteAt(offset_, buffer.data(), piece);
      from += static_cast<std::int64_t>(piece);
      offset_ += static_cast<std::int64_t>(piece);
      length -= static_cast<std::int64_t>(piece);
    }
  }
  bool Finish() {
    Flush();
    return ok_;
  }
  void Fail() { ok_ = false; }
  bool ok() const { return ok_; }

 private:
  void Flush() {
    if (buffer_.empty()) return;
    ok_ = ok_ && output_.WriteAt(offset_, buffer_.data(), buffer_.size());
    offset_ += static_cast<std::int64_t>(buffer_.size());
    buffer_.clear();
  }

  File& output_;
  Bytes buffer_;
  std::int64_t offset_ = 0;
  bool ok_ = true;
};

void AppendPage(Bytes& bytes, const ogg_page& page) {
  bytes.insert(bytes.end(), page.header, page.header + page.header_len);
  bytes.insert(bytes.end(), page.body, page.body + page.body_len);
}

// libogg's stream layer for the output.
class OutputStream {
 public:
  explicit OutputStream(std::uint32_t serial) {
    ready_ = ogg_stream_init(&os_, static_cast<int>(serial)) == 0;
  }
  ~OutputStream() {
    if (ready_) ogg_stream_clear(&os_);
  }
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  bool ready() const { return ready_; }

  bool In(const Bytes& data, bool beginning, bool end, ogg_int64_t number) {
    ogg_packet packet{};
    packet.packet = const_cast<unsigned char*>(data.data());
    packet.bytes = static_cast<long>(data.size());
    packet.b_o_s = beginning ? 1 : 0;
    packet.e_o_s = end ? 1 : 0;
    packet.granulepos = 0;
    packet.packetno = number;
    return ogg_stream_packetin(&os_, &packet) == 0;
  }
  bool In(ogg_packet& packet) { return ogg_stream_packetin(&os_, &packet) == 0; }

  // Pages from whatever is pending until none is left; the count of pages.
  int FlushAll(Bytes& out) {
    int pages = 0;
    ogg_page page{};
    while (ogg_stream_flush(&os_, &page) != 0) {
      AppendPage(out, page);
      ++pages;
    }
    return pages;
  }
  // The pages that are full.
  void PagesOut(Bytes& out) {
    ogg_page page{};
    while (ogg_stream_pageout(&os_, &page) != 0) AppendPage(out, page);
  }
  // The pages flushed from here on close the stream.
  void MarkEnded() { os_.e_o_s = 1; }

 private:
  ogg_stream_state os_{};
  bool ready_ = false;
};

// Submits the three header packets and pages them. The comment header is
// either flushed together with the setup header (libogg's usual layout) or
// on pages of its own, as some muxers write it.
bool PageHeaders(OutputStream& os, const CommentRewriteState& st, const Bytes& comment, bool commentApart,
                 Bytes& out, int& pages) {
  pages = 0;
  if (!os.ready() || !os.In(st.identification, true, false, 0)) return false;
  if (!os.In(comment, false, false, 1)) return false;
  if (commentApart) pages += os.FlushAll(out);
  if (!os.In(st.setup, false, st.endedWithHeaders, 2)) return false;
  pages += os.FlushAll(out);
  return true;
}

// The header pages, in the layout whose page count matches the input's
// where one does, so the audio pages after them keep their numbers.
bool BuildHeaderPages(const CommentRewriteState& st, const Bytes& comment, Bytes& out, int& pages) {
  for (bool apart : {false, true}) {
    OutputStream os(st.serial);
    out.clear();
    if (!PageHeaders(os, st, comment, apart, out, pages)) return false;
    if (pages == st.headerPages) return true;
  }
  OutputStream os(st.serial);
  out.clear();
  return PageHeaders(os, st, comment, false, out, pages);
}

// Copies the pages of the first link that follow its headers, reading the
// file once through a large buffer and writing the same bytes on from it;
// pages of the stream are renumbered in place when shift is not 0. Finds
// where the link ends: after its end-of-stream page, at the first page that
// begins another stream, or where no more pages can be found. A page of
// another stream inside the link means the file is multiplexed.
class FirstLinkCopier {
 public:
  static constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

  FirstLinkCopier(const File& input, BufferedReader& reader, OutputWriter& writer)
      : input_(input), reader_(reader), writer_(writer), buffer_(kChunkBytes + kOggMaxPageSize) {}

  int Copy(const CommentRewriteState& st, std::uint32_t shift, std::int64_t& linkEnd) {
    position_ = run_ = bufferStart_ = st.headerEnd;
    bufferLength_ = 0;
    linkEnd = st.headerEnd;
    if (st.endedWithHeaders) return kOggRewriteDone;
    const std::int64_t size = reader_.Size();
    while (position_ < size) {
      OggPageInfo page;
      std::uint8_t* bytes = PageAt(position_, page);
      if (bytes == nullptr) {
        // No page here: copy the damaged bytes up to the next sound page as they are.
        FlushTo(position_);
        OggPageInfo next;
        if (!FindOggPage(reader_, position_, kResyncLimit, next)) break;
        writer_.CopyRange(input_, position_, next.offset - position_);
        position_ = run_ = bufferStart_ = next.offset;
        bufferLength_ = 0;
        continue;
      }
      bool ours = page.serial == st.serial;
      if (!ours) {
        if (page.flags & kOggBeginOfStream) break;  // the next link
        // A sound page of another stream; a damaged one's serial can't be trusted.
        if (OggPageChecksumValid(bytes, page.length)) return kOggRewriteMultiplexed;
      } else if (shift != 0) {
        RenumberOggPage(bytes, page.length, page.sequence + shift);
      }
      position_ += page.length;
      if (ours && (page.flags & kOggEndOfStream)) break;
    }
    FlushTo(position_);
    linkEnd = position_;
    return writer_.ok() ? kOggRewriteDone : kOggRewriteIoFailed;
  }

 private:
  // The whole page at offset in the buffer, refilling it from offset on
  // when needed; null when no well-formed page lies there inside the file.
  std::uint8_t* PageAt(std::int64_t offset, OggPageInfo& page) {
    for (bool refilled = false;; refilled = true) {
      std::size_t available = static_cast<std::size_t>(bufferStart_ + static_cast<std::int64_t>(bufferLength_) - offset);
      std::uint8_t* at = buffer_.data() + (offset - bufferStart_);
      int parsed = ParseOggPageHeader(at, available, page);
      if (parsed == 0) return nullptr;
      if (parsed == 1 && page.length <= available) {
        page.offset = offset;
        return at;
      }
      if (refilled) return nullptr;  // the page runs past the end of the file
      FlushTo(offset);
      std::int64_t got = input_.ReadAt(offset, buffer_.data(), buffer_.size());
      bufferStart_ = offset;
      bufferLength_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    }
  }

  // Writes the buffered bytes from the last write up to offset.
  void FlushTo(std::int64_t offset) {
    if (offset > run_) {
      writer_.Append(buffer_.data() + (run_ - bufferStart_), static_cast<std::size_t>(offset - run_));
    }
    run_ = offset;
  }

  const File& input_;
  BufferedReader& reader_;
  OutputWriter& writer_;
  Bytes buffer_;
  std::int64_t bufferStart_ = 0;
  std::size_t bufferLength_ = 0;
  std::int64_t position_ = 0;  // the next page
  std::int64_t run_ = 0;       // read but not yet written from here on
};

// The usual case: header pages from libogg, the link's audio pages copied
// as they are (renumbered only when the header's page count changed), and
// the rest of the file copied unchanged.
int CopyAfterNewHeaders(const File& input, File& output, BufferedReader& reader, const CommentRewriteState& st,
                        const Bytes& comment) {
  Bytes headerPages;
  int pages = 0;
  if (!BuildHeaderPages(st, comment, headerPages, pages)) return kOggRewriteBadHeaders;
  OutputWriter writer(output);
  writer.Append(headerPages.data(), headerPages.size());
  std::uint32_t shift = static_cast<std::uint32_t>(pages) - (st.lastHeaderSequence + 1);
  std::int64_t linkEnd = 0;
  FirstLinkCopier copier(input, reader, writer);
  int copied = copier.Copy(st, shift, linkEnd);
  if (copied != kOggRewriteDone) return copied;
  writer.CopyRange(input, linkEnd, reader.Size() - linkEnd);
  return writer.Finish() ? kOggRewriteDone : kOggRewriteIoFailed;
}

// The audio packets completed on one input page, with their sample counts.
struct PagePackets {
  std::vector<ogg_packet> packets;
  std::vector<Bytes> data;
  std::vector<ogg_int64_t> samples;
};

// For a stream whose first audio packets share a page with the setup
// header, the audio pages can't be kept: the link's packets are paged anew
// through libogg. Every packet gets the granule position it has in the
// input's timeline, counted back from the granule of the page it ends on,
// so the decoded audio starts and ends where it did.
int RepageFirstLink(const File& input, File& output, BufferedReader& reader, PageSync& sync,
                    CommentRewriteState& st, const Bytes& comment) {
  OutputStream os(st.serial);
  Bytes pages;
  int headerPages = 0;
  if (!PageHeaders(os, st, comment, false, pages, headerPages)) return kOggRewriteBadHeaders;
  OutputWriter writer(output);

  long previousBlock = 0;
  ogg_int64_t granule = 0;  // of the last packet submitted
  bool ended = st.endedWithHeaders;
  std::int64_t linkEnd = st.headerEnd;
  PagePackets page;
  auto submitPage = [&]() {
    std::size_t n = page.packets.size();
    if (n == 0) return true;
    ogg_int64_t last = page.packets.back().granulepos;
    if (last == -1) {
      // A page that gives no position: count on from the previous one.
      for (std::size_t i = 0; i < n; ++i) page.packets[i].granulepos = (granule += page.samples[i]);
    } else {
      page.packets[n - 1].granulepos = last;
      for (std::size_t i = n - 1; i > 0; --i) {
        page.packets[i - 1].granulepos = page.packets[i].granulepos - page.samples[i];
      }
      granule = last;
    }
    for (std::size_t i = 0; i < n; ++i) {
      page.packets[i].packet = page.data[i].data();
      if (!os.In(page.packets[i])) return false;
      os.PagesOut(pages);
    }
    page.packets.clear();
    page.data.clear();
    page.samples.clear();
    if (pages.size() >= kWriteBuffer) {
      writer.Append(pages.data(), pages.size());
      pages.clear();
    }
    return writer.ok();
  };

  for (;;) {
    ogg_packet packet{};
    int r = ogg_stream_packetout(&st.in, &packet);
    if (r < 0) continue;  // a gap in the audio: libogg reports it once
    if (r > 0) {
      long block = std::max(vorbis_packet_blocksize(&st.info, &packet), 0L);
      page.samples.push_back(previousBlock == 0 || block == 0 ? 0 : (previousBlock + block) / 4);
      previousBlock = block;
      page.data.emplace_back(packet.packet, packet.packet + packet.bytes);
      packet.b_o_s = 0;
      packet.e_o_s = 0;
      page.packets.push_back(packet);
      continue;
    }
    if (!submitPage()) return kOggRewriteIoFailed;
    ogg_page next{};
    std::int64_t offset = 0;
    if (ended || !sync.Next(next, offset)) break;
    if (static_cast<std::uint32_t>(ogg_page_serialno(&next)) != st.serial) {
      if (!ogg_page_bos(&next)) return kOggRewriteMultiplexed;
      linkEnd = offset;
      break;
    }
    if (ogg_stream_pagein(&st.in, &next) != 0) return kOggRewriteBadHeaders;
    linkEnd = offset + PageLength(next);
    ended = ogg_page_eos(&next) != 0;
  }
  os.MarkEnded();
  os.FlushAll(pages);
  writer.Append(pages.data(), pages.size());
  writer.CopyRange(input, linkEnd, reader.Size() - linkEnd);
  return writer.Finish() ? kOggRewriteDone : kOggRewriteIoFailed;
}

std::int64_t CommentBytes(const std::vector<OggComment>& comments) {
  std::int64_t total = 0;
  for (const auto& [key, value] : comments) total += static_cast<std::int64_t>(key.size() + value.size() + 5);
  return total;
}

void AddText(std::vector<OggComment>& list, const char* key, const AutomationString& text) {
  std::string value = ToAnsi(text);
  if (!value.empty()) list.emplace_back(key, std::move(value));
}

}  // namespace

std::vector<OggComment> BuildOggCommentList(const AudioState& state) {
  std::vector<OggComment> list;
  AddText(list, "Album", state.infoAlbum);
  AddText(list, "Title", state.infoTitle);
  AddText(list, "Artist", state.infoArtist);
  AddText(list, "Comment", state.infoComments);
  AddText(list, "Copyright", state.infoCopyright);
  AddText(list, "Genre", state.infoGenreS);
  AddText(list, "Composer", state.infoComposer);
  AddText(list, "OriginalArtist", state.infoOriginalArtist);
  AddText(list, "URL", state.infoURL);
  AddText(list, "EncodedBy", state.infoEncodedBy);
  if (state.infoYear > 0) list.emplace_back("Date", std::to_string(state.infoYear));
  if (state.infoTrack > 0) list.emplace_back("TrackNumber", std::to_string(state.infoTrack));
  return list;
}

int RewriteOggComments(const File& input, File& output, const std::vector<OggComment>& comments) {
  if (CommentBytes(comments) > kMaxHeaderBytes) return kOggRewriteTooLarge;
  BufferedReader reader(input);
  PageSync sync(reader);
  CommentRewriteState st;
  int result = ReadHeaders(sync, st);
  if (result != kOggRewriteDone) return result;

  vorbis_comment_clear(&st.comment);
  vorbis_comment_init(&st.comment);
  for (const auto& [key, value] : comments) vorbis_comment_add_tag(&st.comment, key.c_str(), value.c_str());
  std::optional<Bytes> comment = BuildCommentPacket(st.vendor, st.comment);
  if (!comment) return kOggRewriteTooLarge;

  if (st.audioOnSetupPage) return RepageFirstLink(input, output, reader, sync, st, *comment);
  return CopyAfterNewHeaders(input, output, reader, st, *comment);
}

void WriteOggVorbisFile(AudioState& state, const Path& path) {
  try {
    auto input = File::Open(path, File::Access::Read);
    if (!input) return;
    std::vector<OggComment> comments = BuildOggCommentList(state);
    auto replacement = ReplacementFile::CreateBeside(path);
    if (!replacement) return;
    // An uncommitted replacement is removed, leaving the file as it was.
    if (RewriteOggComments(*input, replacement->file(), comments) != kOggRewriteDone) return;
    input->Close();
    replacement->Commit();
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace audioinfo
