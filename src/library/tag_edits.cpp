/*
 * Applies tag and picture edits to an object, and puts the differences between two records into
 * words. ApplyTagEdits works on copies of the object's tags and pictures, builds the wanted lists
 * there and sets each list only when it differs from what the object has. Tags come first, then
 * pictures, so a failure with the pictures leaves the tag changes on the object. RecordChanges
 * stands apart: it only compares the two records it is given.
 */
#include "library/tag_edits.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "library/json_line.h"
#include "model/picture_types.h"
#include "model/tag_names.h"
#include "platform/sha256.h"

namespace audioinfo::cli {
namespace {

using namespace std::string_view_literals;

// The pointer leads into the list and holds only until entries are added or removed.
TagEntry* EntryOf(TagList& tags, std::string_view name) {
  for (TagEntry& entry : tags) {
    if (SameUnifiedName(entry.key, name)) return &entry;
  }
  return nullptr;
}

// An existing entry keeps its place and its spelling of the name; a new one goes to the end.
void SetName(TagList& tags, const std::string& name, const std::vector<std::string>& values) {
  if (TagEntry* entry = EntryOf(tags, name)) {
    entry->values = values;
  } else {
    tags.push_back({name, values});
  }
}

void RemoveName(TagList& tags, std::string_view name) {
  std::erase_if(tags, [&](const TagEntry& entry) { return SameUnifiedName(entry.key, name); });
}

// The dump's names that differ from the read, merged into the tag as other
// edits left it.
void MergeDump(TagList& now, const TagList& read, const TagList& dump) {
  // The dump is compared with the read, not with the tag as it is now. With A=1, B=2 read, A=1,
  // B=3 dumped and A meanwhile set to 5, A stays 5 and B becomes 3.
  for (const TagEntry& entry : dump) {
    const std::vector<std::string>* before = TagValuesOf(read, entry.key);
    if (!before || *before != entry.values) SetName(now, entry.key, entry.values);
  }
  // A name the dump left out goes even when another edit has changed it since the read.
  for (const TagEntry& entry : read) {
    if (!TagValuesOf(dump, entry.key)) RemoveName(now, entry.key);
  }
  // A name dumped with an empty list is thereby removed too.
  std::erase_if(now, [](const TagEntry& entry) { return entry.values.empty(); });
}

// Images are compared by fileIndex and by the data the entries hold; none is fetched from the
// object for this.
bool SameMetadata(const Picture& a, const Picture& b) {
  return a.type == b.type && a.mime == b.mime && a.description == b.description && a.fileIndex == b.fileIndex &&
         a.data == b.data;
}

// The pictures a dump asks for, or why it can't be done.
std::optional<PictureList> DumpedPictures(const AudioInformation2& object, const PictureList& current,
                                          const std::vector<DumpPicture>& dump, std::string& error) {
  // A picture whose data can't be had keeps an empty hash, which matches no sha256 asked for.
  std::vector<std::string> hashes(current.size());
  // Fetching and hashing every image is spared when the dump names none by hash.
  const bool byHash = std::any_of(dump.begin(), dump.end(), [](const DumpPicture& p) { return !p.sha256.empty(); });
  if (byHash) {
    for (std::size_t i = 0; i < current.size(); ++i) {
      std::vector<std::uint8_t> data;
      if (Succeeded(object.PictureData(static_cast<std::int32_t>(i), data))) hashes[i] = Sha256Hex(data);
    }
  }
  // Each of the file's pictures is taken once at most: two dump entries with the same sha256 need
  // two such pictures in the file.
  std::vector<bool> used(current.size(), false);
  PictureList out;
  for (std::size_t n = 0; n < dump.size(); ++n) {
    const DumpPicture& wanted = dump[n];
    Picture picture;
    // An image given in the dump wins over a sha256 beside it.
    if (!wanted.data.empty()) {
      picture.data = wanted.data;
      picture.size = wanted.data.size();
      picture.mime = wanted.mime.value_or(ImageMimeOf(wanted.data));
    } else {
      // The size of the list stands for "no match".
      std::size_t match = current.size();
      if (!wanted.sha256.empty()) {
        for (std::size_t i = 0; i < current.size(); ++i) {
          if (!used[i] && hashes[i] == wanted.sha256) {
            match = i;
            break;
          }
        }
      } else if (n < current.size() && !used[n]) {
        // The place counts all entries of the dump, new images included: after one new image, an
        // entry without a hash means the file's second picture, not its first.
        match = n;
      }
      if (match == current.size()) {
        error = wanted.sha256.empty()
                    ? fmt::format("picture {} of the dump has no sha256 and no file, and the file has no picture {}", n + 1, n + 1)
                    : fmt::format("picture {} of the dump (sha256 {}) is none of the file's", n + 1, wanted.sha256);
        return std::nullopt;
      }
      used[match] = true;
      picture = current[match];
      if (wanted.mime) picture.mime = *wanted.mime;
    }
    // Type and description come from the dump in either case, whereas a kept picture's MIME type
    // changes only when the dump gives one.
    picture.type = wanted.type;
    picture.description = wanted.description;
    out.push_back(std::move(picture));
  }
  return out;
}

std::string Quoted(const std::string& text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

// An unset text reads null and an empty one "", so going from one to the other shows as a change.
std::string ValueText(const PropertyValue& value, bool text) {
  if (!text) return std::to_string(value.number);
  return value.text ? Quoted(*value.text) : std::string("null");
}

std::string ValuesText(const std::vector<std::string>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + Quoted(values[i]);
  return out + "]";
}

std::string PicturesText(const std::vector<PictureRecord>& pictures) {
  if (pictures.empty()) return "none";
  std::string out;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const PictureRecord& p = pictures[i];
    out += fmt::format("{}{} {} {} bytes{}", i ? ", " : "", PictureTypeName(p.type), p.mime.empty() ? "?" : p.mime,
                       p.size, p.description.empty() ? "" : " " + Quoted(p.description));
  }
  return out;
}

// Order and number count as well: the same pictures in another order are a change.
bool SamePictures(const std::vector<PictureRecord>& a, const std::vector<PictureRecord>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const PictureRecord& x, const PictureRecord& y) {
    return x.type == y.type && x.mime == y.mime && x.description == y.description && x.size == y.size &&
           x.sha256 == y.sha256;
  });
}

}  // namespace

