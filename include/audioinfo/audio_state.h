// The state record behind the object's properties. Readers fill it, the host
// changes it through the object, writers put it back into files. It is the
// library's own: not installed, and the object holds it behind a pointer, so
// fields can be added without changing the library's interface.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "audioinfo/cue_list.h"
#include "audioinfo/diagnostics.h"
#include "audioinfo/export.h"
#include "audioinfo/types.h"
#include "audioinfo/wma_tag_editor.h"

namespace audioinfo {

inline constexpr std::size_t kFormatStringSize = 1024;

struct ReadSnapshot;
struct TagModelState;

// Field names are the property names; units as audio_information.h lists them.
struct AudioState {
  AudioState();
  AudioState(const AudioState&) = delete;
  AudioState& operator=(const AudioState&) = delete;
  ~AudioState();

  // Settings: kept across reads.
  std::int16_t mp3TagInfoVersion = 1;  // 1 ID3v1, 2 ID3v2; always 1 or 2
  std::int16_t mp3FastAnalysis = 0;    // non-zero skips the full MPEG frame walk
  // MPEG: read the ID3v2 tag when the file has one and else the ID3v1 tag;
  // write every tag kind the file has (ID3v2.3 when it has none).
  // mp3TagInfoVersion is then not looked at.
  bool mp3TagVersionAuto = false;
  std::unique_ptr<WmaTagEditor> wmaTagEditor;
  // Saves sync the disk before they report success (see SaveAudioInformation).
  bool SyncOnSave = true;

  // What the last read gave, for the saves after it: a save writes only
  // what changed since (src/model/read_snapshot.h), and none follows a read
  // that failed or found nothing.
  std::unique_ptr<ReadSnapshot> readSnapshot;

  // Every tag entry and picture the read found (src/model/tag_state.h);
  // made on first use.
  std::unique_ptr<TagModelState> tagModel;

  CueList cues;

  // The findings of the object's current call; kept by ResetState, cleared
  // when a call starts.
  Diagnostics diagnostics;

  // Descriptive text. Never null except after a failed allocation.
  AutomationString infoCopyright;
  AutomationString infoTitle;
  AutomationString infoArtist;
  AutomationString infoAlbum;
  AutomationString infoComments;
  AutomationString infoComposer;
  AutomationString infoURL;
  AutomationString infoEncodedBy;
  AutomationString infoGenreS;  // survives ResetState
  AutomationString infoOriginalArtist;
  std::int32_t infoYear = 0;
  std::int16_t infoGenre = GenreOther;
  std::int16_t infoTrack = 0;

  // Technical properties, set only by readers.
  std::int32_t Frequency = 0;
  std::int32_t Bitrate = 0;
  std::int32_t Duration = 0;
  std::int32_t Size = 0;
  std::int32_t Samples = 0;
  std::int32_t Channels = 0;
  std::int32_t BitsPerSample = 0;
  std::int32_t FormatTag = 0;
  std::int16_t Type = FileTypeNone;  // survives ResetState

  // 8-bit text: at most 1023 bytes and a terminating zero.
  std::array<char, kFormatStringSize> FormatString{};

  // Clears the per-file fields; Type, infoGenreS and the settings stay.
  void ResetState();

  // Replaces FormatString, cut to the 1023 bytes the buffer holds.
  void SetFormatString(std::string_view text);
  // Appends to FormatString as far as the buffer holds.
  void AppendFormatString(std::string_view text);
  std::string_view FormatText() const;
};

}  // namespace audioinfo
