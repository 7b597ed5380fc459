#include "formats/mpc/mpc_tag.h"

#include "formats/tags/apev2_model.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "formats/tags/apev2_model.h"
#include "model/genre_table.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

constexpr std::size_t kTitleAt = 3, kArtistAt = 33, kAlbumAt = 63, kYearAt = 93, kCommentAt = 97;
constexpr std::size_t kGenreAt = 127;

// The first bytes of a text that fit the field, the rest zero; the field's
// last byte stays the terminator.
template <std::size_t N>
void FillField(std::array<char, N>& field, std::string_view text) {
  field.fill(0);
  std::memcpy(field.data(), text.data(), std::min(text.size(), N - 1));
}

template <std::size_t N>
void PutField(Id3v1Block& block, std::size_t at, const std::array<char, N>& field, std::size_t width) {
  std::memcpy(block.data() + at, field.data(), width);
}

std::u16string_view BeforeZero(const AutomationString& text) {
  if (!text) return {};
  std::u16string_view view = *text;
  return view.substr(0, view.find(u'\0'));
}

template <std::size_t N>
std::u16string FieldText(const std::array<char, N>& field) {
  return FromAnsi(std::string_view(field.data(), ::strnlen(field.data(), field.size())));
}

// Where the block reads back other than the state (a text longer than its
// field or with characters the code page lacks, a year of more than four
// characters), the file keeps less than the host set: say so.
void NoteId3v1Losses(const Id3v1Block& block, const AudioState& state, Diagnostics& diagnostics) {
  MpcTagFields back;
  ParseMpcTag(block.data(), back);
  const struct {
    const char* name;
    const AutomationString& wanted;
    std::u16string kept;
  } texts[] = {{"title", state.infoTitle, FieldText(back.title)},
               {"artist", state.infoArtist, FieldText(back.artist)},
               {"album", state.infoAlbum, FieldText(back.album)},
               {"comment", state.infoComments, FieldText(back.comment)}};
  for (const auto& text : texts) {
    if (BeforeZero(text.wanted) == text.kept) continue;
    diagnostics.Note("id3v1-field-lost", -1, [&] {
      return std::string("ID3v1 can't hold the whole ") + text.name + " \"" + Utf16ToUtf8(BeforeZero(text.wanted)) +
             "\": it keeps \"" + Utf16ToUtf8(text.kept) + "\"";
    });
  }
  const std::int32_t year = ParseLeadingInteger(std::string_view(back.year.data(), 4));
  if (year != state.infoYear) {
    diagnostics.Note("id3v1-field-lost", -1, [&] {
      return "ID3v1 can't hold the year " + std::to_string(state.infoYear) + ": it keeps " + std::to_string(year);
    });
  }
}

std::u16string TagText(const char* field, std::size_t width) { return FromAnsi(std::string_view(field, width)); }

// The text fields the state and an APEv2 tag share with ID3v1 or not.
struct TextField {
  InfoField field;
  AutomationString AudioState::*member;
};
constexpr TextField kTextFields[] = {
    {InfoField::Title, &AudioState::infoTitle},         {InfoField::Artist, &AudioState::infoArtist},
    {InfoField::Album, &AudioState::infoAlbum},         {InfoField::Comments, &AudioState::infoComments},
    {InfoField::Copyright, &AudioState::infoCopyright}, {InfoField::Composer, &AudioState::infoComposer},
    {InfoField::URL, &AudioState::infoURL},             {InfoField::EncodedBy, &AudioState::infoEncodedBy},
    {InfoField::OriginalArtist, &AudioState::infoOriginalArtist}, {InfoField::GenreText, &AudioState::infoGenreS},
};

void Set(MpcFieldEdits& edits, InfoField field) { edits.fields.set(static_cast<std::size_t>(field)); }

bool SameAscii(std::string_view a, std::u16string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char16_t y) { return char16_t(x) == y; });
}

