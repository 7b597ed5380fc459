/*
 * Reads and edits an audio object's tags and pictures for automation callers, converting between
 * their UTF-16 and the UTF-8 of the tag model. An edit is a read-modify-write: it fetches a copy
 * of the whole list, changes it and hands it back through StoreTags or SetPictures, so nothing is
 * kept here between calls. Names are matched by SameName, and the spelling already in the tag
 * wins. The edits run inside Guarded, which turns a failed allocation into a reported HRESULT.
 */
#include "server/tag_members.h"

#include <algorithm>
#include <new>

#include "audioinfo/error_info.h"
#include "audioinfo/tags.h"
#include "platform/text/utf.h"

namespace audioinfo::server {
namespace {

// Only A to Z change ('A' 65 becomes 'a' 97); the bytes of a multi-byte UTF-8 character pass
// through, so accented letters match in the same case only.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool SameName(std::string_view a, std::string_view b) {
  // The sizes must be compared first: this form of std::equal reads as many characters from b as a
  // has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

std::vector<std::u16string> Utf16Texts(const std::vector<std::string>& texts) {
  std::vector<std::u16string> out;
  out.reserve(texts.size());
  for (const std::string& text : texts) out.push_back(Utf8ToUtf16(text));
  return out;
}

// Stores the list; a name the format's tag can't hold is refused.
HRESULT StoreTags(AudioInformation2& object, const TagList& tags, std::string_view name) {
  // SetTags can succeed and still list names the tag has no place for. Only the name being edited
  // turns that into an error; other refused names are ignored here.
  std::vector<std::string> notHeld;
  HRESULT hr = object.SetTags(tags, &notHeld);
  if (Failed(hr)) return hr;
  for (const std::string& refused : notHeld) {
    if (SameName(refused, name)) {
      return ReportError(ErrInvalidOperation, u"the file's tag can't hold " + Utf8ToUtf16(refused), 0);
    }
  }
  return S_OK;
}

template <typename F>
HRESULT Guarded(F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return ReportError(ErrOutOfMemory);
  }
}

// The pictures as SetPictures takes them back: the read's keep their place
// in the file, the host's carry their images again (Pictures() gives none).
HRESULT EditablePictures(const AudioInformation2& object, PictureList& pictures) {
  pictures = object.Pictures();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    // A picture with a fileIndex of 0 or more goes back without its bytes; the others need theirs
    // loaded by their position in this same list.
    if (pictures[i].fileIndex >= 0) continue;
    if (HRESULT hr = object.PictureData(static_cast<std::int32_t>(i), pictures[i].data); Failed(hr)) return hr;
  }
  return S_OK;
}

HRESULT CheckIndex(const PictureList& pictures, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= pictures.size()) return ReportError(ErrIndexOutOfRange);
  return S_OK;
}

}  // namespace

std::vector<std::u16string> TagNames(const AudioInformation2& object) {
  std::vector<std::u16string> names;
  std::vector<std::string> seen;
  for (const TagEntry& entry : object.Tags()) {
    // The first spelling met is the one reported: entries Title, ARTIST, title give Title, ARTIST.
    if (std::any_of(seen.begin(), seen.end(), [&](const std::string& s) { return SameName(s, entry.key); })) continue;
    seen.push_back(entry.key);
    names.push_back(Utf8ToUtf16(entry.key));
  }
  return names;
}

std::vector<std::u16string> TagValues(const AudioInformation2& object, std::u16string_view name) {
  const std::string key = Utf16ToUtf8(name);
  std::vector<std::string> values;
  for (const TagEntry& entry : object.Tags()) {
    // A name may be spread over several entries; their values are joined in tag order.
    if (SameName(entry.key, key)) values.insert(values.end(), entry.values.begin(), entry.values.end());
  }
  return Utf16Texts(values);
}

HRESULT SetTagValues(AudioInformation2& object, std::u16string_view name, const std::vector<std::u16string>& values) {
  if (values.empty()) {
    bool removed = false;
    return RemoveTagValues(object, name, removed);
  }
  if (name.empty()) return ReportError(ErrInvalidParameter, u"a tag name is empty", 0);
  return Guarded([&] {
    const std::string key = Utf16ToUtf8(name);
    TagEntry entry{key, {}};
    for (const std::u16string& value : values) entry.values.push_back(Utf16ToUtf8(value));
    TagList tags = object.Tags();
    bool placed = false;
    // Writes the values into the first matching entry and erases later matches, leaving one entry
    // for the name. With TITLE, ARTIST, title and a new value for Title, the result is TITLE (new
    // value), ARTIST. erase returns the next entry, so the iterator must not be advanced there as
    // well.
    for (auto it = tags.begin(); it != tags.end();) {
      if (!SameName(it->key, key)) {
        ++it;
      } else if (!placed) {
        entry.key = it->key;  // the spelling the tag has
        *it++ = entry;
        placed = true;
      } else {
        it = tags.erase(it);
      }
    }
    if (!placed) tags.push_back(entry);
    return StoreTags(object, tags, key);
  });
}

