// ID3 texts from Cyrillic, Greek and Japanese libraries: read in the thread's
// code page and written back as the same bytes.
#include <gtest/gtest.h>

#include <algorithm>

#include "mpeg_fixture.h"
#include "support/code_page_texts.h"
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"

namespace audioinfo::test {
namespace {

// Runs each test once per sample, a code page with texts given both as bytes and as UTF-16.
class Id3CodePages : public ::testing::TestWithParam<CodePageSample> {
 protected:
  TempDir dir_;
};

TEST_P(Id3CodePages, Id3v1TextReadsRightAndIsWrittenBackByteForByte) {
  const CodePageSample& sample = GetParam();
  // The scope has to stay alive through both the read and the save, as each converts text in the
  // thread's code page.
  ThreadCodePageScope scope(sample.codePage);
  ASSERT_TRUE(scope.accepted());
  Bytes file = Frames(FrameKind{}, 50);
  // The values go in by position: title, artist, album, year, comment, track 5 and genre 17.
  Append(file, Id3v1Bytes({sample.texts[0].bytes, sample.texts[1].bytes, sample.texts[2].bytes, "2003",
                           sample.texts[3].bytes, 5, 17}));
  std::string path = dir_.File("tagged.mp3");
  WriteBytes(path, file);

  AudioInformation2 o;
  ReadInto(o, path);
  EXPECT_EQ(o.infoTitle(), AutomationString(sample.texts[0].text));
  EXPECT_EQ(o.infoArtist(), AutomationString(sample.texts[1].text));
  EXPECT_EQ(o.infoAlbum(), AutomationString(sample.texts[2].text));
  EXPECT_EQ(o.infoComments(), AutomationString(sample.texts[3].text));
  EXPECT_EQ(o.infoYear(), 2003);
  EXPECT_EQ(o.infoTrack(), 5);
  EXPECT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
  // The whole file is compared, so a text converted to other bytes on the way back would show, and
  // so would a change to the audio.
  EXPECT_EQ(ReadBytes(path), file);
}

TEST_P(Id3CodePages, Id3v2TextBeyondLatin1IsWrittenInUtf16AndReadsBack) {
  const CodePageSample& sample = GetParam();
  ThreadCodePageScope scope(sample.codePage);
  ASSERT_TRUE(scope.accepted());
  std::string path = dir_.File("v2.mp3");
  WriteBytes(path, Frames(FrameKind{}, 50));
  AudioInformation2 o;
  o.put_mp3TagInfoVersion(2);
  o.put_infoTitle(sample.texts[0].text);
  o.put_infoArtist(sample.texts[1].text);
  o.put_infoComments(sample.texts[3].text);
  ASSERT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
  Bytes written = ReadBytes(path);
  // ISO-8859-1 does not hold the text: UTF-16, which every reader reads alike.
  Bytes title{1, 0xFF, 0xFE};
  // The pattern is encoding byte 1, the byte order mark FF FE, then each UTF-16 unit with its low
  // byte first.
  for (char16_t c : sample.texts[0].text) title.insert(title.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)});
  EXPECT_NE(std::search(written.begin(), written.end(), title.begin(), title.end()), written.end());

  // A new object has to get the texts from the file; the first one still holds what was put into
  // it.
  AudioInformation2 back;
  ReadInto(back, path, {false, 2});
  EXPECT_EQ(back.infoTitle(), AutomationString(sample.texts[0].text));
  EXPECT_EQ(back.infoArtist(), AutomationString(sample.texts[1].text));
  EXPECT_EQ(back.infoComments(), AutomationString(sample.texts[3].text));
  EXPECT_EQ(back.SetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(ReadBytes(path), written) << "a second save changes nothing";
}

TEST_P(Id3CodePages, Id3v2TextInTheCodePageReadsAndStaysWhenUntouched) {
  const CodePageSample& sample = GetParam();
  ThreadCodePageScope scope(sample.codePage);
  ASSERT_TRUE(scope.accepted());
  Bytes title = Id3v2TextFrame("TIT2", sample.texts[0].bytes);
  // The 200 bytes of padding leave room for the artist's frame that is added below.
  Bytes file = Id3v2TagBytes(title, 200);
  Append(file, Frames(FrameKind{}, 50));
  std::string path = dir_.File("v2.mp3");
  WriteBytes(path, file);
  AudioInformation2 o;
  ReadInto(o, path, {false, 2});
  EXPECT_EQ(o.infoTitle(), AutomationString(sample.texts[0].text));
  o.put_infoArtist(u"Artist");
  ASSERT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
  Bytes written = ReadBytes(path);
  // The first frame starts after the 10-byte tag header. The unchanged title must keep its code
  // page bytes there and not be turned into UTF-16, although another frame was added.
  EXPECT_TRUE(std::equal(title.begin(), title.end(), written.begin() + 10)) << "the title's frame as it was";
}

// The family becomes the end of the test's name, so it has to be unique and made of characters
// GoogleTest allows.
INSTANTIATE_TEST_SUITE_P(Families, Id3CodePages, ::testing::ValuesIn(CodePageSamples()),
                         [](const ::testing::TestParamInfo<CodePageSample>& param) { return param.param.family; });

}  // namespace
}  // namespace audioinfo::test
