// Saves of an MP3 whose ID3v2 tag holds large frames (a 3 MB picture, a
// private frame): a retitle keeps them byte for byte, whether the tag is
// written in place or into a new file, and the save never holds their
// bodies in memory: they stay ranges of the old file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "formats/mpeg/id3_writer.h"
#include "formats/tags/id3v2_reader.h"
#include "mpeg_fixture.h"
#include "platform/byte_source.h"
#include "platform/file.h"
#include "platform/sha256.h"
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"

namespace audioinfo::test {
namespace {

// Checks that changing a title or a picture description in an MP3 leaves its large ID3v2 frames,
// its audio and its size as they were. A built file is saved through the object, then its frames
// are hashed and compared with the hashes from before, while the inode tells a write in place from
// a new file. Further tests cover a file with a second hard link, writes that stop at a limit, and
// the write plan itself, where the bytes held in memory are counted. The write limit is shared
// state and is lifted after each save.
constexpr std::size_t kImageSize = 3 << 20;
constexpr std::size_t kPrivateSize = 100000;

// A linear congruential generator that wraps at 32 bits, so the same seed gives the same bytes on
// each run. It takes the top byte because the low bits of such a generator repeat after short
// periods.
Bytes Noise(std::size_t size, std::uint32_t seed) {
  Bytes bytes(size);
  for (std::uint8_t& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  return bytes;
}

// Any version other than 4 is built as 2.3. The two differ in how a frame header stores the size,
// which matters for bodies as large as these.
Bytes Frame(int version, std::string_view id, const Bytes& body) {
  return version == 4 ? Id3v24Frame(id, body) : Id3v23Frame(id, body);
}

// A tag with a title, an artist, a 3 MB front cover, a private frame and
// some padding, then MPEG audio.
Bytes FileWithLargeFrames(int version) {
  Bytes apic = {0};
  Append(apic, TextBytes("image/jpeg"));
  // The first zero ends the MIME type, 3 is the front cover type, and the last zero ends the
  // description. The image data follows directly, so a longer description moves it.
  Append(apic, Bytes{0, 3, 'c', 'o', 'v', 'e', 'r', 0});
  Append(apic, Noise(kImageSize, 7));
  Bytes priv = TextBytes("owner");
  priv.push_back(0);
  Append(priv, Noise(kPrivateSize, 11));
  Bytes frames = Frame(version, "TIT2", EncodedText(0, {u"Old title"}));
  Append(frames, Frame(version, "TPE1", EncodedText(0, {u"An artist"})));
  Append(frames, Frame(version, "APIC", apic));
  Append(frames, Frame(version, "PRIV", priv));
  // The 2000 bytes of padding let a frame grow without changing the file size: a title going from
  // 9 to 18 characters takes 9 of them.
  Bytes file = Id3v2TagBytes(frames, 2000, version);
  Append(file, Frames(FrameKind{}, 50));
  return file;
}

// Each frame's stored bytes (header and body), by identifier, as SHA-256.
std::map<std::string, std::string> FrameHashes(const Bytes& file) {
  MemoryByteSource source(file);
  Diagnostics quiet;
  std::map<std::string, std::string> hashes;
  const std::vector<Id3v2Place> places = LocateId3v2Tags(source, quiet);
  if (places.empty()) return hashes;
  if (std::optional<Id3v2Tag> tag = ReadId3v2Tag(source, places[0], Id3v2Bodies::All, quiet)) {
    for (const Id3v2Frame& frame : tag->frames) {
      // The frame's offset is where its header starts, so header and body are hashed together and
      // a changed size or flag shows up too.
      const auto size = static_cast<std::size_t>(frame.bodyOffset + frame.storedSize - frame.offset);
      hashes[frame.id] = Sha256Hex(ByteSpan(file).subspan(static_cast<std::size_t>(frame.offset), size));
    }
  }
  return hashes;
}

// Hashes the image data alone, without type or description. It fetches the picture at index 0
// whatever is passed in; the argument only supplies the expected size.
std::string ImageHash(const Picture& picture, AudioInformation2& o) {
  std::vector<std::uint8_t> data;
  EXPECT_EQ(o.PictureData(0, data), S_OK);
  EXPECT_EQ(data.size(), picture.size);
  return Sha256Hex(data);
}

// A file written in place keeps its inode, while a new file put at the same path brings its own.
std::uint64_t InodeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_ino;
}

struct Case {
  // Also used as the test's name by the generator below, so it must be unique and made of letters,
  // digits and underscores.
  const char* name;
  int version;
  const char* title;                 // the new title; "" keeps it
  const char* pictureDescription;    // the picture's new description; "" keeps it
  bool newFile;                      // a change that moves the picture goes to a new file
};

class LargeFrameSave : public ::testing::TestWithParam<Case> {
 protected:
  TempDir dir_;
};

TEST_P(LargeFrameSave, KeepsTheLargeFramesByteForByte) {
  const Case& c = GetParam();
  const Bytes original = FileWithLargeFrames(c.version);
  const std::string path = dir_.File("song.mp3");
  WriteBytes(path, original);
  const std::uint64_t inode = InodeOf(path);
  const std::map<std::string, std::string> before = FrameHashes(original);
  // Makes sure the title, artist, picture and private frame were found, so that the at() calls
  // below can't throw.
  ASSERT_EQ(before.size(), 4u);

  AudioInformation2 o;
  o.put_mp3TagVersionAuto(true);
  ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
  ASSERT_EQ(o.Pictures().size(), 1u);
  const std::string image = ImageHash(o.Pictures()[0], o);
  if (*c.title) o.put_infoTitle(U16(c.title));
  if (*c.pictureDescription) {
    // Works on a copy of the list, which takes effect only when it is set back.
    PictureList pictures = o.Pictures();
    pictures[0].description = c.pictureDescription;
    ASSERT_EQ(o.SetPictures(pictures), S_OK);
  }
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);

