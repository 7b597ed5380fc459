// audioinfo --extract-pictures DIR: each picture of a file as a file of its
// own. Names come from the input file's name, the picture's place and type,
// and an extension from its MIME type; nothing of the file's content (a
// description, a MIME text) reaches a path beyond that fixed set.
#pragma once

#include <string>

#include "audioinfo/audio_information.h"

namespace audioinfo::cli {

// "song.3.front-cover.jpg" for the third picture of song.mp3, a front cover
// of image/jpeg. Characters of the input's name outside letters, digits,
// '-', '_' and non-ASCII UTF-8 become '_'; a leading '.' too.
std::string PictureFileName(const std::string& inputFile, std::size_t number, std::int32_t type,
                            const std::string& mime);

// Writes the object's pictures into the folder (made if missing), never over
// a file that is there ("song.3.front-cover-2.jpg" then). False when one
// could not be taken or written (reported).
bool ExtractPictures(const AudioInformation2& object, const std::string& inputFile, const std::string& folder);

}  // namespace audioinfo::cli
