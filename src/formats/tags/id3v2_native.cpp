/*
 * Turns the parsed frames of ID3v2 tags into key and value entries and into pictures. EntryOf
 * decodes one text frame, AddTagEntries runs it over a tag and joins date parts and equal keys,
 * and ReadId3v2NativeTags goes through the tags in order. Pictures take another path:
 * StoredPictureOf strips the format flags' extra fields, Id3v2PictureFieldsOf reads what stands
 * before the image, and Id3v2PictureImage cuts the image out at the offset those fields give, so
 * the fields must be had first. Frames are matched by their ID3v2.3 identifier whatever the tag's
 * version.
 */
#include "formats/tags/id3v2_native.h"

#include <algorithm>
#include <set>

#include "formats/tags/id3v2_picture.h"
#include "formats/tags/id3v2_text.h"
#include "model/tag_family.h"
#include "platform/inflate.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

// COMM's and USLT's language as key text: three printable letters, else "XXX".
std::string LanguageOf(ByteSpan bytes) {
  std::string language;
  // Needs at least three bytes, which EntryOf ensures by asking for four with the encoding byte. A
  // colon is refused because it parts the fields of the key.
  for (std::uint8_t b : bytes.first(3)) {
    if (b < 0x20 || b > 0x7E || b == ':') return "XXX";
    language.push_back(static_cast<char>(b));
  }
  return language;
}

// A link: 8-bit text up to its terminator.
std::string LinkText(ByteSpan bytes) {
  Id3StringReader reader(kId3Latin1, bytes);
  return Utf8(reader.Next());
}

// The values after `skip` strings (the description) of encoded text.
std::vector<std::string> ValuesOf(int version, std::uint8_t encoding, ByteSpan bytes, std::string* description) {
  std::vector<std::u16string> strings;
  Id3StringReader reader(encoding, bytes);
  // The reader moves on with each string, so the description has to be taken before the loop, or
  // it would count as the first value.
  if (description) *description = Utf8(reader.Next());
  while (!reader.AtEnd()) strings.push_back(reader.Next());
  // Before ID3v2.4 a frame holds one string: what follows its terminator is
  // no value (an empty first string is none either, as a save writes it).
  if (version < 4 && strings.size() > 1) strings.resize(1);
  while (!strings.empty() && strings.back().empty()) strings.pop_back();
  // Only empty strings at the end are gone by now: in ID3v2.4 "a", "", "b", "" leaves "a", "",
  // "b".
  std::vector<std::string> values;
  values.reserve(strings.size());
  for (const std::u16string& s : strings) values.push_back(Utf8(s));
  return values;
}

struct FrameEntry {
  std::string key;
  std::vector<std::string> values;
};

// Gives nothing for a frame that isn't a text frame, has no content or yields no value. A TXXX
// with a description but no text therefore has no key either, which Id3v2NativeKeyOf reports as an
// empty string.
std::optional<FrameEntry> EntryOf(int version, const Id3v2Frame& frame) {
  const std::string_view id = Id3v23IdOf(version, frame.id);
  if (id.empty() || !IsId3v2TextFrame(id)) return std::nullopt;
  const std::optional<ByteSpan> content = frame.Content(version);
  if (!content || content->empty()) return std::nullopt;
  FrameEntry entry;
  // UFID and the link frames other than WXXX have no encoding byte; their branches read from the
  // whole content and ignore these two.
  const std::uint8_t encoding = (*content)[0];
  const ByteSpan rest = content->subspan(1);
  if (id == "TXXX") {
    std::string description;
    entry.values = ValuesOf(version, encoding, rest, &description);
    entry.key = "TXXX:" + description;
  } else if (id == "COMM" || id == "USLT") {
    if (content->size() < 4) return std::nullopt;
    std::string description;
    entry.values = ValuesOf(version, encoding, content->subspan(4), &description);
    // The frame stores its language before the description, the key names it last: language "deu"
    // and description "note" give "COMM:note:deu".
    entry.key = std::string(id) + ":" + description + ":" + LanguageOf(rest);
  } else if (id == "WXXX") {
    Id3StringReader reader(encoding, rest);
    entry.key = "WXXX:" + Utf8(reader.Next());
    // Only the description follows the encoding byte. The link is 8-bit text from where the reader
    // stopped, so Next() must run before Rest().
    const std::string link = LinkText(reader.Rest());
    if (!link.empty()) entry.values.push_back(link);
  } else if (id == "UFID") {
    const ByteSpan all = *content;
    std::size_t zero = 0;
    while (zero < all.size() && all[zero] != 0) ++zero;
    entry.key = "UFID:" + LinkText(all.first(zero));
    // Without a zero behind the owner there is no identifier, and the entry is dropped below for
    // want of a value.
    if (zero < all.size()) {
      const ByteSpan identifier = all.subspan(zero + 1);
      const std::string_view bytes(reinterpret_cast<const char*>(identifier.data()), identifier.size());
      // The identifier may be binary: valid UTF-8 is kept whole, anything else is read as 8-bit
      // text up to its terminator.
      std::string value = IsValidUtf8(bytes) ? std::string(bytes) : LinkText(identifier);
      if (!value.empty()) entry.values.push_back(std::move(value));
    }
  } else if (id.starts_with("W")) {
    entry.key = std::string(id);
    const std::string link = LinkText(*content);
    if (!link.empty()) entry.values.push_back(link);
  } else {
    // T*** and IPLS (ID3v2.4's TIPL): a list of strings.
    entry.key = id == "IPLS" ? std::string("TIPL") : std::string(id);
    std::vector<std::u16string> strings = DecodeId3Strings(encoding, rest);
    // IPLS is exempt because its strings form a list even before ID3v2.4.
    if (version < 4 && id != "IPLS" && strings.size() > 1) strings.resize(1);
    if (!strings.empty() && strings.back().empty()) strings.pop_back();  // an empty text is no value
    for (const std::u16string& s : strings) entry.values.push_back(Utf8(s));
  }
  if (entry.values.empty()) return std::nullopt;
  return entry;
}

