// The tag model of WAV and AIFF files, against mutagen and ffmpeg: an ID3v2
// tag in an "id3 " (WAV) or "ID3 " (AIFF) chunk is the file's tag, read
// whole (entries, several values, pictures byte for byte) and saved with
// only the changed frames rewritten, in the tag's version; without one,
// the WAV file's INFO list and "DISP" (kind "RIFF INFO") and the AIFF
// file's text chunks (kind "AIFF") are the tag, and names, several values
// or pictures they can't hold move the tag into a new ID3 chunk (the text
// chunks keep what they hold).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "platform/text.h"
#include "support/ogg_tools.h"
#include "support/peer_tools.h"
#include "support/save_checks.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

using Values = std::vector<std::string>;

struct Container {
  const char* name;
  const char* extension;
  const char* codec;          // ffmpeg's
  const char* mutagenClass;   // that reads and writes its ID3 chunk
  const char* artistKey;      // ffmpeg's metadata key for the artist's text chunk
};
const Container kContainers[] = {
    {"wav", ".wav", "pcm_s16le", "mutagen.wave.WAVE", "artist"},
    {"aiff", ".aiff", "pcm_s16be", "mutagen.aiff.AIFF", "author"},
};

const Values* ValuesOf(const TagList& tags, const std::string& key) {
  for (const TagEntry& e : tags) {
    if (e.key == key) return &e.values;
  }
  return nullptr;
}

Bytes BigImage() {
  Bytes image = {0xFF, 0xD8};
  for (int i = 0; i < 9000; ++i) image.push_back(static_cast<std::uint8_t>(i * 13));
  return image;
}

class ChunkTagModel : public ::testing::TestWithParam<Container> {
 protected:
  void SetUp() override {
    python_ = MutagenPython();
    if (python_.empty() || !HaveTool("ffmpeg")) GTEST_SKIP() << "mutagen and ffmpeg are needed";
  }

  std::string Plain(const std::string& name, const std::string& metadata = "") {
    const std::string path = dir_.File(name + GetParam().extension);
    int status = -1;
    RunCommand("ffmpeg -v error -y -f lavfi -i 'sine=f=440:d=0.5' -ac 1 -c:a " + std::string(GetParam().codec) + " " +
                   metadata + " " + ShellQuote(path),
               &status);
    EXPECT_EQ(status, 0);
    return path;
  }

  std::string Python(const std::string& script, const std::vector<std::string>& args, int* status = nullptr) {
    const std::string file = dir_.File("script.py");
    WriteBytes(file, Bytes(script.begin(), script.end()));
    std::string command = python_ + " " + ShellQuote(file);
    for (const std::string& a : args) command += " " + ShellQuote(a);
    return RunCommand(command + " 2>&1", status);
  }

  // mutagen's frames of the ID3 chunk: text, and "#pictures" as type|mime|desc|size.
  std::map<std::string, Values> Frames(const std::string& path) {
    const std::string module = std::string(GetParam().mutagenClass).substr(0, std::string(GetParam().mutagenClass).rfind('.'));
    const std::string script = "import sys, json, " + module + "\nf = " + GetParam().mutagenClass +
                               "(sys.argv[1])\nout = {'#version': [str(f.tags.version[1])]}\n"
                               "for k, v in f.tags.items():\n"
                               "    if k.startswith('APIC'):\n"
                               "        out.setdefault('#pictures', []).append('%d|%s|%s|%d' % (v.type, v.mime, v.desc, len(v.data)))\n"
                               "    elif hasattr(v, 'text'):\n"
                               "        out[k] = [str(x) for x in v.text] if isinstance(v.text, list) else [v.text]\n"
                               "print(json.dumps(out))\n";
    int status = -1;
    const std::string text = Python(script, {path}, &status);
    std::map<std::string, Values> out;
    auto json = nlohmann::json::parse(text, nullptr, false);
    EXPECT_TRUE(json.is_object()) << text;
    if (!json.is_object()) return out;
    for (auto& [key, values] : json.items()) {
      for (auto& v : values) out[key].push_back(v.get<std::string>());
    }
    return out;
  }

  TempDir dir_;
  std::string python_;
};

