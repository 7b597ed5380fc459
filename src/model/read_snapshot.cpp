/*
 * Remembers what a read put into the state, so that a later save can be refused or limited to what
 * changed. BeginReadSnapshot starts with a refusal, the reader may add its own or confirm the
 * audio, and EndReadSnapshot settles the verdict and copies the values. For a save, SaveRefusalOf
 * gives the reason against it, EditsForSave compares the state with the copy, and ScopedSaveEdits
 * lends the result to code that asks SaveEditsOf. All of it is kept in the state's readSnapshot,
 * made on first use.
 */
#include "model/read_snapshot.h"

#include <utility>

#include "model/tag_state.h"

namespace audioinfo {
namespace {

struct FieldRow {
  InfoField field;
  std::string_view property;
  AutomationString AudioState::*text;
};

// The rows must stand in the numeric order of InfoField, because PropertyNameOf and TextMemberOf
// use the field as the index. The text fields come first, so ManagedValuesOf can use one index for
// its texts and for these rows; the numeric fields have no text member and hold null.
constexpr std::array<FieldRow, kInfoFieldCount> kFields = {{
    {InfoField::Title, "infoTitle", &AudioState::infoTitle},
    {InfoField::Artist, "infoArtist", &AudioState::infoArtist},
    {InfoField::Album, "infoAlbum", &AudioState::infoAlbum},
    {InfoField::Comments, "infoComments", &AudioState::infoComments},
    {InfoField::Copyright, "infoCopyright", &AudioState::infoCopyright},
    {InfoField::Composer, "infoComposer", &AudioState::infoComposer},
    {InfoField::URL, "infoURL", &AudioState::infoURL},
    {InfoField::EncodedBy, "infoEncodedBy", &AudioState::infoEncodedBy},
    {InfoField::OriginalArtist, "infoOriginalArtist", &AudioState::infoOriginalArtist},
    {InfoField::GenreText, "infoGenreS", &AudioState::infoGenreS},
    {InfoField::Genre, "infoGenre", nullptr},
    {InfoField::Year, "infoYear", nullptr},
    {InfoField::Track, "infoTrack", nullptr},
}};

bool SameCue(const CuePoint& a, const CuePoint& b) {
  return a.position == b.position && a.length == b.length && a.language == b.language && a.country == b.country &&
         a.dialect == b.dialect && a.codePage == b.codePage && a.note == b.note && a.label == b.label &&
         a.text == b.text;
}

// Order counts: the same cues in another order are a change.
bool SameCues(const std::vector<CuePoint>& a, const std::vector<CuePoint>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!SameCue(a[i], b[i])) return false;
  }
  return true;
}

// The entries of a key, wherever they stand in the list.
std::vector<std::string> ValuesOfKey(TagFamily family, const TagList& tags, std::string_view key) {
  std::vector<std::string> values;
  for (const TagEntry& entry : tags) {
    if (SameNativeKey(family, entry.key, key)) values.insert(values.end(), entry.values.begin(), entry.values.end());
  }
  return values;
}

// Lists each key whose values differ between the two lists, once, in the spelling met first. With
// ARTIST "X" read and ARTIST "X", "Y" and DATE "1999" now, the result is ARTIST and DATE. Values
// are gathered per key, so two entries "A" and "B" equal one entry holding both, and an entry
// without values equals a missing key.
std::vector<std::string> ChangedTagKeys(TagFamily family, const TagList& read, const TagList& now) {
  std::vector<std::string> changed;
  auto consider = [&](const std::string& key) {
    for (const std::string& seen : changed) {
      if (SameNativeKey(family, seen, key)) return;
    }
    if (ValuesOfKey(family, read, key) != ValuesOfKey(family, now, key)) changed.push_back(key);
  };
  // Both lists are walked: the first finds changed and removed keys, the second those that are
  // new.
  for (const TagEntry& entry : read) consider(entry.key);
  for (const TagEntry& entry : now) consider(entry.key);
  return changed;
}

