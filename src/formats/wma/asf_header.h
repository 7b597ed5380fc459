// The ASF Header Object read into memory: its children located and the ones
// that carry technical values, texts and markers taken apart. Every size read
// from the file is checked against its parent object and the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audioinfo/diagnostics.h"
#include "formats/wma/asf_guid.h"
#include "platform/byte_source.h"

namespace audioinfo {

// The editor's error codes: 0 exactly when the file is ASF with an audio stream.
enum AsfError : std::int32_t {
  AsfOk = 0,
  AsfErrNotOpened = 1,     // no file opened yet
  AsfErrFileAccess = 2,    // the file can't be opened or read
  AsfErrNotAsf = 3,        // no Header Object at the start
  AsfErrMalformed = 4,     // a size or count that does not fit its parent or the file
  AsfErrTooLarge = 5,      // a header beyond what is read into memory
  AsfErrNoAudioStream = 6, // a sound header without an audio stream
  AsfErrOutOfMemory = 7,
};

inline constexpr std::size_t kAsfObjectHeaderSize = 24;  // GUID and 64-bit size
inline constexpr std::size_t kAsfHeaderObjectFixedSize = 30;
inline constexpr std::uint64_t kAsfMaxHeaderSize = std::uint64_t{64} << 20;
inline constexpr std::size_t kAsfMaxChildren = 4096;
inline constexpr std::size_t kAsfMaxMarkers = 65535;

// Value types of descriptors and metadata records.
enum AsfValueType : std::uint16_t {
  AsfUnicode = 0,
  AsfBytes = 1,
  AsfBool = 2,
  AsfDword = 3,
  AsfQword = 4,
  AsfWord = 5,
  AsfGuidValue = 6,
};

// An object inside the header bytes (offsets from the start of the header).
struct AsfObject {
  AsfGuid id;
  std::size_t offset = 0;
  std::size_t size = 0;
};

// A descriptor of the Extended Content Description or a record of a
// Metadata or Metadata Library Object; the bytes stay in the header buffer.
struct AsfAttribute {
  std::u16string name;  // up to the first zero character
  std::uint16_t type = AsfUnicode;
  std::size_t rawOffset = 0;  // the whole record
  std::size_t rawSize = 0;
  std::size_t valueOffset = 0;
  std::size_t valueSize = 0;
};

struct AsfMarker {
  std::uint64_t offset = 0;            // into the Data Object's packets
  std::uint64_t presentationTime = 0;  // 100 ns units, preroll included
  std::uint32_t sendTime = 0;
  std::uint32_t flags = 0;
  std::u16string name;

  bool operator==(const AsfMarker&) const = default;
};

struct AsfAudioStream {
  std::uint16_t streamNumber = 0;
  std::uint16_t formatTag = 0;
  std::uint16_t channels = 0;
  std::uint32_t samplesPerSecond = 0;
  std::uint32_t averageBytesPerSecond = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
};

struct AsfFileProperties {
  std::size_t objectOffset = 0;
  std::uint64_t fileSize = 0;
  std::uint64_t dataPackets = 0;
  std::uint64_t playDuration = 0;  // 100 ns units, preroll included
  std::uint64_t preroll = 0;       // milliseconds
  std::uint32_t flags = 0;         // bit 0: broadcast, sizes and durations invalid
  std::uint32_t minPacketSize = 0;
  std::uint32_t maxPacketSize = 0;
  std::uint32_t maxBitrate = 0;
  bool broadcast() const { return (flags & 1) != 0; }
  // The preroll in 100 ns units, saturated.
  std::uint64_t prerollTicks() const { return preroll > UINT64_MAX / 10000 ? UINT64_MAX : preroll * 10000; }
};

// The five strings of the Content Description Object.
enum AsfContentField { AsfTitle, AsfAuthor, AsfCopyright, AsfDescription, AsfRating, kAsfContentFieldCount };

struct AsfHeaderExtension {
  std::size_t objectOffset = 0;
  std::size_t dataOffset = 0;
  std::size_t dataSize = 0;
  std::vector<AsfObject> children;
};

struct AsfHeader {
  AsfError error = AsfErrNotOpened;
  std::int64_t fileLength = 0;
  std::vector<std::uint8_t> bytes;  // the whole Header Object
  std::vector<AsfObject> children;

  std::optional<AsfFileProperties> fileProperties;
  std::optional<AsfAudioStream> audio;

  bool haveContentDescription = false;
  std::u16string content[kAsfContentFieldCount];
  // Each field's stored bytes, terminator included as the file has it: a
  // save keeps those of the fields it does not change.
  std::vector<std::uint8_t> contentRaw[kAsfContentFieldCount];

  bool haveExtendedContentDescription = false;
  std::vector<AsfAttribute> descriptors;
  // Descriptors of further Extended Content Description Objects: not read
  // for texts, but kept apart on save.
  std::vector<AsfAttribute> laterDescriptors;

  std::optional<AsfHeaderExtension> extension;
  std::vector<AsfAttribute> metadata;         // Metadata Object records
  std::vector<AsfAttribute> metadataLibrary;  // Metadata Library Object records

  bool haveMarkerObject = false;
  std::size_t markerObjectOffset = 0;
  std::vector<AsfMarker> markers;

  bool haveCodecList = false;
  std::u16string codecName;         // of the first audio codec
  std::u16string codecDescription;

  std::size_t headerSize() const { return bytes.size(); }
};

// Reads the Header Object at the start of the source. The result's error
// tells whether it is usable; on AsfErrNoAudioStream everything else is
// read. What was damaged or not read goes to the diagnostics.
AsfHeader ReadAsfHeader(const ByteSource& source, Diagnostics& diagnostics);
// The same over bytes already in memory (the whole file or its start).
AsfHeader ParseAsfHeader(std::vector<std::uint8_t> headerBytes, std::int64_t fileLength, Diagnostics& diagnostics);

// A descriptor's value as text: strings as they are, numbers in decimal;
// none for byte arrays, GUIDs and numbers of the wrong width.
std::optional<std::u16string> AttributeText(const AsfHeader& header, const AsfAttribute& attribute);

}  // namespace audioinfo
