// zlib streams inflated: stored, fixed-code and dynamic-code blocks, the
// limit on what comes out, the start of a stream whose end is not in hand,
// and damaged streams, which give nothing (and never read past their bytes).
#include <gtest/gtest.h>

#include <string>

#include "platform/inflate.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

Bytes Of(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string Repeating() {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i % 7) + " of a text that repeats itself; ";
  return text;
}

// Made by a zlib compressor.
const Bytes kFixed = {0x78, 0xDA, 0xCB, 0x48, 0xCD, 0xC9, 0xC9, 0x57, 0xC8, 0x40,
                      0x27, 0x01, 0x68, 0x03, 0x08, 0xB1};  // "hello hello hello hello"
const Bytes kStored = {0x78, 0x01, 0x01, 0x03, 0x00, 0xFC, 0xFF, 0x61, 0x62, 0x63, 0x02, 0x4D, 0x01, 0x27};  // "abc"
const Bytes kDynamic = {
    0x78, 0xDA, 0xED, 0xD0, 0xBB, 0x0D, 0x80, 0x30, 0x0C, 0x04, 0xD0, 0x55, 0x6E, 0x04, 0xFE, 0x0D, 0xD3,
    0xB8, 0x70, 0x44, 0x24, 0x2B, 0x20, 0x72, 0x05, 0xE3, 0x23, 0x36, 0xB8, 0x1A, 0xB9, 0x7F, 0xD5, 0x8B,
    0xDA, 0x1C, 0x03, 0xCE, 0x02, 0x03, 0xFD, 0x21, 0x78, 0x18, 0x71, 0xFB, 0xE5, 0xC6, 0x8E, 0xCA, 0xEE,
    0x51, 0x76, 0xC4, 0xA7, 0x46, 0x49, 0x4D, 0x92, 0x9A, 0x25, 0xB5, 0x48, 0x6A, 0x95, 0xD4, 0x26, 0xA9,
    0x9C, 0xC8, 0x89, 0x9C, 0xC8, 0x89, 0xDF, 0x4E, 0xBC, 0xA5, 0xB7, 0x11, 0xA2};  // Repeating()

TEST(Inflate, EveryKindOfBlock) {
  struct Case {
    const char* what;
    Bytes stream;
    Bytes text;
  } cases[] = {
      {"stored", kStored, Of("abc")},
      {"fixed codes", kFixed, Of("hello hello hello hello")},
      {"dynamic codes", kDynamic, Of(Repeating())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(InflateZlib(c.stream, 1 << 20), c.text);
    EXPECT_EQ(InflateZlib(c.stream, c.text.size()), c.text) << "a limit of exactly its size";
    EXPECT_EQ(InflateZlib(c.stream, c.text.size() - 1), std::nullopt) << "more than the limit";
    // The start alone: what it inflates to, no more than the limit.
    const Bytes half(c.stream.begin(), c.stream.begin() + static_cast<std::ptrdiff_t>(c.stream.size() / 2));
    const std::optional<Bytes> start = InflateZlibStart(half, 1 << 20);
    ASSERT_TRUE(start);
    EXPECT_TRUE(std::equal(start->begin(), start->end(), c.text.begin()));
    EXPECT_EQ(InflateZlib(half, 1 << 20), std::nullopt) << "cut short";
    const std::optional<Bytes> two = InflateZlibStart(c.stream, 2);
    ASSERT_TRUE(two);
    EXPECT_EQ(*two, Bytes(c.text.begin(), c.text.begin() + 2));
  }
}

TEST(Inflate, DamagedStreamsGiveNothing) {
  Bytes badCheck = kDynamic;
  badCheck.back() ^= 1;
  Bytes badHeader = kFixed;
  badHeader[1] ^= 1;
  Bytes dictionary = {0x78, 0xBB, 0, 0, 0, 0};
  Bytes badStored = kStored;
  badStored[5] = 0;  // the length's complement
  Bytes reservedType = {0x78, 0x9C, 0x07};
  Bytes farBack = {0x78, 0x9C, 0x03, 0x02};  // fixed codes: a copy from before the start
  for (const Bytes& stream : {badCheck, badHeader, dictionary, badStored, reservedType, Bytes{}, Bytes{0x78}}) {
    EXPECT_EQ(InflateZlib(stream, 1 << 20), std::nullopt);
  }
  EXPECT_EQ(InflateZlibStart(reservedType, 100), std::nullopt);
  EXPECT_EQ(InflateZlibStart(farBack, 100), std::nullopt);
  // Garbage of every length neither crashes nor hangs.
  Bytes noise = {0x78, 0x9C};
  for (int i = 0; i < 2000; ++i) noise.push_back(static_cast<std::uint8_t>(i * 131 + (i >> 3)));
  for (std::size_t n = 0; n < noise.size(); n += 97) {
    (void)InflateZlib(ByteSpan(noise).first(n), 4096);
    (void)InflateZlibStart(ByteSpan(noise).first(n), 4096);
  }
}

// Streams of every compression level of a peer compressor, bigger than a window.
TEST(Inflate, WhatAPeerCompressorWrites) {
  if (!HaveTool("python3")) GTEST_SKIP() << "python3 is needed";
  TempDir dir;
  Bytes data;
  for (std::uint32_t i = 0; i < 100000; ++i) data.push_back(static_cast<std::uint8_t>((i * i) >> (i % 5) ^ (i / 300)));
  WriteBytes(dir.File("data"), data);
  for (int level : {0, 1, 6, 9}) {
    SCOPED_TRACE(level);
    int status = -1;
    RunCommand("python3 -c 'import sys, zlib; d = open(sys.argv[1], \"rb\").read(); "
               "open(sys.argv[2], \"wb\").write(zlib.compress(d, " + std::to_string(level) + "))' " +
                   dir.File("data") + " " + dir.File("z"),
               &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(InflateZlib(ReadBytes(dir.File("z")), data.size()), data);
  }
}

}  // namespace
}  // namespace audioinfo::test
