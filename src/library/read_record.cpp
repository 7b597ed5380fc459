/*
 * Copies what an audio object holds after a read into a plain FileRecord, and writes such a record
 * as one line of JSON. CaptureRecord fills the record from the object; AppendJsonLine later needs
 * only the record, so the object may have gone on to another file by then. Property and cue values
 * are stored without their names: position i belongs to member i of RecordProperties() or
 * RecordCueFields(), so capture and output must use the same list. Records are meant to be reused,
 * which is why capture overwrites or clears what an earlier file left.
 */
#include "library/read_record.h"

#include <fmt/format.h>

#include "core/units.h"
#include "library/json_line.h"
#include "model/error_text.h"
#include "model/picture_types.h"
#include "model/tag_state.h"
#include "platform/sha256.h"
#include "platform/text.h"
#include "server/dispatcher.h"

namespace audioinfo::cli {
namespace {

using server::InterfaceMembers;
using server::Member;
using server::MemberKind;

// Keeps the order of the interface table and stores pointers to its entries, so the table must
// stay in place as long as the list is used.
std::vector<const Member*> MembersWhere(bool (*keep)(const Member&)) {
  std::vector<const Member*> members;
  for (const Member& m : InterfaceMembers()) {
    if (keep(m)) members.push_back(&m);
  }
  return members;
}

// The properties a read shows, by their dispatch identifiers: the technical
// values and the format text, then the descriptive fields.
bool IsFileProperty(const Member& m) {
  // Type is left out because the record holds it in a field of its own and the JSON line writes it
  // ahead of these. Both ranges include their ends: 29 and 41 are taken, 30 to 40 are not.
  return m.kind == MemberKind::Get && m.name != "Type" &&
         ((m.dispid >= 20 && m.dispid <= 29) || (m.dispid >= 41 && m.dispid <= 53));
}
// The fields of a cue, which the getters show for the current cue.
bool IsCueField(const Member& m) { return m.kind == MemberKind::Get && m.dispid >= 74 && m.dispid <= 82; }

// Fills out so that out[i] is the value of members[i]. Resizing instead of clearing keeps the
// slots, and with them their strings' room, from one file to the next.
void Capture(AudioInformation2& object, std::span<const Member* const> members, std::vector<PropertyValue>& out) {
  out.resize(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    server::Variant value;
    server::CallMember(object, *members[i], {}, value);
    PropertyValue& slot = out[i];
    slot.number = value.number;
    if (value.vt == server::VarType::Bstr && value.text) {
      // Into the room the record's last file left: no allocation, and no
      // thread frees what another's read allocated.
      if (!slot.text) slot.text.emplace();
      slot.text->clear();
      AppendUtf16AsUtf8(*slot.text, *value.text);
    } else {
      // A reused slot may still hold an earlier file's text; without the reset, a number or a null
      // text would carry it along.
      slot.text.reset();
    }
  }
}

// Whether a value is written as number or text follows the member's declared type, not the slot,
// so a text member without text becomes null and not 0. The loop ends at the shorter list, so a
// record that was never captured writes no properties.
void WriteValues(JsonLineWriter& json, std::span<const Member* const> members,
                 const std::vector<PropertyValue>& values) {
  for (std::size_t i = 0; i < members.size() && i < values.size(); ++i) {
    json.Key(members[i]->name);
    if (!IsTextMember(*members[i])) {
      json.Number(values[i].number);
    } else if (values[i].text) {
      json.String(*values[i].text);
    } else {
      json.Null();
    }
  }
}

void CapturePictures(std::vector<PictureRecord>& out, const AudioInformation2& object, bool hashes) {
  const PictureList& pictures = TagsOf(object.state()).pictures;  // the metadata, not copied
  out.resize(pictures.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const Picture& picture = pictures[i];
    PictureRecord& slot = out[i];
    slot.type = picture.type;
    slot.mime = picture.mime;
    slot.description = picture.description;
    slot.width = picture.width;
    slot.height = picture.height;
    slot.depth = picture.depth;
    slot.size = picture.size;
    // The slot may come from another file's picture, so its old hash must go even when no new one
    // is taken. With hashes off, the image is not loaded at all.
    slot.sha256.clear();
    std::vector<std::uint8_t> data;
    if (hashes && Succeeded(object.PictureData(static_cast<std::int32_t>(i), data))) slot.sha256 = Sha256Hex(data);
  }
}

void WriteStrings(JsonLineWriter& json, const std::vector<std::string>& values) {
  json.BeginArray();
  for (const std::string& value : values) json.String(value);
  json.EndArray();
}

// Unified names are unique: an object of name and values.
void WriteTagList(JsonLineWriter& json, const TagList& tags) {
  json.BeginObject();
  for (const TagEntry& entry : tags) {
    json.Key(entry.key);
    WriteStrings(json, entry.values);
  }
  json.EndObject();
}

// Native keys may repeat: a list of key and values.
void WriteNativeTags(JsonLineWriter& json, const TagList& tags) {
  json.BeginArray();
  for (const TagEntry& entry : tags) {
    json.BeginObject();
    json.Key("key");
    json.String(entry.key);
    json.Key("values");
    WriteStrings(json, entry.values);
    json.EndObject();
  }
  json.EndArray();
}

void WritePictures(JsonLineWriter& json, const std::vector<PictureRecord>& pictures) {
  json.BeginArray();
  for (const PictureRecord& picture : pictures) {
    json.BeginObject();
    json.Key("type");
    json.Number(picture.type);
    json.Key("typeName");
    json.String(PictureTypeName(picture.type));
    json.Key("mime");
    json.String(picture.mime);
    json.Key("description");
    json.String(picture.description);
    // Zero means the format stores no such value, so its key is left out: 600 x 600 with depth 0
    // gives width and height only.
    for (auto [name, value] : {std::pair{"width", picture.width}, {"height", picture.height}, {"depth", picture.depth}}) {
      if (value == 0) continue;
      json.Key(name);
      json.Number(value);
    }
    json.Key("size");
    json.Number(static_cast<std::int64_t>(picture.size));
    if (!picture.sha256.empty()) {
      json.Key("sha256");
      json.String(picture.sha256);
    }
    json.EndObject();
  }
  json.EndArray();
}

}  // namespace

// The list is built on the first call and shared from then on; C++ makes that first call safe when
// several scan threads arrive at once.
std::span<const Member* const> RecordProperties() {
  static const std::vector<const Member*> members = MembersWhere(IsFileProperty);
  return members;
}

std::span<const Member* const> RecordCueFields() {
  static const std::vector<const Member*> members = MembersWhere(IsCueField);
  return members;
}

// Goes by the declared result type, so the answer is the same for a member whose current text is
// null.
bool IsTextMember(const Member& member) {
  const server::Parameter* result = member.Result();
  return result && result->type == server::ValueType::Bstr;
}

void CaptureRecord(FileRecord& record, const std::string& file, HRESULT hr, const std::string& error,
                   AudioInformation2& object, const RecordOptions& options) {
  record.file = file;
  record.hresult = hr;
  record.error = error;
  record.type = object.Type();
  Capture(object, RecordProperties(), record.properties);
  record.bitrateBitsPerSecond = BitrateBitsPerSecond(object);
  record.durationSeconds = DurationSeconds(object);
  const std::int32_t count = object.cueCount();
  // A count of zero or less gives no cues, and the loop below then doesn't run.
  record.cues.resize(static_cast<std::size_t>(count > 0 ? count : 0));
  const std::int32_t current = object.cueNum();
  // Cue numbers start at 1 and the vector at 0: with three cues, numbers 1, 2 and 3 fill cues[0],
  // cues[1] and cues[2]. Each must be made current first, since the getters take no cue number.
  for (std::int32_t n = 1; n <= count; ++n) {
    object.put_cueNum(n);
    Capture(object, RecordCueFields(), record.cues[static_cast<std::size_t>(n - 1)]);
  }
  if (current > 0) object.put_cueNum(current);
  // Into the record's own entries: a recycled record's strings are used again,
  // entries a shorter list doesn't need wait in spareTags for a longer one.
  CurrentUnifiedTagsInto(object.state(), record.tags, &record.spareTags);
  CapturePictures(record.pictures, object, options.pictureHashes);
  record.withNativeTags = options.nativeTags;
  // Cleared even when native tags are not asked for, or a reused record would keep another file's.
  record.nativeTagKind.clear();
  record.nativeTags.clear();
  if (options.nativeTags) {
    record.nativeTagKind = object.NativeTagKind();
    record.nativeTags = object.NativeTags();
  }
  record.withFindings = options.findings;
  record.findings.clear();
  if (options.findings) record.findings = object.Findings();
}

// Call it right after the failure, on the same thread, and once: the description is used up by
// being read, and a second call would give only the code, such as "HRESULT 0x80004005".
std::string ErrorMessage(HRESULT hr) {
  if (auto info = GetErrorInfo()) return Utf16ToUtf8(DescriptionWithReason(*info));
  return fmt::format("HRESULT 0x{:08X}", static_cast<std::uint32_t>(hr));
}

// Adds to the end of out without clearing it, so a caller that reuses the string empties it first.
void AppendJsonLine(std::string& out, const FileRecord& record) {
  JsonLineWriter json(out);
  json.BeginObject();
  json.Key("file");
  json.String(record.file);
  json.Key("hresult");
  // Written unsigned, so a failure is a large positive number: 0x80004005 appears as 2147500037,
  // not as a negative value.
  json.Number(static_cast<std::uint32_t>(record.hresult));
  json.Key("error");
  if (!record.error.empty()) {
    json.String(record.error);
  } else {
    json.Null();
  }
  json.Key("Type");
  json.Number(record.type);
  WriteValues(json, RecordProperties(), record.properties);
  json.Key("BitrateBitsPerSecond");
  json.Number(record.bitrateBitsPerSecond);
  json.Key("DurationSeconds");
  json.Real(record.durationSeconds);
  json.Key("cues");
  json.BeginArray();
  for (const auto& cue : record.cues) {
    json.BeginObject();
    WriteValues(json, RecordCueFields(), cue);
    json.EndObject();
  }
  json.EndArray();
  json.Key("tags");
  WriteTagList(json, record.tags);
  json.Key("pictures");
  WritePictures(json, record.pictures);
  // The flag decides, not the content: a file without native tags still gets an empty list when
  // they were asked for, and no key when they were not. Findings work the same way.
  if (record.withNativeTags) {
    json.Key("nativeTagKind");
    json.String(record.nativeTagKind);
    json.Key("nativeTags");
    WriteNativeTags(json, record.nativeTags);
  }
  if (record.withFindings) {
    json.Key("diagnostics");
    json.BeginArray();
    for (const Finding& finding : record.findings) {
      json.BeginObject();
      json.Key("code");
      json.String(finding.code);
      json.Key("offset");
      // A negative offset marks a finding tied to no position and is written as null; 0 is a real
      // offset.
      if (finding.offset >= 0) {
        json.Number(finding.offset);
      } else {
        json.Null();
      }
      json.Key("message");
      json.String(finding.message);
      json.EndObject();
    }
    json.EndArray();
  }
  json.EndObject();
  out += '\n';
}

}  // namespace audioinfo::cli
