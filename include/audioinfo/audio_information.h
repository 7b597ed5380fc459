// AudioInformation2: the component's object. Method names, property names and
// their behaviour are those of the IAudioInformation2 interface.
#pragma once

#include <cstdint>
#include <vector>

#include "audioinfo/audio_state.h"
#include "audioinfo/error_info.h"
#include "audioinfo/hresult.h"
#include "audioinfo/types.h"

namespace audioinfo {

class ByteSource;

class AudioInformation2 {
 public:
  AudioInformation2();
  AudioInformation2(const AudioInformation2&) = delete;
  AudioInformation2& operator=(const AudioInformation2&) = delete;
  ~AudioInformation2();

  // Reading and writing files.
  HRESULT GetAudioInformation(const AutomationString& fileName);
  HRESULT SetAudioInformation(const AutomationString& fileName);

  // Beyond the interface: the save that reports. Writes as
  // SetAudioInformation does, and returns S_OK only when the file now holds
  // the state. Otherwise a failure HRESULT, and error information
  // (GetErrorInfo) whose description says what happened and whose
  // systemError is the errno of a system error:
  //   File Access error (0x80040309)    the system refused: "writing the new
  //                                     file: No space left on device"
  //   FormatFile error (0x80040303)     the file's content rules the save out:
  //                                     "no MPEG audio in this file"
  //   Invalid operation (0x8004030A)    a format that is read only ("AVI files
  //                                     are read only"), or a state from a
  //                                     read that failed
  //   Format is not supported (0x80040304)  a name of no format that is written
  // A save that fails leaves the file as it was. Every save is atomic: after
  // a crash at any instant the next open finds the old or the new file.
  HRESULT SaveAudioInformation(const AutomationString& fileName);
  // Whether saves sync the disk before they report success (default true):
  // a saved file then survives a power loss. False skips the syncs for bulk
  // retagging; a killed process still leaves the old or the new file.
  bool SyncOnSave() const { return state_.SyncOnSave; }
  void put_SyncOnSave(bool sync) { state_.SyncOnSave = sync; }

  // Content probes. Result is set to 0 first and to 1 for yes.
  HRESULT IsWAVFile(const AutomationString& fileName, VariantBool& Result);
  HRESULT IsMP3File(const AutomationString& fileName, VariantBool& Result);
  HRESULT IsMP2File(const AutomationString& fileName, VariantBool& Result);
  HRESULT IsMPCFile(const AutomationString& fileName, VariantBool& Result);
  HRESULT IsAVIFile(const AutomationString& fileName, VariantBool& Result);
  HRESULT IsWMAFile(const AutomationString& fileName, VariantBool& Result);
  HRESULT IsOggVorbisFile(const AutomationString& fileName, VariantBool& Result);
  HRESULT IsAudioFile(const AutomationString& fileName, VariantBool& Result);
  HRESULT IsInfoSupported(const AutomationString& fileName, VariantBool& Result);

  HRESULT GenreToString(std::int16_t nGenre, AutomationString& sGenre);

  // Technical properties (read-only).
  std::int32_t Frequency() const { return state_.Frequency; }
  std::int32_t Bitrate() const { return state_.Bitrate; }
  std::int32_t Duration() const { return state_.Duration; }
  std::int32_t Size() const { return state_.Size; }
  std::int32_t Samples() const { return state_.Samples; }
  std::int32_t Channels() const { return state_.Channels; }
  std::int32_t BitsPerSample() const { return state_.BitsPerSample; }
  std::int32_t FormatTag() const { return state_.FormatTag; }
  AutomationString FormatString() const;
  std::int16_t Type() const { return state_.Type; }

  // Settings.
  std::int16_t mp3TagInfoVersion() const { return state_.mp3TagInfoVersion; }
  HRESULT put_mp3TagInfoVersion(std::int16_t value);
  VariantBool WmaFormatEnabled() const { return state_.wmaTagEditor ? kTrue : kFalse; }
  HRESULT put_WmaFormatEnabled(std::int32_t value);
  std::int16_t mp3FastAnalysis() const { return state_.mp3FastAnalysis; }
  HRESULT put_mp3FastAnalysis(std::int16_t value);

