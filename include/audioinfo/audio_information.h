// AudioInformation2: the component's object. Method names, property names and
// their behaviour are those of the IAudioInformation2 interface.
//
// A host names a file; GetAudioInformation reads it by the type its
// extension selects (.wav WAV, .mp3 .mp2 .mp1 .mpg .mpeg MPEG audio, .ogg Ogg
// Vorbis, .mpc .mp+ Musepack, .avi AVI, .wma WMA) and fills the properties;
// the host reads and changes them; SetAudioInformation writes them into a
// file of a type that has a writer (all but AVI).
//
// Every method returns an HRESULT: S_OK (0) or a failure code (Failed(hr));
// a failure also sets the calling thread's error information (GetErrorInfo
// in audioinfo/error_info.h). Getters return the value itself.
//
// An object is not thread-safe: one thread uses it at a time. Objects on
// different threads are independent (the 8-bit code page is per thread:
// audioinfo/code_page.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "audioinfo/cue_list.h"
#include "audioinfo/diagnostics.h"
#include "audioinfo/error_info.h"
#include "audioinfo/export.h"
#include "audioinfo/hresult.h"
#include "audioinfo/tags.h"
#include "audioinfo/types.h"

namespace audioinfo {

class ByteSource;
struct AudioState;

// The UTF-8 spelling of a path (path::u8string gives std::u8string from C++20 on).
inline std::string PathToUtf8(const std::filesystem::path& path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}
// Enables the std::filesystem::path overloads for a path itself only, so that
// a const char* or a std::string argument takes the UTF-8 overload.
template <typename P>
using IfFileSystemPath = std::enable_if_t<std::is_same_v<P, std::filesystem::path>, int>;

// Each call that takes a file name takes it as an automation string (UTF-16;
// on POSIX, bytes that are not UTF-8 as U+DC80..U+DCFF), as UTF-8 text
// (std::string_view, std::string, const char*) or as a std::filesystem::path.
#define AUDIOINFO_FILE_NAME_OVERLOADS(Call)                                      \
  HRESULT Call(std::string_view utf8FileName);                                   \
  template <typename P, IfFileSystemPath<P> = 0>                                 \
  HRESULT Call(const P& fileName) {                                              \
    return Call(std::string_view(PathToUtf8(fileName)));                         \
  }
#define AUDIOINFO_PROBE_OVERLOADS(Call)                                          \
  HRESULT Call(std::string_view utf8FileName, VariantBool& Result);              \
  template <typename P, IfFileSystemPath<P> = 0>                                 \
  HRESULT Call(const P& fileName, VariantBool& Result) {                         \
    return Call(std::string_view(PathToUtf8(fileName)), Result);                 \
  }

// The object keeps its state behind one pointer, and every accessor is
// compiled into the library: state the library gains never changes the
// class's size or what a program built against an older version reads.
class AUDIOINFO_API AudioInformation2 {
 public:
  AudioInformation2();
  AudioInformation2(const AudioInformation2&) = delete;
  AudioInformation2& operator=(const AudioInformation2&) = delete;
  ~AudioInformation2();

  // Reads the file: the per-file properties and the cue list are reset, Type
  // is set from the name's extension, and the type's reader fills what the
  // file holds. Returns S_OK whenever the file could be opened, also for a
  // file that turns out not to be audio of its type or whose extension is
  // unknown (the properties then stay at their reset values; with
  // diagnostics on, Findings() says why); the File Access error
  // (0x80040309) when it can't be opened for reading or a read of it fails
  // (an I/O error: the error information's systemError tells which). The
  // state of a read that failed is reset, and no save writes it.
  HRESULT GetAudioInformation(const AutomationString& fileName);
  // Writes the descriptive properties and the cues into the file by the type
  // its extension selects. Returns S_OK, as the interface does, also when the
  // writer refused the file (see Findings()) and when the last read failed
  // (nothing is written then). SaveAudioInformation tells.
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
  AUDIOINFO_FILE_NAME_OVERLOADS(GetAudioInformation)
  AUDIOINFO_FILE_NAME_OVERLOADS(SetAudioInformation)
  AUDIOINFO_FILE_NAME_OVERLOADS(SaveAudioInformation)
  // Whether saves sync the disk before they report success (default true):
  // a saved file then survives a power loss. False skips the syncs for bulk
  // retagging; a killed process still leaves the old or the new file.
  bool SyncOnSave() const;
  void put_SyncOnSave(bool sync);