  const Bytes now = ReadBytes(path);
  EXPECT_EQ(InodeOf(path) != inode, c.newFile);
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"song.mp3"});
  ASSERT_EQ(now.size(), original.size()) << "the tag keeps its room";
  // The audio is built again just for its size; what remains in front of it is the tag with its
  // padding.
  const std::size_t tagSize = original.size() - Frames(FrameKind{}, 50).size();
  EXPECT_TRUE(std::equal(original.begin() + static_cast<std::ptrdiff_t>(tagSize), original.end(),
                         now.begin() + static_cast<std::ptrdiff_t>(tagSize)))
      << "the audio is untouched";
  std::map<std::string, std::string> after = FrameHashes(now);
  // Indexing gives an empty string for a frame that is gone, so a lost frame fails the comparison.
  EXPECT_EQ(after["TPE1"], before.at("TPE1"));
  EXPECT_EQ(after["PRIV"], before.at("PRIV"));
  // The hashes must be equal exactly when the case keeps the title. A lost title frame would also
  // count as changed here, which the title read back below rules out.
  EXPECT_EQ(after["TIT2"] == before.at("TIT2"), !*c.title);
  EXPECT_EQ(after["APIC"] == before.at("APIC"), !*c.pictureDescription);

  AudioInformation2 back;
  back.put_mp3TagVersionAuto(true);
  ASSERT_EQ(back.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(Narrow(back.infoTitle()), *c.title ? c.title : "Old title");
  ASSERT_EQ(back.Pictures().size(), 1u);
  EXPECT_EQ(back.Pictures()[0].description, *c.pictureDescription ? c.pictureDescription : "cover");
  // Holds even where the description changed and the picture frame's own hash with it.
  EXPECT_EQ(ImageHash(back.Pictures()[0], back), image);
}

INSTANTIATE_TEST_SUITE_P(
    InPlaceAndNewFile, LargeFrameSave,
    ::testing::Values(Case{"v23_same_length_title_in_place", 3, "New title", "", false},
                      Case{"v23_longer_title_new_file", 3, "A longer new title", "", true},
                      Case{"v24_same_length_title_in_place", 4, "New title", "", false},
                      Case{"v24_shorter_title_new_file", 4, "Short", "", true},
                      Case{"v23_picture_description_same_length_in_place", 3, "", "front", false},
                      Case{"v24_picture_description_longer_new_file", 4, "", "the front cover", true}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(LargeFrameSaveLinks, AFileWithOtherLinksIsRewrittenInPlace) {
  TempDir dir;
  const Bytes original = FileWithLargeFrames(3);
  const std::string path = dir.File("song.mp3"), link = dir.File("link.mp3");
  WriteBytes(path, original);
  // Two names now share one inode. The longer title would normally lead to a new file, but that
  // would leave the second name with the old content.
  ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
  const std::uint64_t inode = InodeOf(path);
  AudioInformation2 o;
  o.put_mp3TagVersionAuto(true);
  ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
  o.put_infoTitle(u"A longer new title");
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(InodeOf(path), inode);
  const Bytes now = ReadBytes(path);
  EXPECT_EQ(ReadBytes(link), now);
  EXPECT_EQ(FrameHashes(now)["APIC"], FrameHashes(original).at("APIC"));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"link.mp3", "song.mp3"}));
}