TEST_P(ChunkTagModel, AnId3ChunkIsTheTagReadWholeAndSavedFrameByFrame) {
  const std::string path = Plain("tagged");
  const std::string image = dir_.File("image.jpg");
  const Bytes imageBytes = BigImage();
  WriteBytes(image, imageBytes);
  const std::string module = std::string(GetParam().mutagenClass).substr(0, std::string(GetParam().mutagenClass).rfind('.'));
  int status = -1;
  const std::string out = Python(
      "import sys, " + module + "\nfrom mutagen.id3 import TIT2, TPE1, TXXX, APIC, COMM\nf = " +
          GetParam().mutagenClass +
          "(sys.argv[1])\nf.add_tags()\n"
          "f.tags.add(TIT2(encoding=3, text=['" + kManyScriptsUtf8 + "']))\n"
          "f.tags.add(TPE1(encoding=3, text=['One', 'Two']))\n"
          "f.tags.add(TXXX(encoding=3, desc='CATALOGNUMBER', text=['CAT-1']))\n"
          "f.tags.add(COMM(encoding=3, lang='eng', desc='', text=['Note']))\n"
          "f.tags.add(APIC(encoding=3, mime='image/jpeg', type=3, desc='Cover', data=open(sys.argv[2], 'rb').read()))\n"
          "f.save()\n",
      {path, image}, &status);
  ASSERT_EQ(status, 0) << out;

  AudioInformation2 o;
  ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(o.NativeTagKind(), "ID3v2");
  const TagList native = o.NativeTags();
  ASSERT_NE(ValuesOf(native, "TIT2"), nullptr);
  EXPECT_EQ(*ValuesOf(native, "TIT2"), Values{kManyScriptsUtf8});
  ASSERT_NE(ValuesOf(native, "TPE1"), nullptr);
  EXPECT_EQ(*ValuesOf(native, "TPE1"), (Values{"One", "Two"}));
  ASSERT_NE(ValuesOf(o.Tags(), "CATALOGNUMBER"), nullptr);
  EXPECT_EQ(*ValuesOf(o.Tags(), "CATALOGNUMBER"), Values{"CAT-1"});
  ASSERT_EQ(o.Pictures().size(), 1u);
  EXPECT_EQ(o.Pictures()[0].description, "Cover");
  std::vector<std::uint8_t> data;
  ASSERT_EQ(o.PictureData(0, data), S_OK);
  EXPECT_EQ(data, imageBytes);

  const std::map<std::string, Values> before = Frames(path);
  TagList tags = o.Tags();
  tags.push_back({"LABEL", {"A label"}});
  for (TagEntry& entry : tags) {
    if (entry.key == "CATALOGNUMBER") entry.values = {"CAT-2"};
  }
  ASSERT_EQ(o.SetTags(tags), S_OK);
  Picture back;
  back.type = PictureBackCover;
  back.mime = "image/png";
  back.data = OnePixelPng();
  PictureList pictures = o.Pictures();
  pictures.push_back(back);
  ASSERT_EQ(o.SetPictures(pictures), S_OK);
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  const std::map<std::string, Values> after = Frames(path);
  EXPECT_EQ(after.at("#version"), before.at("#version"));
  EXPECT_EQ(after.at("TPUB"), Values{"A label"});
  EXPECT_EQ(after.at("TXXX:CATALOGNUMBER"), Values{"CAT-2"});
  EXPECT_EQ(after.at("TPE1"), (Values{"One", "Two"}));
  EXPECT_EQ(after.at("TIT2"), before.at("TIT2"));
  EXPECT_EQ(after.at("#pictures"), (Values{"3|image/jpeg|Cover|" + std::to_string(imageBytes.size()),
                                           "4|image/png||" + std::to_string(OnePixelPng().size())}));

  // A second save of the same state writes nothing.
  const Bytes saved = ReadBytes(path);
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(ReadBytes(path), saved);
}

