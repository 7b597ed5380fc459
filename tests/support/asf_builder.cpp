/*
 * Builds ASF files in memory from nested objects. The builders for single objects lay out a
 * payload and pass it to AsfObject, which puts the GUID and total size in front. Their results are
 * plain byte vectors, so they can be handed on as children of the header or the header extension.
 * AsfFile joins header, data and trailer, and only then fills in the file size, since it isn't
 * known earlier.
 */
#include "support/asf_builder.h"

#include <algorithm>
#include <stdexcept>

#include "support/byte_builder.h"

namespace audioinfo::test {
namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  throw std::invalid_argument("bad GUID digit");
}

// Reads two digits, high one first, so "A1" gives 10 * 16 + 1 = 161. The caller must keep at + 1
// inside the string.
std::uint8_t HexByteAt(std::string_view s, std::size_t at) {
  return static_cast<std::uint8_t>(Hex(s[at]) << 4 | Hex(s[at + 1]));
}

void Append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

Bytes Attribute(const AsfAttributeValue& a) {
  Bytes name = Utf16(a.name);
  ByteBuilder b;
  b.U16LE(static_cast<std::uint16_t>(name.size())).Bytes(name).U16LE(a.type);
  b.U16LE(static_cast<std::uint16_t>(a.value.size())).Bytes(a.value);
  return b.Build();
}

}  // namespace

// The first three groups are stored little-endian and the last two as written, so the offsets run
// backwards within each of the first three groups. They step over the dashes at 8, 13, 18 and 23.
Bytes GuidBytes(std::string_view s) {
  if (s.size() != 36) throw std::invalid_argument("bad GUID");
  Bytes b;
  for (std::size_t at : {6, 4, 2, 0, 11, 9, 16, 14, 19, 21, 24, 26, 28, 30, 32, 34}) b.push_back(HexByteAt(s, at));
  return b;
}

// The declared size includes the 24-byte prefix itself: 16 bytes of GUID and 8 of size.
Bytes AsfObject(std::string_view guid, const Bytes& payload) {
  return AsfObjectWithSize(guid, 24 + payload.size(), payload);
}

// Writes the declared size unchecked, so a fixture can claim more or less than the payload holds.
Bytes AsfObjectWithSize(std::string_view guid, std::uint64_t declaredSize, const Bytes& payload) {
  ByteBuilder b;
  b.Bytes(GuidBytes(guid)).U64LE(declaredSize).Bytes(payload);
  return b.Build();
}

Bytes Utf16(std::u16string_view text, bool terminated) {
  ByteBuilder b;
  for (char16_t c : text) b.U16LE(static_cast<std::uint16_t>(c));
  if (terminated) b.U16LE(0);
  return b.Build();
}

Bytes AsfHeaderObject(const std::vector<Bytes>& children) {
  ByteBuilder payload;
  payload.U32LE(static_cast<std::uint32_t>(children.size())).U8(1).U8(2);
  for (const Bytes& c : children) payload.Bytes(c);
  return AsfObject(asf_guid::kHeader, payload.Build());
}

// The file size lands at byte 40 of the object (24 of prefix, 16 of GUID), where AsfFile patches
// it. Moving fields in front of it breaks that patch.
Bytes AsfFileProperties(const AsfFilePropertiesOptions& s) {
  ByteBuilder b;
  b.Bytes(GuidBytes("11111111-2222-3333-4444-555555555555"));
  b.U64LE(s.fileSize).U64LE(0x01D0000000000000ull).U64LE(s.dataPackets);
  b.U64LE(s.playDuration).U64LE(s.playDuration).U64LE(s.preroll);
  b.U32LE(s.flags).U32LE(s.packetSize).U32LE(s.packetSize).U32LE(s.maxBitrate);
  return AsfObject(asf_guid::kFileProperties, b.Build());
}

