// Saves in place: when the new comment header fits the old header pages,
// only those pages change; the file keeps its length, its inode and every
// audio byte, and reads as after a full rewrite.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/ogg/ogg_comment_rewriter.h"
#include "formats/ogg/ogg_vorbis_reader.h"
#include "platform/byte_source.h"
#include "platform/file.h"
#include "support/ogg_builder.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

ino_t Inode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_ino;
}

auto Fields(const AudioState& s) {
  return std::make_tuple(s.Type, s.Frequency, s.Channels, s.Samples, s.Bitrate, s.infoTitle, s.infoArtist,
                         s.infoAlbum, s.infoComments, s.infoYear, s.infoTrack, s.infoGenreS, s.infoComposer);
}

void ReadFrom(const Bytes& bytes, AudioState& state) {
  MemoryByteSource source(bytes);
  state.Type = FileTypeOggVorbis;
  ReadOggVorbisFile(state, source);
}

// The file a full rewrite makes of the input for the state.
Bytes FullRewrite(const Bytes& input, const AudioState& state) {
  MemoryByteSource source(input);
  Diagnostics diagnostics;
  OggCommentSave save(source, diagnostics);
  EXPECT_EQ(save.ReadHeaders(), kOggRewriteDone);
  VorbisComments updated{save.oldComments().vendor, MergeVorbisComments(save.oldComments().entries, state)};
  MemorySink sink;
  EXPECT_EQ(save.Rewrite(sink, updated), kOggRewriteDone);
  return sink.bytes();
}

std::size_t AudioStart(const Bytes& file) {
  for (const OggPageView& page : SplitPages(file)) {
    if (page.granule > 0) return static_cast<std::size_t>(page.offset);
  }
  return file.size();
}

struct Saved {
  Bytes bytes;
  bool inPlace;
};

Saved Save(const Bytes& input, AudioState& state, const TempDir& dir) {
  std::string path = dir.File("song.ogg");
  WriteBytes(path, input);
  ino_t before = Inode(path);
  EXPECT_TRUE(WriteOggVorbisFile(state, path).ok());
  return {ReadBytes(path), Inode(path) == before};
}

void ExpectSoundPages(const Bytes& file) {
  std::uint32_t expected = 0;
  for (const OggPageView& page : SplitPages(file)) {
    EXPECT_TRUE(page.checksumValid) << "page at " << page.offset;
    EXPECT_EQ(page.sequence, expected++) << "page at " << page.offset;
  }
}

VorbisStreamOptions Stream(OggHeaderLayout layout, std::vector<std::string> comments) {
  VorbisStreamOptions options;
  options.samples = 30000;
  options.layout = layout;
  options.comments = std::move(comments);
  return options;
}

// Every title from much shorter than the old one to a little longer: the
// ones that fit are saved in place, the rest by a copy; either way the file
// reads as after a full rewrite.
TEST(OggInPlaceTest, TitlesThatFitAreSavedInPlace) {
  for (OggHeaderLayout layout : {OggHeaderLayout::Standard, OggHeaderLayout::EachOnOwnPage}) {
    Bytes input = EncodeVorbis(Stream(layout, {"TITLE=" + std::string(300, 'o'), "ARTIST=kept", "X=y"}));
    const std::size_t audioStart = AudioStart(input);
    TempDir dir;
    int inPlace = 0, copied = 0;
    // Every length near the old one, where the lacing gaps lie; a sample below.
    for (std::size_t length = 0; length <= 310; length += length < 250 ? 7 : 1) {
      SCOPED_TRACE(length);
      AudioState state;
      ReadFrom(input, state);
      state.infoTitle = std::u16string(length, u'n');
      Saved saved = Save(input, state, dir);
      (saved.inPlace ? inPlace : copied) += 1;
      if (saved.inPlace) {
        ASSERT_EQ(saved.bytes.size(), input.size());
        EXPECT_TRUE(std::equal(input.begin() + static_cast<std::ptrdiff_t>(audioStart), input.end(),
                               saved.bytes.begin() + static_cast<std::ptrdiff_t>(audioStart)));
        ExpectSoundPages(saved.bytes);
      }
      AudioState viaPatch, viaCopy;
      ReadFrom(saved.bytes, viaPatch);
      ReadFrom(FullRewrite(input, state), viaCopy);
      EXPECT_EQ(Fields(viaPatch), Fields(viaCopy));
      EXPECT_EQ(viaPatch.infoTitle->size(), length);
      if (length % 14 == 0) {
        // Saving again changes nothing.
        AudioState again;
        ReadFrom(saved.bytes, again);
        EXPECT_EQ(Save(saved.bytes, again, dir).bytes, saved.bytes);
      }
    }
    EXPECT_GE(inPlace, 80) << "a few lengths can't be laced into the old bytes";
    EXPECT_GE(copied, 10) << "longer titles don't fit";
  }
}

TEST(OggInPlaceTest, DecodedAudioIsUnchanged) {
  Bytes input = EncodeVorbis(Stream(OggHeaderLayout::Standard, {"TITLE=a long old title", "COMMENT=old"}));
  TempDir dir;
  WriteBytes(dir.File("input.ogg"), input);
  AudioState state;
  ReadFrom(input, state);
  state.infoTitle = u"short";
  ASSERT_TRUE(Save(input, state, dir).inPlace);
  EXPECT_EQ(DecodePcm(dir.File("song.ogg")), DecodePcm(dir.File("input.ogg")));
}

// A layout this save does not lay out anew (audio on the setup header's
// page) goes the copying way.
TEST(OggInPlaceTest, AudioOnTheSetupPageIsCopied) {
  Bytes input = EncodeVorbis(Stream(OggHeaderLayout::AudioOnSetupPage, {"TITLE=a long old title"}));
  TempDir dir;
  AudioState state;
  ReadFrom(input, state);
  state.infoTitle = u"short";
  Saved saved = Save(input, state, dir);
  EXPECT_FALSE(saved.inPlace);
  AudioState back;
  ReadFrom(saved.bytes, back);
  EXPECT_EQ(back.infoTitle, u"short");
}

TEST(OggInPlaceTest, FailedPatchLeavesTheFile) {
  Bytes input = EncodeVorbis(Stream(OggHeaderLayout::Standard, {"TITLE=a long old title"}));
  TempDir dir;
  std::string path = dir.File("song.ogg");
  WriteBytes(path, input);
  AudioState state;
  ReadFrom(input, state);
  state.infoTitle = u"short";
  SetWriteLimitForTesting(10);
  WriteOutcome outcome = WriteOggVorbisFile(state, path);
  SetWriteLimitForTesting(-1);
  EXPECT_FALSE(outcome.ok());
  EXPECT_EQ(ReadBytes(path), input);
}

TEST(OggInPlaceTest, NothingChangedWritesNothing) {
  Bytes input = EncodeVorbis(Stream(OggHeaderLayout::Standard, {"title=x", "DATE=2004-05-01", "X=y"}));
  TempDir dir;
  std::string path = dir.File("song.ogg");
  WriteBytes(path, input);
  AudioState state;
  ReadFrom(input, state);
  ::chmod(path.c_str(), 0644);
  SetWriteLimitForTesting(0);
  WriteOutcome outcome = WriteOggVorbisFile(state, path);
  SetWriteLimitForTesting(-1);
  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(ReadBytes(path), input);
}

}  // namespace
}  // namespace audioinfo::test
