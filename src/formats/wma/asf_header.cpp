/*
 * Turns the start of an ASF file into an AsfHeader, or into an empty one that carries an error
 * code. ReadAsfHeader fetches the bytes and hands them to ParseAsfHeader, which checks the outer
 * object and has ReadChildObjects send each child to the reader for its GUID. The readers share
 * the AsfHeader and throw Malformed through Require; ParseAsfHeader turns that into
 * AsfErrMalformed, so a half-read header never gets out. Attributes and objects hold offsets into
 * header.bytes, so that buffer must be in place, cut to the header's size, before a reader runs,
 * and must keep its layout afterwards.
 */
#include "formats/wma/asf_header.h"

#include <cstring>
#include <new>
#include <span>
#include <utility>

#include "formats/wma/asf_bytes.h"
#include "formats/codecs/codec_registry.h"
#include "platform/text/utf.h"

namespace audioinfo {
namespace {

// Thrown inside the parser when a size does not fit; caught at the entry,
// which notes where and in what.
struct Malformed {
  // Counted from the start of the header, not of the object being read.
  std::size_t offset;
  // A noun phrase, set into the diagnostic as "the ASF header is damaged: <what> at <offset> does
  // not fit its parent". Only the pointer is kept, so pass a string literal.
  const char* what;
};

// The readers usually take several fields and then pass c.ok() here once, before they use any of
// the values.
void Require(bool condition, std::size_t offset, const char* what) {
  if (!condition) throw Malformed{offset, what};
}

// An ASF string: UTF-16LE up to its first zero character.
std::u16string AsfText(const std::uint8_t* data, std::size_t size) {
  std::u16string text = DecodeUtf16Le(std::span(data, size));
  text.resize(UpToFirstZero(text).size());
  return text;
}

// The children of an object: a run of objects that fills [begin, end) exactly.
std::vector<AsfObject> ReadChildren(const std::vector<std::uint8_t>& bytes, std::size_t begin, std::size_t end) {
  std::vector<AsfObject> children;
  std::size_t at = begin;
  // `at` never passes `end`, because each size is checked against what is left, so end - at can't
  // wrap. With begin 30 and end 100, an object of 40 bytes leads to 70; one of 26 then leads to
  // 96, and the 4 bytes left are too few for a header, so the run is refused.
  while (at < end) {
    Require(end - at >= kAsfObjectHeaderSize, at, "an object header");
    AsfObject object;
    std::memcpy(object.id.bytes.data(), bytes.data() + at, 16);
    std::uint64_t size = LoadLe64(bytes.data() + at + 16);
    // The lower bound also guarantees progress: a size of 0 would keep the loop at the same place.
    // The comparison is made in 64 bits, before the cast below could cut the value on a platform
    // with a smaller size_t.
    Require(size >= kAsfObjectHeaderSize && size <= end - at, at, "an object size");
    object.offset = at;
    object.size = static_cast<std::size_t>(size);
    Require(children.size() < kAsfMaxChildren, at, "the number of objects");
    children.push_back(object);
    at += object.size;
  }
  return children;
}

void ReadFileProperties(AsfHeader& header, const AsfObject& object) {
  // The cursor covers this object alone, so a read past its end fails instead of taking bytes from
  // the next object.
  ByteCursor c(header.bytes.data() + object.offset, object.size);
  c.Skip(kAsfObjectHeaderSize + 16);  // file id
  AsfFileProperties fp;
  fp.objectOffset = object.offset;
  fp.fileSize = c.Le64();
  c.Skip(8);  // creation date
  fp.dataPackets = c.Le64();
  fp.playDuration = c.Le64();
  c.Skip(8);  // send duration
  fp.preroll = c.Le64();
  fp.flags = c.Le32();
  fp.minPacketSize = c.Le32();
  fp.maxPacketSize = c.Le32();
  fp.maxBitrate = c.Le32();
  Require(c.ok(), object.offset, "the File Properties Object");
  // The first copy counts, but a later one must still be well formed. The objectOffset kept with
  // it tells the header writer which copy's file size to set.
  if (!header.fileProperties) header.fileProperties = fp;
}

// A Stream Properties Object at [at, at + size) of the header bytes; the first
// audio stream is kept.
void ReadStreamProperties(AsfHeader& header, std::size_t at, std::size_t size) {
  ByteCursor c(header.bytes.data() + at, size);
  c.Skip(kAsfObjectHeaderSize);
  AsfGuid type = ReadAsfGuid(c);
  c.Skip(16 + 8);  // error correction type, time offset
  std::uint32_t typeSpecificLength = c.Le32();
  std::uint32_t errorCorrectionLength = c.Le32();
  std::uint16_t flags = c.Le16();
  c.Skip(4);
  Require(c.ok(), at, "a Stream Properties Object");
  // Compared by subtraction because the sum of the two lengths could wrap in 32 bits: with 100
  // bytes left, 90 and 0xFFFFFFF0 would add up to 74 and pass. The first test must stay first, as
  // it keeps the subtraction from wrapping.
  Require(typeSpecificLength <= c.left() && errorCorrectionLength <= c.left() - typeSpecificLength, at,
          "a Stream Properties Object");
  // Comes after the size checks, so a damaged stream object fails the header even when it is not
  // audio or not the first.
  if (type != kAsfAudioMedia || header.audio) return;
  // header.audio stays unset here, so a later audio stream can still be taken.
  if (typeSpecificLength < 16) return;  // no WAVEFORMATEX: not a stream we can describe
  const ByteSpan typeSpecific = c.Take(typeSpecificLength);
  const WaveFormatEx format = WaveFormatRecord::FromBytes(typeSpecific.data(), typeSpecific.size()).header;
  AsfAudioStream audio;
  // The low seven bits hold the stream number; flags of 0x8002 give stream 2.
  audio.streamNumber = static_cast<std::uint16_t>(flags & 0x7F);
  audio.formatTag = format.wFormatTag;
  audio.channels = format.nChannels;
  audio.samplesPerSecond = format.nSamplesPerSec;
  audio.averageBytesPerSecond = format.nAvgBytesPerSec;
  audio.blockAlign = format.nBlockAlign;
  audio.bitsPerSample = format.wBitsPerSample;
  header.audio = audio;
}

void ReadContentDescription(AsfHeader& header, const AsfObject& object) {
  ByteCursor c(header.bytes.data() + object.offset, object.size);
  c.Skip(kAsfObjectHeaderSize);
  std::uint16_t lengths[kAsfContentFieldCount];
  // All five lengths, in bytes, stand before the first text, so they are read in a pass of their
  // own.
  for (auto& length : lengths) length = c.Le16();
  Require(c.ok(), object.offset, "the Content Description Object");
  std::u16string texts[kAsfContentFieldCount];
  std::vector<std::uint8_t> raw[kAsfContentFieldCount];
  for (int i = 0; i < kAsfContentFieldCount; ++i) {
    const std::uint8_t* p = c.Take(lengths[i]).data();
    Require(p != nullptr, object.offset, "the Content Description Object");
    texts[i] = AsfText(p, lengths[i]);
    raw[i].assign(p, p + lengths[i]);
  }
  // Tested only after the whole object has been read into locals, so a further copy is still
  // checked for damage but changes nothing.
  if (header.haveContentDescription) return;  // the first one counts
  header.haveContentDescription = true;
  for (int i = 0; i < kAsfContentFieldCount; ++i) {
    header.content[i] = std::move(texts[i]);
    header.contentRaw[i] = std::move(raw[i]);
  }
}

void ReadExtendedContentDescription(AsfHeader& header, const AsfObject& object) {
  ByteCursor c(header.bytes.data() + object.offset, object.size);
  c.Skip(kAsfObjectHeaderSize);
  std::uint16_t count = c.Le16();
  Require(c.ok(), object.offset, "an Extended Content Description Object");
  std::vector<AsfAttribute> descriptors;
  for (std::uint16_t i = 0; i < count; ++i) {
    AsfAttribute a;
    // The cursor counts from the start of the object, so object.offset is added to get a place in
    // header.bytes. A descriptor with a 12-byte name and a 4-byte value has its value at rawOffset
    // + 18 (2 + 12 + 2 + 2) and a rawSize of 22.
    a.rawOffset = object.offset + c.position();
    std::uint16_t nameLength = c.Le16();
    const std::uint8_t* name = c.Take(nameLength).data();
    a.type = c.Le16();
    std::uint16_t valueLength = c.Le16();
    Require(c.ok() && name != nullptr, object.offset, "an Extended Content Description Object");
    a.valueOffset = object.offset + c.position();
    Require(c.Take(valueLength).data() != nullptr, object.offset, "an Extended Content Description Object");
    a.valueSize = valueLength;
    a.rawSize = object.offset + c.position() - a.rawOffset;
    a.name = AsfText(name, nameLength);
    descriptors.push_back(std::move(a));
  }
  if (header.haveExtendedContentDescription) {
    // Descriptors of several further copies share this list; the writer tells them apart by
    // whether rawOffset lies inside the object it is writing.
    header.laterDescriptors.insert(header.laterDescriptors.end(), descriptors.begin(), descriptors.end());
    return;
  }
  header.haveExtendedContentDescription = true;
  header.descriptors = std::move(descriptors);
}

// Metadata and Metadata Library records share a layout; only the meaning of
// the first field differs.
void ReadMetadataRecords(AsfHeader& header, const AsfObject& object, std::vector<AsfAttribute>& into) {
  ByteCursor c(header.bytes.data() + object.offset, object.size);
  c.Skip(kAsfObjectHeaderSize);
  std::uint16_t count = c.Le16();
  Require(c.ok(), object.offset, "a metadata object");
  for (std::uint16_t i = 0; i < count; ++i) {
    AsfAttribute a;
    a.rawOffset = object.offset + c.position();
    c.Skip(4);  // language index or reserved, stream number
    std::uint16_t nameLength = c.Le16();
    a.type = c.Le16();
    std::uint32_t valueLength = c.Le32();
    const std::uint8_t* name = c.Take(nameLength).data();
    Require(c.ok() && name != nullptr, object.offset, "a metadata object");
    a.valueOffset = object.offset + c.position();
    Require(c.Take(valueLength).data() != nullptr, object.offset, "a metadata object");
    a.valueSize = valueLength;
    a.rawSize = object.offset + c.position() - a.rawOffset;
    a.name = AsfText(name, nameLength);
    into.push_back(std::move(a));
  }
}

// An Extended Stream Properties Object may carry a Stream Properties Object
// after its own fields.
void ReadExtendedStreamProperties(AsfHeader& header, const AsfObject& object) {
  ByteCursor c(header.bytes.data() + object.offset, object.size);
  // Skips 84 bytes in all, object header included, up to the two counts.
  c.Skip(kAsfObjectHeaderSize + 8 + 8 + 4 * 8 + 2 + 2 + 8);
  std::uint16_t nameCount = c.Le16();
  std::uint16_t extensionCount = c.Le16();
  Require(c.ok(), object.offset, "an Extended Stream Properties Object");
  // The entries are only stepped over to find where they end. Both counts have 16 bits, so the two
  // loops are bounded whatever the file says, and one check after them covers every skip.
  for (std::uint16_t i = 0; i < nameCount; ++i) {
    c.Skip(2);
    std::uint16_t length = c.Le16();
    c.Skip(length);
  }
  for (std::uint16_t i = 0; i < extensionCount; ++i) {
    c.Skip(16 + 2);
    std::uint32_t length = c.Le32();
    c.Skip(length);
  }
  Require(c.ok(), object.offset, "an Extended Stream Properties Object");
  if (c.left() == 0) return;
  std::size_t at = object.offset + c.position();
  // Whatever follows the fields must be a run of whole objects up to the end of this one; stray
  // bytes there make the header malformed.
  std::vector<AsfObject> inner = ReadChildren(header.bytes, at, object.offset + object.size);
  for (const AsfObject& child : inner) {
    if (child.id == kAsfStreamPropertiesObject) ReadStreamProperties(header, child.offset, child.size);
  }
}

void ReadHeaderExtension(AsfHeader& header, const AsfObject& object) {
  ByteCursor c(header.bytes.data() + object.offset, object.size);
  c.Skip(kAsfObjectHeaderSize + 16 + 2);
  std::uint32_t dataSize = c.Le32();
  // The data may end before the object does. The bytes after it are not parsed, and the children
  // below are bounded by the data size, not by the object's end.
  Require(c.ok() && dataSize <= c.left(), object.offset, "the Header Extension Object");
  if (header.extension) return;
  AsfHeaderExtension extension;
  extension.objectOffset = object.offset;
  extension.dataOffset = object.offset + c.position();
  extension.dataSize = dataSize;
  extension.children = ReadChildren(header.bytes, extension.dataOffset, extension.dataOffset + dataSize);
  // The records go straight into the header while the children are still being walked. That is
  // harmless when a later child is damaged, since the throw discards the whole header.
  for (const AsfObject& child : extension.children) {
    if (child.id == kAsfMetadataObject) {
      ReadMetadataRecords(header, child, header.metadata);
    } else if (child.id == kAsfMetadataLibraryObject) {
      ReadMetadataRecords(header, child, header.metadataLibrary);
    } else if (child.id == kAsfExtendedStreamPropertiesObject) {
      ReadExtendedStreamProperties(header, child);
    }
  }
  header.extension = std::move(extension);
}

void ReadMarkers(AsfHeader& header, const AsfObject& object) {
  ByteCursor c(header.bytes.data() + object.offset, object.size);
  c.Skip(kAsfObjectHeaderSize + 16);
  std::uint32_t count = c.Le32();
  c.Skip(2);
  std::uint16_t nameLength = c.Le16();
  c.Skip(nameLength);
  // Also vouches for the object's own name, skipped just above: the writer later reads it again
  // from header.bytes at markerObjectOffset without a check of its own.
  Require(c.ok() && count <= kAsfMaxMarkers, object.offset, "the Marker Object");
  // Every entry takes at least 30 bytes: a count beyond the object is false.
  Require(count <= c.left() / 30, object.offset, "the Marker Object");
  std::vector<AsfMarker> markers;
  // Bounded by both checks on the count, so a false count can't ask for a huge allocation.
  markers.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    AsfMarker m;
    m.offset = c.Le64();
    m.presentationTime = c.Le64();
    std::uint16_t entryLength = c.Le16();
    m.sendTime = c.Le32();
    m.flags = c.Le32();
    std::uint32_t descriptionLength = c.Le32();  // in characters
    // Halving what is left, instead of doubling the length, keeps the comparison free of overflow.
    Require(c.ok() && descriptionLength <= c.left() / 2, object.offset, "the Marker Object");
    const std::uint8_t* description = c.Take(std::size_t{descriptionLength} * 2).data();
    Require(description != nullptr, object.offset, "the Marker Object");
    m.name = AsfText(description, std::size_t{descriptionLength} * 2);
    // An entry longer than its fields carries bytes we skip.
    std::size_t used = 12 + std::size_t{descriptionLength} * 2;
    if (entryLength > used) c.Skip(entryLength - used);
    Require(c.ok(), object.offset, "the Marker Object");
    markers.push_back(std::move(m));
  }
  if (header.haveMarkerObject) return;
  header.haveMarkerObject = true;
  header.markerObjectOffset = object.offset;
  header.markers = std::move(markers);
}

void ReadCodecList(AsfHeader& header, const AsfObject& object) {
  ByteCursor c(header.bytes.data() + object.offset, object.size);
  c.Skip(kAsfObjectHeaderSize + 16);
  std::uint32_t count = c.Le32();
  Require(c.ok(), object.offset, "the Codec List Object");
  // Starts from the header's flag, so the first audio codec of all Codec List Objects wins. A list
  // without an audio entry leaves haveCodecList false.
  bool found = header.haveCodecList;
  // A count larger than the entries present is accepted if the object ends exactly after an entry;
  // an entry cut short still fails the check below. Name and description lengths are in
  // characters, the info length in bytes.
  for (std::uint32_t i = 0; i < count && c.left() > 0; ++i) {
    std::uint16_t type = c.Le16();
    std::uint16_t nameLength = c.Le16();
    const std::uint8_t* name = c.Take(std::size_t{nameLength} * 2).data();
    std::uint16_t descriptionLength = c.Le16();
    const std::uint8_t* description = c.Take(std::size_t{descriptionLength} * 2).data();
    std::uint16_t infoLength = c.Le16();
    c.Skip(infoLength);
    Require(c.ok() && name != nullptr && description != nullptr, object.offset, "the Codec List Object");
    if (type == 2 && !found) {
      found = true;
      header.haveCodecList = true;
      header.codecName = AsfText(name, std::size_t{nameLength} * 2);
      header.codecDescription = AsfText(description, std::size_t{descriptionLength} * 2);
    }
  }
}

// A further copy of an object of which only the first is read.
void NoteIgnoredCopy(Diagnostics& diagnostics, const AsfObject& object, const char* name) {
  diagnostics.Note("asf-object-ignored", static_cast<std::int64_t>(object.offset), [&] {
    return std::string("a further ") + name + " at " + std::to_string(object.offset) + " is not read";
  });
}

void ReadChildObjects(AsfHeader& header, Diagnostics& diagnostics) {
  std::size_t end = header.bytes.size();
  header.children = ReadChildren(header.bytes, kAsfHeaderObjectFixedSize, end);
  for (const AsfObject& object : header.children) {
    // Must run before the readers below, which set these flags: afterwards the first copy would be
    // reported as ignored too. Further Extended Content Description Objects are not reported,
    // since their descriptors are kept.
    if (object.id == kAsfContentDescriptionObject && header.haveContentDescription) {
      NoteIgnoredCopy(diagnostics, object, "Content Description Object");
    } else if (object.id == kAsfMarkerObject && header.haveMarkerObject) {
      NoteIgnoredCopy(diagnostics, object, "Marker Object");
    } else if (object.id == kAsfHeaderExtensionObject && header.extension) {
      NoteIgnoredCopy(diagnostics, object, "Header Extension Object");
    }
    // An object with any other GUID is not taken apart but stays in header.children, from which
    // the writer copies it.
    if (object.id == kAsfFilePropertiesObject) {
      ReadFileProperties(header, object);
    } else if (object.id == kAsfStreamPropertiesObject) {
      ReadStreamProperties(header, object.offset, object.size);
    } else if (object.id == kAsfContentDescriptionObject) {
      ReadContentDescription(header, object);
    } else if (object.id == kAsfExtendedContentDescriptionObject) {
      ReadExtendedContentDescription(header, object);
    } else if (object.id == kAsfHeaderExtensionObject) {
      ReadHeaderExtension(header, object);
    } else if (object.id == kAsfMarkerObject) {
      ReadMarkers(header, object);
    } else if (object.id == kAsfCodecListObject) {
      ReadCodecList(header, object);
    }
  }
}

// Starts from a fresh header, so a failed result has no bytes, children or values, only the error.
AsfHeader Failed(AsfError error) {
  AsfHeader header;
  header.error = error;
  return header;
}

}  // namespace

