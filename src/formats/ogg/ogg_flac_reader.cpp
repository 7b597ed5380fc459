/*
 * Reads an Ogg FLAC file's properties, pictures and comments into the state, and probes whether a
 * source is such a file. Both pass OggFlacHeaderCount to ReadOggStreamHeaders, which learns from
 * it whether the first packet is acceptable and how many header packets belong to the stream. The
 * writer uses the same function and OggFlacCommentPacket, so reading and saving agree on which
 * streams are taken.
 */
#include "formats/ogg/ogg_flac_reader.h"

#include <new>

#include "formats/flac/flac_reader.h"
#include "formats/ogg/ogg_flac_pictures.h"
#include "formats/ogg/ogg_opus_reader.h"
#include "formats/tags/vorbis_comments.h"
#include "formats/ogg/ogg_page_sync.h"
#include "platform/buffered_reader.h"

namespace audioinfo {
namespace {

constexpr std::size_t kReadWindow = std::size_t{64} << 10;
// The header pages of most files fit in the first fill, one chunk of the
// page sync; big comment packets (pictures) take fills that double.
constexpr std::size_t kHeaderFill = OggPageSync::kChunk;
// 0x7F "FLAC", major and minor version, the count, "fLaC", STREAMINFO's block header.
constexpr std::size_t kMappingSize = 13 + kFlacBlockHeaderSize + kFlacStreamInfoSize;

// A failure can come after properties and pictures were stored, so everything is reset rather than
// left half filled.
void GiveUp(AudioState& state) {
  state.ResetState();
  state.Type = FileTypeNone;
}

}  // namespace

// The major version is at byte 5, the count at bytes 7 and 8, "fLaC" at 9 and the block header at
// 13. A count of 2 gives 3, the mapping header included. The minor version is read only to step
// over it.
std::optional<std::size_t> OggFlacHeaderCount(const std::vector<std::uint8_t>& first) {
  ByteCursor c(first);
  if (first.size() < kMappingSize || !c.Expect("\x7F" "FLAC")) return std::nullopt;
  const std::uint8_t major = c.U8();
  c.U8();
  const std::uint16_t count = c.Be16();
  if (major != 1 || count == 0 || !c.Expect("fLaC")) return std::nullopt;
  if (!OggFlacStreamInfo(first)) return std::nullopt;
  return std::size_t{1} + count;
}

// A block length above the standard size is accepted, but only the standard part is parsed.
std::optional<FlacStreamInfo> OggFlacStreamInfo(const std::vector<std::uint8_t>& first) {
  if (first.size() < kMappingSize) return std::nullopt;
  const FlacBlockHeader header = ParseFlacBlockHeader(first.data() + 13);
  if (header.type != kFlacStreamInfo || header.length < kFlacStreamInfoSize) return std::nullopt;
  return ParseFlacStreamInfo(ByteSpan(first.data() + 13 + kFlacBlockHeaderSize, kFlacStreamInfoSize));
}

// The first comment block wins. The search starts at 1, past the mapping header, so a found index
// is at least 1.
int OggFlacCommentPacket(const OggStreamHeaders& headers) {
  for (std::size_t i = 1; i < headers.packets.size(); ++i) {
    const auto& packet = headers.packets[i];
    if (packet.size() >= kFlacBlockHeaderSize && ParseFlacBlockHeader(packet.data()).type == kFlacVorbisComment) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void ReadOggFlacFile(AudioState& state, const ByteSource& source) {
  try {
    BufferedReader reader(source, kReadWindow, kHeaderFill);
    OggStreamHeaders headers;
    if (!ReadOggStreamHeaders(reader, OggFlacHeaderCount, headers, state.diagnostics).empty()) {
      return RefuseOtherCodec(state, source, "FLAC");
    }
    // The optional holds a value here, because OggFlacHeaderCount refuses a first packet whose
    // STREAMINFO does not parse.
    FlacStreamInfo info = *OggFlacStreamInfo(headers.packets[0]);
    if (info.totalSamples == 0) {
      // The encoder did not know the length: the last granule position is the sample count.
      if (std::optional<std::int64_t> last = OggStreamLastGranule(reader, headers); last && *last > 0) {
        info.totalSamples = static_cast<std::uint64_t>(*last);
      }
    }
    // The size passed is everything behind the header pages, Ogg page headers included.
    SetFlacProperties(state, info, source.Size() - headers.headerEnd, "Ogg FLAC");
    // The PICTURE packets' pictures come first, then those of the comments.
    ReadOggFlacPictures(headers, state);
    if (const int at = OggFlacCommentPacket(headers); at >= 0) {
      const auto& packet = headers.packets[static_cast<std::size_t>(at)];
      std::optional<VorbisComments> comments = ParseFlacCommentBody(
          ByteSpan(packet.data() + kFlacBlockHeaderSize, packet.size() - kFlacBlockHeaderSize), state.diagnostics, -1);
      // A damaged comment block ends the whole read, unlike a damaged picture, which is only
      // noted.
      if (!comments) {
        state.diagnostics.Note("flac-metadata-invalid", -1, "the Vorbis comment block is damaged");
        return GiveUp(state);
      }
      // The views point into the strings of `comments`, which must live until the fields are read.
      std::vector<std::string_view> entries(comments->entries.begin(), comments->entries.end());
      ReadVorbisCommentFields(entries, state);
    }
  } catch (const std::bad_alloc&) {
    state.diagnostics.Note("out-of-memory", -1, "the stream's headers did not fit in memory");
    GiveUp(state);
  }
}

// Notes go to a local object and are dropped; running out of memory counts as no match.
int ProbeOggFlacFile(const ByteSource& source) {
  try {
    BufferedReader reader(source, kReadWindow, kHeaderFill);
    OggStreamHeaders headers;
    Diagnostics quiet;
    return ReadOggStreamHeaders(reader, OggFlacHeaderCount, headers, quiet).empty() ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace audioinfo