  // Content probes: each looks at the file's bytes, whatever its name.
  // Result is set to 0 first and to 1 for yes. Return S_OK, or the File
  // Access error when the file can't be opened (IsWMAFile without a WMA
  // editor and IsInfoSupported return S_OK and 0 then).
  // IsAudioFile: any format's probe says yes, the extension's format first.
  // IsInfoSupported: the extension's format carries descriptive text and its
  // probe says yes.
  HRESULT IsWAVFile(const AutomationString& fileName, VariantBool& Result);
  HRESULT IsMP3File(const AutomationString& fileName, VariantBool& Result);
  HRESULT IsMP2File(const AutomationString& fileName, VariantBool& Result);
  HRESULT IsMPCFile(const AutomationString& fileName, VariantBool& Result);
  HRESULT IsAVIFile(const AutomationString& fileName, VariantBool& Result);
  HRESULT IsWMAFile(const AutomationString& fileName, VariantBool& Result);
  HRESULT IsOggVorbisFile(const AutomationString& fileName, VariantBool& Result);
  HRESULT IsAudioFile(const AutomationString& fileName, VariantBool& Result);
  HRESULT IsInfoSupported(const AutomationString& fileName, VariantBool& Result);
  AUDIOINFO_PROBE_OVERLOADS(IsWAVFile)
  AUDIOINFO_PROBE_OVERLOADS(IsMP3File)
  AUDIOINFO_PROBE_OVERLOADS(IsMP2File)
  AUDIOINFO_PROBE_OVERLOADS(IsMPCFile)
  AUDIOINFO_PROBE_OVERLOADS(IsAVIFile)
  AUDIOINFO_PROBE_OVERLOADS(IsWMAFile)
  AUDIOINFO_PROBE_OVERLOADS(IsOggVorbisFile)
  AUDIOINFO_PROBE_OVERLOADS(IsAudioFile)
  AUDIOINFO_PROBE_OVERLOADS(IsInfoSupported)

  // The name of a genre number (0 to 147); "Other" for any other number. S_OK.
  HRESULT GenreToString(std::int16_t nGenre, AutomationString& sGenre);

  // Technical properties (read-only), as the last read set them; 0 for what
  // the file doesn't have.
  //   Frequency      sampling frequency in Hz (of the decoded form for WAV and AVI)
  //   Bitrate        bit/s for WAV, AVI (the stored stream's byte rate x 8),
  //                  MPEG (the average over the frames) and WMA (the stream's);
  //                  kbit/s for Ogg Vorbis (nominal) and Musepack (average)
  //   Duration       milliseconds
  //   Size           bytes: the file's length; for AVI the audio stream's
  //                  bytes; for Musepack without a trailing ID3v1 tag
  //   Samples        sample frames (samples per channel) for WAV, AVI, MPEG,
  //                  Ogg Vorbis and WMA; for Musepack samples of both
  //                  channels (2304 per frame)
  //   Channels       number of channels
  //   BitsPerSample  bits per sample of the decoded form (16 for MPEG, Ogg
  //                  Vorbis and Musepack)
  //   FormatTag      the wave format tag of WAV and AVI (1 PCM, 85 MPEG
  //                  Layer-3, ...); 1 for Ogg Vorbis; 0 for MPEG, Musepack, WMA
  //   FormatString   one line for people, such as "PCM 44,100 kHz, 16 Bit, Stereo"
  //   Type           the AudioFileType of the last name read or written
  //                  (types.h); FileTypeNone for an unknown extension
  std::int32_t Frequency() const;
  std::int32_t Bitrate() const;
  std::int32_t Duration() const;
  std::int32_t Size() const;
  std::int32_t Samples() const;
  std::int32_t Channels() const;
  std::int32_t BitsPerSample() const;
  std::int32_t FormatTag() const;
  AutomationString FormatString() const;
  std::int16_t Type() const;

  // Settings, kept across reads. mp3TagInfoVersion: 1 reads and writes MPEG
  // files' ID3v1 tag, 2 their ID3v2 tag; a put clamps to 1..2.
  // WmaFormatEnabled: 1 while the object holds a WMA tag editor (WMA files
  // are read and written), 0 otherwise. mp3FastAnalysis: non-zero skips the
  // walk over every MPEG frame (bit rates and length then come from the
  // first frames, or a Xing, Info or VBRI header). Puts return S_OK.
  std::int16_t mp3TagInfoVersion() const;
  HRESULT put_mp3TagInfoVersion(std::int16_t value);
  VariantBool WmaFormatEnabled() const;
  HRESULT put_WmaFormatEnabled(std::int32_t value);
  std::int16_t mp3FastAnalysis() const;
  HRESULT put_mp3FastAnalysis(std::int16_t value);
  // MPEG files: the tag kind chosen by what the file holds (off by default,
  // so that hosts keep mp3TagInfoVersion's choice).
  bool mp3TagVersionAuto() const;
  void put_mp3TagVersionAuto(bool on);

