#include "formats/mp4/mp4_save_plan.h"

#include <algorithm>
#include <cstring>

#include "formats/mp4/mp4_audio_track.h"
#include "formats/mp4/mp4_chapters.h"
#include "formats/mp4/mp4_fragments.h"
#include "formats/mp4/mp4_ilst.h"
#include "formats/mp4/mp4_ilst_tags.h"
#include "formats/mp4/mp4_moov_edit.h"
#include "model/read_snapshot.h"
#include "formats/tags/tag_model_save.h"

namespace audioinfo {
namespace {

Mp4SavePlan Refusal(std::string why) {
  Mp4SavePlan plan;
  plan.outcome = WriteOutcome::Refused(std::move(why));
  return plan;
}

void AddSizePatches(const Mp4MoovEdit& edit, PatchPlan& patches) {
  for (const Mp4MoovEdit::SizeField& field : edit.sizes) {
    FilePatch patch{field.at, std::vector<std::uint8_t>(static_cast<std::size_t>(field.width))};
    if (field.width == 4) StoreBe32(patch.bytes.data(), static_cast<std::uint32_t>(field.value));
    else StoreBe64(patch.bytes.data(), field.value);
    patches.patches.push_back(std::move(patch));
  }
}

// The new bytes from the start of the replaced range to the end of the moov.
FilePatch EditAndRest(const Mp4File& file, const Mp4MoovEdit& edit) {
  FilePatch patch{edit.replaceBegin, edit.insert};
  const auto& bytes = file.moov.bytes();
  auto from = static_cast<std::ptrdiff_t>(edit.replaceEnd - file.moov.base());
  patch.bytes.insert(patch.bytes.end(), bytes.begin() + from, bytes.end());
  return patch;
}

// The free boxes right after the moov, as one run of bytes.
std::int64_t FreeAfterMoov(const Mp4File& file) {
  std::int64_t room = 0;
  for (std::size_t i = file.moovIndex + 1; i < file.top.size() && IsFreeSpace(file.top[i].type); ++i) {
    room += file.top[i].size;
  }
  return room;
}

// The new ilst fills the room it had: the rest becomes a free box (a rest
// of 1 to 7 bytes can't be one).
bool PlanInRoom(const Mp4File& file, const std::vector<std::uint8_t>& ilst, Mp4SavePlan& plan, std::string& error) {
  const std::int64_t room = RoomOfIlst(file);
  const auto size = static_cast<std::int64_t>(ilst.size());
  if (room == 0 || !(size == room || room - size >= 8)) return false;
  auto edit = EditForIlst(file, ilst, size == room ? -1 : room - size - 8, error);
  if (!edit || edit->growth != 0) return false;
  plan.patches.patches.push_back({edit->replaceBegin, edit->insert});
  return true;
}

// The moov is the last box: it grows (or shrinks) where it is.
bool PlanAtEnd(const Mp4File& file, const std::vector<std::uint8_t>& ilst, Mp4SavePlan& plan, std::string& error) {
  if (file.moovIndex + 1 != file.top.size()) return false;
  auto edit = EditForIlst(file, ilst, kMp4Padding, error);
  if (!edit) return false;
  AddSizePatches(*edit, plan.patches);
  plan.patches.patches.push_back(EditAndRest(file, *edit));
  plan.patches.newLength = file.moovBox().end() + edit->growth;
  return true;
}

// Free boxes after the moov take its growth.
bool PlanIntoFreeAfter(const Mp4File& file, const std::vector<std::uint8_t>& ilst, Mp4SavePlan& plan,
                       std::string& error) {
  const std::int64_t free = FreeAfterMoov(file);
  if (free == 0) return false;
  const bool grows = static_cast<std::int64_t>(ilst.size()) > RoomOfIlst(file);
  for (std::int64_t padding : {kMp4Padding, grows ? std::int64_t{-1} : std::int64_t{0}}) {
    auto edit = EditForIlst(file, ilst, padding, error);
    if (!edit) return false;
    const std::int64_t left = free - edit->growth;
    if (edit->growth < 0 || !(left == 0 || left >= 8)) continue;
    AddSizePatches(*edit, plan.patches);
    plan.patches.patches.push_back(EditAndRest(file, *edit));
    if (left > 0) {
      std::vector<std::uint8_t> header(8);
      StoreBe32(header.data(), static_cast<std::uint32_t>(left));
      StoreBe32(header.data() + 4, kFree);
      plan.patches.patches.push_back({file.moovBox().end() + edit->growth, std::move(header)});
    }
    return true;
  }
  return false;
}

// A new file: the moov grows and what follows it moves.
bool PlanRewrite(const Mp4File& file, const ByteSource& source, const std::vector<std::uint8_t>& ilst,
                 Mp4SavePlan& plan, std::string& error) {
  auto edit = EditForIlst(file, ilst, kMp4Padding, error);
  if (!edit) return false;
  const std::int64_t shift = edit->growth;
  auto moov = edit->NewMoov(file, shift, error);
  if (!moov) return false;
  auto fields = OffsetFieldsAfterMoov(file, source, error);
  if (!fields) return false;
  const std::int64_t moovEnd = file.moovBox().end();
  for (const Mp4OffsetField& field : *fields) {
    if (static_cast<std::int64_t>(field.value) < moovEnd) continue;
    std::uint64_t moved = field.value + static_cast<std::uint64_t>(shift);
    FilePatch patch{field.at + shift, std::vector<std::uint8_t>(static_cast<std::size_t>(field.width))};
    if (field.width == 4 && moved > 0xFFFFFFFFu) {
      error = "a fragment offset would pass 4 GiB, which its 32-bit field can't hold";
      return false;
    }
    if (field.width == 4) StoreBe32(patch.bytes.data(), static_cast<std::uint32_t>(moved));
    else StoreBe64(patch.bytes.data(), moved);
    plan.movedOffsets.push_back(std::move(patch));
  }
  plan.rewrite = true;
  plan.moovBegin = file.moovBox().offset;
  plan.moovEnd = moovEnd;
  plan.newMoov = std::move(*moov);
  return true;
}

// Whether the state's cues are the chapters as a read gives them.
bool CuesAreTheChapters(const Mp4File& file, const ByteSource& source, const Mp4AudioTrack& track,
                        const AudioState& state) {
  Diagnostics quiet;
  AudioState chapters;
  AddChapterCues(ReadMp4Chapters(file, source, track, quiet), track.rate, chapters);
  const auto& read = chapters.cues.cues();
  const auto& held = state.cues.cues();
  return std::equal(read.begin(), read.end(), held.begin(), held.end(), [](const CuePoint& a, const CuePoint& b) {
    return a.position == b.position && a.length == b.length && a.label == b.label;
  });
}

// The property names of the fields the running save is to write.
std::vector<std::string_view> EditedFields(const AudioState& state) {
  const SaveEdits& edits = SaveEditsOf(state);
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < kInfoFieldCount; ++i) {
    if (edits.fields.test(i)) names.push_back(PropertyNameOf(static_cast<InfoField>(i)));
  }
  return names;
}

}  // namespace

