/*
 * Rebuilds an ASF Header Object with a set of attribute edits applied. Plan first decides, for
 * every object that holds records, whether it changes and which records it then has; Build
 * afterwards writes the header in its old order, taking planned objects from objects_ and copying
 * the bytes of the others. Objects are identified by their offset in the old header, and edits by
 * their address in the caller's vector. Sizes and counts are written as zero or old values and
 * patched once the content is known.
 */
#include "formats/wma/asf_attribute_writer.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include "formats/wma/asf_extension_writer.h"
#include "formats/wma/asf_tag_model.h"
#include "formats/wma/asf_tags.h"
#include "platform/bytes.h"

namespace audioinfo {
namespace {

constexpr std::size_t kShortValueMax = 0xFFFF;  // a 16-bit value length
constexpr std::size_t kMaxRecords = 0xFFFF;     // a 16-bit record count

// The record layouts: Extended Content Description descriptors, and the
// Metadata and Metadata Library records (language, stream, 32-bit length).
enum class Layout { Descriptor, Metadata, Library };

Layout LayoutOf(const AsfGuid& id) {
  if (id == kAsfMetadataObject) return Layout::Metadata;
  if (id == kAsfMetadataLibraryObject) return Layout::Library;
  // Only the ids RecordObjects picks are passed in, so what is left is the Extended Content
  // Description.
  return Layout::Descriptor;
}

bool Holds(Layout layout, std::size_t valueSize) {
  // Metadata records have a 32-bit length field but are still held to 65535 bytes here; a value of
  // 70000 bytes fits only the library.
  return layout == Layout::Library ? valueSize <= 0xFFFFFFFFu : valueSize <= kShortValueMax;
}

struct Value {
  std::uint16_t type = AsfUnicode;
  std::vector<std::uint8_t> bytes;
};

// A text as the type the name had where it holds it, else as a string.
Value TextValue(std::u16string_view text, std::uint16_t previousType, Layout layout) {
  ByteWriter w;
  // In each numeric case the second argument of AsfDecimal is the largest number the type holds.
  // When it gives no number, control falls through to the string at the end, so the text is kept
  // and the type changes.
  if (previousType == AsfDword) {
    if (auto v = AsfDecimal(text, 0xFFFFFFFFu)) return {AsfDword, std::move(w.Le32(static_cast<std::uint32_t>(*v)).bytes())};
  } else if (previousType == AsfQword) {
    if (auto v = AsfDecimal(text, std::numeric_limits<std::uint64_t>::max())) return {AsfQword, std::move(w.Le64(*v).bytes())};
  } else if (previousType == AsfWord) {
    if (auto v = AsfDecimal(text, 0xFFFF)) return {AsfWord, std::move(w.Le16(static_cast<std::uint16_t>(*v)).bytes())};
  } else if (previousType == AsfBool) {
    // Descriptors keep a boolean in 32 bits, metadata records in 16.
    if (auto v = AsfDecimal(text, 1)) {
      if (layout == Layout::Descriptor) w.Le32(static_cast<std::uint32_t>(*v));
      else w.Le16(static_cast<std::uint16_t>(*v));
      return {AsfBool, std::move(w.bytes())};
    }
  }
  // The closing zero is part of the value: "Rock" takes 10 bytes.
  w.Utf16Le(text).Le16(0);
  return {AsfUnicode, std::move(w.bytes())};
}

std::vector<std::uint8_t> Record(Layout layout, std::u16string_view name, const Value& value, std::uint16_t language,
                                 std::uint16_t stream) {
  ByteWriter w;
  // The length is in bytes and includes the closing zero: a name of 7 units gives 16.
  const auto nameLength = static_cast<std::uint16_t>((name.size() + 1) * 2);
  if (layout == Layout::Descriptor) {
    w.Le16(nameLength).Utf16Le(name).Le16(0).Le16(value.type).Le16(static_cast<std::uint16_t>(value.bytes.size()));
  } else {
    // The first field is a language only in the library; in a Metadata record it is written as 0.
    // Here the name follows the lengths and the type, while in a descriptor it comes before them.
    w.Le16(layout == Layout::Library ? language : 0).Le16(stream).Le16(nameLength).Le16(value.type);
    w.Le32(static_cast<std::uint32_t>(value.bytes.size())).Utf16Le(name).Le16(0);
  }
  w.Raw(value.bytes.data(), value.bytes.size());
  return std::move(w.bytes());
}

// An object of counted records, rewritten.
struct RecordObject {
  AsfGuid id;
  std::vector<std::vector<std::uint8_t>> records;
};

std::vector<std::uint8_t> ObjectBytes(const RecordObject& object) {
  ByteWriter w;
  // Records past 65535 are left out, so the 16-bit count always matches the records that follow
  // it.
  const std::size_t count = std::min(object.records.size(), kMaxRecords);
  w.Raw(object.id.bytes).Le64(0).Le16(static_cast<std::uint16_t>(count));
  for (std::size_t i = 0; i < count; ++i) w.Raw(object.records[i]);
  // The size sits after the 16-byte GUID and covers the whole object: 26 bytes before the records,
  // so two records of 40 bytes make 106.
  w.PatchLe64(16, w.size());
  return std::move(w.bytes());
}

// Serves one Build call: Plan appends to the members and moves some of them away, so a second run
// would not start from a clean plan. The header and the edits are held by reference and must
// outlive the object.
class AttributeRewriter {
 public:
  AttributeRewriter(const AsfHeader& header, const std::vector<AsfAttributeEdit>& edits)
      : header_(header), edits_(edits), pictures_(AsfPictureRecords(header)) {}