// For the two chunk tags the file type must agree too: "RIFF INFO" in a file of another type than
// WAV counts as holding no pictures.
bool TagHoldsPictures(const AudioInformation2& object) {
  const std::string kind = object.NativeTagKind();
  // A WAV or AIFF file's text chunks hold none, but its pictures go into a new ID3 chunk.
  const bool chunkTag = (kind == "RIFF INFO" && object.Type() == FileTypeWav) ||
                        (kind == "AIFF" && object.Type() == FileTypeAiff);
  return chunkTag || kind == "ID3v2" || kind == "Vorbis comments" || kind == "APEv2" || kind == "MP4" || kind == "ASF";
}

TagEditOutcome ApplyTagEdits(AudioInformation2& object, const TagList& readTags, const TagEdits& edits) {
  TagEditOutcome outcome;
  if (edits.TouchesTags()) {
    TagList tags = object.Tags();
    if (edits.dumpTags) MergeDump(tags, readTags, *edits.dumpTags);
    for (const TagEntry& entry : edits.setTags) SetName(tags, entry.key, entry.values);
    // Removal comes last, so a name both set and removed ends up removed.
    for (const std::string& name : edits.removeTags) RemoveName(tags, name);
    // notHeld is filled only here, and so stays empty when the edits change nothing.
    if (tags != object.Tags()) object.SetTags(tags, &outcome.notHeld);
  }
  if (!edits.TouchesPictures()) return outcome;
  const PictureList current = object.Pictures();
  PictureList wanted;
  if (edits.dumpPictures) {
    std::optional<PictureList> dumped = DumpedPictures(object, current, *edits.dumpPictures, outcome.error);
    // The object's pictures are untouched at this point.
    if (!dumped) return outcome;
    wanted = std::move(*dumped);
  } else {
    // The removal options act only without dumped pictures; a dump already says which ones stay.
    for (const Picture& picture : current) {
      const bool removed = edits.removeAllPictures ||
                           std::find(edits.removePictureTypes.begin(), edits.removePictureTypes.end(), picture.type) !=
                               edits.removePictureTypes.end();
      if (!removed) wanted.push_back(picture);
    }
  }
  // Added pictures follow the dumped ones as well as the kept ones.
  wanted.insert(wanted.end(), edits.addPictures.begin(), edits.addPictures.end());
  const bool same = std::equal(wanted.begin(), wanted.end(), current.begin(), current.end(), SameMetadata);
  // Asked before whether the tag can hold pictures, so that removing pictures from a file that has
  // none is not reported as a failure.
  if (same) return outcome;
  if (!TagHoldsPictures(object)) {
    outcome.picturesNotHeld = true;
    return outcome;
  }
  if (Failed(object.SetPictures(wanted))) outcome.error = "the pictures could not be set";
  return outcome;
}