  // Descriptive text and numbers.
  AutomationString infoAlbum() const { return state_.infoAlbum; }
  HRESULT put_infoAlbum(const AutomationString& value);
  AutomationString infoArtist() const { return state_.infoArtist; }
  HRESULT put_infoArtist(const AutomationString& value);
  AutomationString infoComments() const { return state_.infoComments; }
  HRESULT put_infoComments(const AutomationString& value);
  AutomationString infoCopyright() const { return state_.infoCopyright; }
  HRESULT put_infoCopyright(const AutomationString& value);
  std::int16_t infoGenre() const { return state_.infoGenre; }
  HRESULT put_infoGenre(std::int16_t value);
  AutomationString infoTitle() const { return state_.infoTitle; }
  HRESULT put_infoTitle(const AutomationString& value);
  std::int32_t infoYear() const { return state_.infoYear; }
  HRESULT put_infoYear(std::int32_t value);
  AutomationString infoURL() const { return state_.infoURL; }
  HRESULT put_infoURL(const AutomationString& value);
  std::int16_t infoTrack() const { return state_.infoTrack; }
  HRESULT put_infoTrack(std::int16_t value);
  AutomationString infoEncodedBy() const { return state_.infoEncodedBy; }
  HRESULT put_infoEncodedBy(const AutomationString& value);
  AutomationString infoComposer() const { return state_.infoComposer; }
  HRESULT put_infoComposer(const AutomationString& value);
  AutomationString infoGenreS() const { return state_.infoGenreS; }
  HRESULT put_infoGenreS(const AutomationString& value);
  AutomationString infoOriginalArtist() const { return state_.infoOriginalArtist; }
  HRESULT put_infoOriginalArtist(const AutomationString& value);

  // Cue points.
  HRESULT InsertCue(std::int32_t Position, std::int32_t Length, const AutomationString& Label,
                    const AutomationString& Note = std::u16string(),
                    const AutomationString& Text = std::u16string(), std::int16_t Language = 0,
                    std::int16_t Country = 0, std::int16_t Dialect = 0, std::int16_t CodePage = 0);
  HRESULT DeleteCue();
  std::int32_t cueCount() const { return state_.cues.cueCount(); }
  std::int32_t cueNum() const { return state_.cues.cueNum(); }
  HRESULT put_cueNum(std::int32_t value);
  std::int32_t cuePosition() const;
  HRESULT put_cuePosition(std::int32_t value);
  std::int32_t cueLength() const;
  HRESULT put_cueLength(std::int32_t value);
  AutomationString cueLabel() const;
  HRESULT put_cueLabel(const AutomationString& value);
  AutomationString cueNote() const;
  HRESULT put_cueNote(const AutomationString& value);
  AutomationString cueText() const;
  HRESULT put_cueText(const AutomationString& value);
  std::int16_t cueLanguage() const;
  HRESULT put_cueLanguage(std::int16_t value);
  std::int16_t cueCountry() const;
  HRESULT put_cueCountry(std::int16_t value);
  std::int16_t cueDialect() const;
  HRESULT put_cueDialect(std::int16_t value);
  std::int16_t cueCodePage() const;
  HRESULT put_cueCodePage(std::int16_t value);

  // Diagnostics: off by default. While on, every call keeps what its read,
  // write or probe skipped, clamped, resynchronised or refused, and why a
  // file gave no result; Findings() gives those of the last call.
  bool DiagnosticsEnabled() const { return state_.diagnostics.enabled(); }
  void put_DiagnosticsEnabled(bool on);
  const std::vector<Finding>& Findings() const { return state_.diagnostics.findings(); }

  // The state record, for the command-line tool and tests.
  const AudioState& state() const { return state_; }

 private:
  HRESULT ProbeWithSizeCheck(const AutomationString& fileName, VariantBool& Result,
                             bool (*answer)(AudioState&, const ByteSource&));

  AudioState state_;
};

}  // namespace audioinfo
