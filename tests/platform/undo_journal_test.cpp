// The undo journal's bytes: what is written reads back, and a journal cut
// short or changed anywhere is never taken for one.
#include <gtest/gtest.h>

#include "platform/undo_journal.h"

namespace audioinfo {
namespace {

// Checks that CheckUndoJournal accepts the bytes of EncodeUndoJournal and refuses them once they
// are cut, extended or altered. Most tests encode the same sample, whose first region ends exactly
// at the old length (4990 + 10 = 5000), whose second is empty and whose third holds 300 bytes,
// then spoil a copy. The last test covers JournalChecksum by itself, fed in pieces of different
// sizes.
UndoJournal Sample() {
  UndoJournal journal;
  journal.identity = {0x0801, 123456, 1700000000123456789u};
  journal.oldLength = 5000;
  journal.regions = {{4990, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {0, {}}, {12, std::vector<std::uint8_t>(300, 0xAB)}};
  return journal;
}

TEST(UndoJournal, ReadsBackWhatWasWritten) {
  const std::vector<std::uint8_t> bytes = EncodeUndoJournal(Sample());
  MemoryByteSource source(bytes);
  auto checked = CheckUndoJournal(source);
  // The result may be empty, so it must be tested before it is dereferenced below.
  ASSERT_TRUE(checked);
  EXPECT_TRUE(checked->identity.SameFileAs(Sample().identity));
  EXPECT_EQ(checked->oldLength, 5000);
  ASSERT_EQ(checked->regions.size(), 3u);
  EXPECT_EQ(checked->regions[0].offset, 4990);
  EXPECT_EQ(checked->regions[0].length, 10);
  // journalOffset is a place in the encoded bytes, where the saved data lie, while offset is the
  // place in the old file. The tenth saved byte, at +9, is 10.
  EXPECT_EQ(bytes[static_cast<std::size_t>(checked->regions[0].journalOffset) + 9], 10);
  EXPECT_EQ(checked->regions[1].length, 0);
  EXPECT_EQ(checked->regions[2].offset, 12);
  EXPECT_EQ(bytes[static_cast<std::size_t>(checked->regions[2].journalOffset)], 0xAB);
}

TEST(UndoJournal, AJournalCutShortAnywhereIsNone) {
  const std::vector<std::uint8_t> bytes = EncodeUndoJournal(Sample());
  // Runs from an empty journal to one that lacks just its last byte.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    MemoryByteSource source(ByteSpan(bytes.data(), length));
    EXPECT_FALSE(CheckUndoJournal(source)) << length;
  }
  std::vector<std::uint8_t> longer = bytes;
  longer.push_back(0);
  MemoryByteSource source(longer);
  EXPECT_FALSE(CheckUndoJournal(source)) << "a byte too many";
}

TEST(UndoJournal, AnyChangedByteOrZeroedBlockIsSeen) {
  const std::vector<std::uint8_t> bytes = EncodeUndoJournal(Sample());
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::vector<std::uint8_t> changed = bytes;
    // XOR with a nonzero value changes a byte whatever it held, so no round tests an unaltered
    // journal.
    changed[at] ^= 0x20;
    MemoryByteSource source(changed);
    EXPECT_FALSE(CheckUndoJournal(source)) << at;
  }
  // A power loss can leave a block of zeros where the bytes never arrived.
  for (std::size_t at = 0; at + 64 <= bytes.size(); at += 64) {
    // Each 64-byte block of the sample must hold some nonzero byte; a block of zeros would stay as
    // it was and the journal would rightly be accepted.
    std::vector<std::uint8_t> zeroed = bytes;
    std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(at), zeroed.begin() + static_cast<std::ptrdiff_t>(at) + 64, 0);
    MemoryByteSource source(zeroed);
    EXPECT_FALSE(CheckUndoJournal(source)) << at;
  }
}

TEST(UndoJournal, RegionsOutsideTheOldLengthAreRefused) {
  UndoJournal journal = Sample();
  journal.regions[0].offset = 4991;  // ends one byte past the old length
  // Encoding comes after the change, so the bytes agree with each other and the range 4991 + 10 =
  // 5001 is what must be refused.
  const std::vector<std::uint8_t> bytes = EncodeUndoJournal(journal);
  MemoryByteSource source(bytes);
  EXPECT_FALSE(CheckUndoJournal(source));
}

TEST(JournalChecksum, DoesNotDependOnHowTheBytesAreFed) {
  std::vector<std::uint8_t> bytes(1000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
  JournalChecksum whole;
  whole.Add(bytes);
  // The sizes lie around 8 and mostly do not divide 1000, so the last piece is short: 333 leaves a
  // piece of one byte.
  for (std::size_t piece : {1u, 3u, 7u, 8u, 9u, 333u}) {
    JournalChecksum pieces;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      pieces.Add(ByteSpan(bytes.data() + at, std::min(piece, bytes.size() - at)));
    }
    EXPECT_EQ(pieces.Value(), whole.Value()) << piece;
  }
  JournalChecksum shorter;
  shorter.Add(ByteSpan(bytes.data(), 999));
  EXPECT_NE(shorter.Value(), whole.Value());
}

}  // namespace
}  // namespace audioinfo
