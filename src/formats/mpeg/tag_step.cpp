// The tag step of the analysis: the ID3v1 tag at the end of the file always,
// the ID3v2.3 tag at its start when the tag version is 2.
#include "formats/mpeg/mpeg_analyzer.h"
#include "platform/file.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

void ClearTagFields(MpegAnalyzer& a) {
  for (std::u16string* text : {&a.tagTitle, &a.tagArtist, &a.tagAlbum, &a.tagComments, &a.tagComposer, &a.tagURL,
                               &a.tagEncodedBy, &a.tagCopyright, &a.tagGenreText, &a.tagOriginalArtist}) {
    text->clear();
  }
  a.tagGenre = a.tagYear = a.tagTrack = 0;
}

std::u16string FieldText(const std::array<char, 31>& field) { return FromAnsi(TagFieldText(field)); }

void ReadId3v1Part(const File& file, int tagVersion, MpegAnalyzer& a) {
  std::int64_t size = file.Size();
  Id3v1Block block{};
  a.hasId3v1 = size >= static_cast<std::int64_t>(kId3v1Size) &&
               file.ReadAt(size - static_cast<std::int64_t>(kId3v1Size), block.data(), block.size()) ==
                   static_cast<std::int64_t>(kId3v1Size) &&
               ParseId3v1(block, a.id3v1);
  if (tagVersion != 1) return;
  ClearTagFields(a);
  if (!a.hasId3v1) return;
  a.tagAlbum = FieldText(a.id3v1.album);
  a.tagArtist = FieldText(a.id3v1.artist);
  a.tagComments = FieldText(a.id3v1.comment);
  a.tagTitle = FieldText(a.id3v1.title);
  a.tagGenre = a.id3v1.genre;
  a.tagYear = a.id3v1.year;
  a.tagTrack = a.id3v1.track > 0 ? a.id3v1.track : 0;
}

void ReadId3v2Part(const File& file, MpegAnalyzer& a) {
  a.hasId3v2 = ReadId3v2Tag(file, a.id3v2);
  ClearTagFields(a);
  if (!a.hasId3v2) return;
  const auto& t = a.id3v2.frameTexts;
  a.tagAlbum = t[kFrameAlbum];
  a.tagArtist = t[kFrameArtist];
  a.tagComments = t[kFrameComments];
  a.tagTitle = t[kFrameTitle];
  a.tagGenreText = t[kFrameGenre];
  a.tagGenre = GenreFromText(ToAnsi(std::u16string_view(t[kFrameGenre])));
  a.tagYear = ParseLeadingInteger(ToAnsi(std::u16string_view(t[kFrameYear])));
  a.tagTrack = ParseLeadingInteger(ToAnsi(std::u16string_view(t[kFrameTrack])));
  a.tagComposer = t[kFrameComposer];
  a.tagURL = t[kFrameUrl];
  a.tagEncodedBy = t[kFrameEncodedBy];
  a.tagCopyright = t[kFrameCopyright];
  a.tagOriginalArtist = t[kFrameOriginalArtist];
}

}  // namespace

void ReadMpegTags(const File& file, int tagVersion, MpegAnalyzer& a) {
  ReadId3v1Part(file, tagVersion, a);
  if (tagVersion == 2) ReadId3v2Part(file, a);
}

}  // namespace audioinfo
