/*
 * Turns the attributes of a parsed ASF header into tag entries and pictures, and turns a state's
 * changed tags back into attribute edits. Reading and picture numbering share one walk over the
 * attribute lists and one picture test, so a picture's place in the read model matches its place
 * among the picture records. On the way out, a picture from the same file that is unchanged, or
 * whose image can't be had, travels as that number, and other pictures are built as new bytes.
 * Nothing here touches a file.
 */
#include "formats/wma/asf_tag_model.h"

#include <string>
#include <string_view>

#include "formats/wma/asf_tags.h"
#include "model/read_snapshot.h"
#include "model/tag_state.h"
#include "platform/bytes.h"
#include "platform/text/utf.h"

namespace audioinfo {
namespace {

constexpr std::u16string_view kPictureName = u"WM/Picture";

// The Content Description texts that are entries, in the object's order.
constexpr AsfContentField kContentFields[] = {AsfTitle, AsfAuthor, AsfCopyright, AsfDescription};
// Paired by index with kContentFields, so the two arrays must keep the same order and length. The
// keys name the entries and also find attributes that copy these texts.
constexpr std::string_view kContentKeys[] = {"Title", "Author", "Copyright", "Description"};

struct PictureParts {
  std::uint8_t type = 0;
  std::u16string mime;
  std::u16string description;
  std::size_t imageOffset = 0;  // in the header
  std::size_t imageSize = 0;
};

// A zero-terminated UTF-16LE string at the cursor; none when it runs out.
std::optional<std::u16string> TerminatedText(ByteCursor& c) {
  std::u16string text;
  while (c.left() >= 2) {
    const std::uint16_t unit = c.Le16();
    if (unit == 0) return text;
    text.push_back(static_cast<char16_t>(unit));
  }
  return std::nullopt;
}

// Splits a value into type byte, 32-bit image length, two zero-terminated texts and the image.
// With MIME type "image/png" (20 bytes with its zero) and an empty description (2 bytes), the
// image starts 5 + 20 + 2 = 27 bytes into the value.
std::optional<PictureParts> PartsOf(const AsfHeader& header, const AsfAttribute& a) {
  if (a.type != AsfBytes || !SameAttributeName(a.name, kPictureName)) return std::nullopt;
  ByteCursor c(header.bytes.data() + a.valueOffset, a.valueSize);
  PictureParts parts;
  parts.type = c.U8();
  const std::uint32_t length = c.Le32();
  if (!c.ok()) return std::nullopt;
  auto mime = TerminatedText(c);
  auto description = mime ? TerminatedText(c) : std::nullopt;
  // An image length beyond the bytes left makes the record no picture, so it takes no picture
  // number either. Bytes after the image are tolerated.
  if (!description || length > c.left()) return std::nullopt;
  parts.mime = std::move(*mime);
  parts.description = std::move(*description);
  parts.imageOffset = a.valueOffset + c.position();
  parts.imageSize = length;
  return parts;
}

// Writers keep copies of the Content Description texts as attributes of
// their names: a copy is not a second value.
bool IsCopyOfContent(const AsfHeader& header, std::u16string_view name, const std::u16string& text) {
  if (!header.haveContentDescription) return false;
  for (std::size_t i = 0; i < std::size(kContentFields); ++i) {
    const std::u16string key(kContentKeys[i].begin(), kContentKeys[i].end());
    // The first matching name decides. With Title "A" in the Content Description, an attribute
    // Title "A" is dropped, while Title "B" becomes a second value.
    if (SameAttributeName(name, key)) return text == header.content[kContentFields[i]];
  }
  return false;
}

// Values keep the order of the calls, and the spelling of the key that came first stays.
void AddValue(TagList& entries, std::string key, std::string value) {
  for (TagEntry& entry : entries) {
    if (SameNativeKey(TagFamily::Asf, entry.key, key)) {
      entry.values.push_back(std::move(value));
      return;
    }
  }
  entries.push_back({std::move(key), {std::move(value)}});
}

// The picture as the read gave it: the kept one's file bytes stay when
// neither its type, MIME type nor description changed.
bool KeptAsRead(const AudioState& state, const Picture& picture) {
  const ReadSnapshot* snapshot = state.readSnapshot.get();
  // Picture data held in the state means an image was supplied, so the record in the file no
  // longer stands for it.
  if (!snapshot || !SaveEditsOf(state).sameFile || picture.fileIndex < 0 || !picture.data.empty()) return false;
  for (const Picture& read : snapshot->pictures) {
    if (read.fileIndex != picture.fileIndex) continue;
    return read.type == picture.type && read.mime == picture.mime && read.description == picture.description;
  }
  return false;
}

// Lists every picture, the unchanged ones too. An empty picture list still gives an edit, one
// without values.
AsfAttributeEdit PictureEdit(const AudioState& state) {
  AsfAttributeEdit edit{std::u16string(kPictureName), {}};
  const PictureList& pictures = TagsOf(state).pictures;
  const bool sameFile = SaveEditsOf(state).sameFile;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const Picture& picture = pictures[i];
    AsfAttributeValue value;
    if (KeptAsRead(state, picture)) {
      value.keptPicture = picture.fileIndex;
    } else if (std::optional<std::vector<std::uint8_t>> image = PictureDataOf(state, i)) {
      value.bytes = AsfPictureValue(picture, *image);
    } else if (sameFile && picture.fileIndex >= 0) {
      // Its image can't be had: the record stays rather than being lost.
      value.keptPicture = picture.fileIndex;
    } else {
      // A file index counts the records of the file that was read, so for another file it can't
      // stand in for a missing image.
      continue;
    }
    edit.values.push_back(std::move(value));
  }
  return edit;
}

}  // namespace

