// The comment rewriter on streams encoded here: the comment header laid out
// exactly, every other packet and granule position kept, later links kept.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/ogg/ogg_comment_rewriter.h"
#include "formats/ogg/ogg_vorbis_reader.h"
#include "platform/byte_source.h"
#include "support/ogg_builder.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// Encodes small Vorbis streams in memory, has them saved with new comments and compares input and
// output packet by packet and page by page. Most saves run through Rewrite, which puts the bytes
// in a temporary directory, calls WriteOggVorbisFile and returns what the file then holds.
// ExpectCommentPacket judges the second packet, ExpectSameAudio the other packets, and
// ExpectSoundPages the numbering and CRCs. The expected comment packets are built with this vendor
// string, so the encoded streams must carry exactly the same one or each of those comparisons
// fails.
constexpr const char* kVendor = "Xiph.Org libVorbis I 20200704 (Reducing Environment)";

// The serial is left at its default, which has to be 0x1234: the checks below ask for the packets
// of that serial. By default there is one comment that a save manages (TITLE) and one that it must
// leave alone (FOO).
VorbisStreamOptions ShortStream(std::vector<std::string> comments = {"TITLE=old", "FOO=bar"}) {
  VorbisStreamOptions options;
  options.samples = 24000;
  options.comments = std::move(comments);
  return options;
}

// Writes the state into a copy of the bytes and returns the new file.
Bytes Rewrite(const Bytes& input, AudioState& state, const TempDir& dir, const std::string& name = "song.ogg") {
  // The input is written anew on each call, so several saves can share one directory without
  // seeing each other's result. The outcome of the save is dropped here; a refused save shows as
  // returned bytes equal to the input.
  std::string path = dir.File(name);
  WriteBytes(path, input);
  WriteOggVorbisFile(state, path);
  return ReadBytes(path);
}

// Compares all packets except number 1, the comment header, which is the one meant to change. With
// samePages false the packets may be spread over pages differently. A position belongs to the last
// packet that ends on a page, so the positions of single packets can then differ, and only that of
// the final packet has to agree.
void ExpectSameAudio(const Bytes& before, const Bytes& after, std::uint32_t serial, bool samePages) {
  OggStreamView a = StreamPackets(before, serial);
  OggStreamView b = StreamPackets(after, serial);
  EXPECT_EQ(b.holes, 0);
  EXPECT_EQ(b.skipped, 0);
  ASSERT_EQ(a.packets.size(), b.packets.size());
  // A Vorbis stream opens with three header packets; without them the accesses to packets 0 and 2
  // below would run past the end.
  ASSERT_GE(a.packets.size(), 3u);
  EXPECT_EQ(a.packets[0].data, b.packets[0].data) << "identification header";
  EXPECT_EQ(a.packets[2].data, b.packets[2].data) << "setup header";
  for (std::size_t i = 3; i < a.packets.size(); ++i) {
    ASSERT_EQ(a.packets[i].data, b.packets[i].data) << "audio packet " << i;
    if (samePages) {
      ASSERT_EQ(a.packets[i].granule, b.packets[i].granule) << "granule of packet " << i;
    }
  }
  EXPECT_EQ(a.packets.back().granule, b.packets.back().granule);
}

