// Two saves of one file racing. Two objects read the same file and change
// it; the second save runs to its end after the first one's writer made its
// plan and before it takes the save lock (the SetBeforeSaveLockForTesting
// seam, the second on a thread of its own as another process would). The
// file afterwards is what the two saves make one after the other, in the
// order they ended:
//   - both succeeded: the second's save, then the first's over it (the
//     first read the file before the second saved, so it writes every field
//     of its state, as the save rule has it for a file changed since the read);
//   - one was refused: the other's save alone;
// never the first one's plan written over the second one's file: not a save
// into a file the name no longer names (reported as done, lost), nor bytes
// of the second's save copied into the first's new file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "audioinfo/audio_information.h"
#include "platform/file.h"
#include "support/flac_builder.h"
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

using Change = std::function<void(AudioInformation2&)>;

struct RaceCase {
  const char* name;
  const char* fileName;
  std::function<test::Bytes()> file;
  Change first;
  Change second;
  bool firstWritesNewFile;  // else it saves in place
};

void PrintTo(const RaceCase& c, std::ostream* out) { *out << c.name; }

std::uint64_t InodeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_ino) : 0;
}

std::string Utf8(const AutomationString& text) {
  return text ? std::string(text->begin(), text->end()) : std::string("(null)");
}

// The object's settings: ID3v2 for MPEG files, no syncs (the locks are
// the point here, not the disk).
void Prepare(AudioInformation2& o) {
  o.put_SyncOnSave(false);
  o.put_mp3TagInfoVersion(2);
}

// What a read of the file gives, for the failure messages.
std::string Described(const std::string& path) {
  AudioInformation2 o;
  Prepare(o);
  const HRESULT hr = o.GetAudioInformation(test::HostName(path));
  std::string out = "read " + std::to_string(hr) + ", title \"" + Utf8(o.infoTitle()).substr(0, 40) +
                    "\", comment of " + std::to_string(Utf8(o.infoComments()).size()) + " bytes, pictures:";
  for (std::size_t i = 0; i < o.Pictures().size(); ++i) {
    std::vector<std::uint8_t> data;
    o.PictureData(static_cast<std::int32_t>(i), data);
    out += " " + std::to_string(data.size()) + " bytes starting " + std::to_string(data.empty() ? -1 : data[0]);
  }
  return out;
}

// The saves made one after the other on a copy of the file: every object
// reads the file first, then each saves in turn.
struct InTurn {
  test::Bytes bytes;
  bool newFile = false;  // the last save gave the name a new file
};

InTurn SavedInTurn(const RaceCase& c, const std::vector<const Change*>& changes) {
  test::TempDir dir;
  const std::string path = dir.File(c.fileName);
  test::WriteBytes(path, c.file());
  const AutomationString name = test::HostName(path);
  std::vector<AudioInformation2> objects(changes.size());
  for (std::size_t i = 0; i < changes.size(); ++i) {
    Prepare(objects[i]);
    EXPECT_EQ(objects[i].GetAudioInformation(name), S_OK);
    (*changes[i])(objects[i]);
  }
  InTurn result;
  for (AudioInformation2& o : objects) {
    const std::uint64_t before = InodeOf(path);
    EXPECT_EQ(o.SaveAudioInformation(name), S_OK);
    result.newFile = InodeOf(path) != before;

  }
  result.bytes = test::ReadBytes(path);
  return result;
}

class RacingSaves : public ::testing::TestWithParam<RaceCase> {
 protected:
  // A save that waits for the lock gives up soon here: the first one holds
  // it until the step that runs the second one has ended.
  void SetUp() override { SetLockWaitForTesting(100); }
  void TearDown() override {
    SetBeforeSaveLockForTesting({});
    SetLockWaitForTesting(-1);
  }
};

TEST_P(RacingSaves, TheFileIsTheSavesOneAfterTheOther) {
  const RaceCase& c = GetParam();
  const test::Bytes original = c.file();
  const InTurn firstAlone = SavedInTurn(c, {&c.first});
  ASSERT_EQ(firstAlone.newFile, c.firstWritesNewFile) << "the first save takes another path than the case is for";
  const InTurn secondAlone = SavedInTurn(c, {&c.second});
  const InTurn firstThenSecond = SavedInTurn(c, {&c.first, &c.second});
  const InTurn secondThenFirst = SavedInTurn(c, {&c.second, &c.first});
  ASSERT_NE(firstAlone.bytes, original);
  ASSERT_NE(secondAlone.bytes, original);

  test::TempDir dir;
  const std::string path = dir.File(c.fileName);
  test::WriteBytes(path, original);
  const AutomationString name = test::HostName(path);
  AudioInformation2 first, second;
  Prepare(first);
  Prepare(second);
  ASSERT_EQ(first.GetAudioInformation(name), S_OK);
  ASSERT_EQ(second.GetAudioInformation(name), S_OK);
  c.first(first);
  c.second(second);

  bool ran = false;
  HRESULT secondSaved = E_FAIL;
  SetBeforeSaveLockForTesting([&] {
    ran = true;
    std::thread other([&] { secondSaved = second.SaveAudioInformation(name); });
    other.join();
  });
  const HRESULT firstSaved = first.SaveAudioInformation(name);
  SetBeforeSaveLockForTesting({});
  ASSERT_TRUE(ran) << "the first save never asked for the save lock";

  const test::Bytes now = test::ReadBytes(path);
  const char* expected = nullptr;
  const test::Bytes* want = nullptr;
  if (firstSaved == S_OK && secondSaved == S_OK) {
    expected = "the second's save, then the first's";
    want = &secondThenFirst.bytes;
  } else if (firstSaved == S_OK) {
    expected = "the first's save alone";
    want = &firstAlone.bytes;
  } else if (secondSaved == S_OK) {
    expected = "the second's save alone";
    want = &secondAlone.bytes;
  } else {
    expected = "the file as it was";
    want = &original;
  }
  EXPECT_TRUE(now == *want) << "first save " << firstSaved << ", second save " << secondSaved << ": the file is not "
                            << expected << ".\n  the file:       " << Described(path)
                            << "\n  first alone:    " << (now == firstAlone.bytes ? "equal" : "differs")
                            << "\n  second alone:   " << (now == secondAlone.bytes ? "equal" : "differs")
                            << "\n  first, second:  " << (now == firstThenSecond.bytes ? "equal" : "differs");
  AudioInformation2 check;
  EXPECT_EQ(check.GetAudioInformation(name), S_OK);
}

