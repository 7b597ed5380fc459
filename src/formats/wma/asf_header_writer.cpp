#include "formats/wma/asf_header_writer.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "formats/wma/asf_bytes.h"
#include "formats/wma/asf_extension_writer.h"

namespace audioinfo {
namespace {

std::u16string_view Capped(const std::u16string& text, std::size_t cap) {
  std::u16string_view view(text);
  view = view.substr(0, view.find(u'\0'));
  if (view.size() <= cap) return view;
  // A character of two code units is kept whole or not at all.
  const bool splitsPair = view[cap - 1] >= 0xD800 && view[cap - 1] <= 0xDBFF;
  return view.substr(0, splitsPair ? cap - 1 : cap);
}

// Bytes of a text with its terminator; none for an empty text.
std::size_t StoredLength(std::u16string_view text) { return text.empty() ? 0 : (text.size() + 1) * 2; }

void WriteStored(ByteWriter& w, std::u16string_view text) {
  if (text.empty()) return;
  w.Utf16Le(text).Le16(0);
}

// Starts an object; FinishObject patches its size.
std::size_t BeginObject(ByteWriter& w, const AsfGuid& id) {
  std::size_t at = w.size();
  w.Raw(id.bytes).Le64(0);
  return at;
}
void FinishObject(ByteWriter& w, std::size_t at) { w.PatchLe64(at + 16, w.size() - at); }

bool AnyEdit(const AsfEdits& edits) {
  return std::any_of(edits.texts.begin(), edits.texts.end(), [](const auto& t) { return t.has_value(); });
}

// The dirty field an attribute name belongs to, or -1.
int EditedFieldOf(const AsfEdits& edits, std::u16string_view name) {
  for (int i = 0; i < kTagFieldCount; ++i) {
    if (edits.texts[static_cast<std::size_t>(i)] && NameBelongsTo(name, static_cast<TagField>(i))) return i;
  }
  return -1;
}

std::vector<std::uint8_t> BuildContentDescription(const AsfHeader& header, const AsfEdits& edits) {
  // A field the edits leave keeps its stored bytes (an empty one its lone terminator).
  std::optional<std::u16string> edited[kAsfContentFieldCount];
  for (int f = 0; f < kTagFieldCount; ++f) {
    int place = MappingOf(static_cast<TagField>(f)).contentField;
    if (place >= 0 && edits.texts[static_cast<std::size_t>(f)]) edited[place] = *edits.texts[static_cast<std::size_t>(f)];
  }
  ByteWriter fields;
  std::uint16_t lengths[kAsfContentFieldCount];
  for (int i = 0; i < kAsfContentFieldCount; ++i) {
    const std::size_t before = fields.size();
    if (edited[i]) {
      WriteStored(fields, Capped(*edited[i], kAsfMaxTextLength));
    } else if (header.haveContentDescription) {
      fields.Raw(header.contentRaw[i]);
    }
    lengths[i] = static_cast<std::uint16_t>(fields.size() - before);
  }
  ByteWriter w;
  std::size_t at = BeginObject(w, kAsfContentDescriptionObject);
  for (std::uint16_t length : lengths) w.Le16(length);
  w.Raw(fields.bytes());
  FinishObject(w, at);
  return std::move(w.bytes());
}

bool IsDecimal(std::u16string_view text, std::uint64_t limit, std::uint64_t& value) {
  const std::optional<std::uint64_t> parsed = AsfDecimal(text, limit);
  if (parsed) value = *parsed;
  return parsed.has_value();
}

// One Extended Content Description record for a text, as a number when the
// value it replaces was one and the text is a plain decimal that fits.
void WriteDescriptor(ByteWriter& w, std::u16string_view name, std::u16string_view text, int previousType) {
  w.Le16(static_cast<std::uint16_t>(StoredLength(name)));
  WriteStored(w, name);
  std::uint64_t value = 0;
  if (previousType == AsfDword && IsDecimal(text, 0xFFFFFFFFu, value)) {
    w.Le16(AsfDword).Le16(4).Le32(static_cast<std::uint32_t>(value));
  } else if (previousType == AsfQword && IsDecimal(text, std::numeric_limits<std::uint64_t>::max(), value)) {
    w.Le16(AsfQword).Le16(8).Le64(value);
  } else if (previousType == AsfWord && IsDecimal(text, 0xFFFF, value)) {
    w.Le16(AsfWord).Le16(2).Le16(static_cast<std::uint16_t>(value));
  } else {
    w.Le16(AsfUnicode).Le16(static_cast<std::uint16_t>(StoredLength(text)));
    WriteStored(w, text);
  }
}

std::vector<std::uint8_t> BuildExtendedContentDescription(const AsfHeader& header, const AsfEdits& edits) {
  // Each record of the result: raw bytes of a kept descriptor or a new one.
  std::vector<std::vector<std::uint8_t>> records;
  std::array<bool, kTagFieldCount> placed{};
  auto newRecord = [&](int f, int previousType) {
    placed[static_cast<std::size_t>(f)] = true;
    const TagFieldMapping& mapping = MappingOf(static_cast<TagField>(f));
    std::u16string_view text = Capped(*edits.texts[static_cast<std::size_t>(f)], kAsfMaxTextLength);
    // Content Description texts live there; their attribute copies go.
    if (mapping.contentField >= 0 || text.empty()) return;
    ByteWriter w;
    WriteDescriptor(w, mapping.names[0], text, previousType);
    records.push_back(std::move(w.bytes()));
  };
  for (const AsfAttribute& d : header.descriptors) {
    int f = EditedFieldOf(edits, d.name);
    if (f < 0) {
      records.emplace_back(header.bytes.begin() + static_cast<std::ptrdiff_t>(d.rawOffset),
                           header.bytes.begin() + static_cast<std::ptrdiff_t>(d.rawOffset + d.rawSize));
    } else if (!placed[static_cast<std::size_t>(f)] && SameAttributeName(d.name, MappingOf(static_cast<TagField>(f)).names[0])) {
      newRecord(f, d.type);  // the new value takes the old one's place
    }
  }
  for (int f = 0; f < kTagFieldCount; ++f) {
    if (edits.texts[static_cast<std::size_t>(f)] && !placed[static_cast<std::size_t>(f)]) newRecord(f, AsfUnicode);
  }
  if (records.empty() && !header.haveExtendedContentDescription) return {};
  if (records.size() > 0xFFFF) records.resize(0xFFFF);
  ByteWriter w;
  std::size_t at = BeginObject(w, kAsfExtendedContentDescriptionObject);
  w.Le16(static_cast<std::uint16_t>(records.size()));
  for (const auto& r : records) w.Raw(r);
  FinishObject(w, at);
  return std::move(w.bytes());
}

bool MetadataHasEditedName(const std::vector<AsfAttribute>& records, const AsfEdits& edits) {
  return std::any_of(records.begin(), records.end(),
                     [&](const AsfAttribute& a) { return EditedFieldOf(edits, a.name) >= 0; });
}

// An object of counted records (Metadata, Metadata Library, a further
// Extended Content Description) without the records of edited texts, so that
// no older copy of a value outlives the new one.
void WriteRecordsWithout(ByteWriter& w, const AsfHeader& header, const AsfObject& object,
                         const std::vector<AsfAttribute>& records, const AsfEdits& edits) {
  std::size_t at = BeginObject(w, object.id);
  std::size_t countAt = w.size();
  w.Le16(0);
  std::uint16_t count = 0;
  const std::size_t begin = object.offset, end = object.offset + object.size;
  for (const AsfAttribute& a : records) {
    if (a.rawOffset < begin || a.rawOffset >= end) continue;  // another object's record
    if (EditedFieldOf(edits, a.name) >= 0) continue;
    w.Raw(header.bytes.data() + a.rawOffset, a.rawSize);
    ++count;
  }
  StoreLe16(w.bytes().data() + countAt, count);
  FinishObject(w, at);
}

void WriteHeaderExtension(ByteWriter& w, const AsfHeader& header, const AsfEdits& edits) {
  WriteAsfHeaderExtension(w, header, [&](ByteWriter& out, const AsfObject& child) {
    if (child.id == kAsfMetadataObject && MetadataHasEditedName(header.metadata, edits)) {
      WriteRecordsWithout(out, header, child, header.metadata, edits);
    } else if (child.id == kAsfMetadataLibraryObject && MetadataHasEditedName(header.metadataLibrary, edits)) {
      WriteRecordsWithout(out, header, child, header.metadataLibrary, edits);
    } else {
      return false;
    }
    return true;
  });
}

// Where a marker's packet begins, estimated from the packet count and the
// play time when the packets have one size; 0 when that is unknown.
std::uint64_t EstimateOffset(const AsfHeader& header, std::uint64_t mediaTime) {
  if (!header.fileProperties) return 0;
  const AsfFileProperties& fp = *header.fileProperties;
  std::uint64_t prerollTime = fp.prerollTicks();
  if (fp.broadcast() || fp.minPacketSize == 0 || fp.minPacketSize != fp.maxPacketSize || fp.dataPackets == 0 ||
      fp.playDuration <= prerollTime) {
    return 0;
  }
  long double share = static_cast<long double>(mediaTime) / static_cast<long double>(fp.playDuration - prerollTime);
  long double packet = share * static_cast<long double>(fp.dataPackets);
  std::uint64_t index = packet >= static_cast<long double>(fp.dataPackets) ? fp.dataPackets - 1
                                                                            : static_cast<std::uint64_t>(packet);
  return index * fp.minPacketSize;
}

std::vector<std::uint8_t> BuildMarkerObject(const AsfHeader& header, const std::vector<AsfMarkerEdit>& markers) {
  ByteWriter w;
  std::size_t at = BeginObject(w, kAsfMarkerObject);
  std::uint16_t reserved = 0;
  std::vector<std::uint8_t> name;  // the object's own name, kept
  AsfGuid reservedGuid = kAsfMarkerReserved;
  if (header.haveMarkerObject) {
    const std::uint8_t* p = header.bytes.data() + header.markerObjectOffset + kAsfObjectHeaderSize;
    std::memcpy(reservedGuid.bytes.data(), p, 16);
    reserved = LoadLe16(p + 20);
    std::uint16_t nameLength = LoadLe16(p + 22);
    name.assign(p + 24, p + 24 + nameLength);
  }
  std::size_t count = std::min(markers.size(), kAsfMaxMarkers);
  w.Raw(reservedGuid.bytes).Le32(static_cast<std::uint32_t>(count)).Le16(reserved);
  w.Le16(static_cast<std::uint16_t>(name.size())).Raw(name);
  std::uint64_t prerollTime = header.fileProperties ? header.fileProperties->prerollTicks() : 0;
  for (std::size_t i = 0; i < count; ++i) {
    const AsfMarkerEdit& m = markers[i];
    std::u16string_view text = Capped(m.name, kAsfMaxMarkerNameLength);
    auto characters = static_cast<std::uint32_t>(text.size() + 1);
    AsfMarker entry;
    if (m.original) {
      entry = *m.original;
    } else {
      entry.presentationTime = m.mediaTime > std::numeric_limits<std::uint64_t>::max() - prerollTime
                                   ? std::numeric_limits<std::uint64_t>::max()
                                   : m.mediaTime + prerollTime;
      entry.offset = EstimateOffset(header, m.mediaTime);
      entry.sendTime = static_cast<std::uint32_t>(std::min<std::uint64_t>(entry.presentationTime / 10000, 0xFFFFFFFFu));
      entry.flags = 0;
    }
    w.Le64(entry.offset).Le64(entry.presentationTime).Le16(static_cast<std::uint16_t>(12 + characters * 2));
    w.Le32(entry.sendTime).Le32(entry.flags).Le32(characters).Utf16Le(text).Le16(0);
  }
  FinishObject(w, at);
  return std::move(w.bytes());
}

bool EditsContent(const AsfEdits& edits) {
  for (int f = 0; f < kTagFieldCount; ++f) {
    if (edits.texts[static_cast<std::size_t>(f)] && MappingOf(static_cast<TagField>(f)).contentField >= 0) return true;
  }
  return false;
}

// Lays out the new Header Object: the fixed part, each old child kept,
// rebuilt or left out, the objects the file lacked, the padding, and the
// sizes and counts that depend on all of them.
class HeaderBuilder {
 public:
  // With a size, the old Padding Objects give way to one that fills the
  // header to it; without, they stay as they were.
  HeaderBuilder(const AsfHeader& header, const AsfEdits& edits, std::optional<std::size_t> size)
      : header_(header), edits_(edits), size_(size) {
    texts_ = AnyEdit(edits);
    content_ = EditsContent(edits);
    extension_ = header.extension && texts_ &&
                 (MetadataHasEditedName(header.metadata, edits) ||
                  MetadataHasEditedName(header.metadataLibrary, edits));
  }