// The comment header of the output: the expected packet, then only the
// padding zeros an in-place save may add after the framing bit.
void ExpectCommentPacket(const Bytes& output, const Bytes& expected) {
  // Takes only the packets of the default serial, so pages of other streams in the file don't
  // disturb the check. Packet 1 is the comment header.
  OggStreamView view = StreamPackets(output, 0x1234);
  ASSERT_GE(view.packets.size(), 2u);
  const Bytes& actual = view.packets[1].data;
  // Has to stop the check on failure: the comparisons below step expected.size() bytes into the
  // packet, which must be that long.
  ASSERT_GE(actual.size(), expected.size());
  EXPECT_EQ(Bytes(actual.begin(), actual.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
  EXPECT_TRUE(std::all_of(actual.begin() + static_cast<std::ptrdiff_t>(expected.size()), actual.end(),
                          [](std::uint8_t b) { return b == 0; }));
}

// Pages of the stream are numbered without gaps and carry sound CRCs.
void ExpectSoundPages(const Bytes& file, std::uint32_t serial) {
  std::uint32_t expected = 0;
  for (const OggPageView& page : SplitPages(file)) {
    // The checksum is tested before the serial is looked at, so pages of other streams must be
    // valid too, while the count from 0 goes up only for pages of the stream asked for.
    EXPECT_TRUE(page.checksumValid) << "page at " << page.offset;
    if (page.serial != serial) continue;
    EXPECT_EQ(page.sequence, expected++) << "page at " << page.offset;
  }
}

TEST(OggRewriterTest, CommentHeaderHoldsTheFieldsInOrderAndSpelling) {
  AudioState state;
  state.infoAlbum = u"Al";
  state.infoTitle = u"Ti";
  state.infoArtist = u"Ar";
  state.infoComments = u"Cm";
  state.infoCopyright = u"Co";
  state.infoGenreS = u"Ge";
  state.infoComposer = u"Cp";
  state.infoOriginalArtist = u"Or";
  state.infoURL = u"Ur";
  state.infoEncodedBy = u"En";
  state.infoYear = 1999;
  state.infoTrack = 7;
  // Only the genre text goes into the comments. The 17 therefore doesn't come back: reading the
  // saved file at the end of this test gives 12.
  state.infoGenre = 17;  // the number is not written
  TempDir dir;
  Bytes input = EncodeVorbis(ShortStream());
  Bytes output = Rewrite(input, state, dir);
  // The old title is rewritten where it stood, with its key spelling; the comments of other
  // keys stay; new fields follow in their order and spelling.
  ExpectCommentPacket(output, CommentPacket(kVendor, {"TITLE=Ti", "FOO=bar", "Album=Al", "Artist=Ar", "Comment=Cm",
                                                      "Copyright=Co", "Genre=Ge", "Composer=Cp", "OriginalArtist=Or",
                                                      "URL=Ur", "EncodedBy=En", "Date=1999", "TrackNumber=7"}));
  ExpectSameAudio(input, output, 0x1234, true);

  AudioState back;
  back.Type = FileTypeOggVorbis;
  ReadOggVorbisFile(back, dir.File("song.ogg"));
  EXPECT_EQ(back.infoAlbum, u"Al");
  EXPECT_EQ(back.infoTitle, u"Ti");
  EXPECT_EQ(back.infoArtist, u"Ar");
  EXPECT_EQ(back.infoComments, u"Cm");
  EXPECT_EQ(back.infoCopyright, u"Co");
  EXPECT_EQ(back.infoGenreS, u"Ge");
  EXPECT_EQ(back.infoComposer, u"Cp");
  EXPECT_EQ(back.infoOriginalArtist, u"Or");
  EXPECT_EQ(back.infoURL, u"Ur");
  EXPECT_EQ(back.infoEncodedBy, u"En");
  EXPECT_EQ(back.infoYear, 1999);
  EXPECT_EQ(back.infoTrack, 7);
  EXPECT_EQ(back.infoGenre, 12);
}

// With no title in the state, TITLE is dropped and FOO, which no field of the state stands for,
// survives. In the second save nothing remains, and the result must still be a complete comment
// packet with the vendor and an empty list.
TEST(OggRewriterTest, EmptyStateRemovesTheManagedCommentsAndKeepsTheRest) {
  AudioState state;
  TempDir dir;
  ExpectCommentPacket(Rewrite(EncodeVorbis(ShortStream()), state, dir), CommentPacket(kVendor, {"FOO=bar"}));
  Bytes output = Rewrite(EncodeVorbis(ShortStream({"TITLE=old"})), state, dir);
  ExpectCommentPacket(output, CommentPacket(kVendor, {}));
}

TEST(OggRewriterTest, ThousandsOfOtherCommentsAreKept) {
  std::vector<std::string> many;
  // The 5000 comments share one key, so a rewriter that merged or reordered equal keys would fail.
  // With their 4-byte lengths they take 98,890 bytes, while an Ogg page holds at most 255 * 255 =
  // 65,025, so the comment header runs over more than one page.
  for (int i = 0; i < 5000; ++i) many.push_back("OLD=comment " + std::to_string(i));
  AudioState state;
  state.infoArtist = u"Only";
  TempDir dir;
  Bytes input = EncodeVorbis(ShortStream(many));
  Bytes output = Rewrite(input, state, dir);
  std::vector<std::string> expected = many;
  expected.push_back("Artist=Only");
  ExpectCommentPacket(output, CommentPacket(kVendor, expected));
  ExpectSameAudio(input, output, 0x1234, true);
  ExpectSoundPages(output, 0x1234);
}

// The expected list is the whole comment list after the save. TITLE=old from the input is in none
// of them, because the state used for each case has no title.
struct NumberCase {
  std::int32_t year;
  std::int16_t track;
  std::vector<std::string> expected;
};

// Zero and negative numbers leave their comment out, each field on its own: year 0 with track 12
// gives only TrackNumber. The last row holds the largest values of the two field types, which must
// be written in full.
TEST(OggRewriterTest, DateAndTrackOnlyWhenAboveZero) {
  const NumberCase cases[] = {
      {0, 0, {"FOO=bar"}},
      {-5, -1, {"FOO=bar"}},
      {1999, 0, {"FOO=bar", "Date=1999"}},
      {0, 12, {"FOO=bar", "TrackNumber=12"}},
      {2147483647, 32767, {"FOO=bar", "Date=2147483647", "TrackNumber=32767"}},
  };
  TempDir dir;
  Bytes input = EncodeVorbis(ShortStream());
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.year);
    AudioState state;
    state.infoYear = c.year;
    state.infoTrack = c.track;
    ExpectCommentPacket(Rewrite(input, state, dir), CommentPacket(kVendor, c.expected));
  }
}