// True when ID3v1 holds the changed fields whole (what it has no field for
// must be empty), so that a file with no APEv2 tag loses nothing to it.
bool Id3v1HoldsTheEdits(const AudioState& state, const MpcFieldEdits& edits) {
  const Id3v1Block block = BuildMpcTag([&] {
    MpcTagFields f;
    FillMpcTagFields(state, f);
    return f;
  }());
  MpcTagFields back;
  ParseMpcTag(block.data(), back);
  const struct {
    InfoField field;
    const AutomationString& text;
    std::u16string kept;
  } held[] = {{InfoField::Title, state.infoTitle, FieldText(back.title)},
              {InfoField::Artist, state.infoArtist, FieldText(back.artist)},
              {InfoField::Album, state.infoAlbum, FieldText(back.album)},
              {InfoField::Comments, state.infoComments, FieldText(back.comment)}};
  // A new track number takes the comment's last two bytes.
  const bool trackCutsComment = edits.Changed(InfoField::Track) && (state.infoTrack & 0xFF) != 0;
  for (const auto& h : held) {
    const bool affected = edits.Changed(h.field) || (h.field == InfoField::Comments && trackCutsComment);
    if (affected && BeforeZero(h.text) != h.kept) return false;
  }
  for (InfoField field : {InfoField::Copyright, InfoField::Composer, InfoField::URL, InfoField::EncodedBy,
                         InfoField::OriginalArtist}) {
    for (const TextField& t : kTextFields) {
      if (t.field == field && edits.Changed(field) && !BeforeZero(state.*t.member).empty()) return false;
    }
  }
  // A genre text ID3v1 holds only as the name of its genre number.
  const std::u16string_view genreText = BeforeZero(state.infoGenreS);
  if (edits.Changed(InfoField::GenreText) && !genreText.empty() && !SameAscii(GenreName(state.infoGenre), genreText)) {
    return false;
  }
  if (edits.Changed(InfoField::Year) && (state.infoYear < 0 || state.infoYear > 9999)) return false;
  if (edits.Changed(InfoField::Track) && (state.infoTrack < 0 || state.infoTrack > 255)) return false;
  return true;
}

// True when a changed field has a value to write.
bool AnyValueToWrite(const AudioState& state, const MpcFieldEdits& edits) {
  for (const TextField& t : kTextFields) {
    if (edits.Changed(t.field) && !BeforeZero(state.*t.member).empty()) return true;
  }
  return (edits.Changed(InfoField::Year) && state.infoYear > 0) ||
         (edits.Changed(InfoField::Track) && (state.infoTrack & 0xFF) != 0) ||
         (edits.Changed(InfoField::Genre) && state.infoGenre >= 0 && state.infoGenre <= 147);
}

template <std::size_t N>
void PutText(Id3v1Block& block, std::size_t at, std::size_t width, const AutomationString& text) {
  std::array<char, N> field{};
  FillField(field, ToAnsi(text));
  std::memcpy(block.data() + at, field.data(), width);
}

// The old ID3v1 block with the changed fields' bytes replaced.
Id3v1Block EditedId3v1(Id3v1Block block, const AudioState& state, const MpcFieldEdits& edits) {
  if (edits.Changed(InfoField::Title)) PutText<31>(block, kTitleAt, 30, state.infoTitle);
  if (edits.Changed(InfoField::Artist)) PutText<31>(block, kArtistAt, 30, state.infoArtist);
  if (edits.Changed(InfoField::Album)) PutText<31>(block, kAlbumAt, 30, state.infoAlbum);
  if (edits.Changed(InfoField::Year)) {
    std::array<char, 5> year{};
    if (state.infoYear > 0) FillField(year, std::to_string(state.infoYear));
    std::memcpy(block.data() + kYearAt, year.data(), 4);
  }
  // The track number takes the comment's last two bytes (ID3v1.1).
  const bool hadTrack = block[kCommentAt + 28] == 0 && block[kCommentAt + 29] != 0;
  const std::uint8_t track = edits.Changed(InfoField::Track) ? static_cast<std::uint8_t>(state.infoTrack & 0xFF)
                                                            : (hadTrack ? block[kCommentAt + 29] : 0);
  if (edits.Changed(InfoField::Comments)) PutText<31>(block, kCommentAt, track != 0 ? 28 : 30, state.infoComments);
  if (track != 0) {
    block[kCommentAt + 28] = 0;
    block[kCommentAt + 29] = track;
  } else if (hadTrack && edits.Changed(InfoField::Track)) {
    block[kCommentAt + 29] = 0;
  }
  if (edits.Changed(InfoField::Genre)) block[kGenreAt] = static_cast<std::uint8_t>(state.infoGenre & 0xFF);
  return block;
}

}  // namespace