TEST(LargeFrameSaveFaults, AFullDiskAtAnyStageLeavesTheOriginal) {
  TempDir dir;
  const Bytes original = FileWithLargeFrames(3);
  const std::string path = dir.File("song.mp3");
  const auto size = static_cast<std::int64_t>(original.size());
  for (const char* title : {"New title", "A longer new title"}) {  // in place, new file
    // The limits run from no bytes at all, through the small frames and the image, to 1000 bytes
    // short of the file size.
    for (std::int64_t limit : std::initializer_list<std::int64_t>{0, 20, 100, 4000, 5000, 1 << 20, 3 << 20, size - 1000}) {
      // Written afresh on each pass, since an earlier pass may have saved its title.
      WriteBytes(path, original);
      AudioInformation2 o;
      o.put_mp3TagVersionAuto(true);
      ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
      o.put_infoTitle(U16(title));
      SetWriteLimitForTesting(limit);
      const HRESULT saved = o.SaveAudioInformation(HostName(path));
      SetWriteLimitForTesting(-1);
      if (saved == S_OK) continue;  // the save needed fewer bytes than the limit
      EXPECT_EQ(ReadBytes(path), original) << title << ", limit " << limit;
      EXPECT_EQ(dir.Entries(), std::vector<std::string>{"song.mp3"}) << title << ", limit " << limit;
    }
  }
}

// Adds up the pieces of the planned output whose bytes sit in memory; the other kinds are left
// out.
std::int64_t HeldBytes(const BytePieces& pieces) {
  std::int64_t held = 0;
  for (const BytePiece& piece : pieces.pieces()) {
    if (piece.kind == BytePiece::Kind::Held) held += piece.size;
  }
  return held;
}

TEST(LargeFrameSavePlan, HoldsNoLargeBodyInMemory) {
  TempDir dir;
  for (int version : {3, 4}) {
    const std::string path = dir.File("plan.mp3");
    WriteBytes(path, FileWithLargeFrames(version));
    std::optional<File> file = File::Open(path, File::Access::Read);
    ASSERT_TRUE(file);
    Diagnostics quiet;
    Id3Values values;
    values.title = u"A longer new title";
    Id3FieldSet title;
    // Marks the title as the only field to change.
    title[kFieldTitle] = true;
    const MpegWritePlan moved = PlanMpegWrite(*file, Mp3TagChoice::Auto, values, quiet, title);
    ASSERT_TRUE(moved.outcome.ok());
    ASSERT_TRUE(moved.rewrite) << "the picture moves: a new file";
    EXPECT_TRUE(moved.inPlaceInstead) << "the tag still fits in place";
    // 64 KiB is 65536 bytes, less than the 100000 of the private frame, so holding either large
    // body would fail this check.
    EXPECT_LT(HeldBytes(moved.head), 64 * 1024) << "version " << version;
    // The remainder must be larger than the image, which shows that the picture is part of the
    // plan and was not simply dropped.
    EXPECT_GT(moved.head.size() - HeldBytes(moved.head), static_cast<std::int64_t>(kImageSize));

    values.title = u"New title";
    const MpegWritePlan inPlace = PlanMpegWrite(*file, Mp3TagChoice::Auto, values, quiet, title);
    ASSERT_TRUE(inPlace.outcome.ok());
    ASSERT_FALSE(inPlace.rewrite);
    std::size_t patched = 0;
    for (const FilePatch& patch : inPlace.patches.patches) patched += patch.bytes.size();
    // Both titles have 9 characters, so the frame keeps its length. Fewer bytes are fine, as only
    // "Old" and "New" differ.
    EXPECT_LE(patched, 9u) << "only the title's bytes, version " << version;
  }
}

}  // namespace
}  // namespace audioinfo::test
