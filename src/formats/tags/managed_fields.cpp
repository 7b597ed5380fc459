/*
 * Carries values between a tag's stored text and the state's info fields, in both directions.
 * ManagedFieldUnchanged converts the stored value by the same rules as SetManagedField, so a value
 * that was only read counts as unchanged even if a save would spell it differently: a stored
 * "2004-05-01" matches the year 2004. ManagedFieldValue supplies the text for a field found
 * changed, and an empty result means that nothing is written.
 */
#include "formats/tags/managed_fields.h"

#include "formats/tags/tag_text.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::u16string_view BeforeZero(std::u16string_view text) { return text.substr(0, text.find(u'\0')); }

// Keeps the low 16 bits as a signed number, so a parsed 40000 becomes -25536, for which
// ManagedFieldValue writes nothing.
std::int16_t TrackNumber(std::string_view value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(ParseLeadingInteger(value)));
}

}  // namespace

bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

void SetManagedField(const ManagedField& field, std::string_view stored, std::string_view tagName, AudioState& state) {
  switch (field.kind) {
    case FieldKind::Text:
      // Bytes after the first zero are not checked, since the text read stops there too.
      if (!IsUtf8Field(BeforeFirstZero(stored))) {
        state.diagnostics.Note("tag-text-not-utf8", -1, [&] {
          return "the " + std::string(tagName) + " " + std::string(field.key) + " is not UTF-8: read in the code page";
        });
      }
      state.*field.text = TextOfUtf8Field(stored);
      break;
    case FieldKind::Year: state.infoYear = ParseLeadingInteger(stored); break;
    case FieldKind::Track: state.infoTrack = TrackNumber(stored); break;
  }
}

bool ManagedFieldUnchanged(const ManagedField& field, std::optional<std::string_view> stored, const AudioState& state) {
  switch (field.kind) {
    case FieldKind::Text: {
      const AutomationString& text = state.*field.text;
      // A null text counts as empty, so it equals both a missing and an empty stored value.
      std::u16string_view now = text ? BeforeZero(*text) : std::u16string_view();
      return now == (stored ? TextOfUtf8Field(*stored) : std::u16string());
    }
    case FieldKind::Year: return state.infoYear == (stored ? ParseLeadingInteger(*stored) : 0);
    case FieldKind::Track: return state.infoTrack == (stored ? TrackNumber(*stored) : 0);
  }
  return false;
}

std::string ManagedFieldValue(const ManagedField& field, const AudioState& state,
                              std::optional<std::string_view> stored) {
  switch (field.kind) {
    case FieldKind::Text: {
      const AutomationString& text = state.*field.text;
      return text ? Utf16ToUtf8(BeforeZero(*text)) : std::string();
    }
    case FieldKind::Year: return state.infoYear > 0 ? std::to_string(state.infoYear) : std::string();
    case FieldKind::Track: {
      if (state.infoTrack <= 0) return std::string();
      // The total is copied from the slash on without being parsed; a stored value without a slash
      // adds nothing.
      const std::size_t slash = stored ? stored->find('/') : std::string_view::npos;
      return std::to_string(state.infoTrack) + (slash != std::string_view::npos ? std::string(stored->substr(slash)) : "");
    }
  }
  return {};
}

}  // namespace audioinfo
