#include "formats/mpc/mpc_tag.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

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

}  // namespace

void FillMpcTagFields(const AudioState& state, MpcTagFields& tag) {
  FillField(tag.title, ToAnsi(state.infoTitle));
  FillField(tag.artist, ToAnsi(state.infoArtist));
  FillField(tag.album, ToAnsi(state.infoAlbum));
  FillField(tag.comment, ToAnsi(state.infoComments));
  // A year of more than four characters keeps its first four.
  FillField(tag.year, std::to_string(state.infoYear));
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

std::optional<PatchPlan> PlanMpcTagSave(const MpcStreamInfo& info, const AudioState& state, Diagnostics& diagnostics,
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
  FilePatch patch;
  // The tags begin where the stream ends: the APEv2 tag, then the ID3v1
  // tag, so the two never overlap whatever their new sizes.
  patch.offset = info.streamEnd;
  if (info.apeTag) {
    patch.bytes = BuildApeTag(MergeApeItems(info.apeTag->items, state), info.apeTag->place.hasHeader);
  } else if (info.header.sv8) {
    // Version 8 keeps its text in APEv2: a stream without a tag gets one.
    // Before an ID3v1 tag it goes without its header, whose "AP" some
    // decoders take for an audio packet when the footer is not at the end.
    patch.bytes = BuildApeTag(MergeApeItems({}, state), !info.hasTag);
  }
  // Version 8 streams carry APEv2 alone: an ID3v1 tag is kept up to date
  // where one is, never added (after an APEv2 tag it makes some decoders
  // take the APEv2 tag for audio).
  if (!info.header.sv8 || info.hasTag) {
    MpcTagFields fields;
    FillMpcTagFields(state, fields);
    const Id3v1Block block = BuildMpcTag(fields);
    // Beside an APEv2 tag, which holds the text whole, ID3v1 is a summary.
    const bool apeTagWritten = !patch.bytes.empty();
    if (!apeTagWritten) NoteId3v1Losses(block, state, diagnostics);
    patch.bytes.insert(patch.bytes.end(), block.begin(), block.end());
  }
  const std::int64_t newLength = patch.offset + static_cast<std::int64_t>(patch.bytes.size());
  // The bytes past the old end are a patch of their own, so that they are
  // written first and a full disk is met before an old byte changes.
  const std::int64_t oldEnd = info.header.fileLength;
  PatchPlan plan{{}, newLength};
  if (patch.offset < oldEnd && newLength > oldEnd) {
    const auto split = static_cast<std::ptrdiff_t>(oldEnd - patch.offset);
    plan.patches.push_back(FilePatch{oldEnd, {patch.bytes.begin() + split, patch.bytes.end()}});
    patch.bytes.resize(static_cast<std::size_t>(split));
  }
  plan.patches.insert(plan.patches.begin(), std::move(patch));
  return plan;
}

WriteOutcome WriteMpcTag(File& file, const MpcStreamInfo& info, AudioState& state) {
  std::string whyNot;
  std::optional<PatchPlan> plan = PlanMpcTagSave(info, state, state.diagnostics, whyNot);
  if (!plan) return WriteOutcome::Refused(whyNot);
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
