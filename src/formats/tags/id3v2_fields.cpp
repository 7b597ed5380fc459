/*
 * Turns the frames of ID3v2 tags into field texts, and those into typed values. ReadId3v2Fields
 * walks a tag's frames once, maps each identifier to its ID3v2.3 form, picks the field by it and
 * decodes the content with the reader that suits the frame's layout. ReadStackedId3v2Fields runs
 * that for each tag and merges the results; Id3v2Values then takes the numbers out of the texts.
 * Each text goes with the index of its source frame, and that index, not the text, tells whether a
 * field is taken.
 */
#include "formats/tags/id3v2_fields.h"

#include <set>
#include <string>

#include "model/genre_table.h"
#include "formats/tags/id3v2_text.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

std::int32_t LeadingInteger(std::u16string_view text) { return ParseLeadingInteger(ToAnsi(text)); }

}  // namespace

// Expects an identifier that Id3v23IdOf has already mapped. The loop index is the field only
// because kId3FieldFrames follows the order of Id3Field ("TYER" stands at 4, which is kFieldYear),
// so the two must change together. The empty identifier of an unmapped ID3v2.2 frame matches
// nothing and gives -1.
int Id3FieldOfFrame(std::string_view id23) {
  if (id23 == "TDRC") return kFieldYear;
  if (id23 == "WOAR") return kFieldUrl;
  for (std::size_t i = 0; i < kId3FieldCount; ++i) {
    if (kId3FieldFrames[i] == id23) return static_cast<int>(i);
  }
  return -1;
}

std::u16string ReadTextContent(int majorVersion, ByteSpan content) {
  if (content.empty()) return {};
  // The first byte is the encoding, the rest the strings. Calling front() on an empty list is
  // undefined, hence the check that follows.
  std::vector<std::u16string> values = DecodeId3Strings(content[0], content.subspan(1));
  if (values.empty()) return {};
  // Before ID3v2.4 a text frame holds one string; what follows a terminator
  // is not text. ID3v2.4's list: a field is its first value, as the tag
  // model's unified names have it.
  (void)majorVersion;
  return values.front();
}

DescribedText ReadCommentContent(int majorVersion, ByteSpan content) {
  ByteCursor c(content);
  const std::uint8_t encoding = c.U8();
  c.Skip(3);  // the language
  if (c.failed()) return {};
  Id3StringReader reader(encoding, c.Rest());
  DescribedText out;
  out.description = reader.Next();
  (void)majorVersion;
  out.text = reader.Next();  // ID3v2.4's list: its first value
  return out;
}

std::u16string ReadPageContent(ByteSpan content) {
  Id3StringReader link(kId3Latin1, content);
  return link.Next();
}

DescribedText ReadLinkContent(ByteSpan content) {
  if (content.empty()) return {};
  Id3StringReader reader(content[0], content.subspan(1));
  DescribedText out;
  // The description must be read first: it moves the reader on, so that Rest() begins at the link.
  out.description = reader.Next();
  // The link itself is always 8-bit text.
  Id3StringReader link(kId3Latin1, reader.Rest());
  out.text = link.Next();
  return out;
}

Id3v2Fields ReadId3v2Fields(const Id3v2Tag& tag) {
  Id3v2Fields fields;
  const int version = tag.header.majorVersion;
  // Of the year frames, the one of the tag's own version first.
  int otherYearFrame = -1;
  std::u16string otherYearText;
  for (std::size_t i = 0; i < tag.frames.size(); ++i) {
    const Id3v2Frame& frame = tag.frames[i];
    const std::string_view id = Id3v23IdOf(version, frame.id);
    const int field = Id3FieldOfFrame(id);
    if (field < 0) continue;
    // Compressed, encrypted or unloaded content is passed over without claiming the field, so a
    // later frame of this tag can still fill it. Content that is present but reads as empty text
    // does claim it.
    std::optional<ByteSpan> content = frame.Content(version);
    if (!content) continue;
    const auto index = static_cast<int>(i);
    if (field == kFieldComments || field == kFieldUrl) {
      // A comment or link with a description is a key of its own, not the field.
      if (fields.frame[field] >= 0) continue;
      const DescribedText read = field == kFieldComments ? ReadCommentContent(version, *content)
                                 : id == "WOAR"          ? DescribedText{{}, ReadPageContent(*content)}
                                                         : ReadLinkContent(*content);
      if (!read.description.empty()) continue;
      fields.text[field] = read.text;
      fields.frame[field] = index;
      continue;
    }
    // True for TYER in an ID3v2.4 tag and for TDRC in an earlier one. The first such frame is only
    // set aside, so that a TYER further on in an ID3v2.3 tag still wins over a TDRC before it.
    if (field == kFieldYear && (id == "TDRC") != (version >= 4)) {
      if (otherYearFrame < 0) {
        otherYearFrame = index;
        otherYearText = ReadTextContent(version, *content);
      }
      continue;
    }
    if (fields.frame[field] >= 0) continue;
    fields.text[field] = ReadTextContent(version, *content);
    fields.frame[field] = index;
  }
  // Only after the whole walk is it certain that the tag has no readable year frame of its own
  // version.
  if (fields.frame[kFieldYear] < 0 && otherYearFrame >= 0) {
    fields.frame[kFieldYear] = otherYearFrame;
    fields.text[kFieldYear] = otherYearText;
  }
  return fields;
}

