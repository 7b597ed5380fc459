/*
 * Turns dump text into records of changes without touching the audio files they name. ReadDumpText
 * fetches the text, ParseDump splits it into JSON values, and RecordOf builds a record from each
 * object, with TagsOf and PicturesOf for the nested parts. The helpers refuse bad input by
 * throwing; ParseDump catches that and returns a message instead of the records, so one bad object
 * discards the whole dump. Picture files are loaded during parsing, so an unreadable one makes the
 * parse fail too.
 */
#include "json_dump.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "command_line.h"
#include "model/picture_types.h"

namespace audioinfo::cli {
namespace {

using nlohmann::json;

// Null becomes nothing and 2004 becomes "2004"; true, 1.5, a list or an object throws, with the
// value quoted in the message.
std::optional<std::string> OptionalText(const json& value) {
  if (value.is_null()) return std::nullopt;
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  throw std::invalid_argument(fmt::format("{} is neither text nor a whole number", value.dump()));
}

// An empty file gives an empty vector, not nullopt, so the caller tests for both.
std::optional<std::vector<std::uint8_t>> ReadImage(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A single text counts as a list of one: "A" and ["A"] give the same entry. An empty list keeps
// its entry, without values. Entries come in key order, since nlohmann::json sorts the keys of an
// object.
TagList TagsOf(const json& tags) {
  if (!tags.is_object()) throw std::invalid_argument("\"tags\" is not an object of names and lists of texts");
  TagList out;
  for (auto it = tags.begin(); it != tags.end(); ++it) {
    TagEntry entry{it.key(), {}};
    if (it.value().is_string()) {
      entry.values.push_back(it.value().get<std::string>());
    } else if (it.value().is_array()) {
      for (const json& value : it.value()) {
        if (!value.is_string()) throw std::invalid_argument(fmt::format("tag {}: a value is not text", it.key()));
        entry.values.push_back(value.get<std::string>());
      }
    } else {
      throw std::invalid_argument(fmt::format("tag {}: not a list of texts", it.key()));
    }
    out.push_back(std::move(entry));
  }
  return out;
}

std::vector<DumpPicture> PicturesOf(const json& pictures) {
  if (!pictures.is_array()) throw std::invalid_argument("\"pictures\" is not a list");
  std::vector<DumpPicture> out;
  for (const json& p : pictures) {
    if (!p.is_object()) throw std::invalid_argument("a picture is not an object");
    DumpPicture picture;
    if (p.contains("type")) {
      const json& type = p["type"];
      // A number goes through PictureTypeOf as text, so 3 and "3" give the same result. Other JSON
      // kinds, null included, end as nullopt and are refused; only a missing "type" keeps the
      // default.
      std::optional<std::int32_t> number =
          type.is_number_integer() ? PictureTypeOf(std::to_string(type.get<std::int64_t>()))
                                   : type.is_string() ? PictureTypeOf(type.get<std::string>()) : std::nullopt;
      if (!number) throw std::invalid_argument(fmt::format("picture type {} is not 0..20 or a type's name", type.dump()));
      picture.type = *number;
    }
    if (p.contains("mime") && !p["mime"].is_null()) picture.mime = p["mime"].get<std::string>();
    if (p.contains("description") && !p["description"].is_null()) picture.description = p["description"].get<std::string>();
    if (p.contains("sha256") && !p["sha256"].is_null()) picture.sha256 = p["sha256"].get<std::string>();
    if (p.contains("file") && !p["file"].is_null()) {
      const std::string file = p["file"].get<std::string>();
      auto data = ReadImage(file);
      if (!data || data->empty()) throw std::invalid_argument(fmt::format("picture file {} can't be read or is empty", file));
      picture.data = std::move(*data);
      // A given MIME type wins; the image bytes are examined only when it is absent or null.
      if (!picture.mime) {
        std::string mime = ImageMimeOf(picture.data);
        if (mime.empty()) throw std::invalid_argument(fmt::format("picture file {}: not an image the tool knows; give its \"mime\"", file));
        picture.mime = mime;
      }
    }
    out.push_back(std::move(picture));
  }
  return out;
}

DumpRecord RecordOf(const json& object) {
  if (!object.is_object()) throw std::invalid_argument("not an object");
  if (!object.contains("file") || !object["file"].is_string()) throw std::invalid_argument("no \"file\"");
  DumpRecord record;
  record.file = object["file"].get<std::string>();
  // A null is stored as an entry without text, which is not the same as an absent key. Keys that
  // this function doesn't look for are skipped.
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (it.key().starts_with("info")) record.properties[it.key()] = OptionalText(it.value());
  }
  // An empty list sets cues to an empty vector, while a missing key leaves it unset.
  if (object.contains("cues")) {
    if (!object["cues"].is_array()) throw std::invalid_argument("\"cues\" is not a list");
    std::vector<DumpCue> cues;
    for (const json& c : object["cues"]) {
      DumpCue cue;
      // A missing number counts as 0; value() throws when the cue is not an object or the number
      // is a text.
      cue.position = c.value("cuePosition", 0);
      cue.length = c.value("cueLength", 0);
      if (c.contains("cueLabel")) cue.label = OptionalText(c["cueLabel"]);
      if (c.contains("cueNote")) cue.note = OptionalText(c["cueNote"]);
      if (c.contains("cueText")) cue.text = OptionalText(c["cueText"]);
      cues.push_back(std::move(cue));
    }
    record.cues = std::move(cues);
  }
  if (object.contains("tags")) record.tags.dumpTags = TagsOf(object["tags"]);
  if (object.contains("pictures")) record.tags.dumpPictures = PicturesOf(object["pictures"]);
  return record;
}

}  // namespace

std::variant<std::vector<DumpRecord>, std::string> ParseDump(const std::string& text) {
  std::vector<DumpRecord> records;
  std::istringstream in(text);
  int number = 0;
  try {
    // White space is skipped before the test, so a trailing newline ends the loop instead of
    // starting a parse of nothing.
    while (in >> std::ws, in.peek() != std::char_traits<char>::eof()) {
      // Counts top-level values: an error in the third item of a leading array is reported as
      // object 1.
      ++number;
      json value;
      in >> value;
      if (value.is_array()) {
        for (const json& item : value) records.push_back(RecordOf(item));
      } else {
        records.push_back(RecordOf(value));
      }
    }
  } catch (const std::exception& e) {
    return fmt::format("object {}: {}", number, e.what());
  }
  return records;
}

std::optional<std::string> ReadDumpText(const std::string& source) {
  std::ostringstream text;
  if (source == "-") {
    text << std::cin.rdbuf();
  } else {
    std::ifstream in(source, std::ios::binary);
    if (!in) {
      ReportFailure(source, "can't be read");
      return std::nullopt;
    }
    text << in.rdbuf();
  }
  // An empty source gives an empty text, which ParseDump turns into an empty list of records, not
  // an error.
  return text.str();
}

}  // namespace audioinfo::cli