// Pattern bytes standing in for an image, different for each seed.
std::vector<std::uint8_t> ImageBytes(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 9));
  return image;
}

test::Bytes ApicFrame(const std::vector<std::uint8_t>& image) {
  test::Bytes body = {0};
  const std::string mime = "image/png";
  body.insert(body.end(), mime.begin(), mime.end());
  body.push_back(0);
  body.push_back(3);  // front cover
  body.push_back(0);  // no description
  body.insert(body.end(), image.begin(), image.end());
  return test::Id3v23Frame("APIC", body);
}

const test::FrameKind kMp3Frames{};

// A title and an artist in a tag with a little room to spare.
test::Bytes SmallTaggedMp3() {
  test::Bytes frames = test::Id3v2TextFrame("TIT2", "Original title");
  test::Append(frames, test::Id3v2TextFrame("TPE1", "Some artist"));
  test::Bytes file = test::Id3v2TagBytes(frames, 256);
  test::Append(file, test::Frames(kMp3Frames, 60));
  return file;
}

constexpr std::size_t kLargePicture = 100 * 1024;  // its body stays a range of the file in a save

// A title and a large picture; audio enough that the picture is less than
// half the file.
test::Bytes Mp3WithLargePicture() {
  test::Bytes frames = test::Id3v2TextFrame("TIT2", "Original title");
  test::Append(frames, ApicFrame(ImageBytes(kLargePicture, 1)));
  test::Bytes file = test::Id3v2TagBytes(frames, 512);
  test::Append(file, test::Frames(kMp3Frames, 700));
  return file;
}

test::Bytes FlacWithRoom() {
  return test::FlacFile({test::StreamInfoBlock(), test::FlacCommentBlock("builder", {"TITLE=Original", "ARTIST=Someone"}),
                         test::FlacPaddingBlock(200)},
                        test::FlacFrames(40000));
}

Picture PngPicture(std::size_t size, std::uint8_t seed) {
  Picture picture;
  picture.type = PictureFrontCover;
  picture.mime = "image/png";
  picture.data = ImageBytes(size, seed);
  picture.size = picture.data.size();
  return picture;
}

void Retitle(AudioInformation2& o, const char16_t* title) { o.put_infoTitle(std::u16string(title)); }

// A comment longer than any tag's room in the fixtures: the tag grows.
void LongComment(AudioInformation2& o) { o.put_infoComments(std::u16string(3000, u'c')); }

test::Bytes Sample(const char* name) { return test::ReadBytes(test::SamplesDir() + "/" + name); }

const RaceCase kCases[] = {
    // The first fits its tag; the second's grows it, so the file is written
    // anew and the name names another file than the one the first opened.
    {"Mp3InPlace", "song.mp3", SmallTaggedMp3, [](AudioInformation2& o) { Retitle(o, u"First title"); },
     LongComment, false},
    // The first writes a new file, the large picture's bytes copied from the
    // old one as it writes; the second puts another picture of the same size
    // in their place.
    {"Mp3NewFile", "song.mp3", Mp3WithLargePicture,
     [](AudioInformation2& o) {
       Retitle(o, u"First title");
       LongComment(o);
     },
     [](AudioInformation2& o) { o.SetPictures({PngPicture(kLargePicture, 2)}); }, true},
    // The first adds a picture the padding can't hold (a new file, the
    // comment block copied from the old one); the second retitles in place.
    {"Flac", "song.flac", FlacWithRoom, [](AudioInformation2& o) { o.SetPictures({PngPicture(4000, 3)}); },
     [](AudioInformation2& o) { Retitle(o, u"Modified"); }, true},
    {"FlacInPlace", "song.flac", FlacWithRoom, [](AudioInformation2& o) { Retitle(o, u"Modified"); },
     [](AudioInformation2& o) { o.SetPictures({PngPicture(4000, 3)}); }, false},
    // A retitle rewrites the Ogg stream's header pages: both write new files.
    {"Ogg", "song.ogg", [] { return Sample("vorbis-mono.ogg"); },
     [](AudioInformation2& o) { Retitle(o, u"First title"); }, LongComment, true},
    {"Mp4", "song.m4a", [] { return Sample("aac-mutagen-tagged.m4a"); },
     [](AudioInformation2& o) { Retitle(o, u"First title"); }, LongComment, false},
    {"Wav", "song.wav", [] { return Sample("pcm-info-cues.wav"); },
     [](AudioInformation2& o) { Retitle(o, u"First title"); }, LongComment, false},
    {"Aiff", "song.aiff", [] { return Sample("aiff-id3-markers.aiff"); },
     [](AudioInformation2& o) { Retitle(o, u"First title"); }, LongComment, false},
};

INSTANTIATE_TEST_SUITE_P(Writers, RacingSaves, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RaceCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace audioinfo
