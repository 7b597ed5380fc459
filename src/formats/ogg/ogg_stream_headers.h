// The header packets of a file's first Ogg stream, for codecs whose headers
// are plain packets (Opus, FLAC): read through libogg's page and packet
// layers from the first page on, with the pages that carry them, the codec
// named from the first packet.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audioinfo/diagnostics.h"
#include "formats/ogg/ogg_headers.h"
#include "platform/buffered_reader.h"
#include "platform/bytes.h"

namespace audioinfo {

// The codec a stream's first packet names: "Vorbis", "Opus", "FLAC",
// "Speex", "Theora", ...; empty when none this component knows.
std::string_view OggCodecOfFirstPacket(ByteSpan packet);
// The codec of the file's first page's first packet; empty when the file
// does not begin with an Ogg page or the codec is unknown.
std::string OggCodecOfFile(const ByteSource& source);

struct OggStreamHeaders {
  std::uint32_t serial = 0;
  std::vector<std::vector<std::uint8_t>> packets;
  std::vector<OggHeaderPage> pages;  // every page that carried a header packet
  std::int64_t headerEnd = 0;        // one past the last of them
  bool endedWithHeaders = false;     // the last header page closed the stream
  bool audioOnHeaderPage = false;    // packet data follows the last header on its page
  bool pagesContiguous = true;       // no bytes between the header pages
  bool firstPageAlone = false;       // the first page holds the first header packet and nothing more
  std::int64_t firstPageOffset = 0;  // bytes before it (an ID3v2 tag) are not Ogg
};

// How many header packets the stream has, told from the first one; none
// when the first packet is not of the codec.
using HeaderCount = std::function<std::optional<std::size_t>(const std::vector<std::uint8_t>& first)>;

// Reads the first stream's header packets. Empty on success, else why not
// (also noted). Header packets beyond kMaxOggHeaderBytes, or more than 1024
// of them, are refused.
std::string ReadOggStreamHeaders(BufferedReader& reader, const HeaderCount& count, OggStreamHeaders& headers,
                                 Diagnostics& diagnostics);

// Where bytes [within, within + length) of a header packet lie in the file
// when they are contiguous there, in one page's body; -1 when they run
// across pages (or lie past the packet).
std::int64_t OggHeaderBytesOffset(const OggStreamHeaders& headers, std::size_t packet, std::uint64_t within,
                                  std::uint64_t length);

// The granule position of the stream's last page: from the file's end when
// its last page is of the stream, else by walking the pages after the
// headers; none when no page of the stream gives one.
std::optional<std::int64_t> OggStreamLastGranule(BufferedReader& reader, const OggStreamHeaders& headers);

}  // namespace audioinfo
