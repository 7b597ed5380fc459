/*
 * Moves ID3 values into the state on reading and works out what a tag should hold on saving. The
 * two merge functions both start from the tag's own values and replace only changed fields; one
 * detects changes by comparing two sets of values, the other is told them by the save's edits.
 */
#include "formats/tags/id3_state.h"

#include "formats/tags/id3v1.h"
#include "formats/tags/id3v2_native.h"
#include "model/read_snapshot.h"
#include "model/tag_state.h"

namespace audioinfo {

void SetStateFromId3Values(AudioState& state, const Id3Values& v) {
  state.infoTitle = v.title;
  state.infoArtist = v.artist;
  state.infoAlbum = v.album;
  state.infoComments = v.comments;
  state.infoComposer = v.composer;
  state.infoURL = v.url;
  state.infoEncodedBy = v.encodedBy;
  state.infoCopyright = v.copyright;
  state.infoOriginalArtist = v.originalArtist;
  state.infoGenreS = v.genreText;
  state.infoYear = v.year;
  state.infoTrack = static_cast<std::int16_t>(v.track);
  // The state gets the selectable number, so a genre outside the table can't be told from a real
  // 12 afterwards.
  state.infoGenre = SelectedGenre(v.genre);
}

}  // namespace audioinfo

namespace audioinfo {

// If own has title "A", read "B" and now "B", the result keeps "A": a difference between the tag
// and the state alone is not an edit.
Id3Values ChangedOnto(const Id3Values& own, const Id3Values& read, const Id3Values& now) {
  Id3Values v = own;
  auto take = [](auto& to, const auto& before, const auto& after) {
    if (before != after) to = after;
  };
  take(v.title, read.title, now.title);
  take(v.artist, read.artist, now.artist);
  take(v.album, read.album, now.album);
  take(v.comments, read.comments, now.comments);
  take(v.composer, read.composer, now.composer);
  take(v.url, read.url, now.url);
  take(v.encodedBy, read.encodedBy, now.encodedBy);
  take(v.copyright, read.copyright, now.copyright);
  take(v.genreText, read.genreText, now.genreText);
  take(v.originalArtist, read.originalArtist, now.originalArtist);
  take(v.year, read.year, now.year);
  take(v.track, read.track, now.track);
  // Compared as selected numbers: two values outside the table both count as 12, so the tag keeps
  // its own genre number.
  if (SelectedGenre(read.genre) != SelectedGenre(now.genre)) v.genre = now.genre;
  return v;
}

}  // namespace audioinfo

namespace audioinfo {

Id3Values EditedOnto(const Id3Values& own, const Id3Values& now, const SaveEdits& edits) {
  Id3Values v = own;
  // The member pointer picks the same field in both values, so each line below must pair an
  // InfoField with its matching member.
  auto take = [&](InfoField field, auto Id3Values::*member) {
    if (edits.Changed(field)) v.*member = now.*member;
  };
  take(InfoField::Title, &Id3Values::title);
  take(InfoField::Artist, &Id3Values::artist);
  take(InfoField::Album, &Id3Values::album);
  take(InfoField::Comments, &Id3Values::comments);
  take(InfoField::Copyright, &Id3Values::copyright);
  take(InfoField::Composer, &Id3Values::composer);
  take(InfoField::URL, &Id3Values::url);
  take(InfoField::EncodedBy, &Id3Values::encodedBy);
  take(InfoField::OriginalArtist, &Id3Values::originalArtist);
  take(InfoField::GenreText, &Id3Values::genreText);
  take(InfoField::Genre, &Id3Values::genre);
  take(InfoField::Year, &Id3Values::year);
  take(InfoField::Track, &Id3Values::track);
  return v;
}

}  // namespace audioinfo

namespace audioinfo {

void SetId3v2TagModel(AudioState& state, Id3v2NativeTags native, std::int64_t base) {
  SetReadTags(state, TagFamily::Id3v2, std::move(native.entries));
  for (Id3v2ReadPicture& read : native.pictures) {
    // A negative offset stays -1 instead of being shifted by base, which could turn it into a
    // plausible file position; with base 100, offset 40 becomes 140.
    AddReadPicture(state, std::move(read.picture), read.offset < 0 ? -1 : base + read.offset, read.zlib);
  }
}

}  // namespace audioinfo
