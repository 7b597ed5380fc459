// Finding an APEv2 tag at the end of a file.
#include <gtest/gtest.h>

#include "formats/tags/apev2_locate.h"
#include "support/byte_builder.h"

namespace audioinfo {
namespace {

using test::ByteBuilder;

// A header or footer: "APETAGEX", version, size (items and footer), count, flags, 8 reserved bytes.
ByteBuilder& ApeMarker(ByteBuilder& b, std::uint32_t size, std::uint32_t count, std::uint32_t flags) {
  return b.Text("APETAGEX").U32LE(2000).U32LE(size).U32LE(count).U32LE(flags).Zeros(8);
}

TEST(LocateApeTag, FindsTheTagAtTheEndOrBeforeAnId3v1Tag) {
  struct Case {
    const char* name;
    bool header;
    bool id3v1;
  };
  for (Case c : {Case{"footer only", false, false}, Case{"header and footer", true, false},
                 Case{"before ID3v1", true, true}}) {
    ByteBuilder b;
    b.Zeros(100);  // audio
    const std::uint32_t items = 20;
    if (c.header) ApeMarker(b, items + 32, 1, 0xA0000000u);
    b.Zeros(items);
    ApeMarker(b, items + 32, 1, c.header ? 0x80000000u : 0);
    if (c.id3v1) b.Text("TAG").Zeros(125);
    MemoryByteSource source(b.bytes());
    auto place = LocateApeTag(source);
    ASSERT_TRUE(place) << c.name;
    EXPECT_EQ(place->start, 100) << c.name;
    EXPECT_EQ(place->itemsStart, c.header ? 132 : 100) << c.name;
    EXPECT_EQ(place->itemCount, 1u);
    EXPECT_EQ(place->end, static_cast<std::int64_t>(b.size()) - (c.id3v1 ? 128 : 0)) << c.name;
  }
}

TEST(LocateApeTag, RefusesSizesBeyondTheFile) {
  for (std::uint32_t size : {0u, 31u, 1000u, 0xFFFFFFFFu}) {
    ByteBuilder b;
    b.Zeros(40);
    ApeMarker(b, size, 1, 0x80000000u);
    MemoryByteSource source(b.bytes());
    EXPECT_FALSE(LocateApeTag(source)) << size;
  }
  ByteBuilder tooShortForHeader;
  tooShortForHeader.Zeros(10);
  ApeMarker(tooShortForHeader, 42, 0, 0x80000000u);  // fits, but its header would start before the file
  MemoryByteSource source(tooShortForHeader.bytes());
  EXPECT_FALSE(LocateApeTag(source));
}

}  // namespace
}  // namespace audioinfo