TEST_P(ChunkTagModel, WithoutAnId3ChunkTheTextChunksAreTheTag) {
  const bool wav = std::string(GetParam().name) == "wav";
  const std::string artistKey = GetParam().artistKey;
  const std::string path = Plain("plain", "-metadata title=Song -metadata " + artistKey + "=Singer -metadata copyright=Me");
  AudioInformation2 o;
  ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(o.NativeTagKind(), wav ? "RIFF INFO" : "AIFF");
  const TagList tags = o.Tags();
  // The info properties are the unified names' first values (a WAV file's INAM is its album).
  const std::string titleName = wav ? "ALBUM" : "TITLE";
  ASSERT_NE(ValuesOf(tags, titleName), nullptr);
  EXPECT_EQ(*ValuesOf(tags, titleName), Values{"Song"});
  EXPECT_EQ(Utf16ToUtf8(*(wav ? o.infoAlbum() : o.infoTitle())), "Song");
  ASSERT_NE(ValuesOf(tags, "ARTIST"), nullptr);
  EXPECT_EQ(*ValuesOf(tags, "ARTIST"), Values{"Singer"});
  ASSERT_NE(ValuesOf(tags, "COPYRIGHT"), nullptr);
  EXPECT_EQ(*ValuesOf(tags, "COPYRIGHT"), Values{"Me"});

  // What the text chunks hold is written there; what they can't goes into a new ID3 chunk.
  TagList changed = tags;
  for (TagEntry& entry : changed) {
    if (entry.key == "ARTIST") entry.values = {"Other"};
  }
  changed.push_back({"BARCODE", {"123"}});
  std::vector<std::string> notHeld;
  EXPECT_EQ(o.SetTags(changed, &notHeld), S_OK);
  EXPECT_TRUE(notHeld.empty());
  EXPECT_EQ(o.NativeTagKind(), "ID3v2");
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  AudioInformation2 again;
  ASSERT_EQ(again.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(again.NativeTagKind(), "ID3v2");
  ASSERT_NE(ValuesOf(again.Tags(), "ARTIST"), nullptr);
  EXPECT_EQ(*ValuesOf(again.Tags(), "ARTIST"), Values{"Other"});
  ASSERT_NE(ValuesOf(again.Tags(), "BARCODE"), nullptr);
  EXPECT_EQ(*ValuesOf(again.Tags(), "BARCODE"), Values{"123"});
  EXPECT_EQ(FfprobeEntry(path, "tags:" + artistKey), "Other");
  EXPECT_EQ(Frames(path).at("TXXX:BARCODE"), Values{"123"});
}

TEST_P(ChunkTagModel, WhatTheTextChunksCantHoldGoesIntoANewId3Chunk) {
  const bool wav = std::string(GetParam().name) == "wav";
  const std::string path = Plain("moved", "-metadata title=Song -metadata " + std::string(GetParam().artistKey) + "=Singer");
  const Bytes plain = ReadBytes(path);
  {
    // A save that changes nothing adds no chunk.
    AudioInformation2 o;
    ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
    ASSERT_EQ(o.SetTags(o.Tags()), S_OK);
    EXPECT_EQ(o.NativeTagKind(), wav ? "RIFF INFO" : "AIFF");
    ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
    EXPECT_EQ(ReadBytes(path), plain);
  }
  AudioInformation2 o;
  ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
  TagList tags = o.Tags();
  for (TagEntry& entry : tags) {
    if (entry.key == "ARTIST") entry.values = {"Singer", "Second"};
  }
  tags.push_back({"ALBUMARTIST", {"Band"}});
  tags.push_back({"MUSICBRAINZ_TRACKID", {"0c9a7c2e-3b1f-4d5e-9a8b-1234567890ab"}});
  tags.push_back({"REPLAYGAIN_TRACK_GAIN", {"-6.50 dB"}});
  tags.push_back({"DISCNUMBER", {"2"}});
  ASSERT_EQ(o.SetTags(tags), S_OK);
  EXPECT_EQ(o.NativeTagKind(), "ID3v2");
  Picture front;
  front.type = PictureFrontCover;
  front.mime = "image/png";
  front.data = OnePixelPng();
  ASSERT_EQ(o.SetPictures({front}), S_OK);
  const TagList wanted = o.Tags();
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);

  const std::map<std::string, Values> frames = Frames(path);
  EXPECT_EQ(frames.at("#version"), Values{"4"});
  EXPECT_EQ(frames.at("TPE1"), (Values{"Singer", "Second"}));
  EXPECT_EQ(frames.at("TPE2"), Values{"Band"});
  EXPECT_EQ(frames.at("TXXX:REPLAYGAIN_TRACK_GAIN"), Values{"-6.50 dB"});
  EXPECT_EQ(frames.at("TPOS"), Values{"2"});
  EXPECT_EQ(frames.at("#pictures"), Values{"3|image/png||" + std::to_string(OnePixelPng().size())});
  // ffmpeg leaves a WAV file's ID3 tag out when INFO has tags; exiftool reads both.
  if (!wav) {
    EXPECT_EQ(FfprobeEntry(path, "tags:album_artist"), "Band");
  }
  if (HaveTool("exiftool")) {
    EXPECT_EQ(KeyValues(RunCommand("exiftool -q -args -G0 -ID3:Band " + ShellQuote(path)))["-ID3:Band"], "Band");
  }
  // The text chunks still hold what they held, for readers that know only them.
  EXPECT_EQ(FfprobeEntry(path, "tags:title"), "Song");

  AudioInformation2 again;
  ASSERT_EQ(again.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(again.NativeTagKind(), "ID3v2");
  EXPECT_EQ(again.Tags(), wanted);
  EXPECT_EQ(Utf16ToUtf8(*again.infoArtist()), "Singer");
  ASSERT_EQ(again.Pictures().size(), 1u);
  std::vector<std::uint8_t> data;
  ASSERT_EQ(again.PictureData(0, data), S_OK);
  EXPECT_EQ(data, OnePixelPng());
  // A second save writes nothing, nor does a save of the new read.
  ExpectSavesWriteNothing(path, {&o, &again});
}

INSTANTIATE_TEST_SUITE_P(Containers, ChunkTagModel, ::testing::ValuesIn(kContainers),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace audioinfo::test