TEST(OggRewriterTest, TextGoesOutAsUtf8) {
  AudioState state;
  // One character for each UTF-8 length: the accented e takes two bytes, the euro sign and the
  // Chinese character three each, and the emoji, a surrogate pair in UTF-16, must become one
  // sequence of four bytes rather than two of three.
  state.infoTitle = u"Caf\u00e9 \u20ac \u4e2d \U0001F600";
  TempDir dir;
  Bytes output = Rewrite(EncodeVorbis(ShortStream()), state, dir);
  ExpectCommentPacket(output, CommentPacket(kVendor, {"TITLE=Caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD \xF0\x9F\x98\x80", "FOO=bar"}));
  AudioState back;
  ReadOggVorbisFile(back, dir.File("song.ogg"));
  EXPECT_EQ(back.infoTitle, state.infoTitle);
}

TEST(OggRewriterTest, SavingTwiceChangesNothingTheSecondTime) {
  AudioState state;
  state.infoTitle = u"Twice";
  TempDir dir;
  Bytes once = Rewrite(EncodeVorbis(ShortStream()), state, dir);
  // Saves onto the file that the first save left, not onto a fresh copy of the input. The whole
  // file is compared, so padding that grew or moved with each save would show up.
  WriteOggVorbisFile(state, dir.File("song.ogg"));
  EXPECT_EQ(ReadBytes(dir.File("song.ogg")), once);
}

