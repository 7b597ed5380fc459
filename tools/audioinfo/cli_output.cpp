#include "cli_output.h"

#include <fmt/format.h>

#include "formats/mpeg/genre_table.h"
#include "platform/text.h"

namespace audioinfo::cli {
namespace {

const char* TypeName(std::int16_t type) {
  switch (type) {
    case FileTypeWav: return "WAV";
    case FileTypeMpeg: return "MPEG";
    case FileTypeOggVorbis: return "Ogg Vorbis";
    case FileTypeMpc: return "Musepack";
    case FileTypeAvi: return "AVI";
    case FileTypeWma: return "WMA";
    default: return "none";
  }
}

struct TextField {
  const char* name;
  AutomationString (AudioInformation2::*get)() const;
};

constexpr TextField kInfoTexts[] = {
    {"infoAlbum", &AudioInformation2::infoAlbum},         {"infoArtist", &AudioInformation2::infoArtist},
    {"infoComments", &AudioInformation2::infoComments},   {"infoCopyright", &AudioInformation2::infoCopyright},
    {"infoGenreS", &AudioInformation2::infoGenreS},       {"infoTitle", &AudioInformation2::infoTitle},
    {"infoURL", &AudioInformation2::infoURL},             {"infoEncodedBy", &AudioInformation2::infoEncodedBy},
    {"infoComposer", &AudioInformation2::infoComposer},   {"infoOriginalArtist", &AudioInformation2::infoOriginalArtist},
};

struct NumberField {
  const char* name;
  std::int32_t (AudioInformation2::*get)() const;
};

constexpr NumberField kTechnical[] = {
    {"Frequency", &AudioInformation2::Frequency}, {"Bitrate", &AudioInformation2::Bitrate},
    {"Duration", &AudioInformation2::Duration},   {"Size", &AudioInformation2::Size},
    {"Samples", &AudioInformation2::Samples},     {"Channels", &AudioInformation2::Channels},
    {"BitsPerSample", &AudioInformation2::BitsPerSample}, {"FormatTag", &AudioInformation2::FormatTag},
};

std::string Quoted(const AutomationString& text) {
  return text ? nlohmann::json(ToUtf8(text)).dump() : std::string("null");
}

}  // namespace

std::string JsonString(std::string_view bytes) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < bytes.size()) {
    Utf8Sequence sequence = DecodeUtf8Sequence(bytes.substr(i));
    if (sequence.length == 0) {
      // Not UTF-8: the escape that FromPath gives the byte.
      out += fmt::format("\\u{:04x}", 0xDC00 + static_cast<unsigned char>(bytes[i]));
      ++i;
      continue;
    }
    switch (char32_t c = sequence.codePoint) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\b': out += "\\b"; break;
      case U'\f': out += "\\f"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
        } else {
          out += bytes.substr(i, sequence.length);
        }
    }
    i += sequence.length;
  }
  return out + "\"";
}

std::string JsonLine(const nlohmann::ordered_json& value) {
  if (value.is_object()) {
    std::string out = "{";
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it != value.begin()) out += ", ";
      out += JsonString(it.key()) + ": " + JsonLine(it.value());
    }
    return out + "}";
  }
  if (value.is_array()) {
    std::string out = "[";
    for (std::size_t i = 0; i < value.size(); ++i) out += (i ? ", " : "") + JsonLine(value[i]);
    return out + "]";
  }
  if (value.is_string()) return JsonString(value.get_ref<const std::string&>());
  return value.dump();
}

std::string ToUtf8(const AutomationString& text) { return text ? Utf16ToUtf8(*text) : std::string(); }

nlohmann::ordered_json JsonText(const AutomationString& text) {
  return text ? nlohmann::ordered_json(ToUtf8(text)) : nlohmann::ordered_json(nullptr);
}

std::string ErrorMessage(HRESULT hr) {
  if (auto info = GetErrorInfo()) return Utf16ToUtf8(info->description);
  return fmt::format("HRESULT 0x{:08X}", static_cast<std::uint32_t>(hr));
}