std::vector<std::string> RecordChanges(const FileRecord& before, const FileRecord& after) {
  std::vector<std::string> lines;
  const auto members = RecordProperties();
  // The values lie in the order of RecordProperties; the loop ends with the shortest of the three
  // lists.
  for (std::size_t i = 0; i < members.size() && i < before.properties.size() && i < after.properties.size(); ++i) {
    const bool text = IsTextMember(*members[i]);
    const std::string was = ValueText(before.properties[i], text);
    const std::string now = ValueText(after.properties[i], text);
    if (was != now) lines.push_back(fmt::format("  {}: {} -> {}", members[i]->name, was, now));
  }
  // Added and changed names come in the new record's order, then the removed ones in the old
  // record's.
  for (const TagEntry& entry : after.tags) {
    const std::vector<std::string>* was = TagValuesOf(before.tags, entry.key);
    if (!was) {
      lines.push_back(fmt::format("  tag {}: added {}", entry.key, ValuesText(entry.values)));
    } else if (*was != entry.values) {
      lines.push_back(fmt::format("  tag {}: {} -> {}", entry.key, ValuesText(*was), ValuesText(entry.values)));
    }
  }
  for (const TagEntry& entry : before.tags) {
    if (!TagValuesOf(after.tags, entry.key)) {
      lines.push_back(fmt::format("  tag {}: removed {}", entry.key, ValuesText(entry.values)));
    }
  }
  if (!SamePictures(before.pictures, after.pictures)) {
    lines.push_back(fmt::format("  pictures: {} -> {}", PicturesText(before.pictures), PicturesText(after.pictures)));
  }
  // Cues are compared in full but told by their number: one altered cue among three gives "3 ->
  // 3".
  if (before.cues != after.cues) {
    lines.push_back(fmt::format("  cues: {} -> {}", before.cues.size(), after.cues.size()));
  }
  return lines;
}

std::string ImageMimeOf(const std::vector<std::uint8_t>& data) {
  // The length is checked first, so short or empty data matches nothing and is not read past its
  // end.
  auto starts = [&](std::string_view magic, std::size_t at = 0) {
    return data.size() >= at + magic.size() && std::memcmp(data.data() + at, magic.data(), magic.size()) == 0;
  };
  if (starts("\xFF\xD8\xFF")) return "image/jpeg";
  if (starts("\x89PNG\r\n\x1A\n")) return "image/png";
  if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
  if (starts("BM")) return "image/bmp";
  // RIFF also begins other kinds of files, so the form name at byte 8, behind the four size bytes,
  // must agree: 12 bytes at least.
  if (starts("RIFF") && starts("WEBP", 8)) return "image/webp";
  // The sv suffix keeps the zero byte in the pattern. As plain C strings these would end there,
  // and "MM" alone would pass for TIFF.
  if (starts("II*\0"sv) || starts("MM\0*"sv)) return "image/tiff";
  return {};
}

}  // namespace audioinfo::cli