TEST(OggRewriterTest, LeavesOnlyTheFileWithItsPermissions) {
  AudioState state;
  state.infoTitle = u"Perm";
  TempDir dir;
  std::string path = dir.File("song.ogg");
  WriteBytes(path, EncodeVorbis(ShortStream()));
  WriteBytes(dir.File("song.ogg.ogg"), Bytes{'m', 'i', 'n', 'e'});  // a user's file, not ours to take
  // Set before the save, to a mode unlike the 0644 that a new file gets under the common umask
  // 022, so that a replaced file which lost its permissions is noticed.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  WriteOggVorbisFile(state, path);
  // The full directory listing is compared, so a temporary file left behind fails the test just as
  // a lost neighbour does.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"song.ogg", "song.ogg.ogg"}));
  EXPECT_EQ(ReadBytes(dir.File("song.ogg.ogg")), (Bytes{'m', 'i', 'n', 'e'}));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type
  // that st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  AudioState back;
  ReadOggVorbisFile(back, path);
  EXPECT_EQ(back.infoTitle, u"Perm");
}

// Header layouts and comment sizes: whether or not the header's page count
// changes, the audio packets and their granule positions stay.
struct LayoutCase {
  const char* name;
  OggHeaderLayout layout;
  std::size_t oldComment;  // bytes of an old comment value
  std::size_t newComment;  // bytes of the new infoComments
  bool audioPagesCopied;   // the bytes after the header pages are the input's
};

// googletest finds this function through the argument's namespace and prints the case name in
// failure messages; otherwise it would dump the bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class OggLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// The old COMMENT value is exchanged for one of another size and TITLE is dropped, as the state
// has no title. Packets, page numbering and checksums are checked for all layouts, copied page
// bytes where the case promises them, and last either the positions or the decoded sound.
TEST_P(OggLayoutTest, KeepsEveryAudioPacket) {
  const LayoutCase& c = GetParam();
  VorbisStreamOptions options = ShortStream({"TITLE=old", "COMMENT=" + std::string(c.oldComment, 'o')});
  options.layout = c.layout;
  options.samples = 48000;
  Bytes input = EncodeVorbis(options);
  AudioState state;
  state.infoComments = AutomationString(std::u16string(c.newComment, u'n'));
  TempDir dir;
  Bytes output = Rewrite(input, state, dir);
  // When audio packets share the setup header's page they have to be paged anew, so the positions
  // of single packets can't be compared there.
  ExpectSameAudio(input, output, 0x1234, c.layout != OggHeaderLayout::AudioOnSetupPage);
  ExpectSoundPages(output, 0x1234);
  auto inPages = SplitPages(input);
  auto outPages = SplitPages(output);
  // In an Ogg page header, flag 0x02 marks the first page of a stream and 0x04 the last. Both
  // marks must still be there after the pages are written again.
  EXPECT_TRUE(outPages.front().flags & 0x02);
  EXPECT_TRUE(outPages.back().flags & 0x04);
  if (c.audioPagesCopied) {
    // The last pages, from the first audio page on, are the input's own.
    std::size_t k = inPages.size() - 1;
    std::size_t m = outPages.size() - 1;
    // Walks back from the end of both files in step and stops at the header pages, whose granule
    // position is 0. Whole pages are compared, number and checksum included, so this holds only
    // while the header keeps its page count; one page more would renumber all that follow.
    while (inPages[k].granule != 0 && k > 0) {
      ASSERT_EQ(inPages[k].bytes, outPages[m].bytes) << "page " << k;
      --k;
      --m;
    }
  }
  AudioState back;
  ReadOggVorbisFile(back, dir.File("song.ogg"));
  EXPECT_EQ(back.infoComments->size(), c.newComment);
  EXPECT_EQ(back.Samples, 48000);
  if (c.layout == OggHeaderLayout::AudioOnSetupPage) {
    // vorbisfile starts decoding after the setup header's page, so it skips
    // the packets that share it in the input: compare positions instead.
    auto a = StreamPackets(input, 0x1234).packets;
    auto b = StreamPackets(output, 0x1234).packets;
    for (std::size_t i = 3; i < a.size(); ++i) {
      // A position of -1 means that the packet isn't the last one to end on its page. After
      // repaging, other packets may carry the positions, so only those that have one in both files
      // are compared.
      if (a[i].granule != -1 && b[i].granule != -1) {
        EXPECT_EQ(a[i].granule, b[i].granule) << "packet " << i;
      }
    }
    // Leaves before the PCM comparison, which would fail here: the decoder skips a different set
    // of packets in the input than in the output.
    return;
  }
  WriteBytes(dir.File("input.ogg"), input);
  EXPECT_EQ(DecodePcm(dir.File("song.ogg")), DecodePcm(dir.File("input.ogg")));
}

