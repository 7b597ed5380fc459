#include "cli_output.h"

#include <fmt/format.h>

#include "core/format_registry.h"
#include "model/genre_table.h"
#include "model/picture_types.h"
#include "platform/text.h"
#include "server/dispatcher.h"

namespace audioinfo::cli {
namespace {

using server::InterfaceMembers;
using server::Member;
using server::MemberKind;

// The properties a read shows, by their dispatch identifiers: the technical
// values and the format text, then the descriptive fields; Type comes first.
bool IsFileProperty(const Member& m) {
  return m.kind == MemberKind::Get && m.name != "Type" &&
         ((m.dispid >= 20 && m.dispid <= 29) || (m.dispid >= 41 && m.dispid <= 53));
}

server::Variant Get(AudioInformation2& object, const Member& getter) {
  server::Variant value;
  server::CallMember(object, getter, {}, value);
  return value;
}

// The unit a technical property is counted in; the format decides those of
// Bitrate and Samples.
std::string_view Unit(std::string_view property, const FormatRow* row) {
  if (property == "Frequency") return "Hz";
  if (property == "Duration") return "ms";
  if (property == "Size") return "bytes";
  if (property == "Bitrate") return row ? row->bitrateUnit : "bit/s";
  if (property == "Samples") return row ? row->samplesUnit : "sample frames";
  return {};
}

// A text as one line a terminal shows as it is: control characters (C0, DEL
// and C1, which a file's tag may hold to move the cursor or recolour the
// screen) as escapes such as \n and \u001b.
std::string OneLine(const AutomationString& text) {
  std::string out;
  if (!text) return out;
  const std::u16string_view all(*text);
  std::size_t run = 0;  // where the characters not yet written begin
  for (std::size_t i = 0; i < all.size(); ++i) {
    const char16_t c = all[i];
    if (c >= 0x20 && (c < 0x7F || c > 0x9F)) continue;
    out += Utf16ToUtf8(all.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case u'\n': out += "\\n"; break;
      case u'\r': out += "\\r"; break;
      case u'\t': out += "\\t"; break;
      default: out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
    }
  }
  return out + Utf16ToUtf8(all.substr(run));
}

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

std::string FindingsText(const AudioInformation2& object) {
  std::string out;
  for (const Finding& finding : object.Findings()) {
    std::string at = finding.offset >= 0 ? fmt::format(" at {}", finding.offset) : std::string();
    out += fmt::format("  {:<19}{}{}: {}\n", "diagnostic", finding.code, at, finding.message);
  }
  return out;
}

namespace {

// The tag map, the native entries when asked, and the pictures.
std::string TagsText(const AudioInformation2& object, bool nativeTags) {
  std::string out;
  auto list = [&](const TagList& tags) {
    for (const TagEntry& entry : tags) {
      for (const std::string& value : entry.values) {
        out += fmt::format("    {:<17} {}\n", OneLine(Utf8ToUtf16(entry.key)), OneLine(Utf8ToUtf16(value)));
      }
    }
  };
  if (const TagList tags = object.Tags(); !tags.empty()) {
    out += "  tags\n";
    list(tags);
  }
  if (nativeTags) {
    out += fmt::format("  native tags ({})\n", object.NativeTagKind());
    list(object.NativeTags());
  }
  const PictureList pictures = object.Pictures();
  if (!pictures.empty()) out += fmt::format("  {:<19}{}\n", "pictures", pictures.size());
  int number = 0;
  for (const Picture& p : pictures) {
    std::string shape = p.width && p.height ? fmt::format(" {}x{}", p.width, p.height) : std::string();
    if (!shape.empty() && p.depth) shape += fmt::format("x{}", p.depth);
    out += fmt::format("    {:>3}. {} ({}) {} {} bytes{}{}\n", ++number, PictureTypeName(p.type), p.type,
                       p.mime.empty() ? "?" : OneLine(Utf8ToUtf16(p.mime)), p.size, shape,
                       p.description.empty() ? "" : " " + Quoted(Utf8ToUtf16(p.description)));
  }
  return out;
}

}  // namespace

std::string PropertiesText(const std::string& file, HRESULT hr, const std::string& error,
                           AudioInformation2& object, bool nativeTags) {
  std::string out = fmt::format("{}\n", file);
  if (Failed(hr)) {
    out += fmt::format("  {:<19}0x{:08X} {}\n", "error", static_cast<std::uint32_t>(hr), error);
  } else if (!error.empty()) {
    out += fmt::format("  {:<19}{}\n", "error", error);
  }
  out += fmt::format("  {:<19}{} ({})\n", "Type", object.Type(), FormatName(object.Type()));
  // The technical values with their units and the format text, in the
  // interface's order, then the descriptive fields; each only when the file has it.
  const FormatRow* row = FormatRowOfType(object.Type());
  for (const Member& m : InterfaceMembers()) {
    if (!IsFileProperty(m) || m.dispid >= 41) continue;
    server::Variant v = Get(object, m);
    if (v.vt == server::VarType::Bstr) {
      if (v.text && !v.text->empty()) out += fmt::format("  {:<19}{}\n", m.name, OneLine(v.text));
      continue;
    }
    // Size 0 is a length a file can have; a file that could not be read has none.
    if (v.number == 0 && (m.name != "Size" || Failed(hr))) continue;
    const std::string_view unit = Unit(m.name, row);
    out += fmt::format("  {:<19}{}{}{}\n", m.name, v.number, unit.empty() ? "" : " ", unit);
  }
  for (const Member& m : InterfaceMembers()) {
    if (!IsFileProperty(m) || m.dispid < 41 || m.parameters.empty() ||
        m.parameters[0].type != server::ValueType::Bstr) {
      continue;
    }
    server::Variant v = Get(object, m);
    if (v.text && !v.text->empty()) out += fmt::format("  {:<19}{}\n", m.name, OneLine(v.text));
  }
  // Genre 12, "Other", is also what a file without a genre reads as.
  if (object.infoGenre() != GenreOther) {
    out += fmt::format("  {:<19}{} ({})\n", "infoGenre", object.infoGenre(),
                       Utf16ToUtf8(FromAnsi(GenreName(object.infoGenre()))));
  }
  if (object.infoYear() != 0) out += fmt::format("  {:<19}{}\n", "infoYear", object.infoYear());
  if (object.infoTrack() != 0) out += fmt::format("  {:<19}{}\n", "infoTrack", object.infoTrack());
  if (Succeeded(hr)) out += TagsText(object, nativeTags);
  const auto& cues = object.Cues();
  if (cues.empty()) return out;
  out += fmt::format("  {:<19}{} (positions and lengths in sample frames)\n", "cueCount", cues.size());
  int number = 0;
  for (const CuePoint& cue : cues) {
    out += fmt::format("    {:>3}. position {} length {} label {} note {} text {} language {} country {} dialect {} codepage {}\n",
                       ++number, cue.position, cue.length, Quoted(cue.label), Quoted(cue.note), Quoted(cue.text),
                       cue.language, cue.country, cue.dialect, cue.codePage);
  }
  return out;
}

}  // namespace audioinfo::cli
