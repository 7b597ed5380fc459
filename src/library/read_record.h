// What one read of a file gave, as plain values: the properties a read
// shows (keyed by the interface's property names, in its order), the cues,
// the tags under their unified names, the pictures (without their data) and
// the findings. The --json line, the scan's JSON Lines, its database
// rows and the Python scan's dicts are all made from this one record.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "audioinfo/diagnostics.h"
#include "audioinfo/tags.h"
#include "server/interface_table.h"

namespace audioinfo::cli {

// One property's value: a number, or UTF-8 text that may be null.
struct PropertyValue {
  std::int32_t number = 0;
  std::optional<std::string> text;

  friend bool operator==(const PropertyValue&, const PropertyValue&) = default;
};

// A picture as a record shows it: its metadata and the fingerprint of its
// image, not the image.
struct PictureRecord {
  std::int32_t type = 0;
  std::string mime;
  std::string description;
  std::uint32_t width = 0, height = 0, depth = 0;  // 0: the format stores none
  std::uint64_t size = 0;
  std::string sha256;  // lowercase hex; empty when not asked for or the image could not be read
};

// What a record takes beyond the properties and tags.
struct RecordOptions {
  bool findings = false;
  bool nativeTags = false;     // the native keys and the tag kind
  bool pictureHashes = false;  // each picture's sha256 (loads every image)
};

struct FileRecord {
  std::string file;  // the name as given or walked: bytes, UTF-8 by custom
  HRESULT hresult = S_OK;
  std::string error;  // the message when hresult is a failure, or why the file is not audio; else empty
  std::int16_t type = 0;
  // Values of RecordProperties(), in that order.
  std::vector<PropertyValue> properties;
  // Bitrate and the length in the units of every type: bit/s and seconds.
  std::int64_t bitrateBitsPerSecond = 0;
  double durationSeconds = 0;
  // Each cue's values of RecordCueFields(), in that order.
  std::vector<std::vector<PropertyValue>> cues;
  TagList tags;  // unified names
  TagList spareTags;  // entries of an earlier file's tags, kept for their room (not part of the record)
  std::vector<PictureRecord> pictures;
  bool withNativeTags = false;
  std::string nativeTagKind;
  TagList nativeTags;
  bool withFindings = false;
  std::vector<Finding> findings;
};

// The getters a record keeps, in the interface's order: the technical values
// and the format text, then the descriptive fields. Type is kept apart: it
// comes first.
std::span<const server::Member* const> RecordProperties();
// The getters of a cue's fields.
std::span<const server::Member* const> RecordCueFields();
bool IsTextMember(const server::Member& member);

// The record of the object after a read of file that returned hr. The
// object walks its cues to show them and is left on the cue it was on.
// Reuses record's storage.
void CaptureRecord(FileRecord& record, const std::string& file, HRESULT hr, const std::string& error,
                   AudioInformation2& object, const RecordOptions& options);

// The message of a failed call: the thread's error description (taken), else the code.
std::string ErrorMessage(HRESULT hr);

// Appends the record's JSON Lines object and a newline: the keys file,
// hresult, error, Type, the properties, BitrateBitsPerSecond and
// DurationSeconds, cues, tags (unified name: [values]), pictures
// ({type, typeName, mime, description, width/height/depth when stored,
// size, sha256 when taken}), nativeTagKind and nativeTags ([{key, values}])
// and diagnostics when asked for.
void AppendJsonLine(std::string& out, const FileRecord& record);

}  // namespace audioinfo::cli
