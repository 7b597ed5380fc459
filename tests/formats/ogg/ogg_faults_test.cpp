// A rewrite that can't finish leaves the original byte for byte and no
// temporary file behind: full disks, file-size limits, unwritable folders,
// and input that is not a Vorbis stream.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/ogg/ogg_comment_rewriter.h"
#include "platform/file.h"
#include "support/byte_builder.h"
#include "support/ogg_builder.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// Starts with a title that differs from the one FillState sets, so a save that goes through has to
// change the file.
VorbisStreamOptions Stream(OggHeaderLayout layout = OggHeaderLayout::Standard) {
  VorbisStreamOptions options;
  options.samples = 40000;
  options.comments = {"TITLE=old"};
  options.layout = layout;
  return options;
}

// Each u'c' becomes one byte in UTF-8, so commentBytes is also the number of bytes the comment
// text adds to the header packet.
void FillState(AudioState& state, std::size_t commentBytes) {
  state.infoTitle = u"new title";
  state.infoComments = AutomationString(std::u16string(commentBytes, u'c'));
}

// Runs fn in a child process (for limits and identities that must not leak
// into the test program) and waits for it.
void InChild(const std::function<void()>& fn) {
  // The child works on a copy of the memory: a failed expectation inside fn would not reach the
  // parent's test result. Only the exit status and the files on disk carry anything back.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // fn may call _exit itself with another code to report a failed setup. Returning normally
    // leads to _exit(0), which skips the exit handlers and stdio flushing inherited from the test
    // program.
    fn();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal";
  ASSERT_EQ(WEXITSTATUS(status), 0) << "child could not set up";
}

struct LimitInput {
  const char* name;
  OggHeaderLayout layout;
  std::size_t commentBytes;  // a large one changes the header's page count
};

TEST(OggFaultTest, FullDiskPartWayLeavesTheOriginal) {
  // An Ogg page body holds at most 255 * 255 = 65,025 bytes, so a comment of 100,000 needs more
  // than one page and the pages behind the header take new sequence numbers. With 10 bytes the
  // page count can stay as it was.
  const LimitInput inputs[] = {
      {"pages-copied", OggHeaderLayout::Standard, 10},
      {"pages-renumbered", OggHeaderLayout::Standard, 100000},
      {"packets-repaged", OggHeaderLayout::AudioOnSetupPage, 10},
  };
  for (const LimitInput& input : inputs) {
    Bytes original = EncodeVorbis(Stream(input.layout));
    std::int64_t size = static_cast<std::int64_t>(original.size());
    // The limits run from no byte at all, through 27, the length of a page header before its
    // segment table, to one byte less than the original file.
    for (std::int64_t limit : {std::int64_t{0}, std::int64_t{1}, std::int64_t{27}, std::int64_t{4000}, size / 2,
                               size - 1}) {
      SCOPED_TRACE(std::string(input.name) + " limit " + std::to_string(limit));
      TempDir dir;
      std::string path = dir.File("song.ogg");
      WriteBytes(path, original);
      AudioState state;
      FillState(state, input.commentBytes);
      // Set only after the input is on disk and lifted right after the save, because the setting
      // outlives the call and would also hit later writes in this process.
      SetWriteLimitForTesting(limit);
      WriteOggVorbisFile(state, path);
      SetWriteLimitForTesting(-1);
      EXPECT_EQ(ReadBytes(path), original);
      EXPECT_EQ(dir.Entries(), std::vector<std::string>{"song.ogg"});
    }
    // The same rewrite without a limit goes through.
    TempDir dir;
    // The control: it shows that the limit, and not the input or the new tags, stopped the saves
    // above.
    WriteBytes(dir.File("song.ogg"), original);
    AudioState state;
    FillState(state, input.commentBytes);
    WriteOggVorbisFile(state, dir.File("song.ogg"));
    EXPECT_NE(ReadBytes(dir.File("song.ogg")), original) << input.name;
  }
}