  std::optional<std::vector<std::uint8_t>> Build() {
    WriteFixedPart();
    WriteChildren();
    WriteMissingObjects();
    if (!Pad()) return std::nullopt;
    FixSizes();
    return std::move(w_.bytes());
  }

 private:
  void WriteFixedPart() {
    // The size and count are fixed at the end; the two reserved bytes stay.
    w_.Raw(kAsfHeaderObject.bytes).Le64(0).Le32(0).U8(header_.bytes[28]).U8(header_.bytes[29]);
  }

  void Add(const std::vector<std::uint8_t>& object) {
    w_.Raw(object);
    ++count_;
  }

  // One old child: rebuilt when the edits concern it, else as it was.
  void WriteChild(const AsfObject& child) {
    if (child.id == kAsfContentDescriptionObject && content_) {
      if (contentDone_) return;  // a second copy would hide the new texts
      contentDone_ = true;
      Add(BuildContentDescription(header_, edits_));
    } else if (child.id == kAsfExtendedContentDescriptionObject && texts_) {
      if (extendedDone_) {
        // A further copy keeps what it holds but the old values of edited texts.
        WriteRecordsWithout(w_, header_, child, header_.laterDescriptors, edits_);
        ++count_;
        return;
      }
      extendedDone_ = true;
      std::vector<std::uint8_t> bytes = BuildExtendedContentDescription(header_, edits_);
      if (!bytes.empty()) Add(bytes);
    } else if (child.id == kAsfMarkerObject && edits_.markers) {
      if (markersDone_) return;
      markersDone_ = true;
      Add(BuildMarkerObject(header_, *edits_.markers));
    } else if (child.id == kAsfHeaderExtensionObject && extension_ && !extensionDone_ &&
               child.offset == header_.extension->objectOffset) {
      extensionDone_ = true;
      WriteHeaderExtension(w_, header_, edits_);
      ++count_;
    } else if (child.id == kAsfPaddingObject && size_) {
      if (!paddingAt_) paddingAt_ = w_.size();
    } else {
      if (child.id == kAsfFilePropertiesObject && header_.fileProperties &&
          child.offset == header_.fileProperties->objectOffset) {
        filePropertiesAt_ = w_.size();
      }
      w_.Raw(header_.bytes.data() + child.offset, child.size);
      ++count_;
    }
  }