HRESULT RemoveTagValues(AudioInformation2& object, std::u16string_view name, bool& removed) {
  removed = false;
  return Guarded([&] {
    const std::string key = Utf16ToUtf8(name);
    TagList tags = object.Tags();
    const auto end = std::remove_if(tags.begin(), tags.end(), [&](const TagEntry& e) { return SameName(e.key, key); });
    // Set before the store, so it tells what the tag held and not whether the store succeeded.
    // Without a match nothing is written back.
    removed = end != tags.end();
    if (!removed) return S_OK;
    tags.erase(end, tags.end());
    return StoreTags(object, tags, key);
  });
}

HRESULT ReportValuesNotTexts() {
  return ReportError(ErrInvalidParameter, u"a tag's values are a text or an array of texts", 0);
}

HRESULT ReportDataNotBytes() {
  return ReportError(ErrInvalidParameter, u"a picture's data is an array of bytes or of numbers 0 to 255", 0);
}

std::int32_t PictureCount(const AudioInformation2& object) {
  // The interface counts in 32 bits, so a larger size is capped rather than wrapped to a negative
  // number.
  return static_cast<std::int32_t>(std::min<std::size_t>(object.Pictures().size(), INT32_MAX));
}

HRESULT PictureAt(const AudioInformation2& object, std::int32_t index, AutomationPicture& picture) {
  return Guarded([&] {
    const PictureList pictures = object.Pictures();
    if (HRESULT hr = CheckIndex(pictures, index); Failed(hr)) return hr;
    const Picture& p = pictures[static_cast<std::size_t>(index)];
    // Built in a local and moved out at the end, so a failed image read leaves the caller's
    // picture as it was.
    AutomationPicture out{p.type, Utf8ToUtf16(p.mime), Utf8ToUtf16(p.description), {}};
    if (HRESULT hr = object.PictureData(index, out.data); Failed(hr)) return hr;
    picture = std::move(out);
    return S_OK;
  });
}

HRESULT AddPicture(AudioInformation2& object, AutomationPicture picture) {
  if (picture.data.empty()) return ReportError(ErrInvalidParameter, u"the picture has no data", 0);
  if (picture.type < 0 || picture.type >= kPictureTypeCount) {
    return ReportError(ErrInvalidParameter, u"a picture type is 0 to 20", 0);
  }
  return Guarded([&] {
    PictureList pictures;
    if (HRESULT hr = EditablePictures(object, pictures); Failed(hr)) return hr;
    Picture added;
    added.type = picture.type;
    added.mime = Utf16ToUtf8(picture.mime);
    added.description = Utf16ToUtf8(picture.description);
    // The size must be taken before the next line moves the data away.
    added.size = picture.data.size();
    added.data = std::move(picture.data);
    pictures.push_back(std::move(added));
    return object.SetPictures(pictures);
  });
}

HRESULT RemovePictureAt(AudioInformation2& object, std::int32_t index) {
  return Guarded([&] {
    PictureList pictures;
    if (HRESULT hr = EditablePictures(object, pictures); Failed(hr)) return hr;
    // Checked against the list that is about to be edited; erase with an index outside it would be
    // undefined.
    if (HRESULT hr = CheckIndex(pictures, index); Failed(hr)) return hr;
    pictures.erase(pictures.begin() + index);
    return object.SetPictures(pictures);
  });
}

std::int16_t AutomationTagVersion(const AudioInformation2& object) {
  return object.mp3TagVersionAuto() ? kTagVersionAuto : object.mp3TagInfoVersion();
}

HRESULT PutAutomationTagVersion(AudioInformation2& object, std::int16_t value) {
  // The automatic choice is set or cleared first. A put of 2 clears it and then stores 2; a put of
  // -1 stops here, so -1 doesn't reach the numeric setter.
  object.put_mp3TagVersionAuto(value == kTagVersionAuto);
  if (value == kTagVersionAuto) return S_OK;
  return object.put_mp3TagInfoVersion(value);
}

}  // namespace audioinfo::server