void ReadMpcTagText(const MpcStreamInfo& info, AudioState& state) {
  if (info.apeTag) {
    ReadApeTagFields(info.apeTag->items, state);
    return;
  }

  const MpcTagFields& tag = info.tag;
  state.infoTitle = TagText(tag.title.data(), 30);
  state.infoArtist = TagText(tag.artist.data(), 30);
  state.infoAlbum = TagText(tag.album.data(), 30);
  state.infoComments = TagText(tag.comment.data(), 30);
  state.infoYear = ParseLeadingInteger(std::string_view(tag.year.data(), 4));
  state.infoGenre = tag.genre <= 147 ? tag.genre : GenreOther;
  ReadApeTagModelFromFields(state);  // the APEv2 tag a save with more to hold adds
}

MpcFieldEdits MpcEditsAgainstFile(const MpcStreamInfo& info, const AudioState& state) {
  AudioState read;
  ReadMpcTagText(info, read);
  MpcFieldEdits edits;
  for (const TextField& t : kTextFields) {
    if (BeforeZero(state.*t.member) != BeforeZero(read.*t.member)) Set(edits, t.field);
  }
  if (state.infoGenre != read.infoGenre) Set(edits, InfoField::Genre);
  if (state.infoYear != read.infoYear) Set(edits, InfoField::Year);
  if (state.infoTrack != read.infoTrack) Set(edits, InfoField::Track);
  return edits;
}

MpcFieldEdits MpcSaveEdits(const MpcStreamInfo& info, const AudioState& state) {
  MpcFieldEdits edits = MpcEditsAgainstFile(info, state);
  const SaveEdits& saved = SaveEditsOf(state);
  if (saved.sameFile) edits.fields &= saved.fields;
  edits.tags = HasApeTagModelEdits(state);
  return edits;
}

void FillMpcTagFields(const AudioState& state, MpcTagFields& tag) {
  FillField(tag.title, ToAnsi(state.infoTitle));
  FillField(tag.artist, ToAnsi(state.infoArtist));
  FillField(tag.album, ToAnsi(state.infoAlbum));
  FillField(tag.comment, ToAnsi(state.infoComments));
  // A year of more than four characters keeps its first four.
  FillField(tag.year, state.infoYear > 0 ? std::to_string(state.infoYear) : std::string());
  tag.track = static_cast<std::uint8_t>(state.infoTrack & 0xFF);
  tag.genre = static_cast<std::uint8_t>(state.infoGenre & 0xFF);
}

Id3v1Block BuildMpcTag(const MpcTagFields& tag) {
  Id3v1Block block{};
  std::memcpy(block.data(), "TAG", 3);
  PutField(block, kTitleAt, tag.title, 30);
  PutField(block, kArtistAt, tag.artist, 30);
  PutField(block, kAlbumAt, tag.album, 30);
  PutField(block, kYearAt, tag.year, 4);
  if (tag.track != 0) {
    PutField(block, kCommentAt, tag.comment, 28);
    block[kCommentAt + 28] = 0;
    block[kCommentAt + 29] = tag.track;
  } else {
    PutField(block, kCommentAt, tag.comment, 30);
  }
  block[kGenreAt] = tag.genre;
  return block;
}