TEST(OggFaultTest, FileSizeLimitLeavesTheOriginal) {
  for (std::size_t commentBytes : {std::size_t{10}, std::size_t{100000}}) {
    SCOPED_TRACE(commentBytes);
    Bytes original = EncodeVorbis(Stream());
    TempDir dir;
    std::string path = dir.File("song.ogg");
    WriteBytes(path, original);
    InChild([&] {
      ::signal(SIGXFSZ, SIG_IGN);
      // With SIGXFSZ ignored, a write beyond the limit returns an error instead of killing the
      // child, which InChild would report as ended by a signal. The hard limit is lowered too and
      // an ordinary process can't raise it again, hence the child.
      rlimit limit{original.size() / 2, original.size() / 2};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      AudioState state;
      FillState(state, commentBytes);
      WriteOggVorbisFile(state, path);
    });
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"song.ogg"});
  }
}

TEST(OggFaultTest, UnwritableFolderLeavesTheOriginal) {
  Bytes original = EncodeVorbis(Stream());
  TempDir dir;
  std::string path = dir.File("song.ogg");
  WriteBytes(path, original);
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  // Permission bits don't stop root. An ordinary user owns the folder, so mode 0555 takes away the
  // owner's own write permission; for root, 0755 is enough once the child has become another user.
  bool root = ::geteuid() == 0;
  // Root writes anywhere: the child gives up root for nobody, who may read
  // the file but not add to the root-owned folder.
  ASSERT_EQ(::chmod(dir.path().c_str(), root ? 0755 : 0555), 0);
  InChild([&] {
    // The group goes first: after setuid the process no longer has the right to change it.
    if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    // If the file could not even be read, the save would fail for another reason and the test
    // would pass without trying the folder, so this ends as a failed setup.
    if (::access(path.c_str(), R_OK) != 0) ::_exit(4);
    AudioState state;
    FillState(state, 10);
    WriteOggVorbisFile(state, path);
  });
  // Deleting a file needs write permission on its folder. A failed assertion in InChild returns
  // only from InChild, so this line still runs.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
  EXPECT_EQ(ReadBytes(path), original);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"song.ogg"});
}

std::vector<std::pair<std::string, Bytes>> UnwritableInputs() {
  Bytes good = EncodeVorbis(Stream());
  auto pages = SplitPages(good);
  std::vector<std::pair<std::string, Bytes>> inputs;
  inputs.emplace_back("empty", Bytes{});
  inputs.emplace_back("text", Bytes(20000, 'a'));
  {
    // The packet is 8 + 1 + 1 + 2 + 4 + 2 + 1 = 19 bytes, small enough for a single segment.
    Bytes other = ByteBuilder().Text("OpusHead").U8(1).U8(2).U16LE(312).U32LE(48000).U16LE(0).U8(0).Build();
    // Keeps the 27 fixed bytes of the page header and rebuilds the rest: byte 26 is the segment
    // count, now 1, followed by the one segment length, 19. Being below 255, that length also ends
    // the packet. SealPage has to come after the last change to the bytes.
    Bytes first(pages.front().bytes.begin(), pages.front().bytes.begin() + 27);
    first[26] = 1;
    first.push_back(static_cast<std::uint8_t>(other.size()));
    first.insert(first.end(), other.begin(), other.end());
    SealPage(first);
    auto changed = pages;
    changed.front().bytes = first;
    inputs.emplace_back("ogg-but-not-vorbis", JoinPages(changed));
  }
  // Only the first page, so the stream ends before any comment or setup header.
  inputs.emplace_back("identification-only", pages.front().bytes);
  inputs.emplace_back("truncated-in-setup",
                      Bytes(good.begin(), good.begin() + pages[1].offset + static_cast<std::ptrdiff_t>(pages[1].bytes.size() - 10)));
  {
    Bytes corrupt = good;
    // The stored checksum is left alone, so it no longer matches the second page.
    corrupt[static_cast<std::size_t>(pages[1].offset) + 60] ^= 0x55;
    inputs.emplace_back("corrupt-crc-in-headers", corrupt);
  }
  {
    // The packets below replace the comment header of an otherwise complete stream, so the page
    // structure stays valid and only parsing the packet itself can reveal the problem.
    VorbisStreamOptions options = Stream();
    options.commentPacket = CommentPacket("v", {"TITLE=x"}, std::nullopt, 100);
    inputs.emplace_back("comment-length-beyond-packet", EncodeVorbis(options));
    options.commentPacket = CommentPacket("v", {"TITLE=x"}, 1000000);
    inputs.emplace_back("comment-count-beyond-packet", EncodeVorbis(options));
    Bytes shortPacket = CommentPacket("v", {});
    // A comment header begins with a type byte and "vorbis", 7 bytes, then a 4-byte vendor length.
    // Nine bytes cut that length in half.
    shortPacket.resize(9);
    options.commentPacket = shortPacket;
    inputs.emplace_back("comment-packet-cut", EncodeVorbis(options));
  }
  {
    // A second identification header where the comment header belongs.
    Bytes id = StreamPackets(good, 0x1234).packets.at(0).data;
    VorbisStreamOptions options = Stream();
    options.commentPacket = id;
    inputs.emplace_back("headers-out-of-order", EncodeVorbis(options));
  }
  return inputs;
}

