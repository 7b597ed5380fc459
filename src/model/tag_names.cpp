#include "model/tag_names.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace audioinfo {
namespace {

// Columns: ID3v2, Vorbis comments, APEv2, MP4, ASF, RIFF INFO, AIFF.
#define ITUNES "----:com.apple.iTunes:"
constexpr TagNameRow kRows[] = {
    {"TITLE", {"TIT2", "TITLE", "Title", "\xC2\xA9nam", "Title", "DISP", "NAME"}},
    {"ARTIST", {"TPE1", "ARTIST", "Artist", "\xC2\xA9" "ART", "Author", "IART", "AUTH"}},
    {"ARTISTS", {"TXXX:ARTISTS", "ARTISTS", "Artists", ITUNES "ARTISTS", "WM/ARTISTS", "", ""}},
    {"ALBUM", {"TALB", "ALBUM", "Album", "\xC2\xA9" "alb", "WM/AlbumTitle", "INAM", ""}},
    {"ALBUMARTIST", {"TPE2", "ALBUMARTIST|ALBUM ARTIST", "Album Artist|AlbumArtist", "aART", "WM/AlbumArtist", "", ""}},
    {"DATE", {"TDRC|TYER", "DATE|YEAR", "Year", "\xC2\xA9" "day", "WM/Year|date", "ICRD", ""}},
    {"ORIGINALDATE", {"TDOR|TORY", "ORIGINALDATE", "", ITUNES "ORIGINALDATE", "WM/OriginalReleaseTime", "", ""}},
    {"TRACKNUMBER", {"TRCK#1", "TRACKNUMBER#1", "Track#1", "trkn#1", "WM/TrackNumber", "ITRK", ""}},
    {"TRACKTOTAL", {"TRCK#2", "TRACKTOTAL|TOTALTRACKS|TRACKNUMBER#2", "Track#2", "trkn#2", "", "", ""}},
    {"DISCNUMBER", {"TPOS#1", "DISCNUMBER#1", "Disc#1", "disk#1", "WM/PartOfSet#1", "", ""}},
    {"DISCTOTAL", {"TPOS#2", "DISCTOTAL|TOTALDISCS|DISCNUMBER#2", "Disc#2", "disk#2", "WM/PartOfSet#2", "", ""}},
    {"GENRE", {"TCON", "GENRE", "Genre", "\xC2\xA9gen|gnre", "WM/Genre", "IGNR", ""}},
    {"COMPOSER", {"TCOM", "COMPOSER", "Composer", "\xC2\xA9wrt", "WM/Composer", "ICMS", ""}},
    {"LYRICIST", {"TEXT", "LYRICIST", "Lyricist", ITUNES "LYRICIST", "WM/Writer", "", ""}},
    {"CONDUCTOR", {"TPE3", "CONDUCTOR", "Conductor", ITUNES "CONDUCTOR", "WM/Conductor", "", ""}},
    {"COMMENT", {"COMM", "COMMENT|DESCRIPTION", "Comment", "\xC2\xA9" "cmt", "Description", "ICMT", "ANNO"}},
    {"LYRICS", {"USLT", "LYRICS|UNSYNCEDLYRICS", "Lyrics", "\xC2\xA9lyr", "WM/Lyrics", "", ""}},
    {"COPYRIGHT", {"TCOP", "COPYRIGHT", "Copyright", "cprt", "Copyright", "ICOP", "(c) "}},
    {"ENCODEDBY", {"TENC", "ENCODEDBY|ENCODED-BY", "EncodedBy", "\xC2\xA9too", "WM/EncodedBy", "ISFT", ""}},
    {"ENCODERSETTINGS", {"TSSE", "ENCODERSETTINGS", "", ITUNES "ENCODERSETTINGS", "WM/EncodingSettings", "", ""}},
    {"BPM", {"TBPM", "BPM", "BPM", "tmpo", "WM/BeatsPerMinute", "", ""}},
    {"COMPILATION", {"TCMP", "COMPILATION", "Compilation", "cpil", "WM/IsCompilation", "", ""}},
    {"ISRC", {"TSRC", "ISRC", "ISRC", ITUNES "ISRC", "WM/ISRC", "", ""}},
    {"LABEL", {"TPUB", "LABEL|ORGANIZATION", "Label", ITUNES "LABEL", "WM/Publisher", "", ""}},
    {"CATALOGNUMBER", {"TXXX:CATALOGNUMBER", "CATALOGNUMBER", "CatalogNumber", ITUNES "CATALOGNUMBER", "WM/CatalogNo", "", ""}},
    {"BARCODE", {"TXXX:BARCODE", "BARCODE", "Barcode", ITUNES "BARCODE", "WM/Barcode", "", ""}},
    {"MOOD", {"TMOO", "MOOD", "Mood", ITUNES "MOOD", "WM/Mood", "", ""}},
    {"LANGUAGE", {"TLAN", "LANGUAGE", "Language", ITUNES "LANGUAGE", "WM/Language", "", ""}},
    {"REPLAYGAIN_TRACK_GAIN", {"TXXX:REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_GAIN",
                               ITUNES "REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_GAIN", "", ""}},
    {"REPLAYGAIN_TRACK_PEAK", {"TXXX:REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_TRACK_PEAK",
                               ITUNES "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_TRACK_PEAK", "", ""}},
    {"REPLAYGAIN_ALBUM_GAIN", {"TXXX:REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_GAIN",
                               ITUNES "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_GAIN", "", ""}},
    {"REPLAYGAIN_ALBUM_PEAK", {"TXXX:REPLAYGAIN_ALBUM_PEAK", "REPLAYGAIN_ALBUM_PEAK", "REPLAYGAIN_ALBUM_PEAK",
                               ITUNES "REPLAYGAIN_ALBUM_PEAK", "REPLAYGAIN_ALBUM_PEAK", "", ""}},
    {"MUSICBRAINZ_TRACKID", {"UFID:http://musicbrainz.org", "MUSICBRAINZ_TRACKID", "MUSICBRAINZ_TRACKID",
                             ITUNES "MusicBrainz Track Id", "MusicBrainz/Track Id", "", ""}},
    {"MUSICBRAINZ_ALBUMID", {"TXXX:MusicBrainz Album Id", "MUSICBRAINZ_ALBUMID", "MUSICBRAINZ_ALBUMID",
                             ITUNES "MusicBrainz Album Id", "MusicBrainz/Album Id", "", ""}},
    {"MUSICBRAINZ_ARTISTID", {"TXXX:MusicBrainz Artist Id", "MUSICBRAINZ_ARTISTID", "MUSICBRAINZ_ARTISTID",
                              ITUNES "MusicBrainz Artist Id", "MusicBrainz/Artist Id", "", ""}},
    {"MUSICBRAINZ_ALBUMARTISTID", {"TXXX:MusicBrainz Album Artist Id", "MUSICBRAINZ_ALBUMARTISTID",
                                   "MUSICBRAINZ_ALBUMARTISTID", ITUNES "MusicBrainz Album Artist Id",
                                   "MusicBrainz/Album Artist Id", "", ""}},
    {"MUSICBRAINZ_RELEASEGROUPID", {"TXXX:MusicBrainz Release Group Id", "MUSICBRAINZ_RELEASEGROUPID",
                                    "MUSICBRAINZ_RELEASEGROUPID", ITUNES "MusicBrainz Release Group Id",
                                    "MusicBrainz/Release Group Id", "", ""}},
    {"ACOUSTID_ID", {"TXXX:Acoustid Id", "ACOUSTID_ID", "ACOUSTID_ID", ITUNES "Acoustid Id", "Acoustid/Id", "", ""}},
    {"ORIGINALARTIST", {"TOPE", "ORIGINALARTIST", "Original Artist", ITUNES "ORIGINAL ARTIST", "WM/OriginalArtist",
                        "IOAR", ""}},
    {"WEBSITE", {"WXXX|WOAR", "URL|WEBSITE", "Weblink", ITUNES "URL", "WM/AuthorURL", "IURL", ""}},
};
#undef ITUNES

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

enum class Part { Whole, Number, Total };

struct Spelling {
  std::string_view key;
  Part part = Part::Whole;
};

Spelling SpellingOf(std::string_view alternative) {
  if (alternative.size() > 2 && alternative[alternative.size() - 2] == '#') {
    return {alternative.substr(0, alternative.size() - 2),
            alternative.back() == '1' ? Part::Number : Part::Total};
  }
  return {alternative, Part::Whole};
}

// The first spelling of a cell that the predicate takes, without a list of
// them: the lookup of every native key of every read goes through here.
template <typename Takes>
std::optional<Spelling> FindSpelling(std::string_view cell, Takes takes) {
  while (!cell.empty()) {
    const std::size_t bar = cell.find('|');
    const Spelling spelling = SpellingOf(cell.substr(0, bar));
    if (takes(spelling)) return spelling;
    cell = bar == std::string_view::npos ? std::string_view() : cell.substr(bar + 1);
  }
  return std::nullopt;
}

std::vector<Spelling> SpellingsOf(std::string_view cell) {
  std::vector<Spelling> out;
  while (!cell.empty()) {
    const std::size_t bar = cell.find('|');
    out.push_back(SpellingOf(cell.substr(0, bar)));
    cell = bar == std::string_view::npos ? std::string_view() : cell.substr(bar + 1);
  }
  return out;
}

// An ID3v2 key as the table spells it: the language of a comment or of
// lyrics left out ("COMM:desc:eng" is "COMM:desc"), an empty description
// left out ("COMM::eng" and "WXXX:" are "COMM" and "WXXX").
std::string_view Id3TableKey(std::string_view key) {
  if (key.starts_with("COMM:") || key.starts_with("USLT:")) {
    const std::size_t last = key.rfind(':');
    if (last > 4) key = key.substr(0, last);
  }
  if (key.size() == 5 && key[4] == ':') key = key.substr(0, 4);
  return key;
}

bool SameKeyInFamily(TagFamily family, std::string_view native, std::string_view tableKey) {
  if (family == TagFamily::Id3v2) return SameNativeKey(family, Id3TableKey(native), tableKey);
  if (family == TagFamily::Mp4 && native.starts_with("----:")) return SameUnifiedName(native, tableKey);
  return SameNativeKey(family, native, tableKey);
}

struct Mapped {
  const TagNameRow* row;
  Part part;
};

// A key folded as SameKeyInFamily compares it: ASCII letters upper-cased
// where the family ignores their case (all of a Vorbis, APE or ASF key, an
// ID3v2 key after its frame ID, an MP4 "----" key), one byte at a time.
// Keys the family holds the same fold alike, so their hashes are equal.
std::uint32_t FoldedKeyHash(TagFamily family, std::string_view key) {
  std::size_t exact = 0;  // leading bytes compared as they are
  switch (family) {
    case TagFamily::Vorbis:
    case TagFamily::Ape:
    case TagFamily::Asf: break;
    case TagFamily::Id3v2: exact = 4; break;
    case TagFamily::Mp4: exact = key.starts_with("----:") ? 0 : key.size(); break;
    default: exact = key.size(); break;
  }
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (std::size_t i = 0; i < key.size(); ++i) {
    hash = (hash ^ static_cast<unsigned char>(i < exact ? key[i] : AsciiUpper(key[i]))) * 16777619u;
  }
  return hash;
}

std::string_view TableKeyOf(TagFamily family, std::string_view native) {
  return family == TagFamily::Id3v2 ? Id3TableKey(native) : native;
}

// Every spelling of a family's column in table order, with its hash: the
// lookup of every native key of every read goes through here.
struct SpellingOfRow {
  std::uint32_t hash;
  Spelling spelling;
  const TagNameRow* row;
};

const std::vector<SpellingOfRow>& SpellingsOfFamily(TagFamily family) {
  static const auto columns = [] {
    std::array<std::vector<SpellingOfRow>, kTagTableFamilies.size()> out;
    for (std::size_t column = 0; column < kTagTableFamilies.size(); ++column) {
      for (const TagNameRow& row : kRows) {
        for (const Spelling& spelling : SpellingsOf(row.native[column])) {
          out[column].push_back({FoldedKeyHash(kTagTableFamilies[column], spelling.key), spelling, &row});
        }
      }
    }
    return out;
  }();
  static const std::vector<SpellingOfRow> none;
  for (std::size_t column = 0; column < kTagTableFamilies.size(); ++column) {
    if (kTagTableFamilies[column] == family) return columns[column];
  }
  return none;
}

// Calls visit(Mapped) for each table row a native key is in (two for an
// "n/t" key), in table order, with the first spelling of the row that
// matches; returns how many.
template <typename Visit>
std::size_t ForRowsOfNativeKey(TagFamily family, std::string_view key, Visit visit) {
  const std::uint32_t hash = FoldedKeyHash(family, TableKeyOf(family, key));
  const TagNameRow* last = nullptr;
  std::size_t count = 0;
  for (const SpellingOfRow& entry : SpellingsOfFamily(family)) {
    if (entry.hash != hash || entry.row == last || !SameKeyInFamily(family, key, entry.spelling.key)) continue;
    last = entry.row;
    ++count;
    visit(Mapped{entry.row, entry.spelling.part});
  }
  return count;
}

bool InTable(TagFamily family, std::string_view key) {
  return ForRowsOfNativeKey(family, key, [](const Mapped&) {}) > 0;
}

// The unified name of a free-form native key; empty for none.
std::string_view FreeFormName(TagFamily family, std::string_view key) {
  switch (family) {
    case TagFamily::Id3v2: return key.starts_with("TXXX:") ? key.substr(5) : std::string_view();
    case TagFamily::Mp4: {
      if (!key.starts_with("----:")) return {};
      const std::size_t colon = key.find(':', 5);
      return colon == std::string_view::npos ? std::string_view() : key.substr(colon + 1);
    }
    case TagFamily::Vorbis:
    case TagFamily::Ape:
    case TagFamily::Asf: return key;
    default: return {};
  }
}

// The native key a free-form unified name is written under; empty when the
// family has no free-form keys.
std::string FreeFormKey(TagFamily family, std::string_view name) {
  switch (family) {
    case TagFamily::Id3v2: return "TXXX:" + std::string(name);
    case TagFamily::Mp4: return "----:com.apple.iTunes:" + std::string(name);
    case TagFamily::Vorbis:
    case TagFamily::Ape:
    case TagFamily::Asf: return std::string(name);
    default: return {};
  }
}

// RIFF INFO items and AIFF text chunks hold one text per name: readers of
// them take one item.
bool HoldsSeveralValues(TagFamily family) { return family != TagFamily::RiffInfo && family != TagFamily::Aiff; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A unified list being filled in place: its entries (and those of spare)
// are an earlier list's, whose strings and vectors are taken again; entries
// the new list doesn't need go to spare.
class UnifiedFill {
 public:
  UnifiedFill(TagList& tags, TagList* spare) : tags_(tags), spare_(spare) {}
  ~UnifiedFill() {
    for (std::size_t i = 0; i < used_ && i < kCounted; ++i) tags_[i].values.resize(counts_[i]);
    while (tags_.size() > used_) {
      if (spare_) spare_->push_back(std::move(tags_.back()));
      tags_.pop_back();
    }
  }
  UnifiedFill(const UnifiedFill&) = delete;
  UnifiedFill& operator=(const UnifiedFill&) = delete;

  // The value goes in as it is: no string is made for the name of an entry
  // that is there already, nor a copy of the value in between.
  void Append(std::string_view name, std::string_view value) {
    std::size_t i = 0;
    while (i < used_ && !SameUnifiedName(tags_[i].key, name)) ++i;
    if (i == used_) Start(name);
    std::vector<std::string>& values = tags_[i].values;
    if (i >= kCounted) {
      values.emplace_back(value);
    } else if (counts_[i] < values.size()) {
      values[counts_[i]++].assign(value);
    } else {
      values.emplace_back(value);
      ++counts_[i];
    }
  }

 private:
  // Entries whose values are counted here keep their value strings too.
  static constexpr std::size_t kCounted = 64;

  void Start(std::string_view name) {
    if (used_ == tags_.size()) {
      if (spare_ && !spare_->empty()) {
        tags_.push_back(std::move(spare_->back()));
        spare_->pop_back();
      } else {
        tags_.emplace_back();
      }
    }
    TagEntry& entry = tags_[used_];
    entry.key.assign(name);
    if (used_ < kCounted) {
      counts_[used_] = 0;
    } else {
      entry.values.clear();
    }
    ++used_;
  }

  TagList& tags_;
  TagList* spare_;
  std::size_t used_ = 0;
  std::array<std::size_t, kCounted> counts_{};
};

std::vector<std::string> ValuesOrNone(const TagList& tags, std::string_view name) {
  const std::vector<std::string>* values = TagValuesOf(tags, name);
  return values ? *values : std::vector<std::string>();
}

// Drops the entries the predicate picks; where the first of them stood and its key.
template <typename Picks>
std::pair<std::size_t, std::string> DropEntries(TagList& native, Picks picks) {
  std::size_t place = native.size();
  std::string key;
  for (std::size_t i = native.size(); i-- > 0;) {
    if (!picks(native[i].key)) continue;
    place = i;
    key = native[i].key;
    native.erase(native.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return {std::min(place, native.size()), key};
}

void PutEntry(TagList& native, std::size_t place, std::string key, std::vector<std::string> values) {
  if (values.empty()) return;
  native.insert(native.begin() + static_cast<std::ptrdiff_t>(place), TagEntry{std::move(key), std::move(values)});
}

// The other half of an "n/t" key: the row whose cell names the same key
// with the other part.
const TagNameRow* PartnerRow(TagFamily family, std::string_view key, Part part) {
  for (const TagNameRow& row : kRows) {
    for (const Spelling& spelling : SpellingsOf(NativeCellOf(row, family))) {
      if (spelling.key == key && spelling.part != Part::Whole && spelling.part != part) return &row;
    }
  }
  return nullptr;
}

std::string FirstOf(const TagList& tags, std::string_view name) {
  const std::vector<std::string>* values = TagValuesOf(tags, name);
  return values && !values->empty() ? (*values)[0] : std::string();
}

// A key not in the table whose free-form name is `name` ("TXXX:MOOD").
bool IsFreeFormOf(TagFamily family, std::string_view key, std::string_view name) {
  return !InTable(family, key) && SameUnifiedName(FreeFormName(family, key), name);
}

bool IsChanged(const std::vector<std::string>& changed, std::string_view name) {
  return std::any_of(changed.begin(), changed.end(), [&](const std::string& c) { return SameUnifiedName(c, name); });
}

// Writes the number and the total of an "n/t" key (`pair`, a spelling of
// `row`'s cell) and the total's own keys. The "n/t" form holds the total
// where the family has no key of its own for it, or the file's value has
// that form already (a Vorbis TRACKNUMBER "2/9"); else the number stands
// alone and the total goes under its own key.
void WritePair(TagFamily family, const TagNameRow& row, const Spelling& pair, const TagList& unified,
               const std::vector<std::string>& changed, TagList& native) {
  const TagNameRow* partner = PartnerRow(family, pair.key, pair.part);
  const TagNameRow* numberRow = pair.part == Part::Number ? &row : partner;
  const TagNameRow* totalRow = pair.part == Part::Total ? &row : partner;
  std::vector<Spelling> ownTotal;
  if (totalRow) {
    for (const Spelling& s : SpellingsOf(NativeCellOf(*totalRow, family))) {
      if (s.part == Part::Whole) ownTotal.push_back(s);
    }
  }
  const std::string_view numberName = numberRow ? numberRow->unified : std::string_view();
  const std::string_view totalName = totalRow ? totalRow->unified : std::string_view();
  auto isPairKey = [&](std::string_view key) { return SameKeyInFamily(family, key, pair.key); };
  auto isOwnTotal = [&](std::string_view key) {
    return std::any_of(ownTotal.begin(), ownTotal.end(), [&](const Spelling& s) { return SameKeyInFamily(family, key, s.key); });
  };
  const auto inFile = std::find_if(native.begin(), native.end(), [&](const TagEntry& e) { return isPairKey(e.key); });
  const bool fileHasForm = inFile != native.end() && !inFile->values.empty() &&
                           inFile->values[0].find('/') != std::string::npos;
  const bool ownTotalInFile =
      std::any_of(native.begin(), native.end(), [&](const TagEntry& e) { return isOwnTotal(e.key); });
  const bool form = ownTotal.empty() || fileHasForm;

  std::string number = numberRow ? FirstOf(unified, numberName) : std::string();
  const std::string total = totalRow ? FirstOf(unified, totalName) : std::string();
  if (number == "0") number.clear();
  std::string value = number;
  if (form && !total.empty()) value = (number.empty() ? "0" : number) + "/" + total;
  {
    auto [place, key] = DropEntries(native, [&](std::string_view k) {
      return isPairKey(k) || (IsChanged(changed, numberName) && IsFreeFormOf(family, k, numberName)) ||
             (form && IsChanged(changed, totalName) && IsFreeFormOf(family, k, totalName));
    });
    PutEntry(native, place, key.empty() ? std::string(pair.key) : key,
             value.empty() ? std::vector<std::string>() : std::vector<std::string>{value});
  }
  if (ownTotal.empty() || !IsChanged(changed, totalName) || (form && !ownTotalInFile)) return;
  auto [place, key] =
      DropEntries(native, [&](std::string_view k) { return isOwnTotal(k) || IsFreeFormOf(family, k, totalName); });
  PutEntry(native, place, key.empty() ? std::string(ownTotal.front().key) : key, ValuesOrNone(unified, totalName));
}

// Whether an entry's key is one of the row's own keys (not a part of an
// "n/t" key): a Vorbis TRACKTOTAL beside TRACKNUMBER's total.
bool HeldByOwnKey(TagFamily family, const TagList& native, const TagNameRow& row) {
  for (std::string_view cell = NativeCellOf(row, family); !cell.empty();) {
    const std::size_t bar = cell.find('|');
    const Spelling spelling = SpellingOf(cell.substr(0, bar));
    if (spelling.part == Part::Whole) {
      for (const TagEntry& entry : native) {
        if (SameKeyInFamily(family, entry.key, spelling.key)) return true;
      }
    }
    cell = bar == std::string_view::npos ? std::string_view() : cell.substr(bar + 1);
  }
  return false;
}

}  // namespace

std::span<const TagNameRow> TagNameTable() { return kRows; }

bool SameUnifiedName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

const TagNameRow* TagNameRowOf(std::string_view unified) {
  for (const TagNameRow& row : kRows) {
    if (SameUnifiedName(row.unified, unified)) return &row;
  }
  return nullptr;
}

std::string_view NativeCellOf(const TagNameRow& row, TagFamily family) {
  for (std::size_t i = 0; i < kTagTableFamilies.size(); ++i) {
    if (kTagTableFamilies[i] == family) return row.native[i];
  }
  return {};
}

const std::vector<std::string>* TagValuesOf(const TagList& tags, std::string_view key,
                                            bool (*same)(std::string_view, std::string_view)) {
  for (const TagEntry& entry : tags) {
    if (same(entry.key, key)) return &entry.values;
  }
  return nullptr;
}

void UnifiedTagsInto(TagFamily family, const TagList& native, TagList& unified, TagList* spare) {
  UnifiedFill fill(unified, spare);
  for (const TagEntry& entry : native) {
    const std::size_t rows = ForRowsOfNativeKey(family, entry.key, [&](const Mapped& mapped) {
      // A key of the row's own wins over a part of an "n/t" value (a Vorbis
      // TRACKTOTAL over the total of TRACKNUMBER "2/9").
      if (mapped.part != Part::Whole && HeldByOwnKey(family, native, *mapped.row)) return;
      for (const std::string& value : entry.values) {
        if (mapped.part == Part::Whole) {
          fill.Append(mapped.row->unified, value);
          continue;
        }
        const std::size_t slash = value.find('/');
        std::string_view text = mapped.part == Part::Number
                                    ? std::string_view(value).substr(0, slash)
                                    : (slash == std::string::npos ? std::string_view()
                                                                  : std::string_view(value).substr(slash + 1));
        text = Trimmed(text);
        // "0/12": the total alone; a number 0 is no number.
        if (!text.empty() && !(mapped.part == Part::Number && text == "0")) fill.Append(mapped.row->unified, text);
      }
    });
    if (rows > 0) continue;
    const std::string_view name = FreeFormName(family, entry.key);
    if (name.empty()) continue;
    for (const std::string& value : entry.values) fill.Append(name, value);
  }
}

TagList UnifiedTagsOf(TagFamily family, const TagList& native) {
  TagList unified;
  unified.reserve(native.size());
  UnifiedTagsInto(family, native, unified);
  return unified;
}

NativeUpdate NativeTagsWithUnified(TagFamily family, const TagList& native, const TagList& unified) {
  const TagList before = UnifiedTagsOf(family, native);
  std::vector<std::string> changed;
  auto consider = [&](std::string_view name) {
    for (const std::string& seen : changed) {
      if (SameUnifiedName(seen, name)) return;
    }
    if (ValuesOrNone(before, name) != ValuesOrNone(unified, name)) changed.emplace_back(name);
  };
  for (const TagEntry& entry : before) consider(entry.key);
  for (const TagEntry& entry : unified) consider(entry.key);

  NativeUpdate update{native, {}};
  std::vector<std::string> pairsDone;  // "n/t" keys already written
  for (const std::string& name : changed) {
    const TagNameRow* row = TagNameRowOf(name);
    const std::string_view cell = row ? NativeCellOf(*row, family) : std::string_view();
    if (!cell.empty()) {
      const std::vector<Spelling> spellings = SpellingsOf(cell);
      // The table's spellings, and a free-form key of the same name
      // ("TXXX:MOOD" reads as MOOD too).
      auto isSpelling = [&](std::string_view key) {
        return std::any_of(spellings.begin(), spellings.end(),
                           [&](const Spelling& s) { return SameKeyInFamily(family, key, s.key); }) ||
               IsFreeFormOf(family, key, name);
      };
      const auto pairPart = std::find_if(spellings.begin(), spellings.end(),
                                         [](const Spelling& s) { return s.part != Part::Whole; });
      if (pairPart != spellings.end()) {
        if (std::find(pairsDone.begin(), pairsDone.end(), pairPart->key) != pairsDone.end()) continue;
        pairsDone.emplace_back(pairPart->key);
        WritePair(family, *row, *pairPart, unified, changed, update.native);
        continue;
      }
      const Spelling& first = spellings.front();
      std::vector<std::string> values = ValuesOrNone(unified, name);
      if (values.size() > 1 && !HoldsSeveralValues(family)) {
        update.notHeld.push_back(name);
        continue;
      }
      auto [place, key] = DropEntries(update.native, isSpelling);
      PutEntry(update.native, place, key.empty() ? std::string(first.key) : key, std::move(values));
      continue;
    }
    const std::string freeKey = FreeFormKey(family, name);
    std::vector<std::string> values = ValuesOrNone(unified, name);
    if (freeKey.empty()) {
      if (!values.empty()) update.notHeld.push_back(name);
      continue;
    }
    auto [place, key] =
        DropEntries(update.native, [&](std::string_view nativeKey) { return IsFreeFormOf(family, nativeKey, name); });
    PutEntry(update.native, place, key.empty() ? freeKey : key, std::move(values));
  }
  return update;
}

}  // namespace audioinfo
