#include "formats/tags/end_tags.h"

#include <cstring>
#include <utility>
#include <vector>

#include "formats/mpeg/id3_writer.h"
#include "formats/tags/apev2_model.h"
#include "formats/tags/id3_state.h"
#include "model/genre_table.h"
#include "model/read_snapshot.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::optional<Id3v1Block> ReadId3v1Before(const ByteSource& source, std::int64_t end, std::int64_t floor) {
  const auto size = static_cast<std::int64_t>(kId3v1Size);
  if (end - floor < size) return std::nullopt;
  Id3v1Block block{};
  if (source.ReadAt(end - size, block.data(), block.size()) != size) return std::nullopt;
  if (std::memcmp(block.data(), "TAG", 3) != 0) return std::nullopt;
  return block;
}

bool EndsWithApeFooter(const ByteSource& source, std::int64_t end) {
  char magic[8] = {};
  return end >= kApeFooterSize && source.ReadAt(end - kApeFooterSize, magic, 8) == 8 &&
         std::memcmp(magic, "APETAGEX", 8) == 0;
}

// Whether an ID3v1 block reads back as the values, every field of them:
// nothing is lost when it is the file's only tag.
bool Id3v1HoldsAll(const Id3v1Block& block, const Id3Values& v) {
  const Id3Values kept = Id3v1Values(block);
  return kept.title == v.title && kept.artist == v.artist && kept.album == v.album && kept.comments == v.comments &&
         kept.year == v.year && kept.track == v.track && SelectedGenre(kept.genre) == SelectedGenre(v.genre) &&
         v.composer.empty() && v.url.empty() && v.encodedBy.empty() && v.copyright.empty() &&
         v.originalArtist.empty();
}

// The bytes from `at` on become `bytes`, the file ending after them. The
// bytes past the old end are a patch of their own, written first, so a full
// disk is met before an old byte changes.
PatchPlan TailPlan(std::int64_t at, Bytes bytes, std::int64_t oldLength) {
  const std::int64_t newLength = at + static_cast<std::int64_t>(bytes.size());
  PatchPlan plan{{}, newLength};
  if (at < oldLength && newLength > oldLength) {
    const auto split = static_cast<std::ptrdiff_t>(oldLength - at);
    plan.patches.push_back(FilePatch{oldLength, Bytes(bytes.begin() + split, bytes.end())});
    bytes.resize(static_cast<std::size_t>(split));
  }
  if (!bytes.empty()) plan.patches.insert(plan.patches.begin(), FilePatch{at, std::move(bytes)});
  return plan;
}

}  // namespace

EndTags ReadEndTags(const ByteSource& source, std::int64_t floor, Diagnostics& diagnostics) {
  EndTags tags;
  tags.fileLength = source.Size();
  tags.start = tags.fileLength;
  if (tags.fileLength <= floor) return tags;
  if (!EndsWithApeFooter(source, tags.fileLength)) {
    tags.id3v1 = ReadId3v1Before(source, tags.fileLength, floor);
    if (tags.id3v1) tags.start -= static_cast<std::int64_t>(kId3v1Size);
  }
  if (!EndsWithApeFooter(source, tags.start)) return tags;
  ApeTagRead ape = ReadApeTag(source, diagnostics);
  if (ape.tag && ape.tag->place.start >= floor && ape.tag->place.end == tags.start) {
    tags.start = ape.tag->place.start;
    tags.ape = std::move(ape.tag);
  } else {
    tags.apeDamaged = true;
  }
  return tags;
}

void ReadEndTagFields(const EndTags& tags, AudioState& state) {
  if (tags.ape) {
    ReadApeTagFields(tags.ape->items, state);
  } else if (tags.id3v1) {
    // The genre byte's name is the genre's text, so that an APEv2 tag a
    // save adds carries the genre too.
    Id3Values values = Id3v1Values(*tags.id3v1);
    if (SelectedGenre(values.genre) != GenreOther) values.genreText = FromAnsi(GenreName(values.genre));
    SetStateFromId3Values(state, values);
  } else {
    Id3Values none;
    none.genre = GenreOther;
    SetStateFromId3Values(state, none);
  }
  if (!tags.ape) ReadApeTagModelFromFields(state);
}

EndTagSave PlanEndTagSave(const EndTags& tags, const AudioState& state, Diagnostics& diagnostics) {
  EndTagSave save;
  if (tags.apeDamaged) {
    save.outcome = WriteOutcome::Refused("the APEv2 tag can't be read whole, and its items would be lost");
    return save;
  }
  const Id3Values values = Id3ValuesOf(state);
  // The ID3v1 tag takes the fields changed since the read (all of them for
  // another file) and keeps its own for the rest.
  std::optional<Id3v1Block> id3v1;
  if (tags.id3v1) {
    // Beside the APEv2 tag, which holds the text whole, ID3v1 is a summary.
    Diagnostics quiet;
    id3v1 = UpdateId3v1(&*tags.id3v1, EditedOnto(Id3v1Values(*tags.id3v1), values, SaveEditsOf(state)),
                        tags.ape ? quiet : diagnostics);
  }
  std::optional<std::vector<ApeItem>> items;
  if (tags.ape) {
    items = InOldItemOrder(tags.ape->items, MergeApeItems(tags.ape->items, state));
  } else if (!id3v1 || !Id3v1HoldsAll(*id3v1, values) || HasApeTagModelEdits(state)) {
    items = MergeApeItems({}, state);
    if (items->empty()) items.reset();
  }
  const bool apeSame = tags.ape ? *items == tags.ape->items : !items;
  const bool id3v1Same = !tags.id3v1 || *id3v1 == *tags.id3v1;
  if (apeSame && id3v1Same) return save;
  if (apeSame && tags.id3v1) {
    const std::int64_t at = tags.fileLength - static_cast<std::int64_t>(kId3v1Size);
    save.plan.patches.push_back(FilePatch{at, Bytes(id3v1->begin(), id3v1->end())});
    return save;
  }
  Bytes tail;
  if (items) tail = BuildApeTag(*items, tags.ape ? tags.ape->place.hasHeader : true);
  if (id3v1) tail.insert(tail.end(), id3v1->begin(), id3v1->end());
  save.plan = TailPlan(tags.start, std::move(tail), tags.fileLength);
  return save;
}

WriteOutcome WriteEndTags(File& file, const EndTags& tags, AudioState& state) {
  EndTagSave save = PlanEndTagSave(tags, state, state.diagnostics);
  if (!save.outcome.ok()) return save.outcome;
  if (save.plan.patches.empty() && (save.plan.newLength < 0 || save.plan.newLength == tags.fileLength)) {
    return WriteOutcome::Success();
  }
  return ApplyFilePatches(file, save.plan);
}

}  // namespace audioinfo
