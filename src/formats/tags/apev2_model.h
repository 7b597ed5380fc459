// APEv2 items in the tag model: text items as entries (family Ape; values
// separated by NUL bytes), "Cover Art (...)" binary items as pictures, and
// the items a save writes once the host changed entries or pictures.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/tags/apev2.h"

namespace audioinfo {

// The entries and pictures of a tag's items. Items carry where their value
// is in the file (valueOffset), so a picture's image is not loaded.
void ReadApeTagModel(std::span<const ApeItem> items, AudioState& state);

// A file with no APEv2 tag: the entries its tag would get from the fields
// (read from an ID3v1 tag, or none), so that the host can add to them.
void ReadApeTagModelFromFields(AudioState& state);

// The tag model's edits on the items a save writes: each changed key's text
// items replaced by the state's entries (where the first stood), and, when
// the pictures changed, the cover art items rebuilt from the state's
// pictures (a picture kept from the read keeps its item's bytes). Nothing
// happens when the state's tag is not an APEv2 tag.
void ApplyApeTagModelEdits(std::span<const ApeItem> oldItems, std::vector<ApeItem>& items, const AudioState& state);

// Whether a save has tag model edits that only an APEv2 tag can hold
// (more than the fields: other keys, several values, pictures).
bool HasApeTagModelEdits(const AudioState& state);

// Whether an item key is one the fields are read from ("Title", "Year"...).
bool IsApeFieldKey(std::string_view key);

}  // namespace audioinfo
