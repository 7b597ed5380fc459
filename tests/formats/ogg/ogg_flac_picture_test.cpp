// PICTURE packets of Ogg FLAC files made by flac --ogg: read as pictures
// (an image in one page's body left in the file, a larger one held), their
// images byte for byte; a picture edit writes PICTURE packets that flac
// decodes and carries into a FLAC file, keeping the packets of unchanged
// pictures; the mapping header counts the packets after an edit that adds
// or removes one; saves that change nothing write nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "audioinfo/audio_information.h"
#include "support/ogg_builder.h"
#include "support/ogg_tools.h"
#include "support/peer_tools.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

bool HaveTools() { return HaveTool("flac") && HaveTool("sox") && !MutagenPython().empty(); }

#define REQUIRE_TOOLS() \
  if (!HaveTools()) GTEST_SKIP() << "needs flac, sox and python3-mutagen"

std::string Q(const std::string& s) { return ShellQuote(s); }

// A JPEG-looking image larger than one Ogg page holds.
Bytes BigJpeg() {
  Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0};
  for (std::size_t i = 0; i < 100000; ++i) jpeg.push_back(static_cast<std::uint8_t>(i * 7 + (i >> 9)));
  jpeg.push_back(0xFF);
  jpeg.push_back(0xD9);
  return jpeg;
}

Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

struct PeerPicture {
  std::int32_t type;
  std::string mime, description;
  Bytes data;
};

class OggFlacPictures : public ::testing::Test {
 protected:
  // An Ogg FLAC file by flac --ogg with a small front cover and a big back cover.
  std::string Make() {
    const std::string wav = dir.File("tone.wav");
    int status = -1;
    RunCommand("sox -n -r 44100 -c 2 -b 16 " + Q(wav) + " synth 0.5 sine 440", &status);
    EXPECT_EQ(status, 0);
    WriteBytes(dir.File("front.png"), OnePixelPng());
    WriteBytes(dir.File("back.jpg"), BigJpeg());
    const std::string path = dir.File("song.oga");
    RunCommand("flac -s -f --ogg -T TITLE=Song -T TRACKNUMBER=2/9 --picture=" +
                   Q("3|image/png|Front|1x1x24|" + dir.File("front.png")) + " --picture=" +
                   Q("4|image/jpeg|Back|2x2x24|" + dir.File("back.jpg")) + " -o " + Q(path) + " " + Q(wav),
               &status);
    EXPECT_EQ(status, 0);
    return path;
  }
  // The pictures flac carries into a FLAC file made from the Ogg FLAC file, read by mutagen.
  std::vector<PeerPicture> PeerPictures(const std::string& path) {
    const std::string flac = dir.File("converted.flac");
    int status = -1;
    RunCommand("flac -s -f -o " + Q(flac) + " " + Q(path), &status);
    EXPECT_EQ(status, 0) << "flac does not take the file";
    const std::string out = RunCommand(MutagenPython() + " -c " +
                                           Q("import sys\nfrom mutagen.flac import FLAC\n"
                                             "for p in FLAC(sys.argv[1]).pictures:\n"
                                             "    print(p.type, p.mime, p.desc.encode().hex() or \"-\", p.data.hex())") +
                                           " " + Q(flac),
                                       &status);
    EXPECT_EQ(status, 0);
    std::vector<PeerPicture> pictures;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      PeerPicture p;
      std::string description, data;
      fields >> p.type >> p.mime >> description >> data;
      const Bytes text = FromHex(description == "-" ? "" : description);
      p.description.assign(text.begin(), text.end());
      p.data = FromHex(data);
      pictures.push_back(std::move(p));
    }
    return pictures;
  }
  void Read(AudioInformation2& o, const std::string& path) { ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK); }
  Bytes Image(AudioInformation2& o, std::int32_t index) {
    std::vector<std::uint8_t> data;
    EXPECT_EQ(o.PictureData(index, data), S_OK);
    return data;
  }
  // The PICTURE packets (metadata blocks of type 6) of the file's stream.
  std::vector<Bytes> PicturePackets(const std::string& path) {
    const Bytes file = ReadBytes(path);
    std::vector<Bytes> out;
    const std::vector<std::uint32_t> serials = StreamSerials(file);
    if (serials.empty()) return out;
    const OggStreamView stream = StreamPackets(file, serials.front());
    for (std::size_t i = 1; i < stream.packets.size(); ++i) {
      const Bytes& packet = stream.packets[i].data;
      if (packet.empty() || packet[0] == 0xFF) break;  // the first audio frame
      if ((packet[0] & 0x7F) == 6) out.push_back(packet);
      if (packet[0] & 0x80) break;  // the last metadata block
    }
    return out;
  }
  // The PICTURE packets of a file flac decodes without an error.
  std::vector<Bytes> DecodedPicturePackets(const std::string& path) {
    int status = -1;
    RunCommand("flac -t -s " + Q(path), &status);
    EXPECT_EQ(status, 0) << "flac -t";
    return PicturePackets(path);
  }
  TempDir dir;
};