// A comment of 150,000 bytes needs at least three pages of 65,025, so adding or removing it
// changes the header's page count and the later pages get new numbers. The last argument makes
// test names from the case names; googletest needs them unique and without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Layouts, OggLayoutTest,
    ::testing::Values(LayoutCase{"SameSize", OggHeaderLayout::Standard, 0, 0, true},
                      LayoutCase{"EightThousandBytesMore", OggHeaderLayout::Standard, 0, 8000, true},
                      LayoutCase{"HeaderGrowsByPages", OggHeaderLayout::Standard, 0, 150000, false},
                      LayoutCase{"HeaderShrinksByPages", OggHeaderLayout::Standard, 150000, 0, false},
                      LayoutCase{"HeadersOnOwnPages", OggHeaderLayout::EachOnOwnPage, 0, 10, true},
                      LayoutCase{"OwnPagesGrowing", OggHeaderLayout::EachOnOwnPage, 0, 100000, false},
                      LayoutCase{"AudioOnSetupPage", OggHeaderLayout::AudioOnSetupPage, 0, 10, false}),
    [](const auto& param) { return std::string(param.param.name); });

// A stream that starts late in its timeline (cut from a longer one) keeps
// its length, also when its packets must be paged anew: every packet's
// position is counted back from the input's page positions, not up from 0.
TEST(OggRewriterTest, StreamStartingLateKeepsItsTimeline) {
  for (OggHeaderLayout layout : {OggHeaderLayout::Standard, OggHeaderLayout::AudioOnSetupPage}) {
    VorbisStreamOptions options = ShortStream();
    options.samples = 48000;
    options.granuleOffset = 100000;
    options.layout = layout;
    AudioState state;
    state.infoTitle = u"late";
    TempDir dir;
    Rewrite(EncodeVorbis(options), state, dir);
    AudioState back;
    ReadOggVorbisFile(back, dir.File("song.ogg"));
    // The length must come out as 48000, not 148000: the 100000 belongs to the start position and
    // isn't part of the length. The two layouts cover pages that are copied and pages that are
    // built anew.
    EXPECT_EQ(back.Samples, 48000) << (layout == OggHeaderLayout::Standard ? "copied pages" : "repaged");
  }
}