std::optional<PatchPlan> PlanMpcTagSave(const MpcStreamInfo& info, const std::optional<Id3v1Block>& oldTag,
                                       const AudioState& state, const MpcFieldEdits& edits, Diagnostics& diagnostics,
                                       std::string& whyNot) {
  // A tag after a header shorter than its 12 bytes would become part of it.
  if (info.header.fileLength - info.streamStart < static_cast<std::int64_t>(kMpcHeaderBytes)) {
    whyNot = "the Musepack stream is shorter than its header";
    return std::nullopt;
  }
  if (info.apeTagDamaged) {
    whyNot = "the APEv2 tag is damaged";
    return std::nullopt;
  }
  const std::int64_t oldEnd = info.header.fileLength;
  PatchPlan plan{{}, oldEnd};
  if (!edits.Any()) return plan;
  const bool hasTag = info.hasTag && oldTag.has_value();
  FilePatch patch;
  // The tags begin where the stream ends: the APEv2 tag, then the ID3v1
  // tag, so the two never overlap whatever their new sizes.
  patch.offset = info.streamEnd;
  if (info.apeTag) {
    patch.bytes = BuildApeTag(MergeApeItems(info.apeTag->items, state), info.apeTag->place.hasHeader);
  } else if (info.header.sv8 || edits.tags || !Id3v1HoldsTheEdits(state, edits)) {
    // Version 8 keeps its text in APEv2, and so does a stream whose new
    // values ID3v1 can't hold. Before an ID3v1 tag a version 8 tag goes
    // without its header, whose "AP" some decoders take for an audio packet
    // when the footer is not at the end.
    patch.bytes = BuildApeTag(MergeApeItems({}, state), !(info.header.sv8 && hasTag));
  }
  const bool apeTagWritten = !patch.bytes.empty();
  if (hasTag) {
    const Id3v1Block block = EditedId3v1(*oldTag, state, edits);
    patch.bytes.insert(patch.bytes.end(), block.begin(), block.end());
  } else if (!apeTagWritten && AnyValueToWrite(state, edits)) {
    // ID3v1 is all the file keeps: it is added only with something to hold.
    MpcTagFields fields;
    FillMpcTagFields(state, fields);
    const Id3v1Block block = BuildMpcTag(fields);
    NoteId3v1Losses(block, state, diagnostics);
    patch.bytes.insert(patch.bytes.end(), block.begin(), block.end());
  }
  const std::int64_t newLength = patch.offset + static_cast<std::int64_t>(patch.bytes.size());
  plan.newLength = newLength;
  // The bytes past the old end are a patch of their own, so that they are
  // written first and a full disk is met before an old byte changes.
  if (patch.offset < oldEnd && newLength > oldEnd) {
    const auto split = static_cast<std::ptrdiff_t>(oldEnd - patch.offset);
    plan.patches.push_back(FilePatch{oldEnd, {patch.bytes.begin() + split, patch.bytes.end()}});
    patch.bytes.resize(static_cast<std::size_t>(split));
  }
  if (!patch.bytes.empty() || newLength != oldEnd) plan.patches.insert(plan.patches.begin(), std::move(patch));
  return plan;
}

WriteOutcome WriteMpcTag(File& file, const MpcStreamInfo& info, AudioState& state) {
  std::optional<Id3v1Block> oldTag;
  if (info.hasTag) {
    Id3v1Block block{};
    errno = 0;
    if (file.ReadAt(info.header.fileLength - kId3v1Size, block.data(), block.size()) !=
        static_cast<std::int64_t>(block.size())) {
      return WriteOutcome::SystemError(errno != 0 ? errno : EIO, "reading the old ID3v1 tag");
    }
    oldTag = block;
  }
  std::string whyNot;
  std::optional<PatchPlan> plan =
      PlanMpcTagSave(info, oldTag, state, MpcSaveEdits(info, state), state.diagnostics, whyNot);
  if (!plan) return WriteOutcome::Refused(whyNot);
  if (plan->patches.empty()) return WriteOutcome::Success();
  // Tags that already hold these bytes are not written again.
  const FilePatch& patch = plan->patches.front();
  if (plan->newLength == info.header.fileLength && plan->patches.size() == 1) {
    std::vector<std::uint8_t> old(patch.bytes.size());
    errno = 0;
    const std::int64_t got = file.ReadAt(patch.offset, old.data(), old.size());
    if (got < 0) return WriteOutcome::SystemError(errno != 0 ? errno : EIO, "reading the old tags");
    if (old == patch.bytes) return WriteOutcome::Success();
  }
  return ApplyFilePatches(file, *plan);
}

}  // namespace audioinfo