// The same picture: the read's kept (or the same new one), with the same
// description.
bool SamePicture(const Picture& a, const Picture& b) {
  return a.fileIndex == b.fileIndex && a.type == b.type && a.mime == b.mime && a.description == b.description &&
         a.width == b.width && a.height == b.height && a.depth == b.depth && a.colors == b.colors && a.data == b.data;
}

bool SamePictures(const PictureList& read, const PictureList& now) {
  if (read.size() != now.size()) return false;
  for (std::size_t i = 0; i < read.size(); ++i) {
    if (!SamePicture(read[i], now[i])) return false;
  }
  return true;
}

ReadSnapshot& SnapshotOf(AudioState& state) {
  if (!state.readSnapshot) state.readSnapshot = std::make_unique<ReadSnapshot>();
  return *state.readSnapshot;
}

bool Refuses(ReadVerdict verdict) {
  return verdict == ReadVerdict::Failed || verdict == ReadVerdict::NotAudio || verdict == ReadVerdict::TagUnreadable;
}

void TakeValues(ReadSnapshot& snapshot, const AudioState& state) {
  snapshot.values = ManagedValuesOf(state);
  snapshot.cues = state.cues.cues();
  snapshot.nativeTags = TagsOf(state).native;
  snapshot.pictures = TagsOf(state).pictures;
  snapshot.tagVersion = state.mp3TagInfoVersion;
  snapshot.tagVersionAuto = state.mp3TagVersionAuto;
  snapshot.contentType = state.Type;
}

}  // namespace

std::string_view PropertyNameOf(InfoField field) { return kFields[static_cast<std::size_t>(field)].property; }

std::optional<InfoField> InfoFieldOfProperty(std::string_view property) {
  for (const FieldRow& row : kFields) {
    if (row.property == property) return row.field;
  }
  return std::nullopt;
}

AutomationString AudioState::*TextMemberOf(InfoField field) { return kFields[static_cast<std::size_t>(field)].text; }

SaveEdits SaveEdits::Everything() {
  SaveEdits edits;
  edits.fields.set();
  edits.cues = true;
  edits.allTags = true;
  edits.pictures = true;
  return edits;
}

bool SaveEdits::TagChanged(std::string_view key) const {
  if (allTags) return true;
  for (const std::string& changed : tagKeys) {
    if (SameNativeKey(tagFamily, changed, key)) return true;
  }
  return false;
}

// A state without a snapshot has nothing to compare with, so everything counts as changed. The
// static object is there because a reference is returned.
const SaveEdits& SaveEditsOf(const AudioState& state) {
  static const SaveEdits everything = SaveEdits::Everything();
  return state.readSnapshot ? state.readSnapshot->edits : everything;
}

ManagedValues ManagedValuesOf(const AudioState& state) {
  ManagedValues values;
  for (std::size_t i = 0; i < values.texts.size(); ++i) values.texts[i] = state.*kFields[i].text;
  values.year = state.infoYear;
  values.genre = state.infoGenre;
  values.track = state.infoTrack;
  return values;
}

void RefuseSavesAfterRead(AudioState& state, ReadVerdict verdict, std::string reason) {
  ReadSnapshot& snapshot = SnapshotOf(state);
  // NotAudio and TagUnreadable stand once set, but Failed gives way, as it is also the placeholder
  // of BeginReadSnapshot.
  if (Refuses(snapshot.verdict) && snapshot.verdict != ReadVerdict::Failed) return;  // the first stands
  snapshot.verdict = verdict;
  snapshot.reason = std::move(reason);
}

// Lets EndReadSnapshot accept a file for which Frequency stays 0.
void ConfirmAudioRead(AudioState& state) { SnapshotOf(state).audioConfirmed = true; }

void BeginReadSnapshot(AudioState& state) {
  ReadSnapshot& snapshot = SnapshotOf(state);
  snapshot = ReadSnapshot{};
  // Until the read is done, what the state holds is no file's; a reader's
  // own refusal replaces this one.
  snapshot.verdict = ReadVerdict::Failed;
  snapshot.reason = "the last read of the object failed";
}