  std::vector<std::uint8_t> Build() {
    Plan();
    ByteWriter w;
    w.Raw(header_.bytes.data(), kAsfHeaderObjectFixedSize);
    std::uint32_t count = 0;
    for (const AsfObject& child : header_.children) {
      ++count;
      auto rewritten = objects_.find(child.offset);
      if (rewritten != objects_.end()) {
        w.Raw(ObjectBytes(rewritten->second));
      } else if (header_.extension && child.offset == header_.extension->objectOffset && ExtensionTouched()) {
        WriteExtension(w);
      } else {
        w.Raw(header_.bytes.data() + child.offset, child.size);
      }
    }
    if (newDescription_) {
      w.Raw(ObjectBytes(*newDescription_));
      ++count;
    }
    // When the file has an extension, the new library was already written inside it by the loop;
    // only without one is an extension made here, which adds one child to the count.
    if (newLibrary_ && !header_.extension) {
      WriteExtension(w);
      ++count;
    }
    // The fixed offsets work because the Header Object begins at the writer's first byte: its size
    // is at 16, its child count at 24.
    w.PatchLe64(16, w.size());
    w.PatchLe32(24, count);
    return std::move(w.bytes());
  }

 private:
  // The objects that hold records, in the header's order.
  std::vector<const AsfObject*> RecordObjects() const {
    std::vector<const AsfObject*> objects;
    for (const AsfObject& child : header_.children) {
      if (child.id == kAsfExtendedContentDescriptionObject) objects.push_back(&child);
      // The inner objects are listed at the extension's own place among the children, which keeps
      // the list in file order.
      if (header_.extension && child.offset == header_.extension->objectOffset) {
        for (const AsfObject& inner : header_.extension->children) {
          if (inner.id == kAsfMetadataObject || inner.id == kAsfMetadataLibraryObject) objects.push_back(&inner);
        }
      }
    }
    return objects;
  }

  // The first edit with a matching name wins. The pointer goes into edits_ itself, and Plan uses
  // it as the edit's identity.
  const AsfAttributeEdit* EditOf(std::u16string_view name) const {
    for (const AsfAttributeEdit& edit : edits_) {
      if (SameAttributeName(edit.name, name)) return &edit;
    }
    return nullptr;
  }

  std::optional<Value> ValueOf(const AsfAttributeValue& v, std::uint16_t previousType, Layout layout) const {
    // A value has one of three sources, tried in this order: an old picture by its index, raw
    // bytes, then text. A negative index means no kept picture, and an index past the list gives
    // no value, which Place skips.
    if (v.keptPicture >= 0) {
      if (static_cast<std::size_t>(v.keptPicture) >= pictures_.size()) return std::nullopt;
      const AsfAttribute& kept = *pictures_[static_cast<std::size_t>(v.keptPicture)];
      const auto* begin = header_.bytes.data() + kept.valueOffset;
      return Value{AsfBytes, std::vector<std::uint8_t>(begin, begin + kept.valueSize)};
    }
    if (v.bytes) return Value{AsfBytes, *v.bytes};
    return TextValue(v.text, previousType, layout);
  }

