#include "formats/mp4/mp4_save_plan.h"

#include <algorithm>
#include <cstring>

#include "formats/mp4/mp4_audio_track.h"
#include "formats/mp4/mp4_chapter_writer.h"
#include "formats/mp4/mp4_chapters.h"
#include "formats/mp4/mp4_fragments.h"
#include "formats/mp4/mp4_ilst.h"
#include "formats/mp4/mp4_ilst_tags.h"
#include "formats/mp4/mp4_moov_edit.h"
#include "formats/tags/tag_model_save.h"
#include "model/read_snapshot.h"

namespace audioinfo {
namespace {

thread_local std::int64_t copyLimit = kMp4CopyLimit;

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

// The fragment offsets past the moov (tfhd, tfra) moved by shift, as
// patches of the new file.
bool MoveFragmentOffsets(const Mp4File& file, const ByteSource& source, std::int64_t shift, Mp4SavePlan& plan,
                         std::string& error) {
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
  return true;
}

// A new file: the moov (its chunk offsets as in the old file) grows and
// what follows it moves; media patches (offsets of the old file) move with it.
bool PlanRewrite(const Mp4File& file, const ByteSource& source, std::vector<std::uint8_t> moov,
                 const std::vector<FilePatch>& media, Mp4SavePlan& plan, std::string& error) {
  const Mp4Box& old = file.moovBox();
  const std::int64_t shift = static_cast<std::int64_t>(moov.size()) - old.size;
  if (shift != 0) {
    auto tree = Mp4Tree::Parse(moov, old.offset, error);
    if (!tree || !ShiftChunkOffsets(*tree, moov, old.end(), shift, error)) return false;
  }
  if (!MoveFragmentOffsets(file, source, shift, plan, error)) return false;
  for (const FilePatch& patch : media) {
    plan.movedOffsets.push_back({patch.offset >= old.end() ? patch.offset + shift : patch.offset, patch.bytes});
  }
  plan.rewrite = true;
  plan.moovBegin = old.offset;
  plan.moovEnd = old.end();
  plan.newMoov = std::move(moov);
  return true;
}

// The new moov after the file's last box, the old one made a free box: no
// byte of the media moves, so no offset changes. Not for fragmented files
// (their moov comes before the fragments), nor for files with bytes after
// their last box.
bool PlanMoovAtEnd(const Mp4File& file, const ByteSource& source, std::vector<std::uint8_t> moov,
                   const std::vector<FilePatch>& media, Mp4SavePlan& plan) {
  const Mp4Box& old = file.moovBox();
  const Mp4Box& last = file.top.back();
  const std::int64_t size = source.Size();
  if (file.fragmented() || file.moovIndex + 1 == file.top.size() || last.end() != size) return false;
  PatchPlan patches;
  if (last.sizeToEnd) {
    // A last box that ran to the end of the file ends where the moov begins.
    if (last.headerSize != 8 || last.size > 0xFFFFFFFF) return false;
    std::vector<std::uint8_t> header(4);
    StoreBe32(header.data(), static_cast<std::uint32_t>(last.size));
    patches.patches.push_back({last.offset, std::move(header)});
  }
  std::vector<std::uint8_t> type(4);
  StoreBe32(type.data(), kFree);
  patches.patches.push_back({old.offset + 4, std::move(type)});
  patches.newLength = size + static_cast<std::int64_t>(moov.size());
  patches.patches.push_back({size, std::move(moov)});
  for (const FilePatch& patch : media) patches.patches.push_back(patch);
  plan.patches = std::move(patches);
  plan.moovAtEnd = true;
  return true;
}

// Bytes that a rewrite would copy to move them.
bool CopyTooLarge(const Mp4File& file, const ByteSource& source) {
  return source.Size() - file.moovBox().end() > copyLimit;
}

// A whole new moov (chunk offsets as in the old file) and patches of the
// old file's media, placed as a save of the ilst alone would be.
bool PlaceMoov(const Mp4File& file, const ByteSource& source, std::vector<std::uint8_t> moov,
               const std::vector<FilePatch>& media, Mp4SavePlan& plan, std::string& error) {
  const Mp4Box& old = file.moovBox();
  const std::int64_t growth = static_cast<std::int64_t>(moov.size()) - old.size;
  const bool last = file.moovIndex + 1 == file.top.size();
  const std::int64_t left = FreeAfterMoov(file) - growth;  // of the free boxes after it
  std::vector<std::uint8_t> bytes = moov;
  if (growth == 0 || last) {
    if (last) plan.patches.newLength = old.offset + static_cast<std::int64_t>(moov.size());
  } else if (growth <= -8) {
    auto free = FreeBox(-growth);
    bytes.insert(bytes.end(), free.begin(), free.end());
  } else if (FreeAfterMoov(file) > 0 && (left == 0 || left >= 8)) {
    if (left > 0) {
      ByteWriter header;
      header.Be32(static_cast<std::uint32_t>(left)).Be32(kFree);
      bytes.insert(bytes.end(), header.bytes().begin(), header.bytes().end());
    }
  } else if (CopyTooLarge(file, source) && PlanMoovAtEnd(file, source, std::move(moov), media, plan)) {
    return true;
  } else {
    return PlanRewrite(file, source, std::move(moov), media, plan, error);
  }
  plan.patches.patches.push_back({old.offset, std::move(bytes)});
  for (const FilePatch& patch : media) plan.patches.patches.push_back(patch);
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

// The moov with the new ilst, in the room the old one had when it fits
// there, else with fresh padding.
std::optional<std::vector<std::uint8_t>> MoovWithIlst(const Mp4File& file, const std::vector<std::uint8_t>& ilst,
                                                      std::string& error) {
  const std::int64_t room = RoomOfIlst(file);
  const auto size = static_cast<std::int64_t>(ilst.size());
  const std::int64_t padding = room > 0 && size == room ? -1 : room > 0 && room - size >= 8 ? room - size - 8 : kMp4Padding;
  auto edit = EditForIlst(file, ilst, padding, error);
  if (!edit) return std::nullopt;
  return edit->NewMoov(file, 0, error);
}

// A save whose cues changed: the whole moov made anew (ilst, chapters) and placed.
bool PlanWithChapters(const Mp4File& file, const ByteSource& source, const Mp4AudioTrack& track,
                      const std::vector<std::uint8_t>* ilst, const AudioState& state, Mp4SavePlan& plan,
                      std::string& error) {
  std::optional<std::vector<std::uint8_t>> moov = ilst ? MoovWithIlst(file, *ilst, error) : file.moov.bytes();
  if (!moov) return false;
  auto chapters = WriteMp4Chapters(file, std::move(*moov), track.trackId, track.rate, state.cues.cues(), error);
  if (!chapters) return false;
  for (const std::string& part : chapters->notWritten) {
    plan.cuesNotWritten += (plan.cuesNotWritten.empty() ? "" : "; ") + part;
  }
  return PlaceMoov(file, source, std::move(chapters->moov), chapters->titles, plan, error);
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
  const bool cues = SaveEditsOf(state).cues && !CuesAreTheChapters(*file, source, *track, state);
  // The tag model's entries, when the read gave them, hold every field's
  // change (folded in before the save): they are what is written.
  const bool tagModel = SaveWritesTagModel(state, TagFamily::Mp4);
  const std::vector<std::string_view> edited = EditedFields(state);
  IlstChange change = tagModel ? IlstWithTagEdits(items, state) : IlstChange{};
  if (!change.refusal.empty()) return Refusal(std::move(change.refusal));
  if (!tagModel && AnyFieldChanged(items, state, &edited)) change.ilst = BuildIlst(items, state, &edited);
  const bool fields = change.ilst.has_value();
  if (!fields && !cues) {
    plan.nothingToWrite = true;
    return plan;
  }
  const std::vector<std::uint8_t> ilst = fields ? std::move(*change.ilst) : std::vector<std::uint8_t>{};
  if (cues) {
    if (!PlanWithChapters(*file, source, *track, fields ? &ilst : nullptr, state, plan, error)) {
      return Refusal("the tags can't be written into this file: " + error);
    }
    return plan;
  }
  if (PlanInRoom(*file, ilst, plan, error) || PlanAtEnd(*file, ilst, plan, error) ||
      PlanIntoFreeAfter(*file, ilst, plan, error)) {
    return plan;
  }
  plan.patches = {};
  if (!error.empty()) return Refusal("the tags can't be written into this file: " + error);
  auto edit = EditForIlst(*file, ilst, kMp4Padding, error);
  auto moov = edit ? edit->NewMoov(*file, 0, error) : std::nullopt;
  if (!moov) return Refusal("the tags can't be written into this file: " + error);
  if (CopyTooLarge(*file, source) && PlanMoovAtEnd(*file, source, *moov, {}, plan)) return plan;
  if (!PlanRewrite(*file, source, std::move(*moov), {}, plan, error)) {
    return Refusal("the tags can't be written into this file: " + error);
  }
  return plan;
}

ScopedMp4CopyLimitForTesting::ScopedMp4CopyLimitForTesting(std::int64_t limit) : previous_(copyLimit) {
  copyLimit = limit;
}

ScopedMp4CopyLimitForTesting::~ScopedMp4CopyLimitForTesting() { copyLimit = previous_; }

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