// ID3v2.3's TDAT ("ddMM") and TIME ("HHmm") as "-MM-dd" and "THH:mm".
std::string DatePartOf(const std::vector<std::string>& values, bool time) {
  // Anything but four digits gives an empty string, which AddTagEntries takes as a missing part.
  // TDAT "2512" becomes "-12-25", TIME "1230" becomes "T12:30".
  if (values.empty() || values[0].size() != 4) return {};
  const std::string& v = values[0];
  for (char c : v) {
    if (c < '0' || c > '9') return {};
  }
  return time ? "T" + v.substr(0, 2) + ":" + v.substr(2, 2) : "-" + v.substr(2, 2) + "-" + v.substr(0, 2);
}

// A frame whose key counts as the same as an earlier one adds its values to that entry, in frame
// order and under the earlier spelling. The list is shared by all tags, so this also joins frames
// of the second and third tag.
void Add(TagList& entries, FrameEntry entry) {
  for (TagEntry& existing : entries) {
    if (SameNativeKey(TagFamily::Id3v2, existing.key, entry.key)) {
      existing.values.insert(existing.values.end(), entry.values.begin(), entry.values.end());
      return;
    }
  }
  entries.push_back({std::move(entry.key), std::move(entry.values)});
}

// The entries of one tag, TDAT and TIME folded into TYER.
void AddTagEntries(const Id3v2Tag& tag, const std::set<std::string>* skipIds, TagList& entries) {
  const int version = tag.header.majorVersion;
  // Gathered in a pass of their own, since TDAT and TIME may stand behind the TYER they belong to.
  std::string day, time;
  bool hasYear = false;
  for (const Id3v2Frame& frame : tag.frames) {
    const std::string_view id = Id3v23IdOf(version, frame.id);
    if (id == "TYER") hasYear = true;
    if (version >= 4 || (id != "TDAT" && id != "TIME")) continue;
    if (std::optional<FrameEntry> entry = EntryOf(version, frame)) {
      (id == "TDAT" ? day : time) = DatePartOf(entry->values, id == "TIME");
    }
  }
  for (const Id3v2Frame& frame : tag.frames) {
    const std::string_view id = Id3v23IdOf(version, frame.id);
    // An identifier without an ID3v2.3 counterpart is compared as it stands, the same way
    // ReadId3v2NativeTags puts it into the set.
    if (skipIds && skipIds->count(std::string(id.empty() ? std::string_view(frame.id) : id)) != 0) continue;
    // Without a TYER to join, the two stay entries of their own.
    if (version < 4 && hasYear && (id == "TDAT" || id == "TIME")) continue;
    std::optional<FrameEntry> entry = EntryOf(version, frame);
    if (!entry) continue;
    // A time is joined only behind a day: "2003" with TDAT "0105" and TIME "1230" gives
    // "2003-05-01T12:30", but without a TDAT the year stays "2003".
    if (version < 4 && id == "TYER" && !day.empty() && entry->values.size() == 1) {
      entry->values[0] += day + (time.empty() ? std::string() : time);
    }
    Add(entries, std::move(*entry));
  }
}

}  // namespace

bool IsId3v2TextFrame(std::string_view id23) {
  // Keeps the look at the first character valid for an empty identifier, and means ID3v2.2's three
  // letters must go through Id3v23IdOf first.
  if (id23.size() != 4) return false;
  return id23[0] == 'T' || id23[0] == 'W' || id23 == "COMM" || id23 == "USLT" || id23 == "UFID" || id23 == "IPLS";
}

