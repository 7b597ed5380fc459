// What the tag model's interoperability tests ask peer tools: short files
// encoded by ffmpeg, mutagen's view of a file's tags and pictures (any
// format mutagen.File opens), and whether ffprobe sees an attached picture.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "support/test_files.h"

namespace audioinfo::test {

// Half a second of a sine, encoded by ffmpeg with the codec into path;
// false when ffmpeg fails.
bool EncodeSine(const std::string& codec, const std::string& path);

struct MutagenView {
  bool ok = false;
  // Keys as mutagen has them (Vorbis comments in upper case); numbers and
  // pairs as text ("3/12"), booleans as "1"/"0".
  std::map<std::string, std::vector<std::string>> tags;
  struct Image {
    int type = 0;
    std::string mime, description;
    Bytes data;
  };
  std::vector<Image> pictures;  // FLAC pictures, METADATA_BLOCK_PICTURE comments, covr
};
MutagenView MutagenDump(const std::string& path);

// Runs a mutagen script with the file's path as sys.argv[1]; its exit status.
int RunMutagenScript(const std::string& script, const std::string& path);

// The peer-tagged files of the interop tests hold title "Заглавие", artist
// "Björk", album "日本語", year 1997 and track 2: the object read from path
// shows them, and a save without a change leaves the file's bytes.
void ExpectPeerFieldsAndAnIdleSave(AudioInformation2& object, const std::string& path);

// Sets the fields every format's interop test saves: title "Ünïcödé",
// artist "Second", album "Альбом", year 2001, track 7, comments "note",
// composer "Comp", copyright "(C) x".
void PutSavedFields(AudioInformation2& object);

// ffprobe shows a stream with the attached_pic disposition.
bool FfprobeSeesAttachedPicture(const std::string& path);

}  // namespace audioinfo::test
