// Value types shared by the object, the readers and the writers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace audioinfo {

// An automation string: UTF-16 text that may be null. Null and empty are
// different things for cue texts and for the WAV writer's "absent".
using AutomationString = std::optional<std::u16string>;

// An automation boolean as the component hands it out: 1 for true, 0 for false.
using VariantBool = std::int16_t;
inline constexpr VariantBool kTrue = 1;
inline constexpr VariantBool kFalse = 0;

// A file name as the operating system spells it (UTF-8 bytes on Linux).
using Path = std::string;

enum AudioFileType : std::int16_t {
  FileTypeNone = 0,
  FileTypeWav = 1,
  FileTypeMpeg = 2,
  FileTypeOggVorbis = 3,
  FileTypeMpc = 4,
  FileTypeAvi = 5,
  FileTypeWma = 6,
  FileTypeFlac = 7,
  FileTypeOggOpus = 8,
  FileTypeOggFlac = 9,
  FileTypeMp4 = 10,
  FileTypeAiff = 11,
  FileTypeWavPack = 12,
  FileTypeApe = 13,
};
// One past the largest value.
inline constexpr int kAudioFileTypeCount = 14;

// Genre 12, "Other": absent, unrecognised or out-of-range genres.
inline constexpr std::int16_t GenreOther = 12;

}  // namespace audioinfo