  // The edit's values as records of the layout; those it can't hold go to
  // the Metadata Library.
  void Place(const AsfAttributeEdit& edit, std::u16string_view spelling, const AsfAttribute* first, Layout layout,
             const std::uint8_t* firstRecord, std::vector<std::vector<std::uint8_t>>& into) {
    // Values that stay in the object take over the language and stream of the first record they
    // replace. A descriptor starts with its name length instead, so its bytes must not be read as
    // these fields.
    const std::uint16_t language = firstRecord && layout == Layout::Library ? LoadLe16(firstRecord) : 0;
    const std::uint16_t stream = firstRecord && layout != Layout::Descriptor ? LoadLe16(firstRecord + 2) : 0;
    for (const AsfAttributeValue& v : edit.values) {
      std::optional<Value> value = ValueOf(v, first ? first->type : std::uint16_t{AsfUnicode}, layout);
      if (!value) continue;
      // This is decided for each value, so one edit may leave small values in place and send a
      // large one to the library. Numbers take at most 8 bytes, so only strings and byte values
      // overflow.
      if (Holds(layout, value->bytes.size())) {
        into.push_back(Record(layout, spelling, *value, language, stream));
      } else {
        overflow_.push_back(Record(Layout::Library, spelling, *value, 0, 0));
      }
    }
  }

  void Plan() {
    // Each edit's values go where its first record stood, the records in
    // the order the entries are read in.
    std::map<const AsfAttributeEdit*, const AsfAttribute*> firstOf;
    for (const AsfAttribute* a : AsfAttributesInOrder(header_)) {
      // emplace does not replace an existing key, so the first record of each edited name stays
      // the one that marks its place.
      if (const AsfAttributeEdit* edit = EditOf(a->name)) firstOf.emplace(edit, a);
    }
    std::vector<const AsfAttributeEdit*> placed;
    const AsfObject* firstDescription = nullptr;
    const AsfObject* firstLibrary = nullptr;
    for (const AsfObject* object : RecordObjects()) {
      const Layout layout = LayoutOf(object->id);
      if (layout == Layout::Descriptor && !firstDescription) firstDescription = object;
      if (layout == Layout::Library && !firstLibrary) firstLibrary = object;
      RecordObject rewritten{object->id, {}};
      bool touched = false;
      for (const AsfAttribute* a : AsfAttributesInOrder(header_)) {
        // The attribute list covers the whole header; the record's offset tells whether it lies in
        // this object.
        if (a->rawOffset < object->offset || a->rawOffset >= object->offset + object->size) continue;
        const AsfAttributeEdit* edit = EditOf(a->name);
        const std::uint8_t* raw = header_.bytes.data() + a->rawOffset;
        if (!edit) {
          rewritten.records.emplace_back(raw, raw + a->rawSize);
          continue;
        }
        touched = true;
        // Later records of an edited name are dropped, here and in other objects: with a genre in
        // both the description and the library, both are rewritten but only the first gets the new
        // values. touched is set before this so that the second object loses its record.
        if (firstOf[edit] != a) continue;
        // The edit counts as placed even when it has no values. That is how a name is removed
        // without coming back among the added ones.
        placed.push_back(edit);
        Place(*edit, a->name, a, layout, raw, rewritten.records);
      }
      // Objects without an edited record stay out of the map, and Build copies them as they are.
      if (touched) objects_[object->offset] = std::move(rewritten);
    }
    // Names the file lacks join the first Extended Content Description.
    std::vector<std::vector<std::uint8_t>> added;
    for (const AsfAttributeEdit& edit : edits_) {
      if (std::find(placed.begin(), placed.end(), &edit) == placed.end()) {
        // There is no earlier type to follow, so a text becomes a string.
        Place(edit, edit.name, nullptr, Layout::Descriptor, nullptr, added);
      }
    }
    // An edit without values for a name the file lacks adds nothing, so it does not cause an empty
    // object to be made.
    if (!added.empty()) {
      if (firstDescription) {
        RecordObject& target = Rewritten(*firstDescription);
        target.records.insert(target.records.end(), added.begin(), added.end());
      } else {
        newDescription_ = RecordObject{kAsfExtendedContentDescriptionObject, std::move(added)};
      }
    }
    // This has to come last, since both the replaced and the added values can overflow.
    if (overflow_.empty()) return;
    if (firstLibrary) {
      RecordObject& target = Rewritten(*firstLibrary);
      target.records.insert(target.records.end(), overflow_.begin(), overflow_.end());
    } else {
      newLibrary_ = RecordObject{kAsfMetadataLibraryObject, std::move(overflow_)};
    }
  }

