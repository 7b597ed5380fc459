// APEv2 tags read from bytes laid out here, the fields read from them, and
// the tag a save builds.
#include "formats/tags/apev2.h"

#include <gtest/gtest.h>

#include "support/ape_builder.h"
#include "support/byte_builder.h"
#include "support/mpc_builder.h"

namespace audioinfo::test {
namespace {

// The source, and often the file bytes too, are gone by the time a test looks at the items, so the
// result has to own its keys and values.
ApeTagRead Read(const Bytes& file, Diagnostics& diagnostics) {
  MemoryByteSource source(file);
  return ReadApeTag(source, diagnostics);
}

Bytes Audio() { return Bytes(500, 0x11); }

TEST(ApeV2Test, ItemsReadWithAndWithoutHeaderAndBeforeId3v1) {
  // The binary value has a zero in the middle: only the stored length may end a value, never a
  // zero byte.
  ApeTagLayout layout{{ApeText("Title", "T\xC3\xADtulo"), ApeBinary("Cover Art (Front)", {'x', 0, 'j', 'p', 'g'}),
                   ApeText("Artist", "A")}};
  for (bool header : {true, false}) {
    for (bool id3v1 : {false, true}) {
      SCOPED_TRACE(std::to_string(header) + std::to_string(id3v1));
      layout.withHeader = header;
      Bytes file = Concat(Audio(), ApeTagBytes(layout));
      if (id3v1) {
        // "TAG" and 125 zeros make the 128 bytes of an ID3v1 tag, which the reader has to step
        // over to find the footer.
        const std::string tag = "TAG" + std::string(125, '\0');
        file.insert(file.end(), tag.begin(), tag.end());
      }
      Diagnostics diagnostics;
      ApeTagRead read = Read(file, diagnostics);
      ASSERT_TRUE(read.tag);
      EXPECT_FALSE(read.damaged);
      // The start is that of the whole tag: its header where there is one, otherwise its first
      // item. Both lie directly after the 500 audio bytes.
      EXPECT_EQ(read.tag->place.start, 500);
      ASSERT_EQ(read.tag->items.size(), 3u);
      EXPECT_EQ(read.tag->items[1].key, "Cover Art (Front)");
      EXPECT_FALSE(read.tag->items[1].IsText());
      EXPECT_EQ(read.tag->items[1].value, (Bytes{'x', 0, 'j', 'p', 'g'}));
      // What we build reads back the same.
      Bytes built = Concat(Audio(), BuildApeTag(read.tag->items, header));
      // The ID3v1 tag is left out of the comparison because BuildApeTag makes the APEv2 tag alone.
      EXPECT_EQ(built, Concat(Audio(), ApeTagBytes(layout)));
    }
  }
}

TEST(ApeV2Test, DamagedTagsAreNotReadAndSayWhy) {
  const std::vector<ApeItemLayout> items = {ApeText("Title", "T"), ApeText("Artist", "A")};
  Bytes cutKey = ApeTagBytes({{ApeText("Title", "T")}, false});
  // The key's terminator becomes a letter: the key runs into the footer.
  cutKey[8 + 5] = 'X';
  // An item is 4 bytes of value length, 4 of flags, the key, a zero and the value. "Title" fills
  // offsets 8 to 12, its zero is at 13 and the value "T" at 14. With both overwritten no zero is
  // left before the footer, and the search for one must stop there although the footer itself
  // contains zeros.
  cutKey[8 + 6] = 'X';
  Bytes longValue = ApeTagBytes({{ApeText("Title", "T")}, false});
  // The low byte of the value length: it now claims 255 bytes where there is 1.
  longValue[0] = 0xFF;
  Bytes missingHeader = Concat(Bytes(32, 0), ApeTagBytes({items, false}));
  // The flags are bytes 20 to 23 of the 32-byte footer, so they start 12 from the end, and + 3 is
  // their highest byte in little-endian order. 0x80 there sets bit 31, which announces a header.
  // The 32 zeros put in front leave room for one, so the reader has to look for its marker and not
  // just for space.
  missingHeader[missingHeader.size() - 12 + 3] = 0x80;  // the footer claims a header
  struct Case {
    const char* name;
    Bytes tag;
  };
  // The first two cases hold two items but claim 3 and 0xFFFFFFFF, so reading must stop where the
  // items end and not trust the count.
  const Case cases[] = {
      {"count beyond the items", ApeTagBytes({items, true, 2000, 3})},
      {"count of four billion", ApeTagBytes({items, true, 2000, 0xFFFFFFFF})},
      {"key without its end", cutKey},
      {"value beyond the tag", longValue},
      {"header announced but absent", missingHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Diagnostics diagnostics;
    diagnostics.Enable(true);
    ApeTagRead read = Read(Concat(Audio(), c.tag), diagnostics);
    // No tag with damaged set is a different answer from no tag alone, which the stray bytes at
    // the end of this test get. A save needs the difference to know whether something is there.
    EXPECT_FALSE(read.tag);
    EXPECT_TRUE(read.damaged);
    ASSERT_FALSE(diagnostics.findings().empty());
    EXPECT_EQ(diagnostics.findings().back().code, "apev2-damaged");
  }
  // A size larger than the file: no tag the locator can place, but a tag
  // is there (before an ID3v1 tag too), so a save must not go on as if none was.
  for (bool id3v1 : {false, true}) {
    SCOPED_TRACE(id3v1);
    // The footer claims 1 << 30 bytes, a gigabyte, in a file of a few hundred.
    Bytes file = Concat(Audio(), ApeTagBytes({items, false, 2000, -1, 1 << 30}));
    if (id3v1) {
      const std::string tag = "TAG" + std::string(125, '\0');
      file.insert(file.end(), tag.begin(), tag.end());
    }
    Diagnostics diagnostics;
    diagnostics.Enable(true);
    ApeTagRead read = Read(file, diagnostics);
    EXPECT_FALSE(read.tag);
    EXPECT_TRUE(read.damaged);
    ASSERT_FALSE(diagnostics.findings().empty());
    EXPECT_EQ(diagnostics.findings().back().code, "apev2-damaged");
  }
  // Bytes that merely end in "APETAGEX" 160 bytes from the end, with no
  // ID3v1 tag after them, are no tag.
  Bytes stray = Concat(Audio(), Bytes{'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'});
  // 8 + 152 = 160 = 32 + 128: the marker sits exactly where a footer in front of an ID3v1 tag
  // would start. Only the missing "TAG" tells that it is none.
  stray.resize(stray.size() + 152, 0);
  Diagnostics diagnostics;
  EXPECT_FALSE(Read(stray, diagnostics).damaged);
}

TEST(ApeV2Test, KeysWithControlCharactersAreKeptAndNoted) {
  Diagnostics diagnostics;
  diagnostics.Enable(true);
  // The escape ends after 01 because K is no hexadecimal digit, so the key holds one control
  // character. It earns one finding but does not make the tag damaged, and the valid Title adds
  // none.
  ApeTagRead read = Read(Concat(Audio(), ApeTagBytes({{ApeText("Bad\x01Key", "v"), ApeText("Title", "T")}})), diagnostics);
  ASSERT_TRUE(read.tag);
  EXPECT_EQ(read.tag->items[0].key, "Bad\x01Key");
  ASSERT_EQ(diagnostics.findings().size(), 1u);
  EXPECT_EQ(diagnostics.findings()[0].code, "apev2-key-invalid");
}

// Passes the items through a built tag and the reader, so the tests work on items as a real file
// gives them. If no tag is found the test fails and gets an empty list.
std::vector<ApeItem> Items(const std::vector<ApeItemLayout>& layouts) {
  Diagnostics diagnostics;
  ApeTagRead read = Read(Concat(Audio(), ApeTagBytes({layouts})), diagnostics);
  EXPECT_TRUE(read.tag);
  return read.tag ? read.tag->items : std::vector<ApeItem>{};
}

TEST(ApeV2Test, FieldsComeFromTextItems) {
  std::vector<ApeItem> items =
      Items({ApeText("TITLE", "Caf\xC3\xA9 \xF0\x9F\x98\x80"), ApeText("artist", "Caf\xE9"), ApeText("Album", "Al"),
             ApeText("Year", "2004-05-01"), ApeText("Track", "3/12"), ApeText("Genre", "rock"),
             ApeText("Comment", std::string("one\0two", 7)), ApeText("Composer", "Co"), ApeText("Copyright", "(c)"),
             ApeText("Original Artist", "Or"), ApeText("Weblink", "http://x"), ApeText("EncodedBy", "En"),
             ApeBinary("Title", {'b'})});
  AudioState state;
  // Keys match in any case, as "TITLE" and "artist" show. Numbers stop at the first other
  // character: "2004-05-01" gives 2004 and "3/12" gives 3. Of a value with several parts split by
  // zeros only the first counts, and "one\0two" needs its length of 7 given or the literal would
  // end at "one". The binary "Title" at the end must not replace the text one.
  ReadApeTagFields(items, state);
  EXPECT_EQ(state.infoTitle, u"Caf\u00E9 \U0001F600");
  EXPECT_EQ(state.infoArtist, u"Caf\u00E9");  // not UTF-8: the code page
  EXPECT_EQ(state.infoAlbum, u"Al");
  EXPECT_EQ(state.infoYear, 2004);
  EXPECT_EQ(state.infoTrack, 3);
  EXPECT_EQ(state.infoGenreS, u"rock");
  EXPECT_EQ(state.infoGenre, 17);
  EXPECT_EQ(state.infoComments, u"one");
  EXPECT_EQ(state.infoComposer, u"Co");
  EXPECT_EQ(state.infoCopyright, u"(c)");
  EXPECT_EQ(state.infoOriginalArtist, u"Or");
  EXPECT_EQ(state.infoURL, u"http://x");
  EXPECT_EQ(state.infoEncodedBy, u"En");

  AudioState unknownGenre;
  ReadApeTagFields(Items({ApeText("Genre", "Not a genre")}), unknownGenre);
  // A genre text without a number of its own gives 12.
  EXPECT_EQ(unknownGenre.infoGenre, 12);
}

TEST(ApeV2Test, SaveReplacesChangedFieldsAndKeepsEveryOtherItem) {
  std::vector<ApeItem> old = Items({ApeText("Artist", "Old Artist"), ApeBinary("Cover Art (Front)", {1, 2, 3}),
                                    ApeText("Title", "Old"), ApeText("Year", "2004-05-01"),
                                    ApeText("REPLAYGAIN_TRACK_GAIN", "-3 dB"), ApeText("Track", "2/9")});
  AudioState state;
  // The merge compares the state with what the old items say, so the state has to be filled from
  // them first. That is how the date and the "2/9" survive: they still read as 2004 and 2, so the
  // items stay whole and are not cut down to the bare numbers.
  ReadApeTagFields(old, state);
  // Nothing changed: the same items, managed ones first.
  std::vector<ApeItem> same = MergeApeItems(old, state);
  ASSERT_EQ(same.size(), old.size());
  EXPECT_EQ(same[0], old[2]);  // Title
  EXPECT_EQ(same[1], old[0]);  // Artist
  EXPECT_EQ(same[2], old[3]);  // Year as it was
  EXPECT_EQ(same[3], old[5]);  // Track as it was
  EXPECT_EQ(same[4], old[1]);
  EXPECT_EQ(same[5], old[4]);

  state.infoTitle = u"New \u65E5\u672C";
  // An emptied field drops its item and a newly filled one adds its own, so 6 items less Artist
  // plus Composer are 6 again. Composer goes to its fixed place among the managed items, ahead of
  // the cover art and the gain, which keep their old order.
  state.infoArtist = u"";
  state.infoComposer = u"Comp";
  std::vector<ApeItem> merged = MergeApeItems(old, state);
  ASSERT_EQ(merged.size(), 6u);
  EXPECT_EQ(merged[0].key, "Title");
  EXPECT_EQ(std::string(merged[0].value.begin(), merged[0].value.end()), "New \xE6\x97\xA5\xE6\x9C\xAC");
  EXPECT_EQ(merged[1], old[3]);
  EXPECT_EQ(merged[2], old[5]);
  EXPECT_EQ(merged[3].key, "Composer");
  EXPECT_EQ(merged[4], old[1]);  // the cover art
  EXPECT_EQ(merged[5], old[4]);
}

TEST(ApeV2Test, TheGenreItemHoldsTheGenreText) {
  std::vector<ApeItem> old = Items({ApeText("Genre", "Jazz")});
  AudioState state;
  ReadApeTagFields(old, state);
  EXPECT_EQ(state.infoGenre, 8);
  state.infoGenre = 17;  // the number alone is not the item's
  // The item follows infoGenreS alone. A changed number with the old text "Jazz" therefore leaves
  // it as it is, and only a new text below replaces it.
  EXPECT_EQ(MergeApeItems(old, state), old);
  state.infoGenreS = u"My own";
  std::vector<ApeItem> merged = MergeApeItems(old, state);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(std::string(merged[0].value.begin(), merged[0].value.end()), "My own");
}

}  // namespace
}  // namespace audioinfo::test