nlohmann::ordered_json PropertiesJson(const std::string& file, HRESULT hr, const std::string& error,
                                      const AudioInformation2& object) {
  nlohmann::ordered_json out;
  out["file"] = file;
  out["hresult"] = static_cast<std::uint32_t>(hr);
  out["error"] = Failed(hr) ? nlohmann::ordered_json(error) : nlohmann::ordered_json(nullptr);
  out["Type"] = object.Type();
  for (const NumberField& f : kTechnical) out[f.name] = (object.*f.get)();
  out["FormatString"] = JsonText(object.FormatString());
  // Keys in the interface's order of the info properties.
  out["infoAlbum"] = JsonText(object.infoAlbum());
  out["infoArtist"] = JsonText(object.infoArtist());
  out["infoComments"] = JsonText(object.infoComments());
  out["infoCopyright"] = JsonText(object.infoCopyright());
  out["infoGenre"] = object.infoGenre();
  out["infoGenreS"] = JsonText(object.infoGenreS());
  out["infoTitle"] = JsonText(object.infoTitle());
  out["infoYear"] = object.infoYear();
  out["infoURL"] = JsonText(object.infoURL());
  out["infoTrack"] = object.infoTrack();
  out["infoEncodedBy"] = JsonText(object.infoEncodedBy());
  out["infoComposer"] = JsonText(object.infoComposer());
  out["infoOriginalArtist"] = JsonText(object.infoOriginalArtist());
  nlohmann::ordered_json cues = nlohmann::ordered_json::array();
  for (const CuePoint& cue : object.state().cues.cues()) {
    nlohmann::ordered_json c;
    c["cuePosition"] = static_cast<std::int32_t>(cue.position);
    c["cueLength"] = cue.length;
    c["cueLabel"] = JsonText(cue.label);
    c["cueNote"] = JsonText(cue.note);
    c["cueText"] = JsonText(cue.text);
    c["cueLanguage"] = cue.language;
    c["cueCountry"] = cue.country;
    c["cueDialect"] = cue.dialect;
    c["cueCodePage"] = cue.codePage;
    cues.push_back(std::move(c));
  }
  out["cues"] = std::move(cues);
  return out;
}

std::string PropertiesText(const std::string& file, HRESULT hr, const std::string& error,
                           const AudioInformation2& object) {
  std::string out = fmt::format("{}\n", file);
  if (Failed(hr)) out += fmt::format("  {:<19}0x{:08X} {}\n", "error", static_cast<std::uint32_t>(hr), error);
  out += fmt::format("  {:<19}{} ({})\n", "Type", object.Type(), TypeName(object.Type()));
  for (const NumberField& f : kTechnical) out += fmt::format("  {:<19}{}\n", f.name, (object.*f.get)());
  out += fmt::format("  {:<19}{}\n", "FormatString", ToUtf8(object.FormatString()));
  for (const TextField& f : kInfoTexts) {
    AutomationString value = (object.*f.get)();
    if (value && !value->empty()) out += fmt::format("  {:<19}{}\n", f.name, ToUtf8(value));
  }
  out += fmt::format("  {:<19}{} ({})\n", "infoGenre", object.infoGenre(),
                     Utf16ToUtf8(FromAnsi(GenreName(object.infoGenre()))));
  out += fmt::format("  {:<19}{}\n", "infoYear", object.infoYear());
  out += fmt::format("  {:<19}{}\n", "infoTrack", object.infoTrack());
  const auto& cues = object.state().cues.cues();
  out += fmt::format("  {:<19}{}\n", "cueCount", cues.size());
  int number = 0;
  for (const CuePoint& cue : cues) {
    out += fmt::format("    {:>3}. position {} length {} label {} note {} text {} language {} country {} dialect {} codepage {}\n",
                       ++number, cue.position, cue.length, Quoted(cue.label), Quoted(cue.note), Quoted(cue.text),
                       cue.language, cue.country, cue.dialect, cue.codePage);
  }
  return out;
}

}  // namespace audioinfo::cli