std::optional<std::u16string> AttributeText(const AsfHeader& header, const AsfAttribute& a) {
  const std::uint8_t* p = header.bytes.data() + a.valueOffset;
  auto decimal = [](std::uint64_t v) {
    std::string digits = std::to_string(v);
    return std::u16string(digits.begin(), digits.end());
  };
  switch (a.type) {
    case AsfUnicode: return AsfText(p, a.valueSize);
    // Accepted in 4 or 2 bytes, and any nonzero value becomes "1".
    case AsfBool:
      if (a.valueSize == 4) return decimal(LoadLe32(p) != 0);
      if (a.valueSize == 2) return decimal(LoadLe16(p) != 0);
      return std::nullopt;
    case AsfDword:
      if (a.valueSize == 4) return decimal(LoadLe32(p));
      return std::nullopt;
    case AsfQword:
      if (a.valueSize == 8) return decimal(LoadLe64(p));
      return std::nullopt;
    case AsfWord:
      if (a.valueSize == 2) return decimal(LoadLe16(p));
      return std::nullopt;
    default: return std::nullopt;
  }
}

AsfHeader ParseAsfHeader(std::vector<std::uint8_t> bytes, std::int64_t fileLength, Diagnostics& diagnostics) {
  try {
    AsfGuid id;
    // A shorter buffer leaves the id unread; the size test in the next condition then rejects it.
    if (bytes.size() >= kAsfHeaderObjectFixedSize) std::memcpy(id.bytes.data(), bytes.data(), 16);
    if (bytes.size() < kAsfHeaderObjectFixedSize || id != kAsfHeaderObject) {
      diagnostics.Note("asf-not-asf", 0, "no ASF Header Object at the start of the file");
      return Failed(AsfErrNotAsf);
    }
    const std::uint64_t size = LoadLe64(bytes.data() + 16);
    // The sign of fileLength is tested before the cast, which would turn -1 into a huge length
    // that admits any size. The buffer must hold the whole header only when the size is within the
    // cap: ReadAsfHeader passes just the first 30 bytes of a larger one, and that has to reach the
    // "too large" answer below.
    if (size < kAsfHeaderObjectFixedSize || fileLength < 0 || size > static_cast<std::uint64_t>(fileLength) ||
        (size <= kAsfMaxHeaderSize && bytes.size() < size)) {
      diagnostics.Note("asf-header-damaged", 0, [&] {
        return "the ASF Header Object claims " + std::to_string(size) + " bytes, the file holds " +
               std::to_string(fileLength);
      });
      return Failed(AsfErrMalformed);
    }
    if (size > kAsfMaxHeaderSize) {
      diagnostics.Note("asf-header-too-large", 0, [&] {
        return "the ASF Header Object of " + std::to_string(size) + " bytes is beyond the " +
               std::to_string(kAsfMaxHeaderSize) + " read";
      });
      return Failed(AsfErrTooLarge);
    }
    // Only ever shrinks, as the buffer was found to hold at least this much. It drops file data
    // behind the header, which ReadChildObjects would otherwise walk as children.
    bytes.resize(static_cast<std::size_t>(size));
    AsfHeader header;
    header.fileLength = fileLength;
    header.bytes = std::move(bytes);
    ReadChildObjects(header, diagnostics);
    // Set after all children are read, so a file without audio still gives its texts and markers.
    header.error = header.audio ? AsfOk : AsfErrNoAudioStream;
    if (!header.audio) diagnostics.Note("asf-no-audio-stream", -1, "the ASF file has no audio stream");
    return header;
  } catch (const Malformed& malformed) {
    diagnostics.Note("asf-header-damaged", static_cast<std::int64_t>(malformed.offset), [&] {
      return std::string("the ASF header is damaged: ") + malformed.what + " at " + std::to_string(malformed.offset) +
             " does not fit its parent";
    });
    return Failed(AsfErrMalformed);
  } catch (const std::bad_alloc&) {
    return Failed(AsfErrOutOfMemory);
  }
}