// Must follow BeginReadSnapshot and the reader, since it copies the values the state holds at this
// moment.
void EndReadSnapshot(AudioState& state, std::string_view formatName, std::optional<FileStamp> stamp) {
  ReadSnapshot& snapshot = SnapshotOf(state);
  // Failed here means that the reader raised no refusal of its own, so the read counts as done.
  // For the same reason this must not be called after FailReadSnapshot: it would lift that
  // refusal.
  if (snapshot.verdict == ReadVerdict::Failed) {
    snapshot.verdict = ReadVerdict::Read;
    snapshot.reason.clear();
  }
  if (snapshot.verdict == ReadVerdict::Read && state.Frequency <= 0 && !snapshot.audioConfirmed) {
    snapshot.verdict = ReadVerdict::NotAudio;
    snapshot.reason = "the read found no " + std::string(formatName) + " audio in the file";
  }
  TakeValues(snapshot, state);
  snapshot.stamp = std::move(stamp);
}

void FailReadSnapshot(AudioState& state, std::string reason) {
  ReadSnapshot& snapshot = SnapshotOf(state);
  snapshot = ReadSnapshot{};
  snapshot.verdict = ReadVerdict::Failed;
  snapshot.reason = std::move(reason);
}

std::optional<std::string> SaveRefusalOf(const AudioState& state) {
  if (!state.readSnapshot || !Refuses(state.readSnapshot->verdict)) return std::nullopt;
  return "nothing was written: " + state.readSnapshot->reason;
}

// Works out which parts a save has to write. A limited answer needs a good read, a target with the
// same stamp as the file read, and unchanged tag version settings; otherwise the old values say
// nothing about the target, and everything is to be written.
SaveEdits EditsForSave(const AudioState& state, const std::optional<FileStamp>& target) {
  const ReadSnapshot* snapshot = state.readSnapshot.get();
  if (!snapshot || snapshot->verdict != ReadVerdict::Read || !snapshot->stamp || !target ||
      !snapshot->stamp->SameAs(*target) || snapshot->tagVersion != state.mp3TagInfoVersion ||
      snapshot->tagVersionAuto != state.mp3TagVersionAuto) {
    return SaveEdits::Everything();
  }
  SaveEdits edits;
  edits.sameFile = true;
  const ManagedValues now = ManagedValuesOf(state);
  // A text's index is also its field's bit; the three numeric fields are set by name below.
  for (std::size_t i = 0; i < now.texts.size(); ++i) edits.fields[i] = now.texts[i] != snapshot->values.texts[i];
  edits.fields[static_cast<std::size_t>(InfoField::Genre)] = now.genre != snapshot->values.genre;
  edits.fields[static_cast<std::size_t>(InfoField::Year)] = now.year != snapshot->values.year;
  edits.fields[static_cast<std::size_t>(InfoField::Track)] = now.track != snapshot->values.track;
  edits.cues = !SameCues(state.cues.cues(), snapshot->cues);
  const TagModelState& tags = TagsOf(state);
  edits.tagFamily = tags.family;
  edits.tagKeys = ChangedTagKeys(tags.family, snapshot->nativeTags, tags.native);
  edits.pictures = !SamePictures(snapshot->pictures, tags.pictures);
  return edits;
}

ScopedSaveEdits::ScopedSaveEdits(AudioState& state, const SaveEdits& edits) : state_(state) {
  SnapshotOf(state_).edits = edits;
}

// Puts back Everything, not the edits from before, so scopes on one state must not be nested: the
// end of the inner one would also end the outer one's limits.
ScopedSaveEdits::~ScopedSaveEdits() { SnapshotOf(state_).edits = SaveEdits::Everything(); }

// Makes the present values the new base for comparison, so edits already stored don't count again
// at the next save. The verdict and its reason stay. Without a stamp, the next EditsForSave
// answers with everything.
void RenewReadSnapshot(AudioState& state, std::optional<FileStamp> stamp) {
  ReadSnapshot& snapshot = SnapshotOf(state);
  TakeValues(snapshot, state);
  snapshot.stamp = std::move(stamp);
}

}  // namespace audioinfo
