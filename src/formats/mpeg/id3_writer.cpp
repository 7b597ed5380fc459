#include "formats/mpeg/id3_writer.h"

#include <cstring>
#include <new>

#include "formats/mpeg/id3v1.h"
#include "platform/file.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

constexpr std::size_t kPadding = 966;
constexpr std::uint64_t kLargestTagSize = 0x0FFFFFFF;  // four 7-bit digits

std::u16string Text(const AutomationString& text) { return text ? *text : std::u16string(); }

bool IsEmptyRequest(const TagWriteRequest& r) {
  return Text(r.title).empty() && Text(r.artist).empty() && Text(r.album).empty() && Text(r.comments).empty() &&
         r.track == 0 && r.year == 0 && r.genre == 12;
}

void CopyFirst30(std::array<char, 31>& field, const AutomationString& text) {
  std::string bytes = ToAnsi(text);
  field.fill(0);
  std::memcpy(field.data(), bytes.data(), std::min<std::size_t>(bytes.size(), 30));
}

// In place: the block at the end is replaced, appended, or cut off when the
// request is empty. The audio before it is never written.
void WriteId3v1(const TagWriteRequest& r) {
  auto file = File::Open(r.fileName, File::Access::ReadWrite);
  if (!file) return;
  std::int64_t size = file->Size();
  if (size < 0) return;
  Id3v1Block old{};
  bool present = size >= static_cast<std::int64_t>(kId3v1Size) &&
                 file->ReadAt(size - static_cast<std::int64_t>(kId3v1Size), old.data(), old.size()) ==
                     static_cast<std::int64_t>(kId3v1Size) &&
                 std::memcmp(old.data(), "TAG", 3) == 0;
  std::int64_t at = present ? size - static_cast<std::int64_t>(kId3v1Size) : size;
  if (IsEmptyRequest(r)) {
    if (at > 0 && at != size) file->Truncate(at);
    file->Close();
    return;
  }
  Id3v1Tag tag;
  CopyFirst30(tag.album, r.album);
  CopyFirst30(tag.artist, r.artist);
  CopyFirst30(tag.comment, r.comments);
  CopyFirst30(tag.title, r.title);
  tag.year = r.year;
  tag.track = r.track;
  tag.genre = static_cast<std::uint8_t>(r.genre % 255);
  Id3v1Block block = BuildId3v1(tag);
  if (!file->WriteAt(at, block.data(), block.size())) {
    // Put back what was there: the old tag, or the old length.
    if (present) file->WriteAt(at, old.data(), old.size());
    else file->Truncate(size);
  }
  file->Close();
}

std::string DecimalOrZero(std::int32_t value) { return value < 0 ? "0" : std::to_string(value); }

void WriteId3v2(const TagWriteRequest& r) {
  std::array<std::u16string, kId3FrameCount> texts{};
  auto set = [&](int index, const AutomationString& value) {
    if (value) texts[static_cast<std::size_t>(index)] = *value;
  };
  set(kFrameTitle, r.title);
  set(kFrameArtist, r.artist);
  set(kFrameComments, r.comments);
  set(kFrameAlbum, r.album);
  set(kFrameComposer, r.composer);
  set(kFrameUrl, r.url);
  set(kFrameEncodedBy, r.encodedBy);
  set(kFrameCopyright, r.copyright);
  set(kFrameGenre, r.genreText);
  set(kFrameOriginalArtist, r.originalArtist);
  texts[kFrameYear] = FromAnsi(DecimalOrZero(r.year));
  texts[kFrameTrack] = FromAnsi(DecimalOrZero(r.track));
  WriteId3v2Tag(r.fileName, texts);
}

void PutBigEndian32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

}  // namespace

std::vector<unsigned char> BuildId3v2Tag(const std::array<std::u16string, kId3FrameCount>& frameTexts) {
  std::array<std::string, kId3FrameCount> bytes;
  std::uint64_t total = 10 + 956;
  for (std::size_t i = 0; i < kId3FrameCount; ++i) {
    bytes[i] = ToAnsi(std::u16string_view(frameTexts[i]));
    total += 10 + static_cast<std::uint64_t>(Id3FrameTable[i].prefixLength) + bytes[i].size();
  }
  if (total > kLargestTagSize) return {};
  std::vector<unsigned char> tag;
  tag.reserve(static_cast<std::size_t>(total) + 10);
  tag.insert(tag.end(), {'I', 'D', '3', 3, 0, 0});
  for (int shift : {21, 14, 7, 0}) tag.push_back(static_cast<unsigned char>((total >> shift) & 0x7F));
  for (std::size_t i = 0; i < kId3FrameCount; ++i) {
    const Id3FrameEntry& entry = Id3FrameTable[i];
    tag.insert(tag.end(), entry.identifier.begin(), entry.identifier.end());
    PutBigEndian32(tag, static_cast<std::uint32_t>(entry.prefixLength + bytes[i].size()));
    tag.insert(tag.end(), {0, 0});
    // Encoding ISO-8859-1; "COMM" adds language and an empty description,
    // "WXXX" an empty description.
    if (entry.identifier == "COMM") tag.insert(tag.end(), {0, 'e', 'n', 'g', 0});
    else if (entry.identifier == "WXXX") tag.insert(tag.end(), {0, 0});
    else tag.push_back(0);
    tag.insert(tag.end(), bytes[i].begin(), bytes[i].end());
  }
  tag.insert(tag.end(), kPadding, 0);
  return tag;
}

bool WriteId3v2Tag(const Path& path, const std::array<std::u16string, kId3FrameCount>& frameTexts) {
  std::vector<unsigned char> tag = BuildId3v2Tag(frameTexts);
  if (tag.empty()) return false;
  auto original = File::Open(path, File::Access::Read);
  if (!original) return false;
  std::int64_t size = original->Size();
  if (size < 0) return false;
  // Only an ID3v2.3 tag is replaced; any other stays behind the new one.
  Id3v2Tag old;
  std::int64_t oldLength = ReadId3v2Header(*original, old) ? old.tagSize : 0;
  auto replacement = ReplacementFile::CreateBeside(path);
  if (!replacement) return false;
  File& out = replacement->file();
  if (!out.WriteAt(0, tag.data(), tag.size())) return false;
  if (!CopyFileRange(*original, oldLength, out, static_cast<std::int64_t>(tag.size()), size - oldLength)) return false;
  original->Close();
  return replacement->Commit();
}

void WriteMpegTags(const TagWriteRequest& request) {
  if (request.tagVersion == 1) WriteId3v1(request);
  else if (request.tagVersion == 2) WriteId3v2(request);
}

void WriteMpegFile(AudioState& state, const Path& path) {
  try {
    TagWriteRequest r;
    r.fileName = path;
    r.tagVersion = state.mp3TagInfoVersion;
    r.title = state.infoTitle;
    r.artist = state.infoArtist;
    r.album = state.infoAlbum;
    r.year = state.infoYear;
    r.comments = state.infoComments;
    r.track = state.infoTrack;
    r.genre = state.infoGenre;
    r.genreText = state.infoGenreS;
    r.composer = state.infoComposer;
    r.url = state.infoURL;
    r.encodedBy = state.infoEncodedBy;
    r.copyright = state.infoCopyright;
    r.originalArtist = state.infoOriginalArtist;
    WriteMpegTags(r);
  } catch (const std::bad_alloc&) {
    // Nothing was replaced: the original stays.
  }
}

}  // namespace audioinfo