AsfHeader ReadAsfHeader(const ByteSource& source, Diagnostics& diagnostics) {
  try {
    const std::int64_t length = source.Size();
    if (length < 0) return Failed(AsfErrFileAccess);
    std::uint8_t start[kAsfHeaderObjectFixedSize];
    std::int64_t got = source.ReadAt(0, start, sizeof start);
    // Must come before the vector below, whose range would be invalid with a negative count. A
    // count under 30 is no error here: the short buffer goes on and is answered with AsfErrNotAsf.
    if (got < 0) return Failed(AsfErrFileAccess);
    std::vector<std::uint8_t> bytes(start, start + got);
    if (got == static_cast<std::int64_t>(sizeof start)) {
      AsfGuid id;
      std::memcpy(id.bytes.data(), start, 16);
      const std::uint64_t size = LoadLe64(start + 16);
      // Only a header that the file holds and the cap allows is read in.
      if (id == kAsfHeaderObject && size > sizeof start && size <= static_cast<std::uint64_t>(length) &&
          size <= kAsfMaxHeaderSize) {
        bytes.resize(static_cast<std::size_t>(size));
        const std::size_t rest = bytes.size() - sizeof start;
        got = source.ReadAt(sizeof start, bytes.data() + sizeof start, rest);
        // A short read has to stop here, because resize filled the rest with zeros, which would be
        // parsed as header content and reported as damage to the file.
        if (got != static_cast<std::int64_t>(rest)) {
          diagnostics.Note("read-error", sizeof start, "the ASF header could not be read whole");
          return Failed(AsfErrFileAccess);
        }
      }
    }
    return ParseAsfHeader(std::move(bytes), length, diagnostics);
  } catch (const std::bad_alloc&) {
    return Failed(AsfErrOutOfMemory);
  }
}

}  // namespace audioinfo