Mp4SavePlan PlanMp4Save(const ByteSource& source, const AudioState& state) {
  std::string error;
  auto file = OpenMp4File(source, error);
  if (!file) return Refusal("not an MP4 file that can be written: " + error);
  auto track = ReadMp4AudioTrack(*file, source, error, Mp4Totals::Skip);
  if (!track) return Refusal("not an MP4 audio file: " + error);
  const std::vector<Mp4Item> items = ParseIlst(file->moov, file->moov.Find(0, {kUdta, kMeta, kIlst}));
  Mp4SavePlan plan;
  plan.cuesNotWritten = SaveEditsOf(state).cues && !CuesAreTheChapters(*file, source, *track, state);
  // The tag model's entries, when the read gave them, hold every field's
  // change (folded in before the save): they are what is written.
  const bool tagModel = SaveWritesTagModel(state, TagFamily::Mp4);
  const std::vector<std::string_view> edited = EditedFields(state);
  IlstChange change = tagModel ? IlstWithTagEdits(items, state) : IlstChange{};
  if (!change.refusal.empty()) return Refusal(std::move(change.refusal));
  if (!tagModel && AnyFieldChanged(items, state, &edited)) change.ilst = BuildIlst(items, state, &edited);
  if (!change.ilst) {
    plan.nothingToWrite = true;
    return plan;
  }
  const std::vector<std::uint8_t> ilst = std::move(*change.ilst);
  if (PlanInRoom(*file, ilst, plan, error) || PlanAtEnd(*file, ilst, plan, error) ||
      PlanIntoFreeAfter(*file, ilst, plan, error)) {
    return plan;
  }
  plan.patches = {};
  if (!error.empty()) return Refusal("the tags can't be written into this file: " + error);
  if (!PlanRewrite(*file, source, ilst, plan, error)) return Refusal("the tags can't be written into this file: " + error);
  return plan;
}

std::vector<std::uint8_t> ApplyMp4SavePlan(ByteSpan old, const Mp4SavePlan& plan) {
  std::vector<std::uint8_t> out;
  if (plan.rewrite) {
    out.assign(old.begin(), old.begin() + plan.moovBegin);
    out.insert(out.end(), plan.newMoov.begin(), plan.newMoov.end());
    out.insert(out.end(), old.begin() + plan.moovEnd, old.end());
    for (const FilePatch& patch : plan.movedOffsets) {
      std::memcpy(out.data() + patch.offset, patch.bytes.data(), patch.bytes.size());
    }
    return out;
  }
  out.assign(old.begin(), old.end());
  for (const FilePatch& patch : plan.patches.patches) {
    const auto end = static_cast<std::size_t>(patch.offset) + patch.bytes.size();
    if (out.size() < end) out.resize(end);
    std::memcpy(out.data() + patch.offset, patch.bytes.data(), patch.bytes.size());
  }
  if (plan.patches.newLength >= 0) out.resize(static_cast<std::size_t>(plan.patches.newLength));
  return out;
}

}  // namespace audioinfo