  void WriteChildren() {
    for (const AsfObject& child : header_.children) WriteChild(child);
  }

  void WriteMissingObjects() {
    if (content_ && !contentDone_) Add(BuildContentDescription(header_, edits_));
    if (texts_ && !extendedDone_) {
      std::vector<std::uint8_t> bytes = BuildExtendedContentDescription(header_, edits_);
      if (!bytes.empty()) Add(bytes);
    }
    if (edits_.markers && !markersDone_ && !edits_.markers->empty()) Add(BuildMarkerObject(header_, *edits_.markers));
  }

  // One Padding Object that fills the header to its size, where the first
  // old one stood (or at the end); false when the objects leave no room for it.
  bool Pad() {
    if (!size_) return true;
    if (w_.size() > *size_) return false;
    const std::size_t room = *size_ - w_.size();
    if (room == 0) return true;
    if (room < kAsfObjectHeaderSize) return false;
    ByteWriter padding;
    padding.Raw(kAsfPaddingObject.bytes).Le64(room).Fill(room - kAsfObjectHeaderSize, 0);
    const std::size_t at = paddingAt_.value_or(w_.size());
    w_.bytes().insert(w_.bytes().begin() + static_cast<std::ptrdiff_t>(at), padding.bytes().begin(),
                      padding.bytes().end());
    if (filePropertiesAt_ && *filePropertiesAt_ >= at) *filePropertiesAt_ += room;
    ++count_;
    return true;
  }

