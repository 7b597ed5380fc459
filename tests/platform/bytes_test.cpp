// The byte toolkit: loads and stores, the bounded cursor, the writer.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/bytes.h"

namespace audioinfo {
namespace {

// The upper four bytes have their high bit set, so a load that extends the sign or forgets the
// synchsafe mask gives a wrong value.
constexpr std::array<std::uint8_t, 8> kBytes = {0x01, 0x02, 0x03, 0x04, 0x85, 0x86, 0x87, 0x88};

TEST(ByteLoads, ReadBothOrders) {
  EXPECT_EQ(LoadLe16(kBytes.data()), 0x0201u);
  EXPECT_EQ(LoadLe32(kBytes.data()), 0x04030201u);
  EXPECT_EQ(LoadLe64(kBytes.data()), 0x8887868504030201ull);
  EXPECT_EQ(LoadBe16(kBytes.data()), 0x0102u);
  EXPECT_EQ(LoadBe24(kBytes.data()), 0x010203u);
  EXPECT_EQ(LoadBe32(kBytes.data()), 0x01020304u);
  EXPECT_EQ(LoadBe64(kBytes.data()), 0x0102030485868788ull);
  // Each byte gives its low seven bits: 0x85 to 0x88 become 5 to 8, shifted by 21, 14, 7 and 0.
  EXPECT_EQ(LoadSynchsafe32(kBytes.data() + 4), (5u << 21) | (6u << 14) | (7u << 7) | 8u) << "high bits are masked";
}

TEST(ByteStores, AreTheInverseOfTheLoads) {
  std::array<std::uint8_t, 8> out{};
  StoreLe16(out.data(), 0xBEEF);
  EXPECT_EQ(LoadLe16(out.data()), 0xBEEFu);
  StoreLe32(out.data(), 0xDEADBEEF);
  EXPECT_EQ(LoadLe32(out.data()), 0xDEADBEEFu);
  StoreLe64(out.data(), 0x0123456789ABCDEFull);
  EXPECT_EQ(LoadLe64(out.data()), 0x0123456789ABCDEFull);
  StoreBe16(out.data(), 0xBEEF);
  EXPECT_EQ(LoadBe16(out.data()), 0xBEEFu);
  StoreBe32(out.data(), 0xDEADBEEF);
  EXPECT_EQ(LoadBe32(out.data()), 0xDEADBEEFu);
  // This is the largest value that fits in four times seven bits, so the first byte is 0x7F and
  // not 0xFF.
  StoreSynchsafe32(out.data(), 0x0FFFFFFF);
  EXPECT_EQ(out[0], 0x7F);
  EXPECT_EQ(LoadSynchsafe32(out.data()), 0x0FFFFFFFu);
}

TEST(ByteCursor, ReadsInOrderAndKnowsWhenItIsDone) {
  ByteCursor c(kBytes);
  EXPECT_EQ(c.U8(), 0x01);
  EXPECT_EQ(c.Be16(), 0x0203u);
  EXPECT_EQ(c.Le32(), 0x87868504u);
  EXPECT_EQ(c.left(), 1u);
  EXPECT_FALSE(c.ConsumedExactly());
  EXPECT_EQ(c.U8(), 0x88);
  EXPECT_TRUE(c.ConsumedExactly());
}

// After a failure AtEnd is true, so a loop that runs until the end stops, and ConsumedExactly is
// false, so the failure isn't taken for a complete parse. Copy overwrites the whole target with
// zeros, which keeps old contents from passing as data.
TEST(ByteCursor, AReadPastTheEndGivesZerosAndStaysFailed) {
  ByteCursor c(kBytes.data(), 3);
  EXPECT_EQ(c.Le32(), 0u) << "only three bytes are there";
  EXPECT_TRUE(c.failed());
  EXPECT_EQ(c.U8(), 0) << "failure is sticky: the byte that was there is not read any more";
  EXPECT_TRUE(c.AtEnd());
  EXPECT_FALSE(c.ConsumedExactly());
  EXPECT_TRUE(c.Take(0).empty());
  std::array<std::uint8_t, 4> out = {9, 9, 9, 9};
  c.Copy(out.data(), out.size());
  EXPECT_EQ(out, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

// Child moves the parent past the whole structure at once, however much the child reads. A child's
// failure stays its own, but a size that doesn't fit fails both.
TEST(ByteCursor, ChildrenBoundAStructureOfDeclaredSize) {
  ByteCursor c(kBytes);
  ByteCursor child = c.Child(3);
  EXPECT_EQ(c.position(), 3u);
  EXPECT_EQ(child.Be16(), 0x0102u);
  EXPECT_FALSE(child.ConsumedExactly()) << "one byte of the structure was not read";
  EXPECT_EQ(child.Be16(), 0u);
  EXPECT_TRUE(child.failed()) << "the child can't read into its parent's next bytes";
  EXPECT_TRUE(c.ok());

  ByteCursor tooLong = c.Child(99);
  EXPECT_TRUE(tooLong.failed());
  EXPECT_TRUE(c.failed()) << "a declared size past the end fails the parent too";
}

TEST(ByteCursor, SeeksExpectsAndTakesTheRest) {
  ByteCursor c(kBytes);
  // A mismatch neither moves the cursor nor fails it, so several signatures can be tried in turn
  // at the same place.
  EXPECT_FALSE(c.Expect("\x02"));
  EXPECT_TRUE(c.Expect("\x01\x02"));
  c.Seek(6);
  EXPECT_EQ(c.Rest().size(), 2u);
  EXPECT_TRUE(c.ConsumedExactly());
  // Position 8 would be the end of the eight bytes; 9 lies past it and fails the cursor.
  c.Seek(9);
  EXPECT_TRUE(c.failed());
}

TEST(ByteWriter, AppendsAndPatches) {
  ByteWriter w;
  w.Chars("ID3").U8(4).Be16(0x0102).Le32(0).Synchsafe32(300).Utf16Le(u"A\u00E9").Fill(2, 0xFF);
  // Offset 6 is where Le32(0) left its placeholder, after 3 + 1 + 2 bytes. Synchsafe32(300) gives
  // 0, 0, 2, 0x2C because 300 = 2 * 128 + 44.
  w.PatchLe32(6, 0xAABBCCDD);
  const std::vector<std::uint8_t> expected = {'I', 'D', '3', 4, 1, 2, 0xDD, 0xCC, 0xBB, 0xAA,
                                              0, 0, 2, 0x2C, 'A', 0, 0xE9, 0, 0xFF, 0xFF};
  EXPECT_EQ(w.bytes(), expected);
  w.PatchBe32(0, 1);
  EXPECT_EQ(LoadBe32(w.bytes().data()), 1u);
}

}  // namespace
}  // namespace audioinfo