std::string CanonicalId3v2Key(std::string_view key) {
  if (key == "WXXX" || key == "TXXX" || key == "UFID") return std::string(key) + ":";
  if (key == "COMM" || key == "USLT") return std::string(key) + "::eng";
  if ((key.starts_with("COMM:") || key.starts_with("USLT:"))) {
    const std::size_t last = key.rfind(':');
    // A last colon at index 4 is the one behind the identifier, so no language follows:
    // "COMM:note" becomes "COMM:note:eng", while "COMM:note:deu" stays as it is.
    if (last == 4) return std::string(key) + ":eng";
  }
  return std::string(key);
}

std::string Id3v2NativeKeyOf(int majorVersion, const Id3v2Frame& frame) {
  std::optional<FrameEntry> entry = EntryOf(majorVersion, frame);
  return entry ? entry->key : std::string();
}

namespace {

// A picture frame's content after its format flags' extra fields, as far as
// the body in hand holds it; for a compressed frame also its data length.
struct StoredPicture {
  ByteSpan content;
  // Bytes of the body before content; an offset into content needs them added to become one into
  // the body.
  std::size_t extras = 0;
  bool compressed = false;
  std::uint64_t dataLength = 0;
};

std::optional<StoredPicture> StoredPictureOf(int majorVersion, std::uint16_t flags, ByteSpan body) {
  const Id3v2FrameFormat f = FrameFormatOf(majorVersion, flags);
  if (f.encrypted) return std::nullopt;
  StoredPicture out;
  out.extras = FrameExtrasSize(majorVersion, flags);
  // The body may be just a frame's head, so the extra fields can run past what is there.
  if (out.extras > body.size()) return std::nullopt;
  out.content = body.subspan(out.extras);
  out.compressed = f.compressed;
  if (f.compressed) {
    // ID3v2.3: the decompressed size first; ID3v2.4: the data length after the group byte.
    if (!f.dataLength) return std::nullopt;
    const std::uint8_t* size = body.data() + (majorVersion == 3 ? 0 : (f.grouped ? 1 : 0));
    out.dataLength = majorVersion == 3 ? LoadBe32(size) : LoadSynchsafe32(size);
    // The length is the file's own claim, so it is held to the limit before anything is inflated;
    // exactly 64 MiB still passes.
    if (out.dataLength > kLargestInflatedPicture) return std::nullopt;
  }
  return out;
}

}  // namespace

std::optional<Id3v2PictureFields> Id3v2PictureFieldsOf(int majorVersion, std::uint16_t flags, ByteSpan body) {
  const std::optional<StoredPicture> stored = StoredPictureOf(majorVersion, flags, body);
  if (!stored || stored->extras >= kId3v2PictureHead) return std::nullopt;
  // Extra fields and content share one limit: 4 extra bytes leave 4092 of content. A whole body is
  // thus judged by the same bytes as its head alone. The check above keeps the subtraction from
  // wrapping.
  const ByteSpan head = stored->content.first(std::min(stored->content.size(), kId3v2PictureHead - stored->extras));
  if (!stored->compressed) return ReadId3v2PictureFields(majorVersion, head);
  // Only the start is inflated, so imageAt then counts inflated bytes, not stored ones.
  const std::optional<std::vector<std::uint8_t>> start =
      InflateZlibStart(head, static_cast<std::size_t>(std::min<std::uint64_t>(stored->dataLength, kId3v2PictureHead)));
  if (!start) return std::nullopt;
  return ReadId3v2PictureFields(majorVersion, *start);
}

std::optional<Id3v2PictureFields> Id3v2PictureFieldsOf(int majorVersion, const Id3v2Frame& frame) {
  if (!frame.loaded && !frame.headOnly) return std::nullopt;
  return Id3v2PictureFieldsOf(majorVersion, frame.flags, frame.body);
}

bool IsCompressedId3v2Frame(int majorVersion, std::uint16_t flags) {
  return FrameFormatOf(majorVersion, flags).compressed;
}