  // The object's plan: as planned, or its records as they are.
  RecordObject& Rewritten(const AsfObject& object) {
    auto found = objects_.find(object.offset);
    // Adding to the existing plan keeps the edits already made to this object; starting again from
    // the old records would undo them.
    if (found != objects_.end()) return found->second;
    RecordObject copy{object.id, {}};
    // ObjectBytes writes nothing but the planned records, so an object that was untouched until
    // now needs all its old ones copied before any are appended.
    for (const AsfAttribute* a : AsfAttributesInOrder(header_)) {
      if (a->rawOffset < object.offset || a->rawOffset >= object.offset + object.size) continue;
      const std::uint8_t* raw = header_.bytes.data() + a->rawOffset;
      copy.records.emplace_back(raw, raw + a->rawSize);
    }
    // The reference stays valid while other objects are planned, because std::map does not move
    // its elements.
    return objects_[object.offset] = std::move(copy);
  }

  // Call only when the header has an extension, as Build does by testing that first; the loop
  // reads through it.
  bool ExtensionTouched() const {
    if (newLibrary_) return true;
    for (const AsfObject& inner : header_.extension->children) {
      if (objects_.count(inner.offset)) return true;
    }
    return false;
  }

  // The Header Extension with its rewritten children (and a new Metadata
  // Library); made from nothing when the file has none.
  void WriteExtension(ByteWriter& w) {
    const std::size_t at = w.size();
    if (!header_.extension) {
      // These fields take 46 bytes: two GUIDs of 16, an 8-byte size, a 16-bit field and the 32-bit
      // data size that ends just before dataStart. A library object of 70000 bytes thus gives a
      // data size of 70000 and an object size of 70046.
      w.Raw(kAsfHeaderExtensionObject.bytes).Le64(0).Raw(kAsfReserved1.bytes).Le16(6).Le32(0);
      const std::size_t dataStart = w.size();
      w.Raw(ObjectBytes(*newLibrary_));
      w.PatchLe32(dataStart - 4, static_cast<std::uint32_t>(w.size() - dataStart));
      w.PatchLe64(at + 16, w.size() - at);
      return;
    }
    WriteAsfHeaderExtension(
        w, header_,
        [&](ByteWriter& out, const AsfObject& inner) {
          auto rewritten = objects_.find(inner.offset);
          // Returning false has WriteAsfHeaderExtension copy the child's old bytes.
          if (rewritten == objects_.end()) return false;
          out.Raw(ObjectBytes(rewritten->second));
          return true;
        },
        [&](ByteWriter& out) {
          if (newLibrary_) out.Raw(ObjectBytes(*newLibrary_));
        });
  }

  const AsfHeader& header_;
  const std::vector<AsfAttributeEdit>& edits_;
  // In the order of AsfPictureRecords; keptPicture is an index into this list.
  std::vector<const AsfAttribute*> pictures_;
  std::map<std::size_t, RecordObject> objects_;  // by the old object's offset
  std::optional<RecordObject> newDescription_;
  // Set only when values overflowed and the file has no Metadata Library.
  std::optional<RecordObject> newLibrary_;
  // Finished library records that Place set aside, until Plan gives them to the first library or a
  // new one.
  std::vector<std::vector<std::uint8_t>> overflow_;
};

}  // namespace

std::vector<std::uint8_t> ApplyAsfAttributeEdits(const AsfHeader& header, const std::vector<AsfAttributeEdit>& edits) {
  return AttributeRewriter(header, edits).Build();
}

}  // namespace audioinfo
