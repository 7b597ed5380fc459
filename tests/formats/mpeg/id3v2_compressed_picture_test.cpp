// Compressed and encrypted picture frames. A compressed APIC (ID3v2.3's
// flag 0x80 with its decompressed size, ID3v2.4's compression with its
// data length) is a picture: its fields come from the inflated start, its
// image is inflated when PictureData asks, and a save keeps its frame's
// bytes unless its fields change. An encrypted one is no picture and every
// save keeps it byte for byte. A data length past the limit, or a damaged
// stream, makes no picture either.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "audioinfo/audio_information.h"
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"
#include "support/peer_tools.h"

namespace audioinfo::test {
namespace {

Bytes Image(std::size_t size) {
  Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0};
  for (std::size_t i = 0; jpeg.size() + 2 < size; ++i) jpeg.push_back(static_cast<std::uint8_t>(i * 7 + (i >> 9)));
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  return jpeg;
}

Bytes Be32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}
Bytes Synchsafe(std::uint32_t v) {
  return {static_cast<std::uint8_t>((v >> 21) & 0x7F), static_cast<std::uint8_t>((v >> 14) & 0x7F),
          static_cast<std::uint8_t>((v >> 7) & 0x7F), static_cast<std::uint8_t>(v & 0x7F)};
}

// A compressed APIC frame of the version; `claimed` overrides the data length.
Bytes CompressedApic(int version, const Bytes& content, std::uint32_t claimed = 0) {
  const std::uint32_t length = claimed ? claimed : static_cast<std::uint32_t>(content.size());
  Bytes body = version == 4 ? Synchsafe(length) : Be32(length);
  Append(body, ZlibStored(content));
  if (version == 4) return Id3v24Frame("APIC", body, 0x0009);  // compressed, with its data length
  Bytes frame = Id3v23Frame("APIC", body);
  frame[9] = 0x80;
  return frame;
}

Bytes EncryptedApic(const Bytes& content) {
  Bytes body{0x80};  // the encryption method
  Append(body, content);
  Bytes frame = Id3v23Frame("APIC", body);
  frame[9] = 0x40;
  return frame;
}

bool Holds(const Bytes& file, const Bytes& part) {
  return std::search(file.begin(), file.end(), part.begin(), part.end()) != file.end();
}

class Id3v2CompressedPictures : public ::testing::Test {
 protected:
  void Write(const std::vector<Bytes>& frames, int version) {
    Bytes all = version == 4 ? Id3v24Frame("TIT2", Bytes{0, 'T'}) : Id3v2TextFrame("TIT2", "T");
    for (const Bytes& f : frames) Append(all, f);
    Bytes file = Id3v2TagBytes(all, 64, version);
    Append(file, Frames(FrameKind{}, 20));
    WriteBytes(path_, file);
  }
  void Read(AudioInformation2& o) {
    o.put_mp3TagVersionAuto(true);
    ASSERT_EQ(o.GetAudioInformation(HostName(path_)), S_OK);
  }
  Bytes DataOf(const AudioInformation2& o, int index) {
    Bytes data;
    EXPECT_EQ(o.PictureData(index, data), S_OK);
    return data;
  }
  TempDir dir_;
  std::string path_ = dir_.File("compressed.mp3");
};

TEST_F(Id3v2CompressedPictures, AreReportedWithTheirImagesInflated) {
  struct Case {
    const char* what;
    int version;
    std::size_t imageSize;
  } cases[] = {
      {"ID3v2.3, a frame a read takes whole", 3, 1000},
      {"ID3v2.3, a frame bigger than a read's head", 3, 50000},
      {"ID3v2.4 with its data length, in more than one block", 4, 150000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes image = Image(c.imageSize);
    Write({CompressedApic(c.version, ApicBody("image/jpeg", 4, "Back", image))}, c.version);
    AudioInformation2 o;
    Read(o);
    const PictureList pictures = o.Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].type, 4);
    EXPECT_EQ(pictures[0].mime, "image/jpeg");
    EXPECT_EQ(pictures[0].description, "Back");
    EXPECT_EQ(pictures[0].size, image.size());
    EXPECT_EQ(DataOf(o, 0), image);
  }
}