TEST(OggRewriterTest, ChainedFileKeepsEveryLinkAndOnlyTheFirstChanges) {
  VorbisStreamOptions second = ShortStream({"TITLE=second link"});
  second.serial = 0x5678;
  second.channels = 2;
  Bytes link2 = EncodeVorbis(second);
  VorbisStreamOptions third = ShortStream({"TITLE=third link"});
  third.serial = 0x9abc;
  Bytes link3 = EncodeVorbis(third);
  // The small comment leaves the header's size nearly as it was, while the large one pushes it
  // over several pages, so the first link's pages get new numbers. The later links must stay byte
  // for byte the same in both cases.
  for (std::size_t newComment : {std::size_t{5}, std::size_t{150000}}) {
    SCOPED_TRACE(newComment);
    Bytes input = EncodeVorbis(ShortStream());
    std::size_t firstLink = input.size();
    input.insert(input.end(), link2.begin(), link2.end());
    input.insert(input.end(), link3.begin(), link3.end());
    AudioState state;
    state.infoTitle = u"new first";
    state.infoComments = AutomationString(std::u16string(newComment, u'c'));
    TempDir dir;
    Bytes output = Rewrite(input, state, dir);
    EXPECT_EQ(StreamSerials(output), (std::vector<std::uint32_t>{0x1234, 0x5678, 0x9abc}));
    std::size_t rest = input.size() - firstLink;
    // The comparison below counts back from the end of the output, which must hold at least the
    // bytes of the second and third link.
    ASSERT_GE(output.size(), rest);
    EXPECT_TRUE(std::equal(input.begin() + static_cast<std::ptrdiff_t>(firstLink), input.end(),
                           output.end() - static_cast<std::ptrdiff_t>(rest)));
    // The later links are cut off on both sides, so this checks the first link alone. What
    // precedes them in the output may be longer than in the input.
    ExpectSameAudio(Bytes(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(firstLink)),
                    Bytes(output.begin(), output.end() - static_cast<std::ptrdiff_t>(rest)), 0x1234, true);
    ExpectSoundPages(output, 0x1234);
    AudioState back;
    ReadOggVorbisFile(back, dir.File("song.ogg"));
    EXPECT_EQ(back.infoTitle, u"new first");
    // The reader's length covers the whole chain: three links of 24000 samples make 72000.
    EXPECT_EQ(back.Samples, 3 * 24000);
  }
}

TEST(OggRewriterTest, MultiplexedFileIsLeftUnchanged) {
  VorbisStreamOptions other = ShortStream();
  other.serial = 0x7777;
  Bytes input = Multiplex(EncodeVorbis(ShortStream()), EncodeVorbis(other));
  AudioState state;
  state.infoTitle = u"would strip the other stream";
  TempDir dir;
  // The save is refused, and Rewrite hands back the file as it found it. The listing below shows
  // that the attempt leaves no second file either.
  EXPECT_EQ(Rewrite(input, state, dir), input);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"song.ogg"});
}

// A page of another stream among the audio is found only by the copy,
// which then refuses; a save in place touches none of those pages.
TEST(OggRewriterTest, PageOfAnotherStreamAmongTheAudioIsKept) {
  Bytes main = EncodeVorbis(ShortStream());
  VorbisStreamOptions other = ShortStream();
  other.serial = 0x7777;
  auto pages = SplitPages(main);
  auto otherPages = SplitPages(EncodeVorbis(other));
  // The foreign page goes in just before the stream's last page, far behind the headers, so the
  // beginning of the file looks like a plain single stream.
  pages.insert(pages.begin() + static_cast<std::ptrdiff_t>(pages.size() - 1), otherPages.back());
  Bytes input = JoinPages(pages);
  TempDir dir;
  AudioState grown;
  grown.infoTitle = u"a title longer than the old one";
  EXPECT_EQ(Rewrite(input, grown, dir), input);
  AudioState shrunk;  // no title: the header fits
  Bytes output = Rewrite(input, shrunk, dir);
  // Dropping TITLE=old frees 13 bytes, 4 for its length and 9 for its text. The size must not
  // change, so zeros after the framing bit take up that room in the comment packet.
  ASSERT_EQ(output.size(), input.size());
  // Page 0 holds the identification header and page 1 the other two headers, so the audio starts
  // with page 2. From there on the output must equal the input, the foreign page included.
  std::size_t headerEnd = static_cast<std::size_t>(pages[2].offset);
  EXPECT_TRUE(std::equal(input.begin() + static_cast<std::ptrdiff_t>(headerEnd), input.end(),
                         output.begin() + static_cast<std::ptrdiff_t>(headerEnd)));
  ExpectCommentPacket(output, CommentPacket(kVendor, {"FOO=bar"}));
}

