/*
 * Puts an audio object's fields into their empty state and keeps its format text in a fixed buffer
 * closed by a zero. The constructor ends in ResetState. SetFormatString empties the buffer and
 * then appends, and AppendFormatString finds the place to go on through FormatText.
 */
#include "audioinfo/audio_state.h"

#include <algorithm>
#include <cstring>

#include "model/read_snapshot.h"
#include "model/tag_state.h"

namespace audioinfo {

AudioState::AudioState() {
  // Order of construction: the cue list is empty, the WMA tag editor is
  // made (or none), the texts are empty, the settings take their defaults.
  wmaTagEditor = CreateWmaTagEditor(WmaTagEditorClass::Initial);
  // ResetState leaves infoGenreS as it is, so it gets its empty value here.
  infoGenreS = std::u16string();
  ResetState();
}

AudioState::~AudioState() { cues.ClearCues(); }

void AudioState::ResetState() {
  for (AutomationString* text : {&infoTitle, &infoAlbum, &infoComments, &infoCopyright, &infoArtist,
                                 &infoComposer, &infoURL, &infoEncodedBy, &infoOriginalArtist}) {
    *text = std::u16string();
  }
  infoGenre = GenreOther;
  infoYear = 0;
  infoTrack = 0;
  Frequency = Bitrate = Duration = Size = Samples = Channels = BitsPerSample = FormatTag = 0;
  FormatString.fill(0);
  cues.ClearCues();
  // An existing tag model is emptied in place; none is made here.
  if (tagModel) *tagModel = TagModelState{};
}

void AudioState::SetFormatString(std::string_view text) {
  FormatString.fill(0);
  AppendFormatString(text);
}

void AudioState::AppendFormatString(std::string_view text) {
  std::size_t used = FormatText().size();
  // One byte is held back for the closing zero, and text beyond the room is cut: with room for 3,
  // "abcde" adds "abc". The buffer must already hold a zero, or this subtraction wraps round.
  std::size_t room = kFormatStringSize - 1 - used;
  std::size_t n = std::min(room, text.size());
  std::memcpy(FormatString.data() + used, text.data(), n);
  FormatString[used + n] = 0;
}

std::string_view AudioState::FormatText() const {
  return std::string_view(FormatString.data(), ::strnlen(FormatString.data(), kFormatStringSize));
}

}  // namespace audioinfo
