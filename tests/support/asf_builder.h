// ASF fixtures: GUIDs, objects with their sizes, the Header Object and its
// children, and a Data Object of filler packets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace audioinfo::test {

using Bytes = std::vector<std::uint8_t>;

namespace asf_guid {
inline constexpr char kHeader[] = "75B22630-668E-11CF-A6D9-00AA0062CE6C";
inline constexpr char kData[] = "75B22636-668E-11CF-A6D9-00AA0062CE6C";
inline constexpr char kFileProperties[] = "8CABDCA1-A947-11CF-8EE4-00C00C205365";
inline constexpr char kStreamProperties[] = "B7DC0791-A9B7-11CF-8EE6-00C00C205365";
inline constexpr char kHeaderExtension[] = "5FBF03B5-A92E-11CF-8EE3-00C00C205365";
inline constexpr char kCodecList[] = "86D15240-311D-11D0-A3A4-00A0C90348F6";
inline constexpr char kMarker[] = "F487CD01-A951-11CF-8EE6-00C00C205365";
inline constexpr char kContentDescription[] = "75B22633-668E-11CF-A6D9-00AA0062CE6C";
inline constexpr char kExtendedContentDescription[] = "D2D0A440-E307-11D2-97F0-00A0C95EA850";
inline constexpr char kPadding[] = "1806D474-CADF-4509-A4BA-9AABCB96AAE8";
inline constexpr char kMetadata[] = "C5F8CBEA-5BAF-4877-8467-AA8C44FA4CCA";
inline constexpr char kMetadataLibrary[] = "44231C94-9498-49D1-A141-1D134E457054";
inline constexpr char kExtendedStreamProperties[] = "14E6A5CB-C672-4332-8399-A96952065B5A";
inline constexpr char kAudioMedia[] = "F8699E40-5B4D-11CF-A8FD-00805F5C442B";
inline constexpr char kVideoMedia[] = "BC19EFC0-5B4D-11CF-A8FD-00805F5C442B";
inline constexpr char kNoErrorCorrection[] = "20FB5700-5B55-11CF-A8FD-00805F5C442B";
inline constexpr char kReserved1[] = "ABD3D211-A9BA-11CF-8EE6-00C00C205365";
inline constexpr char kReserved2[] = "86D15241-311D-11D0-A3A4-00A0C90348F6";
inline constexpr char kMarkerReserved[] = "4CFEDB20-75F6-11CF-9C0F-00A0C90349CB";
inline constexpr char kUnknownObject[] = "01234567-89AB-CDEF-0123-456789ABCDEF";
}  // namespace asf_guid

// The 16 bytes of a GUID spelled "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".
Bytes GuidBytes(std::string_view text);
// GUID, 64-bit size (24 + payload) and payload.
Bytes AsfObject(std::string_view guid, const Bytes& payload);
// The same with a size field that says declaredSize.
Bytes AsfObjectWithSize(std::string_view guid, std::uint64_t declaredSize, const Bytes& payload);

// UTF-16LE text, with a terminating zero character when terminated.
Bytes Utf16(std::u16string_view text, bool terminated = true);

// The Header Object: size, child count, the two reserved bytes and the children.
Bytes AsfHeaderObject(const std::vector<Bytes>& children);

struct AsfFilePropertiesOptions {
  std::uint64_t fileSize = 0;       // AsfFile fills it in
  std::uint64_t dataPackets = 4;
  std::uint64_t playDuration = 0;   // 100 ns, preroll included
  std::uint64_t preroll = 0;        // ms
  std::uint32_t flags = 2;          // seekable
  std::uint32_t packetSize = 256;
  std::uint32_t maxBitrate = 0;
};
Bytes AsfFileProperties(const AsfFilePropertiesOptions& options);

struct AsfAudioStreamOptions {
  std::uint16_t formatTag = 0x0161;
  std::uint16_t channels = 2;
  std::uint32_t rate = 44100;
  std::uint32_t bytesPerSecond = 16000;
  std::uint16_t blockAlign = 0x0173;
  std::uint16_t bits = 16;
  std::uint16_t streamNumber = 1;
  std::string_view streamType = asf_guid::kAudioMedia;
};
Bytes AsfStreamProperties(const AsfAudioStreamOptions& options);

Bytes AsfContentDescription(std::u16string_view title, std::u16string_view author, std::u16string_view copyright,
                            std::u16string_view description, std::u16string_view rating = u"");

struct AsfAttributeValue {
  std::u16string name;
  std::uint16_t type = 0;
  Bytes value;
  std::uint16_t stream = 0;  // Metadata and Metadata Library records
};
AsfAttributeValue TextAttribute(std::u16string name, std::u16string_view value);
AsfAttributeValue DwordAttribute(std::u16string name, std::uint32_t value);
AsfAttributeValue WordAttribute(std::u16string name, std::uint16_t value);
Bytes AsfExtendedContentDescription(const std::vector<AsfAttributeValue>& descriptors);
// A Metadata Object, or a Metadata Library Object when library.
Bytes AsfMetadataObject(const std::vector<AsfAttributeValue>& records, bool library = false);
Bytes AsfHeaderExtension(const std::vector<Bytes>& children);

struct AsfMarkerEntry {
  std::uint64_t presentationTime = 0;  // 100 ns, preroll included
  std::u16string name;
  std::uint64_t offset = 0;
  std::uint32_t sendTime = 0;
};
Bytes AsfMarkerObject(const std::vector<AsfMarkerEntry>& markers);

// A Codec List with one audio entry.
Bytes AsfCodecList(std::u16string_view name, std::u16string_view description, std::uint16_t formatTag);

// A Data Object of packets filler packets of packetSize bytes (a pattern, not zeros).
Bytes AsfDataObject(std::uint64_t packets, std::uint32_t packetSize);

// A whole file: the Header Object of the children, then the Data Object and
// the trailing bytes; a File Properties child gets the file's size.
Bytes AsfFile(const std::vector<Bytes>& headerChildren, const Bytes& data, const Bytes& trailer = {});

// A small sound WMA file: File Properties (3.5 s play time with a 500 ms
// preroll), an audio stream, and the extra children given.
Bytes SimpleWma(const std::vector<Bytes>& extraChildren = {}, const AsfAudioStreamOptions& audio = {});

}  // namespace audioinfo::test