Bytes AsfStreamProperties(const AsfAudioStreamOptions& s) {
  ByteBuilder wave;
  wave.U16LE(s.formatTag).U16LE(s.channels).U32LE(s.rate).U32LE(s.bytesPerSecond);
  // The 10 announces the extra format bytes that follow, so it must change together with
  // Zeros(10). The block is then 28 bytes long.
  wave.U16LE(s.blockAlign).U16LE(s.bits).U16LE(10).Zeros(10);
  ByteBuilder b;
  b.Bytes(GuidBytes(s.streamType)).Bytes(GuidBytes(asf_guid::kNoErrorCorrection)).U64LE(0);
  b.U32LE(static_cast<std::uint32_t>(wave.size())).U32LE(8).U16LE(s.streamNumber).U32LE(0);
  b.Bytes(wave.Build()).Zeros(8);
  return AsfObject(asf_guid::kStreamProperties, b.Build());
}

Bytes AsfContentDescription(std::u16string_view title, std::u16string_view author, std::u16string_view copyright,
                            std::u16string_view description, std::u16string_view rating) {
  ByteBuilder lengths, texts;
  // All five lengths come before the first text, hence two builders filled in the same order. An
  // empty text gets length 0 and no bytes.
  for (auto t : {title, author, copyright, description, rating}) {
    Bytes bytes = t.empty() ? Bytes{} : Utf16(t);
    lengths.U16LE(static_cast<std::uint16_t>(bytes.size()));
    texts.Bytes(bytes);
  }
  return AsfObject(asf_guid::kContentDescription, lengths.Bytes(texts.Build()).Build());
}

AsfAttributeValue TextAttribute(std::u16string name, std::u16string_view value) {
  return {std::move(name), 0, Utf16(value)};
}

AsfAttributeValue DwordAttribute(std::u16string name, std::uint32_t value) {
  return {std::move(name), 3, ByteBuilder().U32LE(value).Build()};
}

AsfAttributeValue WordAttribute(std::u16string name, std::uint16_t value) {
  return {std::move(name), 5, ByteBuilder().U16LE(value).Build()};
}

Bytes AsfExtendedContentDescription(const std::vector<AsfAttributeValue>& descriptors) {
  ByteBuilder b;
  b.U16LE(static_cast<std::uint16_t>(descriptors.size()));
  for (const auto& d : descriptors) b.Bytes(Attribute(d));
  return AsfObject(asf_guid::kExtendedContentDescription, b.Build());
}

// Unlike the extended content description, a record carries a stream number, keeps its fixed
// fields ahead of the name and has a 32-bit value length.
Bytes AsfMetadataObject(const std::vector<AsfAttributeValue>& records, bool library) {
  ByteBuilder b;
  b.U16LE(static_cast<std::uint16_t>(records.size()));
  for (const auto& r : records) {
    Bytes name = Utf16(r.name);
    b.U16LE(0).U16LE(r.stream).U16LE(static_cast<std::uint16_t>(name.size())).U16LE(r.type);
    b.U32LE(static_cast<std::uint32_t>(r.value.size())).Bytes(name).Bytes(r.value);
  }
  return AsfObject(library ? asf_guid::kMetadataLibrary : asf_guid::kMetadata, b.Build());
}

Bytes AsfHeaderExtension(const std::vector<Bytes>& children) {
  Bytes data;
  for (const Bytes& c : children) Append(data, c);
  ByteBuilder b;
  b.Bytes(GuidBytes(asf_guid::kReserved1)).U16LE(6).U32LE(static_cast<std::uint32_t>(data.size())).Bytes(data);
  return AsfObject(asf_guid::kHeaderExtension, b.Build());
}