TEST_F(OggFlacPictures, ReadAsPicturesByteForByte) {
  REQUIRE_TOOLS();
  const std::string path = Make();
  AudioInformation2 o;
  Read(o, path);
  EXPECT_EQ(o.Type(), FileTypeOggFlac);
  const PictureList pictures = o.Pictures();
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].type, PictureFrontCover);
  EXPECT_EQ(pictures[0].mime, "image/png");
  EXPECT_EQ(pictures[0].description, "Front");
  EXPECT_EQ(pictures[0].width, 1u);
  EXPECT_EQ(pictures[0].depth, 24u);
  EXPECT_EQ(pictures[0].size, OnePixelPng().size());
  EXPECT_EQ(pictures[1].type, PictureBackCover);
  EXPECT_EQ(pictures[1].mime, "image/jpeg");
  EXPECT_EQ(pictures[1].description, "Back");
  EXPECT_EQ(pictures[1].size, BigJpeg().size());
  EXPECT_EQ(Image(o, 0), OnePixelPng());  // from the file
  EXPECT_EQ(Image(o, 1), BigJpeg());      // across pages: held by the read
  // The tag map as before: the text of the comment packet.
  EXPECT_EQ(o.infoTitle(), u"Song");
}

TEST_F(OggFlacPictures, AnEditWritesPicturePacketsAndKeepsTheUnchangedOnes) {
  REQUIRE_TOOLS();
  const std::string path = Make();
  const std::vector<Bytes> packetsBefore = PicturePackets(path);
  ASSERT_EQ(packetsBefore.size(), 2u);
  AudioInformation2 o;
  Read(o, path);
  PictureList pictures = o.Pictures();
  Picture added;
  added.type = PictureArtist;
  added.mime = "image/png";
  added.description = "Band \xC3\xA9";
  added.data = OnePixelPng();
  added.data.push_back(0);
  pictures.push_back(added);
  ASSERT_EQ(o.SetPictures(pictures), S_OK);
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);

  const std::vector<Bytes> packetsAfter = DecodedPicturePackets(path);
  ASSERT_EQ(packetsAfter.size(), 3u);
  EXPECT_EQ(packetsAfter[0], packetsBefore[0]);
  EXPECT_EQ(packetsAfter[1], packetsBefore[1]);
  const std::vector<PeerPicture> peer = PeerPictures(path);
  ASSERT_EQ(peer.size(), 3u);
  EXPECT_EQ(peer[0].data, OnePixelPng());
  EXPECT_EQ(peer[1].data, BigJpeg());
  EXPECT_EQ(peer[2].type, PictureArtist);
  EXPECT_EQ(peer[2].data, added.data);

  AudioInformation2 again;
  Read(again, path);
  ASSERT_EQ(again.Pictures().size(), 3u);
  EXPECT_EQ(again.Pictures()[2].description, added.description);
  EXPECT_EQ(Image(again, 1), BigJpeg());
  EXPECT_EQ(Image(again, 2), added.data);
  EXPECT_EQ(again.infoTitle(), u"Song");
  // Nothing changed: nothing written.
  const Bytes saved = ReadBytes(path);
  const auto stamp = std::filesystem::last_write_time(path);
  ASSERT_EQ(again.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(ReadBytes(path), saved);
  EXPECT_EQ(std::filesystem::last_write_time(path), stamp);

  // A changed description rebuilds that packet only; removing pictures counts down.
  PictureList fewer = again.Pictures();
  fewer[0].description = "New";
  fewer.erase(fewer.begin() + 2);
  ASSERT_EQ(again.SetPictures(fewer), S_OK);
  // The object's second save: Type is the name's now, the writer still the content's.
  ASSERT_EQ(again.SaveAudioInformation(HostName(path)), S_OK);
  const std::vector<Bytes> last = DecodedPicturePackets(path);
  ASSERT_EQ(last.size(), 2u);
  EXPECT_NE(last[0], packetsBefore[0]);
  EXPECT_EQ(last[1], packetsBefore[1]);
  const std::vector<PeerPicture> peerLast = PeerPictures(path);
  ASSERT_EQ(peerLast.size(), 2u);
  EXPECT_EQ(peerLast[0].description, "New");
  EXPECT_EQ(peerLast[0].data, OnePixelPng());
  ASSERT_EQ(again.SetPictures({}), S_OK);
  ASSERT_EQ(again.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_TRUE(DecodedPicturePackets(path).empty());
  AudioInformation2 none;
  Read(none, path);
  EXPECT_TRUE(none.Pictures().empty());
  EXPECT_EQ(none.infoTitle(), u"Song");
}

// A text edit leaves the PICTURE packets as they are.
TEST_F(OggFlacPictures, ATextEditKeepsThePicturePackets) {
  REQUIRE_TOOLS();
  const std::string path = Make();
  const std::vector<Bytes> before = PicturePackets(path);
  AudioInformation2 o;
  Read(o, path);
  ASSERT_EQ(o.SetTags({{"TITLE", {"Another title"}}, {"TRACKNUMBER", {"2"}}, {"TRACKTOTAL", {"9"}}}), S_OK);
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(PicturePackets(path), before);
  AudioInformation2 again;
  Read(again, path);
  EXPECT_EQ(again.infoTitle(), u"Another title");
  EXPECT_EQ(again.Pictures().size(), 2u);
}

}  // namespace
}  // namespace audioinfo::test