// The pointers lead into the header's own lists, so they hold only while the header lives and
// those lists are unchanged.
std::vector<const AsfAttribute*> AsfAttributesInOrder(const AsfHeader& header) {
  std::vector<const AsfAttribute*> all;
  for (const auto* list : {&header.descriptors, &header.laterDescriptors, &header.metadata, &header.metadataLibrary}) {
    for (const AsfAttribute& a : *list) all.push_back(&a);
  }
  return all;
}

std::vector<const AsfAttribute*> AsfPictureRecords(const AsfHeader& header) {
  std::vector<const AsfAttribute*> pictures;
  for (const AsfAttribute* a : AsfAttributesInOrder(header)) {
    // Must stay the same test as in ReadAsfTagModel, or picture numbers would name the wrong
    // records.
    if (PartsOf(header, *a)) pictures.push_back(a);
  }
  return pictures;
}

AsfTagModel ReadAsfTagModel(const AsfHeader& header) {
  AsfTagModel model;
  if (header.haveContentDescription) {
    for (std::size_t i = 0; i < std::size(kContentFields); ++i) {
      const std::u16string& text = header.content[kContentFields[i]];
      // The Content Description goes in before the attributes, so its text is the first value of a
      // shared name.
      if (!text.empty()) AddValue(model.entries, std::string(kContentKeys[i]), Utf16ToUtf8(text));
    }
  }
  for (const AsfAttribute* a : AsfAttributesInOrder(header)) {
    if (std::optional<PictureParts> parts = PartsOf(header, *a)) {
      AsfReadPicture read;
      read.picture.type = parts->type;
      read.picture.mime = Utf16ToUtf8(parts->mime);
      read.picture.description = Utf16ToUtf8(parts->description);
      read.picture.size = parts->imageSize;
      read.offset = static_cast<std::int64_t>(parts->imageOffset);
      model.pictures.push_back(std::move(read));
      continue;
    }
    if (a->name.empty()) continue;
    if (std::optional<std::u16string> text = AttributeText(header, *a)) {
      if (IsCopyOfContent(header, a->name, *text)) continue;
      AddValue(model.entries, Utf16ToUtf8(a->name), Utf16ToUtf8(*text));
    }
  }
  return model;
}

std::vector<std::uint8_t> AsfPictureValue(const Picture& picture, const std::vector<std::uint8_t>& image) {
  ByteWriter w;
  // The length field and the bytes written both use this capped count, so they agree.
  const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(image.size(), 0xFFFFFFFFu));
  w.U8(static_cast<std::uint8_t>(picture.type >= 0 && picture.type <= 0xFF ? picture.type : PictureOther));
  w.Le32(length);
  // Even an empty text writes its zero unit, which PartsOf needs to find the next part.
  w.Utf16Le(Utf8ToUtf16(picture.mime)).Le16(0);
  w.Utf16Le(Utf8ToUtf16(picture.description)).Le16(0);
  w.Raw(image.data(), length);
  return std::move(w.bytes());
}

std::vector<AsfAttributeEdit> AsfAttributeEditsOf(const AudioState& state) {
  std::vector<AsfAttributeEdit> edits;
  if (TagsOf(state).family != TagFamily::Asf) return edits;
  const SaveEdits& saveEdits = SaveEditsOf(state);
  std::vector<std::string> keys = saveEdits.tagKeys;
  if (saveEdits.allTags) {
    // Added to the changed keys, not in place of them: a key whose entries are all gone still gets
    // its edit, with no values.
    for (const TagEntry& entry : TagsOf(state).native) keys.push_back(entry.key);
  }
  for (const std::string& key : keys) {
    std::u16string name = Utf8ToUtf16(key);
    // Pictures are not texts; an empty name names no record.
    if (name.empty() || name.size() > kAsfMaxTextLength || SameAttributeName(name, kPictureName)) continue;
    bool seen = false;
    // Keys that differ only in ASCII case name one attribute, so "Title" and "TITLE" give a single
    // edit, under the first spelling.
    for (const AsfAttributeEdit& edit : edits) seen = seen || SameAttributeName(edit.name, name);
    if (seen) continue;
    AsfAttributeEdit edit{std::move(name), {}};
    for (const std::string& value : NativeEntriesOf(state, key)) edit.values.push_back({Utf8ToUtf16(value), {}, -1});
    edits.push_back(std::move(edit));
  }
  if (saveEdits.pictures) edits.push_back(PictureEdit(state));
  return edits;
}

}  // namespace audioinfo
