// The object's fields as key-value tags that store UTF-8 text (Vorbis
// comments, APEv2 items) hold them: how a stored value fills a field,
// whether the state still reads as a stored value, and the value a save
// writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "audioinfo/audio_state.h"

namespace audioinfo {

enum class FieldKind { Text, Year, Track };

struct ManagedField {
  std::string_view key;  // as written; matched without regard to case
  FieldKind kind;
  AutomationString AudioState::*text = nullptr;  // for FieldKind::Text
};

// Keys compared as tag formats compare them: ASCII letters without regard to case.
bool SameKey(std::string_view a, std::string_view b);

// Fills the field from a stored value: text as UTF-8 (or the code page when
// it is not UTF-8, noted under the tag's name), numbers from the start.
void SetManagedField(const ManagedField& field, std::string_view stored, std::string_view tagName, AudioState& state);

// Whether the state still holds what the stored value reads as (the reset
// value when there is none).
bool ManagedFieldUnchanged(const ManagedField& field, std::optional<std::string_view> stored, const AudioState& state);

// The state's value as UTF-8; empty when nothing is to be written (empty
// text, a number of 0 or less). A new track number keeps the total of the
// stored value it replaces ("3/12" with track 7 gives "7/12").
std::string ManagedFieldValue(const ManagedField& field, const AudioState& state,
                              std::optional<std::string_view> stored = std::nullopt);

}  // namespace audioinfo
