// The save rule: a save writes what the caller changed since the read, and
// nothing else.
//
// A read (GetAudioInformation) leaves a snapshot of what it gave: the
// managed fields, the cue list, the tag settings it read with, the file's
// stamp (identity, size, last write time) and its verdict. At save time
// dispatch compares the state with the snapshot and hands the writer the
// edits, SaveEditsOf(state):
//   - the target is the file that was read, unchanged since (sameFile): the
//     fields and cues that differ from the snapshot. No difference: the
//     writer is not called, and the file keeps its bytes and its mtime.
//   - another file, a file changed since the read, no read at all, or other
//     tag settings than the read's: every managed field and the cues.
// A read that failed, that found no audio of its type, or whose tag could
// not be parsed refuses every save: the writer is not called.
//
// Writers read the edits from this one place and turn them into their
// plan: a field that is not in the edits keeps its frame, comment, item or
// chunk exactly as the file has it; one that is, is rewritten where it
// stood. A writer called without dispatch (tests) gets Everything().
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audioinfo/audio_state.h"
#include "audioinfo/cue_list.h"
#include "audioinfo/tags.h"
#include "model/tag_family.h"
#include "platform/file.h"

namespace audioinfo {

// The fields a save manages, by property name.
enum class InfoField : std::uint8_t {
  Title,
  Artist,
  Album,
  Comments,
  Copyright,
  Composer,
  URL,
  EncodedBy,
  OriginalArtist,
  GenreText,  // infoGenreS
  Genre,      // infoGenre, the number
  Year,
  Track,
};
inline constexpr std::size_t kInfoFieldCount = 13;

// The property's name: "infoTitle", "infoGenreS", ...
std::string_view PropertyNameOf(InfoField field);
// The field a property name names ("infoTitle"); none for other names.
std::optional<InfoField> InfoFieldOfProperty(std::string_view property);
// The text field's member; null for Genre, Year and Track.
AutomationString AudioState::*TextMemberOf(InfoField field);

using InfoFieldSet = std::bitset<kInfoFieldCount>;

// What a save is to write, as writers read it.
struct SaveEdits {
  // The target is the file the snapshot was read from, not written since.
  bool sameFile = false;
  // The fields to write: those changed since the read, or all of them.
  std::bitset<kInfoFieldCount> fields;
  // The cue list differs from the read's (always set for another file).
  bool cues = false;
  // The native keys (of the state's tag family) whose entries differ from
  // the read's; every key of the state for a save to another file.
  TagFamily tagFamily = TagFamily::None;
  std::vector<std::string> tagKeys;
  bool allTags = false;
  // The pictures differ from the read's (always set for another file).
  bool pictures = false;

  bool Changed(InfoField field) const { return fields.test(static_cast<std::size_t>(field)); }
  // Whether the entries of a native key are to be written.
  bool TagChanged(std::string_view key) const;
  bool Any() const { return fields.any() || cues || allTags || !tagKeys.empty() || pictures; }
  // A save to another file: every field and the cues.
  static SaveEdits Everything();
};

// The edits of the save now running (Everything() outside one).
const SaveEdits& SaveEditsOf(const AudioState& state);

// How a read ended, for the saves after it.
enum class ReadVerdict : std::uint8_t {
  NoRead,         // the object read nothing yet: saves write every field
  Read,           // a file of the type was read
  Failed,         // the file could not be opened or read
  NotAudio,       // no audio of the name's type was found
  TagUnreadable,  // the file's tag could not be parsed
};

// The managed fields' values as the state holds them.
struct ManagedValues {
  std::array<AutomationString, 10> texts;  // Title .. GenreText, in InfoField order
  std::int32_t year = 0;
  std::int16_t genre = 0;
  std::int16_t track = 0;
};
ManagedValues ManagedValuesOf(const AudioState& state);

struct ReadSnapshot {
  ReadVerdict verdict = ReadVerdict::NoRead;
  std::string reason;  // why saves are refused, for the refusing verdicts
  ManagedValues values;
  std::vector<CuePoint> cues;
  TagList nativeTags;    // the tag entries the read found
  PictureList pictures;  // the pictures it found, without their data
  std::int16_t tagVersion = 1;  // mp3TagInfoVersion of the read
  bool tagVersionAuto = false;  // mp3TagVersionAuto of the read
  // The format the read (or the last save to the file) took the content
  // for; Type may be the name's since a save.
  std::int16_t contentType = FileTypeNone;
  std::optional<FileStamp> stamp;
  bool audioConfirmed = false;  // by the reader, whatever Frequency says
  // The running save's edits.
  SaveEdits edits = SaveEdits::Everything();
};

// Readers: the read found something no save may be made from (a tag that
// can't be parsed, content that is not the type's audio). The first
// refusal of a read stands.
void RefuseSavesAfterRead(AudioState& state, ReadVerdict verdict, std::string reason);

// Readers whose files may tell no frequency: the file is the type's audio.
void ConfirmAudioRead(AudioState& state);

// Dispatch: a read begins (the verdict is Failed until it ends), and ends
// with the file's stamp. A read that found no audio (Frequency 0) ends as
// NotAudio unless the reader said otherwise.
void BeginReadSnapshot(AudioState& state);
void EndReadSnapshot(AudioState& state, std::string_view formatName, std::optional<FileStamp> stamp);
// Dispatch: a read failed; why.
void FailReadSnapshot(AudioState& state, std::string reason);

// Why no save may be made from the state; none when one may.
std::optional<std::string> SaveRefusalOf(const AudioState& state);
// The edits of a save of the state to the file whose stamp is given.
SaveEdits EditsForSave(const AudioState& state, const std::optional<FileStamp>& target);
// While in scope, SaveEditsOf(state) gives the edits.
class ScopedSaveEdits {
 public:
  ScopedSaveEdits(AudioState& state, const SaveEdits& edits);
  ~ScopedSaveEdits();
  ScopedSaveEdits(const ScopedSaveEdits&) = delete;
  ScopedSaveEdits& operator=(const ScopedSaveEdits&) = delete;

 private:
  AudioState& state_;
};
// After a save to the file that was read: the file now holds the state.
void RenewReadSnapshot(AudioState& state, std::optional<FileStamp> stamp);

}  // namespace audioinfo
