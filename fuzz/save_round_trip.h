// The check every save fuzz target makes of a save that succeeded: the
// saved bytes read back with the state the save was given, and a second
// save of that same state changes no byte. A failed check aborts, so the
// corpus replays under the sanitizers fail on it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "audioinfo/audio_state.h"
#include "model/read_snapshot.h"
#include "patch_in_memory.h"

namespace audioinfo::fuzz {

using Bytes = std::vector<std::uint8_t>;

// What a host reads of a state: its type, the stream's properties and the
// managed fields, those in notHeld (which the format can't store) left out.
// An absent text reads as an empty one.
inline auto StateAsRead(const AudioState& s, InfoFieldSet notHeld = {}) {
  const ManagedValues values = ManagedValuesOf(s);
  std::array<std::u16string, 10> texts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (!notHeld.test(i)) texts[i] = values.texts[i].value_or(u"");
  }
  auto held = [&](InfoField field, auto value) {
    return notHeld.test(static_cast<std::size_t>(field)) ? decltype(value){} : value;
  };
  return std::make_tuple(s.Type, s.Frequency, s.Channels, s.Samples, texts, held(InfoField::Genre, values.genre),
                         held(InfoField::Year, values.year), held(InfoField::Track, values.track));
}

// A field's text made from the input's first bytes, as a host might set
// it: letters of Latin-1 and beyond, no control characters.
inline std::u16string FieldText(const Bytes& bytes, std::size_t most = 40) {
  std::u16string text;
  for (std::size_t i = 0; i < bytes.size() && i < most; ++i) {
    const std::uint8_t b = bytes[i];
    text.push_back(b < 0x20 ? static_cast<char16_t>(0x3041 + b) : b == 0x7F ? u'\u00e9' : static_cast<char16_t>(b));
  }
  return text;
}

// save(bytes, state): the file's bytes after a save of the state, none when
// the save was refused; read(bytes): what a host reads of them; held(state):
// what it must read of a file saved from the state.
template <class State, class Save, class Read, class Held>
void CheckSaveRoundTrip(const Bytes& input, State& state, Save&& save, Read&& read, Held&& held) {
  const std::optional<Bytes> once = save(input, state);
  if (!once) return;
  Check(read(*once) == held(state));
  const std::optional<Bytes> twice = save(*once, state);
  Check(twice.has_value() && *twice == *once);
}

}  // namespace audioinfo::fuzz