TEST(OggRewriterTest, StreamWithoutEndPageAndTrailingBytes) {
  VorbisStreamOptions options = ShortStream();
  // No page carries the end mark, so the rewriter can't rely on one to find where the link ends.
  // The eight bytes added below belong to no page and must still close the file.
  options.endOfStream = false;
  Bytes input = EncodeVorbis(options);
  Bytes garbage = {'t', 'r', 'a', 'i', 'l', 'i', 'n', 'g'};
  input.insert(input.end(), garbage.begin(), garbage.end());
  AudioState state;
  state.infoTitle = u"x";
  TempDir dir;
  Bytes output = Rewrite(input, state, dir);
  EXPECT_TRUE(std::equal(garbage.begin(), garbage.end(), output.end() - static_cast<std::ptrdiff_t>(garbage.size())));
  ExpectSameAudio(input, output, 0x1234, true);
}

// An ID3v2 tag that a tagger put before the first page (vorbisfile reads
// past it) stays where it is, whether the new header fits or not and
// whether the first link is paged anew.
TEST(OggRewriterTest, BytesBeforeTheFirstPageAreKept) {
  // An ID3v2 header of ten bytes whose size field counts the bytes after it: 10 + 20 = 30, the
  // length the vector is brought to below.
  Bytes leading = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
  leading.resize(30, 0);
  for (OggHeaderLayout layout : {OggHeaderLayout::Standard, OggHeaderLayout::AudioOnSetupPage}) {
    VorbisStreamOptions options = ShortStream();
    options.layout = layout;
    const Bytes stream = EncodeVorbis(options);
    Bytes input = leading;
    input.insert(input.end(), stream.begin(), stream.end());
    // A title of one letter is shorter than the old one and fits in its place; one of 5000 needs
    // more room, so what follows moves while the leading bytes stay.
    for (std::size_t newTitle : {std::size_t{1}, std::size_t{5000}}) {
      SCOPED_TRACE(newTitle);
      AudioState state;
      state.diagnostics.Enable(true);
      state.infoTitle = AutomationString(std::u16string(newTitle, u't'));
      TempDir dir;
      Bytes output = Rewrite(input, state, dir);
      ASSERT_GT(output.size(), leading.size());
      EXPECT_EQ(Bytes(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(leading.size())), leading);
      // The leading bytes are cut off before the comparison, so both sides begin with the first
      // page of the stream.
      ExpectSameAudio(stream, Bytes(output.begin() + static_cast<std::ptrdiff_t>(leading.size()), output.end()), 0x1234,
                      layout == OggHeaderLayout::Standard);
      AudioState back;
      back.Type = FileTypeOggVorbis;
      MemoryByteSource source(output);
      ReadOggVorbisFile(back, source);
      EXPECT_EQ(back.infoTitle, state.infoTitle);
    }
  }
}

// Damaged bytes among the audio pages and a last page cut short stay as
// they are; the pages around them are still copied and numbered.
TEST(OggRewriterTest, DamagedRegionsAreCopiedAsTheyAre) {
  VorbisStreamOptions options = ShortStream();
  options.samples = 96000;
  auto pages = SplitPages(EncodeVorbis(options));
  ASSERT_GE(pages.size(), 6u);
  OggPageView junk;
  junk.bytes = Bytes(300, 0xAB);
  // The byte after the pattern is 0xAB, where an Ogg page has version 0. A rewriter that trusts
  // the four letters alone would take the junk for a page.
  junk.bytes[100] = 'O';  // a capture pattern that leads nowhere
  junk.bytes[101] = 'g';
  junk.bytes[102] = 'g';
  junk.bytes[103] = 'S';
  pages.insert(pages.begin() + 4, junk);
  Bytes input = JoinPages(pages);
  input.resize(input.size() - 20);  // the last page is cut short
  for (std::size_t newComment : {std::size_t{3}, std::size_t{150000}}) {
    SCOPED_TRACE(newComment);
    AudioState state;
    state.infoComments = AutomationString(std::u16string(newComment, u'c'));
    TempDir dir;
    Bytes output = Rewrite(input, state, dir);
    // Searched for, not expected at a fixed offset, because a longer header moves everything
    // behind it.
    EXPECT_TRUE(std::search(output.begin(), output.end(), junk.bytes.begin(), junk.bytes.end()) != output.end());
    // The cut page isn't a whole page any more, so it must keep its old bytes, number and checksum
    // included, even when the longer header gives the pages before it new numbers.
    EXPECT_TRUE(std::equal(input.end() - 500, input.end(), output.end() - 500));
    OggStreamView a = StreamPackets(input, 0x1234);
    OggStreamView b = StreamPackets(output, 0x1234);
    // The input has damage of its own, so the output is measured against the input and not against
    // zero holes. ExpectSameAudio demands zero and can't be used here.
    EXPECT_EQ(a.holes, b.holes);
    ASSERT_EQ(a.packets.size(), b.packets.size());
    for (std::size_t i = 3; i < a.packets.size(); ++i) {
      EXPECT_EQ(a.packets[i].data, b.packets[i].data) << i;
      EXPECT_EQ(a.packets[i].granule, b.packets[i].granule) << i;
    }
    ExpectSoundPages(output, 0x1234);
  }
}