// The files themselves are the verdict: same bytes, and no second entry in the folder.
TEST(OggFaultTest, InputThatCannotBeRewrittenStaysAsItIs) {
  for (const auto& [name, bytes] : UnwritableInputs()) {
    SCOPED_TRACE(name);
    TempDir dir;
    std::string path = dir.File("song.ogg");
    WriteBytes(path, bytes);
    AudioState state;
    FillState(state, 10);
    WriteOggVorbisFile(state, path);
    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"song.ogg"});
  }
}

// Bytes before the first page are kept by a save; when they hold what looks
// like a page's start ("OggS"), a grown header could make readers take them
// for the stream, so the save is refused. Other leading bytes are kept.
TEST(OggFaultTest, LeadingBytesThatLookLikeAPageRefuseTheSave) {
  const Bytes stream = EncodeVorbis(Stream());
  struct Case {
    const char* name;
    Bytes leading;
    bool saved;
  };
  // The false start sits at offset 1, so it is found only by searching through the leading bytes,
  // not by looking at the first four.
  const Case cases[] = {
      {"plain leading bytes", Bytes{'I', 'D', '3', 0, 0, 1, 2, 3}, true},
      {"a false page start", Bytes{'x', 'O', 'g', 'g', 'S', 0, 2, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("song.ogg");
    Bytes file = c.leading;
    file.insert(file.end(), stream.begin(), stream.end());
    WriteBytes(path, file);
    AudioState state;
    FillState(state, 20000);  // more than the header's page holds: a rewrite
    const WriteOutcome outcome = WriteOggVorbisFile(state, path);
    EXPECT_EQ(outcome.ok(), c.saved) << outcome.reason;
    if (!c.saved) {
      EXPECT_EQ(ReadBytes(path), file);
      // The wording is checked so that a refusal for some other reason does not pass for this one.
      EXPECT_NE(outcome.reason.find("looks like the start of a page"), std::string::npos) << outcome.reason;
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"song.ogg"});
  }
}

// A save needs an existing stream to take the audio from, so neither the target nor a temporary
// file may appear.
TEST(OggFaultTest, MissingFileIsNotCreated) {
  TempDir dir;
  AudioState state;
  FillState(state, 10);
  WriteOggVorbisFile(state, dir.File("missing.ogg"));
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(OggFaultTest, DamagedAudioPageStaysDamaged) {
  Bytes original = EncodeVorbis(Stream());
  auto pages = SplitPages(original);
  ASSERT_GE(pages.size(), 5u);
  // The third byte from the end of the fourth page lies in its body. One flipped bit there makes
  // the stored checksum wrong while the page's structure stays readable.
  std::size_t damagedAt = static_cast<std::size_t>(pages[3].offset) + pages[3].bytes.size() - 3;
  original[damagedAt] ^= 0x10;
  // The larger comment shifts the page numbers, and the checksum covers the number. The damaged
  // page's checksum then has to change as well and must still not match.
  for (std::size_t commentBytes : {std::size_t{10}, std::size_t{100000}}) {
    SCOPED_TRACE(commentBytes);
    TempDir dir;
    WriteBytes(dir.File("song.ogg"), original);
    AudioState state;
    FillState(state, commentBytes);
    WriteOggVorbisFile(state, dir.File("song.ogg"));
    auto out = SplitPages(ReadBytes(dir.File("song.ogg")));
    int damaged = 0;
    for (const auto& page : out) damaged += page.checksumValid ? 0 : 1;
    // Exactly one: zero would mean the save had sealed the damage with a fresh checksum, and more
    // would mean it had broken other pages.
    EXPECT_EQ(damaged, 1) << "a repaired CRC would hide the damage";
  }
}

}  // namespace
}  // namespace audioinfo::test
