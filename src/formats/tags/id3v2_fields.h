// The twelve ID3v2 frames that hold the object's descriptive fields, and
// how they read: every text encoding, the user's comment among the others,
// the year from ID3v2.4's recording time, the genre text in every common form.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "formats/tags/id3_values.h"
#include "formats/tags/id3v2_frame.h"

namespace audioinfo {

enum Id3Field : std::size_t {
  kFieldTitle, kFieldArtist, kFieldAlbum, kFieldTrack, kFieldYear, kFieldGenre,
  kFieldComments, kFieldComposer, kFieldUrl, kFieldEncodedBy, kFieldCopyright, kFieldOriginalArtist,
};
inline constexpr std::size_t kId3FieldCount = 12;

// Each field's ID3v2.3 frame; new frames are written in this order.
inline constexpr std::array<std::string_view, kId3FieldCount> kId3FieldFrames = {
    "TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON", "COMM", "TCOM", "WXXX", "TENC", "TCOP", "TOPE",
};

// The field an ID3v2.3 identifier holds (ID3v2.4's "TDRC" holds the year,
// "WOAR" the link as "WXXX" does); -1 for the frames no field comes from.
int Id3FieldOfFrame(std::string_view id23);

struct Id3v2Fields {
  // As the frames read; the year and the track as their text ("2003-05",
  // "03/12"). Empty where no frame holds the field.
  std::array<std::u16string, kId3FieldCount> text{};
  // The frame each field came from, an index into the tag's frames; -1 when none.
  std::array<int, kId3FieldCount> frame{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// The first frame of each field wins, as with other readers. The comment
// is the first COMM without a description ("iTunNORM" and the like are the
// player's, "Songs-DB" a tagger's: keys of their own), the link the first
// WXXX without a description or WOAR, as the tag model's COMMENT and
// WEBSITE have them.
Id3v2Fields ReadId3v2Fields(const Id3v2Tag& tag);

// The fields of the tags stacked at the start of a file, the first tag
// first: each field from the first tag that has a frame for it, as stream
// readers merge such tags; behind the first tag only from frames whose
// identifier the first has none of (its described comment hides a comment
// behind it, as its unreadable title hides a title).
struct StackedId3v2Fields {
  Id3v2Fields fields;  // `frame` indexes the frames of the tag `tag` names
  std::array<int, kId3FieldCount> tag{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
StackedId3v2Fields ReadStackedId3v2Fields(const std::vector<Id3v2Tag>& tags);

// The object's values: numbers at the start of the year and track texts,
// the genre number that the genre text stands for.
Id3Values Id3v2Values(const Id3v2Fields& fields);

// The genre number that a genre text stands for: "17", "(17)", "(17)Rock"
// give 17 ("(n)" at most 148), a genre name its number ("Rock"), a list
// joined by "/" its first entry; 12 for anything else.
int GenreFromText(std::u16string_view text);

// The description of a comment or link frame's content, and its text.
struct DescribedText {
  std::u16string description;
  std::u16string text;
};
DescribedText ReadCommentContent(int majorVersion, ByteSpan content);
DescribedText ReadLinkContent(ByteSpan content);
// A W*** frame's link (WOAR's): 8-bit text up to its terminator.
std::u16string ReadPageContent(ByteSpan content);
// A text frame's text: of ID3v2.4's lists the first value.
std::u16string ReadTextContent(int majorVersion, ByteSpan content);

}  // namespace audioinfo