StackedId3v2Fields ReadStackedId3v2Fields(const std::vector<Id3v2Tag>& tags) {
  StackedId3v2Fields stacked;
  // Holds the identifiers of all the first tag's frames, also those that gave no field, in ID3v2.3
  // form so that tags of different versions compare equal.
  std::set<std::string, std::less<>> idsOfFirst;
  if (!tags.empty()) {
    for (const Id3v2Frame& frame : tags[0].frames) idsOfFirst.emplace(Id3v23IdOf(tags[0].header.majorVersion, frame.id));
  }
  for (std::size_t t = 0; t < tags.size(); ++t) {
    const Id3v2Fields fields = ReadId3v2Fields(tags[t]);
    for (std::size_t f = 0; f < kId3FieldCount; ++f) {
      if (stacked.tag[f] >= 0 || fields.frame[f] < 0) continue;
      // Behind the first tag only frames of identifiers the first has none
      // of count, as the tag model and a save merge stacked tags.
      const std::string_view id =
          Id3v23IdOf(tags[t].header.majorVersion, tags[t].frames[static_cast<std::size_t>(fields.frame[f])].id);
      // With only a described COMM in the first tag, a plain COMM in the second is dropped here,
      // while a WOAR behind a described WXXX is taken, as its identifier differs. A dropped field
      // stays at -1, so a third tag may still fill it.
      if (t > 0 && idsOfFirst.count(id) != 0) continue;
      stacked.fields.text[f] = fields.text[f];
      stacked.fields.frame[f] = fields.frame[f];
      stacked.tag[f] = static_cast<int>(t);
    }
  }
  return stacked;
}

Id3Values Id3v2Values(const Id3v2Fields& fields) {
  Id3Values v;
  v.title = fields.text[kFieldTitle];
  v.artist = fields.text[kFieldArtist];
  v.album = fields.text[kFieldAlbum];
  v.comments = fields.text[kFieldComments];
  v.composer = fields.text[kFieldComposer];
  v.url = fields.text[kFieldUrl];
  v.encodedBy = fields.text[kFieldEncodedBy];
  v.copyright = fields.text[kFieldCopyright];
  v.genreText = fields.text[kFieldGenre];
  v.originalArtist = fields.text[kFieldOriginalArtist];
  // A year text of "2003-05" gives 2003; the full text stays in the fields.
  v.year = LeadingInteger(fields.text[kFieldYear]);
  v.track = LeadingInteger(fields.text[kFieldTrack]);
  v.genre = GenreFromText(fields.text[kFieldGenre]);
  return v;
}

// Tries the forms in a fixed order: bracketed number, bare number, exact name (case counts), then
// the head of a list. Empty text passes through to 12.
int GenreFromText(std::u16string_view text) {
  auto closeAt = [&](std::size_t i) { return i < text.size() && text[i] == u')'; };
  if (!text.empty() && text[0] == u'(' && (closeAt(2) || closeAt(3) || closeAt(4))) {
    const std::size_t close = text.find(u')', 1);
    // For "(17)Rock" the bracket closes at 3, so two characters from 1 on are read: "17". The
    // minimum keeps it to three digits.
    const int number = LeadingInteger(text.substr(1, std::min<std::size_t>(close - 1, 3)));
    return number > 148 ? 148 : number;
  }
  // Bare numbers aren't capped at 148 as bracketed ones are. Four digits or more, such as "2003",
  // are no number here and go on to the names.
  if (!text.empty() && text.size() <= 3 &&
      text.find_first_not_of(u"0123456789") == std::u16string_view::npos) {
    return LeadingInteger(text);
  }
  for (int genre = 0; genre < kGenreCount; ++genre) {
    const std::string_view name = GenreName(genre);
    if (name.size() == text.size() && std::equal(name.begin(), name.end(), text.begin(),
                                                 [](char a, char16_t b) { return char16_t(a) == b; })) {
      return genre;
    }
  }
  // A list ("Rock/Pop", ID3v2.4's entries joined): its first entry.
  const std::size_t slash = text.find(u'/');
  // Comes after the names, so that a genre name with a slash in it would match whole. The head
  // holds no slash, so the recursion goes one level deep at most; a leading slash gives 12.
  return slash != std::u16string_view::npos && slash > 0 ? GenreFromText(text.substr(0, slash)) : 12;
}

}  // namespace audioinfo