std::optional<std::vector<std::uint8_t>> Id3v2PictureImage(int majorVersion, std::uint16_t flags, ByteSpan body,
                                                           const Id3v2PictureFields& fields) {
  const std::optional<StoredPicture> stored = StoredPictureOf(majorVersion, flags, body);
  if (!stored) return std::nullopt;
  if (!stored->compressed) {
    // An offset equal to the size is allowed and gives an empty image.
    if (fields.imageAt > stored->content.size()) return std::nullopt;
    return std::vector<std::uint8_t>(stored->content.begin() + static_cast<std::ptrdiff_t>(fields.imageAt),
                                     stored->content.end());
  }
  std::optional<std::vector<std::uint8_t>> all =
      InflateZlib(stored->content, static_cast<std::size_t>(stored->dataLength));
  if (!all || fields.imageAt > all->size()) return std::nullopt;
  // The fields lie inside the zlib stream too, so they can be cut off only after inflating.
  all->erase(all->begin(), all->begin() + static_cast<std::ptrdiff_t>(fields.imageAt));
  return all;
}

Id3v2NativeTags ReadId3v2NativeTags(const std::vector<Id3v2Tag>& tags) {
  Id3v2NativeTags out;
  std::set<std::string> idsOfFirst;
  bool firstHasPictures = false;
  for (std::size_t t = 0; t < tags.size(); ++t) {
    const Id3v2Tag& tag = tags[t];
    const int version = tag.header.majorVersion;
    AddTagEntries(tag, t == 0 ? nullptr : &idsOfFirst, out.entries);
    for (const Id3v2Frame& frame : tag.frames) {
      const std::string_view id = Id3v23IdOf(version, frame.id);
      // Noted whether or not the frame can be decoded: an encrypted TIT2 in the first tag still
      // keeps out a later tag's TIT2.
      if (t == 0) idsOfFirst.insert(std::string(id.empty() ? std::string_view(frame.id) : id));
      if (id != "APIC" || (t > 0 && firstHasPictures)) continue;
      // Set before the fields are read, so even an unreadable picture frame in the first tag hides
      // the pictures of the tags behind it.
      if (t == 0) firstHasPictures = true;
      const std::optional<Id3v2PictureFields> fields = Id3v2PictureFieldsOf(version, frame);
      if (!fields) continue;
      Id3v2ReadPicture read;
      read.picture = fields->picture;
      const std::size_t extras = FrameExtrasSize(version, frame.flags);
      const bool compressed = IsCompressedId3v2Frame(version, frame.flags);
      if (frame.headOnly && compressed) {
        // The image is inflated when it is asked for.
        const std::uint64_t dataLength = StoredPictureOf(version, frame.flags, frame.body)->dataLength;
        // The fields' length can't be added to this offset, as it counts inflated bytes; it goes
        // into zlib.skip instead.
        read.offset = frame.bodyOffset + static_cast<std::int64_t>(extras);
        read.zlib.storedSize = static_cast<std::uint64_t>(frame.storedSize) - extras;
        read.zlib.skip = fields->imageAt;
        // The sizes are unsigned, so a data length shorter than the fields must not be subtracted
        // from. 5000 with the image at 20 gives 4980.
        read.picture.size = dataLength > fields->imageAt ? dataLength - fields->imageAt : 0;
      } else if (frame.headOnly) {
        // With the body at 1000, 1 extra byte, the image at 14 and 50000 bytes stored, the image
        // starts at 1015 and has 49985 bytes. Head-only frames are longer than the head the fields
        // end in, so the size can't wrap.
        read.offset = frame.bodyOffset + static_cast<std::int64_t>(extras + fields->imageAt);
        read.picture.size = static_cast<std::uint64_t>(frame.storedSize) - extras - fields->imageAt;
      } else {
        // A compressed image whose stream is damaged past its fields: a picture without an image.
        std::optional<std::vector<std::uint8_t>> image = Id3v2PictureImage(version, frame.flags, frame.body, *fields);
        // The offset stays -1 here, which marks the image as held in data.
        if (image) read.picture.data = std::move(*image);
        read.picture.size = read.picture.data.size();
      }
      out.pictures.push_back(std::move(read));
    }
  }
  return out;
}

TagList Id3v2EntriesOfValues(const Id3Values& v) {
  TagList entries;
  auto add = [&](const char* key, const std::u16string& text) {
    // Empty texts make no entry, as the number fields below make none for zero.
    if (!text.empty()) entries.push_back({key, {Utf8(text)}});
  };
  add("TIT2", v.title);
  add("TPE1", v.artist);
  add("TALB", v.album);
  if (v.track > 0) entries.push_back({"TRCK", {std::to_string(v.track)}});
  if (v.year > 0) entries.push_back({"TYER", {std::to_string(v.year)}});
  add("TCON", v.genreText);
  // An empty description with the language "eng", the spelling CanonicalId3v2Key gives a bare
  // "COMM".
  add("COMM::eng", v.comments);
  add("TCOM", v.composer);
  add("WXXX:", v.url);
  add("TENC", v.encodedBy);
  add("TCOP", v.copyright);
  add("TOPE", v.originalArtist);
  return entries;
}

}  // namespace audioinfo
