/*
 * Makes test files with ffmpeg, reads their tags back through a mutagen script that prints JSON,
 * and checks or sets the fields that the interoperability tests share. MutagenDump converts the
 * JSON into a MutagenView. The scripts run from temporary files with the interpreter MutagenPython
 * finds.
 */
#include "support/tag_peers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/ogg_tools.h"
#include "support/peer_tools.h"

namespace audioinfo::test {
namespace {

// Prints one JSON object. Vorbis comments are walked as pairs, so a repeated key collects its
// values. Pictures from comments, covr and the file's own picture list all take one shape, their
// bytes in hex because JSON can't hold raw bytes. A pair (3, 12) becomes "3/12" and (3, 0) becomes
// "3".
constexpr char kDumpScript[] = R"PY(
import sys, json, base64, mutagen
from mutagen._vorbis import VComment
from mutagen.flac import Picture
f = mutagen.File(sys.argv[1])
out = {"tags": {}, "pictures": []}
def text(x):
    if isinstance(x, bool): return "1" if x else "0"
    if isinstance(x, tuple): return "/".join(str(i) for i in x) if x[1] else str(x[0])
    if isinstance(x, bytes): return x.decode("utf-8", "replace")
    return str(x)
def picture(p):
    out["pictures"].append({"type": p.type, "mime": p.mime, "desc": p.desc, "data": p.data.hex()})
tags = f.tags
if isinstance(tags, VComment):
    for k, v in tags:
        if k.upper() == "METADATA_BLOCK_PICTURE":
            picture(Picture(base64.b64decode(v)))
        else:
            out["tags"].setdefault(k.upper(), []).append(v)
elif tags is not None:
    for k, v in tags.items():
        if k == "covr":
            for c in v:
                out["pictures"].append({"type": 3, "mime": "image/png" if c.imageformat == 14 else "image/jpeg",
                                        "desc": "", "data": bytes(c).hex()})
            continue
        out["tags"][k] = [text(x) for x in (v if isinstance(v, list) else [v])]
for p in getattr(f, "pictures", []):
    picture(p)
sys.stdout.write(json.dumps(out))
)PY";

// Two digits make a byte: "ff00" gives 255 and 0. A single digit left at the end is ignored.
Bytes FromHex(const std::string& hex) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

}  // namespace

// An existing file at path is overwritten, and ffmpeg picks the container from the path's
// extension.
bool EncodeSine(const std::string& codec, const std::string& path) {
  int status = -1;
  RunCommand("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=0.5:sample_rate=48000 -c:a " + codec + " " +
                 ShellQuote(path) + " 2>&1",
             &status);
  return status == 0;
}

// The script's output, errors included, is captured and dropped; only the status tells how it
// went.
int RunMutagenScript(const std::string& script, const std::string& path) {
  TempDir dir;
  const std::string file = dir.File("script.py");
  WriteBytes(file, Bytes(script.begin(), script.end()));
  int status = -1;
  RunCommand(MutagenPython() + " " + ShellQuote(file) + " " + ShellQuote(path) + " 2>&1", &status);
  return status;
}

MutagenView MutagenDump(const std::string& path) {
  TempDir dir;
  const std::string file = dir.File("dump.py");
  const std::string script = kDumpScript;
  WriteBytes(file, Bytes(script.begin(), script.end()));
  int status = -1;
  // Standard error isn't merged in here, since a warning among the output would spoil the JSON.
  const std::string text = RunCommand(MutagenPython() + " " + ShellQuote(file) + " " + ShellQuote(path), &status);
  MutagenView view;
  if (status != 0) return view;
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return view;
  for (auto& [key, values] : json["tags"].items()) {
    for (auto& value : values) view.tags[key].push_back(value.get<std::string>());
  }
  for (auto& p : json["pictures"]) {
    view.pictures.push_back({p["type"].get<int>(), p["mime"].get<std::string>(), p["desc"].get<std::string>(),
                             FromHex(p["data"].get<std::string>())});
  }
  // Set only after everything is converted, so a file without tags (ok, empty map) differs from a
  // dump that failed.
  view.ok = true;
  return view;
}

bool FfprobeSeesAttachedPicture(const std::string& path) {
  // Each stream prints its flag without a section name, so a 1 anywhere means that at least one
  // stream has the disposition.
  const std::string text = RunCommand("ffprobe -v error -show_entries stream_disposition=attached_pic -of csv=p=0 " +
                                      ShellQuote(path) + " 2>/dev/null");
  return text.find('1') != std::string::npos;
}

void ExpectPeerFieldsAndAnIdleSave(AudioInformation2& object, const std::string& path) {
  // The assertion leaves the function on a failed read, before the fields below are dereferenced.
  ASSERT_EQ(object.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(*object.infoTitle(), u"Заглавие");
  EXPECT_EQ(*object.infoArtist(), u"Björk");
  EXPECT_EQ(*object.infoAlbum(), u"日本語");
  EXPECT_EQ(object.infoYear(), 1997);
  EXPECT_EQ(object.infoTrack(), 2);
  // Taken after the read and just before the save, so the comparison covers the save alone.
  const Bytes before = ReadBytes(path);
  ASSERT_EQ(object.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(ReadBytes(path), before) << "a save without a change wrote the file";
}

// Title, artist, album, year and track all differ from the values ExpectPeerFieldsAndAnIdleSave
// checks, so old values can't pass for saved ones. Saving is left to the caller.
void PutSavedFields(AudioInformation2& object) {
  object.put_infoTitle(u"Ünïcödé");
  object.put_infoArtist(u"Second");
  object.put_infoAlbum(u"Альбом");
  object.put_infoYear(2001);
  object.put_infoTrack(7);
  object.put_infoComments(u"note");
  object.put_infoComposer(u"Comp");
  object.put_infoCopyright(u"(C) x");
}

}  // namespace audioinfo::test
