/*
 * Answers questions about a tag family by switching on it; key comparison is either byte-exact or
 * folds ASCII case through the two local helpers.
 */
#include "model/tag_family.h"

namespace audioinfo {
namespace {

// Bytes outside a to z pass unchanged, whatever the locale, so UTF-8 sequences stay intact.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  // Also keeps b[i] in range below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string_view TagFamilyName(TagFamily family) {
  switch (family) {
    case TagFamily::None: return "none";
    case TagFamily::Id3v2: return "ID3v2";
    case TagFamily::Vorbis: return "Vorbis comments";
    case TagFamily::Ape: return "APEv2";
    case TagFamily::Mp4: return "MP4";
    case TagFamily::Asf: return "ASF";
    case TagFamily::RiffInfo: return "RIFF INFO";
    case TagFamily::Aiff: return "AIFF";
  }
  // Reached only by a value that is no enumerator.
  return "none";
}

bool FamilyHoldsPictures(TagFamily family) {
  switch (family) {
    case TagFamily::Id3v2:
    case TagFamily::Vorbis:
    case TagFamily::Ape:
    case TagFamily::Mp4:
    case TagFamily::Asf: return true;
    default: return false;
  }
}

bool SameNativeKey(TagFamily family, std::string_view a, std::string_view b) {
  switch (family) {
    case TagFamily::Vorbis:
    case TagFamily::Ape:
    case TagFamily::Asf: return SameIgnoringCase(a, b);
    // A key under 4 bytes takes its tail from its own end, since substr throws past it.
    // "TXXX:Mood" equals "TXXX:MOOD", but "txxx:Mood" doesn't.
    case TagFamily::Id3v2:
      // The frame ID exactly, what follows it (description, language) without regard to case.
      return a.substr(0, 4) == b.substr(0, 4) && SameIgnoringCase(a.substr(a.size() < 4 ? a.size() : 4),
                                                                  b.substr(b.size() < 4 ? b.size() : 4));
    // MP4 "----:" keys are exact here too; SameKeyInFamily ignores their case without calling
    // this.
    default: return a == b;
  }
}

}  // namespace audioinfo