Bytes AsfMarkerObject(const std::vector<AsfMarkerEntry>& markers) {
  ByteBuilder b;
  b.Bytes(GuidBytes(asf_guid::kMarkerReserved)).U32LE(static_cast<std::uint32_t>(markers.size())).U16LE(0).U16LE(0);
  for (const auto& m : markers) {
    Bytes name = Utf16(m.name);
    // The entry length counts what follows it: 12 bytes for the three 32-bit fields plus the name.
    // The name's own length is in UTF-16 units, so a 6-byte name gives 18 here and 3 there.
    b.U64LE(m.offset).U64LE(m.presentationTime).U16LE(static_cast<std::uint16_t>(12 + name.size()));
    b.U32LE(m.sendTime).U32LE(0).U32LE(static_cast<std::uint32_t>(name.size() / 2)).Bytes(name);
  }
  return AsfObject(asf_guid::kMarker, b.Build());
}

Bytes AsfCodecList(std::u16string_view name, std::u16string_view description, std::uint16_t formatTag) {
  ByteBuilder b;
  b.Bytes(GuidBytes(asf_guid::kReserved2)).U32LE(1);
  Bytes n = Utf16(name), d = Utf16(description);
  b.U16LE(2).U16LE(static_cast<std::uint16_t>(n.size() / 2)).Bytes(n);
  b.U16LE(static_cast<std::uint16_t>(d.size() / 2)).Bytes(d);
  // The 2 is the byte length of the codec information, which is just the format tag.
  b.U16LE(2).U16LE(formatTag);
  return AsfObject(asf_guid::kCodecList, b.Build());
}

Bytes AsfDataObject(std::uint64_t packets, std::uint32_t packetSize) {
  ByteBuilder b;
  b.Bytes(GuidBytes("11111111-2222-3333-4444-555555555555")).U64LE(packets).U16LE(0x0101);
  for (std::uint64_t p = 0; p < packets; ++p) {
    // The fill depends on packet and position, so output is repeatable and neighbouring packets
    // differ: packet 0 starts 1, 8, 15 and packet 1 starts 32, 39, 46.
    for (std::uint32_t i = 0; i < packetSize; ++i) b.U8(static_cast<std::uint8_t>(p * 31 + i * 7 + 1));
  }
  return AsfObject(asf_guid::kData, b.Build());
}

Bytes AsfFile(const std::vector<Bytes>& headerChildren, const Bytes& data, const Bytes& trailer) {
  Bytes file = AsfHeaderObject(headerChildren);
  std::size_t headerSize = file.size();
  Append(file, data);
  Append(file, trailer);
  // Patch the file size of the first File Properties Object.
  Bytes fp = GuidBytes(asf_guid::kFileProperties);
  // The search ends at the header, so matching bytes in the data or trailer are never patched.
  // Without a File Properties Object the file is returned as joined.
  auto it = std::search(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(headerSize), fp.begin(), fp.end());
  if (it != file.begin() + static_cast<std::ptrdiff_t>(headerSize)) {
    auto at = static_cast<std::size_t>(it - file.begin()) + 40;
    std::uint64_t size = file.size();
    // Overwrites whatever fileSize the options gave, low byte first: a size of 0x1234 is stored as
    // 34 12 and six zeros.
    for (int i = 0; i < 8; ++i) file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
  }
  return file;
}

Bytes SimpleWma(const std::vector<Bytes>& extraChildren, const AsfAudioStreamOptions& audio) {
  AsfFilePropertiesOptions fp;
  // Play duration is in 100 ns units and includes the preroll, which is in milliseconds: 3.5 s
  // less 0.5 s leaves 3 s of audio.
  fp.playDuration = 35000000;
  fp.preroll = 500;
  fp.dataPackets = 4;
  fp.packetSize = 256;
  std::vector<Bytes> children = {AsfFileProperties(fp), AsfStreamProperties(audio)};
  children.insert(children.end(), extraChildren.begin(), extraChildren.end());
  // Reusing the packet count and size from the properties keeps both objects in agreement, here 4
  // packets of 256 bytes.
  return AsfFile(children, AsfDataObject(fp.dataPackets, fp.packetSize));
}

}  // namespace audioinfo::test
