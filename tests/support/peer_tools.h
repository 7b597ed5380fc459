// Peer tools as the interoperability tests of FLAC and Ogg Opus use them:
// mutagen's view of a file's tags, ffprobe's stream properties and tags,
// and ffmpeg's MD5 of the decoded audio.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace audioinfo::test {

// A text of several scripts and an emoji, in UTF-8.
extern const std::string kManyScriptsUtf8;

// A 1x1 PNG, for pictures taggers embed.
Bytes OnePixelPng();

// The Python that has mutagen, or empty when none does.
std::string MutagenPython();

// The tags mutagen reads (keys in lower case, every value), via the given
// mutagen class ("mutagen.flac.FLAC", "mutagen.oggopus.OggOpus"); also the
// "#length" and "#sample_rate" mutagen's info gives, and "#pictures".
std::map<std::string, std::vector<std::string>> MutagenTags(const std::string& path, const std::string& mutagenClass);

// ffprobe's value of one entry of the first audio stream ("sample_rate",
// "channels", "duration", "tags:title"...); the first line, empty when none.
std::string FfprobeEntry(const std::string& path, const std::string& entry);

// ffmpeg's MD5 of the decoded audio ("MD5=..."), empty when it fails.
std::string DecodedAudioMd5(const std::string& path);

}  // namespace audioinfo::test