TEST(OggRewriterTest, RewriteReportsWhyNothingWasWritten) {
  // Calls the rewriter without a file or an AudioState, handing it finished comment entries. The
  // count of bytes in the sink is returned as well, because a refusal must come before anything is
  // written.
  auto run = [](const Bytes& input) {
    MemoryByteSource source(input);
    MemorySink sink;
    Diagnostics diagnostics;
    const std::vector<std::string> entries = {"Title=x"};
    int result = RewriteOggComments(source, sink, entries, diagnostics);
    return std::make_pair(result, sink.bytes().size());
  };
  EXPECT_EQ(run(EncodeVorbis(ShortStream())).first, kOggRewriteDone);
  EXPECT_EQ(run(Bytes(9000, 'x')), std::make_pair(int{kOggRewriteBadHeaders}, std::size_t{0}));
  VorbisStreamOptions other = ShortStream();
  other.serial = 0x7777;
  EXPECT_EQ(run(Multiplex(EncodeVorbis(ShortStream()), EncodeVorbis(other))),
            std::make_pair(int{kOggRewriteMultiplexed}, std::size_t{0}));
  // The first page must lie within the first 8500 bytes.
  Bytes late(8500, 'x');
  // The stream now starts at offset 8500, one past the last offset searched (8499), and is
  // refused. Behind 100 bytes the same stream is found.
  Bytes stream = EncodeVorbis(ShortStream());
  late.insert(late.end(), stream.begin(), stream.end());
  EXPECT_EQ(run(late).first, kOggRewriteBadHeaders);
  Bytes early(100, 'x');
  early.insert(early.end(), stream.begin(), stream.end());
  EXPECT_EQ(run(early).first, kOggRewriteDone);
}

TEST(OggRewriterTest, RefusedSavesSayWhy) {
  VorbisStreamOptions other = ShortStream();
  other.serial = 0x7777;
  const std::pair<Bytes, std::string> cases[] = {
      {Bytes(9000, 'x'), "the Vorbis headers can't be read"},
      {Multiplex(EncodeVorbis(ShortStream()), EncodeVorbis(other)), "the first link is interleaved with other streams"},
  };
  // A refusal must show in three ways: the outcome carries the exact reason, the file keeps its
  // bytes, and the diagnostics, enabled before the save, hold a finding.
  for (const auto& [input, reason] : cases) {
    SCOPED_TRACE(reason);
    TempDir dir;
    std::string path = dir.File("song.ogg");
    WriteBytes(path, input);
    AudioState state;
    state.diagnostics.Enable(true);
    state.infoTitle = u"x";
    WriteOutcome outcome = WriteOggVorbisFile(state, path);
    EXPECT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.reason, reason);
    EXPECT_EQ(ReadBytes(path), input);
    EXPECT_FALSE(state.diagnostics.findings().empty());
  }
}

}  // namespace
}  // namespace audioinfo::test