  // The header's size and object count, and the file size in File Properties.
  void FixSizes() {
    w_.PatchLe64(16, w_.size());
    StoreLe32(w_.bytes().data() + 24, count_);
    if (filePropertiesAt_ && !header_.fileProperties->broadcast()) {
      const auto tail = static_cast<std::uint64_t>(header_.fileLength) - header_.headerSize();
      w_.PatchLe64(*filePropertiesAt_ + kAsfObjectHeaderSize + 16, w_.size() + tail);
    }
  }

  const AsfHeader& header_;
  const AsfEdits& edits_;
  std::optional<std::size_t> size_;
  bool texts_ = false, content_ = false, extension_ = false;
  bool contentDone_ = false, extendedDone_ = false, markersDone_ = false, extensionDone_ = false;
  ByteWriter w_;
  std::uint32_t count_ = 0;
  std::optional<std::size_t> filePropertiesAt_;
  std::optional<std::size_t> paddingAt_;
};

}  // namespace

bool AsfMarkersFit(const AsfHeader& header, const AsfEdits& edits) {
  if (!edits.markers) return true;
  const std::uint64_t prerollTime = header.fileProperties ? header.fileProperties->prerollTicks() : 0;
  for (const AsfMarkerEdit& m : *edits.markers) {
    if (!m.original && m.mediaTime > std::numeric_limits<std::uint64_t>::max() - prerollTime) return false;
  }
  return true;
}

std::vector<std::uint8_t> BuildAsfHeader(const AsfHeader& header, const AsfEdits& edits) {
  return *HeaderBuilder(header, edits, std::nullopt).Build();
}

std::optional<std::vector<std::uint8_t>> BuildAsfHeaderOfSize(const AsfHeader& header, const AsfEdits& edits,
                                                              std::size_t size) {
  return HeaderBuilder(header, edits, size).Build();
}

std::optional<std::uint64_t> AsfDecimal(std::u16string_view text, std::uint64_t limit) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - u'0');
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

bool AsfEditsChangeAnything(const AsfEdits& edits) {
  return AnyEdit(edits) || edits.markers.has_value() || !edits.attributes.empty();
}

}  // namespace audioinfo