TEST_F(Id3v2CompressedPictures, OnesThatCantBeInflatedSafelyAreNoPictures) {
  const Bytes content = ApicBody("image/jpeg", 3, "", Image(20000));
  Bytes damaged = CompressedApic(3, content);
  damaged[10 + 4] = 0x79;  // the stream's header
  const std::vector<Bytes> frames[] = {
      {CompressedApic(3, content, 0x7FFFFFFF)},  // claims 2 GiB
      {damaged},
  };
  for (const std::vector<Bytes>& f : frames) {
    Write(f, 3);
    AudioInformation2 o;
    Read(o);
    EXPECT_TRUE(o.Pictures().empty());
  }
}

TEST_F(Id3v2CompressedPictures, AnEncryptedPictureIsKeptByteForByte) {
  const Bytes encrypted = EncryptedApic(ApicBody("image/png", 3, "Secret", Image(6000)));
  const Bytes compressed = CompressedApic(3, ApicBody("image/jpeg", 3, "Front", Image(30000)));
  Write({encrypted, compressed, Id3v23Frame("APIC", ApicBody("image/png", 4, "Plain", OnePixelPng()))}, 3);
  AudioInformation2 o;
  Read(o);
  PictureList pictures = o.Pictures();
  ASSERT_EQ(pictures.size(), 2u) << "the compressed and the plain one";
  // A title change and a picture change: the encrypted frame stays as it
  // was, and so does the compressed one, whose fields are unchanged.
  pictures.pop_back();
  Picture added;
  added.type = PictureArtist;
  added.mime = "image/png";
  added.data = OnePixelPng();
  pictures.push_back(added);
  ASSERT_EQ(o.SetPictures(pictures), S_OK);
  ASSERT_EQ(o.put_infoTitle(u"New title"), S_OK);
  ASSERT_EQ(o.SaveAudioInformation(HostName(path_)), S_OK);
  const Bytes saved = ReadBytes(path_);
  EXPECT_TRUE(Holds(saved, encrypted));
  EXPECT_TRUE(Holds(saved, compressed));

  AudioInformation2 again;
  Read(again);
  ASSERT_EQ(again.Pictures().size(), 2u);
  EXPECT_EQ(again.Pictures()[0].description, "Front");
  EXPECT_EQ(DataOf(again, 0), Image(30000));
  EXPECT_EQ(again.Pictures()[1].type, PictureArtist);
}

TEST_F(Id3v2CompressedPictures, NewFieldsRebuildTheFrameAroundTheInflatedImage) {
  for (const auto& [version, size] : {std::pair{3, 40000}, std::pair{4, 40000}, std::pair{3, 100000}}) {
    SCOPED_TRACE(std::to_string(version) + ", " + std::to_string(size));
    const Bytes image = Image(static_cast<std::size_t>(size));
    const Bytes compressed = CompressedApic(version, ApicBody("image/jpeg", 3, "Front", image));
    Write({compressed}, version);
    AudioInformation2 o;
    Read(o);
    PictureList pictures = o.Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    pictures[0].description = "Cover";
    ASSERT_EQ(o.SetPictures(pictures), S_OK);
    ASSERT_EQ(o.SaveAudioInformation(HostName(path_)), S_OK);
    EXPECT_FALSE(Holds(ReadBytes(path_), compressed));

    AudioInformation2 again;
    Read(again);
    ASSERT_EQ(again.Pictures().size(), 1u);
    EXPECT_EQ(again.Pictures()[0].description, "Cover");
    EXPECT_EQ(DataOf(again, 0), image);
  }
}

}  // namespace
}  // namespace audioinfo::test
