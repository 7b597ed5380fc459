// What the interoperability tests share when they ask peer tools: the
// Python that has mutagen, "key=value" output as a map, mutagen's view of a
// file's tags, ffprobe's stream properties and tags, and ffmpeg's MD5 of
// the decoded audio.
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

// A Python that has mutagen; empty when there is none.
std::string MutagenPython();

// "key=value" lines (ffprobe's default output, a script's prints) as a map.
std::map<std::string, std::string> KeyValues(const std::string& text);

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
