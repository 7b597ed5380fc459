// The tag model's part of the object's state: the file's native tag
// entries and pictures as the read found them (or the host set them), and
// how the 12 info properties stay views on them.
//
// Readers hand over what they read with SetReadTags / AddReadPicture.
// The host changes either view: SetUnifiedTags and SetNativeTags change the
// entries and move each info property to its unified name's first value; a
// changed info property is folded into its unified name's first value
// whenever the entries are looked at (CurrentNativeTags) and before a save.
//
// Writers: SaveEdits (model/read_snapshot.h) names the native keys whose
// entries changed since the read (`tagKeys`) and whether the pictures did
// (`pictures`). For those keys the writer writes the entries exactly as
// NativeEntriesOf gives them, into the file's tag of the state's family,
// after (and over) what the info fields wrote there; every other entry of
// the file stays as it is.
#pragma once

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audioinfo/audio_state.h"
#include "audioinfo/tags.h"
#include "model/read_snapshot.h"
#include "model/tag_family.h"

namespace audioinfo {

// A picture whose bytes in the file are a zlib stream (a compressed ID3v2
// frame): the stream's length, and how many inflated bytes come before the
// image. A stored length of 0: the image lies in the file as it is.
struct ZlibPicture {
  std::uint64_t storedSize = 0;
  std::size_t skip = 0;
};

// Where a picture's image is, for the load that asks for it.
struct PictureLocation {
  std::int64_t offset = -1;         // in the file the read was of; -1: held below
  std::vector<std::uint8_t> held;   // the image, when the read had it in hand anyway
  ZlibPicture zlib;                 // the bytes at the offset inflate to it
};

struct TagModelState {
  TagFamily family = TagFamily::None;
  TagList native;  // in file order
  PictureList pictures;  // without their data
  std::vector<PictureLocation> locations;  // by Picture::fileIndex, as the read found them
  Path sourcePath;  // the file the read was of
  // The family the file's format keeps a full tag in beside this one, when
  // this one can't hold every name, several values or pictures (a WAV or
  // AIFF file's ID3 chunk beside its text chunks); None: there is none.
  // Setting what the tag can't hold moves the whole tag there.
  TagFamily fallback = TagFamily::None;
  // The info values the entries last agreed with: a property that differs
  // from its value here was changed by the host since.
  ManagedValues infoAtSync;
};

TagModelState& TagsOf(AudioState& state);
const TagModelState& TagsOf(const AudioState& state);

// The unified name an info property is a view on (infoGenre and infoGenreS
// both on GENRE).
std::string_view UnifiedNameOf(InfoField field);

// Readers: the file's tag of this family holds these entries.
void SetReadTags(AudioState& state, TagFamily family, TagList native);
// Readers: names, several values or pictures the file's tag can't hold go
// into a tag of this family, which the format's writer adds to the file.
void SetTagFallback(AudioState& state, TagFamily fallback);
// Readers: one more picture. `picture.data` is moved into the location
// when the read had the image in hand; else `offset` says where it is and
// picture.size how long (of the inflated image, for a zlib stream there).
void AddReadPicture(AudioState& state, Picture picture, std::int64_t offset = -1, ZlibPicture zlib = {});

// The entries as the host sees them now (changed info properties folded in).
TagList CurrentNativeTags(const AudioState& state);
TagList CurrentUnifiedTags(const AudioState& state);
// The same into `unified`, whose entries' storage is used again (and
// spare's, as UnifiedTagsInto does).
void CurrentUnifiedTagsInto(const AudioState& state, TagList& unified, TagList* spare = nullptr);
// The native entries of a key now (changed info properties folded in);
// none when the key has none.
std::vector<std::string> NativeEntriesOf(const AudioState& state, std::string_view key);

// The host's changes. Each info property moves to its unified name's first
// value. Names the file's tag family can't hold are returned (and not set),
// unless the format has a fallback family: the whole tag then moves there.
std::vector<std::string> SetUnifiedTags(AudioState& state, const TagList& unified);
void SetNativeTags(AudioState& state, TagList native);

// Before a save: the changed info properties folded into the entries.
void FoldInfoIntoTags(AudioState& state);

// The pictures the host wants. A picture with a fileIndex and no data is
// the read's, kept; any other must carry its data. False (nothing changed)
// for a fileIndex the read did not give or a new picture without data.
// Pictures for a tag that holds none move the tag to its fallback family.
bool SetStatePictures(AudioState& state, PictureList pictures);

// The errno of a picture read refused because the file changed since the
// read: ESTALE where the C library has it (Windows' has none).
#ifdef ESTALE
inline constexpr int kFileChangedErrno = ESTALE;
#else
inline constexpr int kFileChangedErrno = 116;
#endif

// The image of a picture the state holds: its data, or the file's bytes
// when the file is still the one that was read. None when the file changed
// since the read (errno kFileChangedErrno) or can't be read (errno set).
std::optional<std::vector<std::uint8_t>> PictureDataOf(const AudioState& state, std::size_t index);

// Dispatch: what the read left; it becomes the snapshot's.
void EndTagRead(AudioState& state, const Path& source);
// Dispatch, after a save to the file that was read: images not in hand are
// no longer where the read found them (PictureDataOf fails until a read).
void ForgetPictureLocations(AudioState& state);

}  // namespace audioinfo
