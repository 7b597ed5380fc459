// What a file format plugs into the object: one row per format, defined in
// the format's folder and listed by the registry (core/format_registry.cpp).
// Everything that depends on the format of a file reads the rows.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "audioinfo/audio_state.h"
#include "audioinfo/types.h"
#include "model/read_snapshot.h"
#include "platform/write_outcome.h"
#include "platform/byte_source.h"

namespace audioinfo {

// One of the interface's Is...File checks, stricter than the content probe of
// IsAudioFile: the method's name, and what says yes.
struct FormatCheck {
  std::string_view method;  // "IsWAVFile"
  // The answer of the row's probe that says yes; 0: any answer above 0.
  int probeAnswer = 0;
  // The format's own answer on the file's bytes, in place of the probe's.
  bool (*answer)(AudioState& state, const ByteSource& source) = nullptr;
  // False when the format is switched off: the answer is no and the file is not opened.
  bool (*enabled)(const AudioState& state) = nullptr;
};

// A setting of the object that switches the format on and off ("WmaFormatEnabled").
struct FormatSwitch {
  std::string_view property;
  void (*set)(AudioState& state, bool on) = nullptr;
};

struct FormatRow {
  std::int16_t type = FileTypeNone;  // the value of Type for the format's files
  std::string_view name;             // for people: "WAV", "Ogg Vorbis"
  std::string_view typeName;         // the name of the type's value for hosts: "FileTypeWav"
  // The extensions that select the format, with their dot, in lower case.
  std::span<const std::u16string_view> extensions;
  // Fills the freshly reset state from the file's bytes; reports only through
  // the state (and its diagnostics).
  void (*read)(AudioState& state, const ByteSource& source) = nullptr;
  // Puts the state into the named file. Null for a format that is read only.
  WriteOutcome (*write)(AudioState& state, const Path& path) = nullptr;
  // The content probe as the search of IsAudioFile sees it: above 0 yes, 0 no,
  // below 0 no and the end of the search.
  int (*probe)(AudioState& state, const ByteSource& source) = nullptr;
  // The format's place in the search of IsAudioFile: smaller goes first.
  int probeRank = 0;
  // For extensions that formats share (.ogg, .oga): the row of another format
  // when the file's first bytes name its codec, which then reads the file at
  // once (no reader and no probe of this row runs first); null otherwise.
  const FormatRow* (*contentRow)(const ByteSource& source) = nullptr;
  // Whether the format carries descriptive text (IsInfoSupported).
  bool carriesText = false;
  // The interface's checks that answer for this format.
  std::span<const FormatCheck> checks = {};
  // The setting that switches the format on and off; null when it is always on.
  const FormatSwitch* formatSwitch = nullptr;
  // Whether a save stores the cue list.
  bool holdsCues = false;
  // The managed fields a save of the state can't store (null: it stores them all).
  InfoFieldSet (*fieldsNotHeld)(const AudioState& state) = nullptr;
  // The units of Bitrate and Samples in the format's files, as people read them.
  std::string_view bitrateUnit = "bit/s";
  std::string_view samplesUnit = "sample frames";
};

}  // namespace audioinfo