  // Descriptive text and numbers: empty text, infoYear 0, infoTrack 0 and
  // infoGenre 12 ("Other") when the file has none. infoGenre is a genre
  // number (GenreToString); infoGenreS the genre as text, which formats with
  // genre text set and a read of a file without one leaves empty. A
  // text put stores the text up to its first zero character and returns
  // S_OK (E_OUTOFMEMORY when it can't be stored); number puts store the
  // value unchanged.
  AutomationString infoAlbum() const;
  HRESULT put_infoAlbum(const AutomationString& value);
  AutomationString infoArtist() const;
  HRESULT put_infoArtist(const AutomationString& value);
  AutomationString infoComments() const;
  HRESULT put_infoComments(const AutomationString& value);
  AutomationString infoCopyright() const;
  HRESULT put_infoCopyright(const AutomationString& value);
  std::int16_t infoGenre() const;
  HRESULT put_infoGenre(std::int16_t value);
  AutomationString infoTitle() const;
  HRESULT put_infoTitle(const AutomationString& value);
  std::int32_t infoYear() const;
  HRESULT put_infoYear(std::int32_t value);
  AutomationString infoURL() const;
  HRESULT put_infoURL(const AutomationString& value);
  std::int16_t infoTrack() const;
  HRESULT put_infoTrack(std::int16_t value);
  AutomationString infoEncodedBy() const;
  HRESULT put_infoEncodedBy(const AutomationString& value);
  AutomationString infoComposer() const;
  HRESULT put_infoComposer(const AutomationString& value);
  AutomationString infoGenreS() const;
  HRESULT put_infoGenreS(const AutomationString& value);
  AutomationString infoOriginalArtist() const;
  HRESULT put_infoOriginalArtist(const AutomationString& value);

  // Cue points of WAV, WMA, AIFF and MP4 files: positions and lengths in sample frames
  // (WMA markers are whole seconds x Frequency). The list is kept sorted by
  // position and has a current cue (cueNum, 1-based, 0 when empty) whose
  // fields the cue properties read and change; without a current cue they
  // read 0 or "" and puts change nothing. InsertCue adds a cue at its place
  // by position and makes it current; DeleteCue removes the current one.
  // All return S_OK (InsertCue E_OUTOFMEMORY when the cue can't be stored).
  HRESULT InsertCue(std::int32_t Position, std::int32_t Length, const AutomationString& Label,
                    const AutomationString& Note = std::u16string(),
                    const AutomationString& Text = std::u16string(), std::int16_t Language = 0,
                    std::int16_t Country = 0, std::int16_t Dialect = 0, std::int16_t CodePage = 0);
  HRESULT DeleteCue();
  std::int32_t cueCount() const;
  std::int32_t cueNum() const;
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
  bool DiagnosticsEnabled() const;
  void put_DiagnosticsEnabled(bool on);
  const std::vector<Finding>& Findings() const;

  // The cue list in position order (the cue properties walk it one at a time).
  const std::vector<CuePoint>& Cues() const;

  // The tag model (audioinfo/tags.h): every entry of the file's tag, under
  // unified names or under the format's own keys, and its pictures. The
  // info properties are views on their unified names' first values: a
  // change to one shows in the other.
  TagList Tags() const;
  TagList NativeTags() const;
  // The kind of tag the native keys are of: "ID3v2", "Vorbis comments",
  // "APEv2", "MP4", "ASF", "RIFF INFO", "AIFF"; "none" before a read.
  std::string NativeTagKind() const;
  // Replaces the whole tag: names not in the list are removed. S_FALSE
  // when the format's tag can't hold some names (listed in notHeld, not
  // set); the rest is set.
  HRESULT SetTags(const TagList& tags, std::vector<std::string>* notHeld = nullptr);
  HRESULT SetNativeTags(const TagList& tags);
  // The pictures, without their data.
  PictureList Pictures() const;
  // A picture's image: from the file while it is the one that was read
  // (ErrFileAccess when it changed since or can't be read).
  HRESULT PictureData(std::int32_t index, std::vector<std::uint8_t>& data) const;
  // The pictures a save is to write, in order. A picture of the read's
  // (fileIndex) without data keeps its image; any other carries its data
  // (ErrInvalidParameter otherwise; nothing changes).
  HRESULT SetPictures(const PictureList& pictures);

  // The state record behind the properties, read only: for the project's own
  // programs and tests (src/ and audio_state.h, which is not installed). Its
  // layout is not part of the library's interface.
  AUDIOINFO_LOCAL const AudioState& state() const;

 private:
  AUDIOINFO_LOCAL HRESULT ProbeWithSizeCheck(const AutomationString& fileName, VariantBool& Result,
                             bool (*answer)(AudioState&, const ByteSource&));
  // The Is...File check of the format row that has the method's name.
  AUDIOINFO_LOCAL HRESULT AnswerCheck(std::string_view method, const AutomationString& fileName, VariantBool& Result);

  std::unique_ptr<AudioState> state_;
};

#undef AUDIOINFO_FILE_NAME_OVERLOADS
#undef AUDIOINFO_PROBE_OVERLOADS

}  // namespace audioinfo
