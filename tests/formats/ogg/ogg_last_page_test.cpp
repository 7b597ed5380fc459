// The last granule position of an Opus or FLAC stream, found backwards from
// the file's end: the last sound page that gives one, never a page cut off,
// damaged or of another stream.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "formats/ogg/ogg_last_page.h"
#include "platform/buffered_reader.h"
#include "platform/byte_source.h"
#include "support/ogg_builder.h"

namespace audioinfo {
namespace {

using test::Bytes;

// A page of the serial with a body of the given size (255-byte segments).
Bytes Page(std::uint32_t serial, std::int64_t granule, std::size_t body, std::uint32_t sequence) {
  // A lacing value below 255 ends the packet, so one follows the full ones even when it is 0. A
  // body of 3000 gives 12 segments: eleven of 255 and one of 195. The count must fit one byte, so
  // the body may be at most 65024 bytes.
  std::size_t segments = body / 255 + 1;
  Bytes page = {'O', 'g', 'g', 'S', 0, 0};
  // The cast to unsigned makes a granule of -1 come out as eight 0xFF bytes.
  for (int i = 0; i < 8; ++i) page.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(granule) >> (8 * i)));
  // The zero holds the checksum's place; SealPage has to come last, when the rest of the page is
  // final.
  for (std::uint32_t value : {serial, sequence, 0u}) {
    for (int i = 0; i < 4; ++i) page.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  page.push_back(static_cast<std::uint8_t>(segments));
  for (std::size_t i = 0; i + 1 < segments; ++i) page.push_back(255);
  page.push_back(static_cast<std::uint8_t>(body % 255));
  for (std::size_t i = 0; i < body; ++i) page.push_back(static_cast<std::uint8_t>(i * 7 + 1));
  test::SealPage(page);
  return page;
}

struct Case {
  std::string name;
  std::vector<Bytes> pages;
  Bytes after;  // bytes after the last page
  // Empty means that no granule is found, which is not the same as a granule of 0.
  std::optional<std::int64_t> granule;
};

std::vector<Case> Cases() {
  // kOurs must equal the serial the test passes to OggTailGranule.
  constexpr std::uint32_t kOurs = 7, kOther = 9;
  // The whole page is 27 + 12 + 3000 = 3039 bytes. Cut to 1000 it keeps a sound header but lacks
  // most of its body.
  Bytes cut = Page(kOurs, 9000, 3000, 3);
  cut.resize(1000);
  Bytes damaged = Page(kOurs, 9000, 3000, 3);
  // Byte 500 lies in the body, which starts at 39, so the header still looks right and only the
  // checksum tells.
  damaged[500] ^= 1;
  // A granule of -1 is Ogg's mark for a page on which no packet ends. When another stream's page
  // comes last the result is empty, although a page of ours before it gives 4800. The filler 0x4F
  // is the letter O, so each byte of that file could begin "OggS".
  return {
      {"the last page", {Page(kOurs, 0, 50, 0), Page(kOurs, 4800, 3000, 1), Page(kOurs, 9600, 3000, 2)}, {}, 9600},
      {"garbage after it", {Page(kOurs, 0, 50, 0), Page(kOurs, 4800, 3000, 1)}, Bytes(700, 0x41), 4800},
      {"a last page cut off", {Page(kOurs, 0, 50, 0), Page(kOurs, 4800, 3000, 1)}, cut, 4800},
      {"a damaged last page", {Page(kOurs, 0, 50, 0), Page(kOurs, 4800, 3000, 1), damaged}, {}, 4800},
      {"a last page that ends no packet",
       {Page(kOurs, 0, 50, 0), Page(kOurs, 4800, 3000, 1), Page(kOurs, -1, 3000, 2)}, {}, 4800},
      {"pages larger than one tail read",
       {Page(kOurs, 0, 50, 0), Page(kOurs, 4800, 40000, 1), Page(kOurs, 9600, 60000, 2)}, {}, 9600},
      {"a small file", {Page(kOurs, 0, 50, 0), Page(kOurs, 100, 20, 1)}, {}, 100},
      {"another stream ends the file", {Page(kOurs, 0, 50, 0), Page(kOurs, 4800, 3000, 1), Page(kOther, 7, 100, 0)},
       {}, std::nullopt},
      {"no page at all", {}, Bytes(40000, 0x4F), std::nullopt},
  };
}

TEST(OggLastPage, TheLastSoundPageOfTheStreamGivesTheGranule) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Bytes file;
    for (const Bytes& page : c.pages) file.insert(file.end(), page.begin(), page.end());
    file.insert(file.end(), c.after.begin(), c.after.end());
    MemoryByteSource source(file);
    BufferedReader reader(source, 1 << 16, 1 << 10);
    EXPECT_EQ(OggTailGranule(reader, 7), c.granule);
  }
}

}  // namespace
}  // namespace audioinfo
