/*
 * Plans how changed blocks get into a FLAC file's metadata. PlanFlacLayout merges the file's
 * blocks and the changes into one ordered list, whose entries either point at an old block or own
 * fresh bytes. PlanFlacLayoutInPlace then looks for the cheapest stretch of old blocks to
 * overwrite without moving the frames; when it finds none, FlacMetadataPieces lays out the whole
 * metadata for a new file. Layout entries point into metadata.blocks and are compared by address,
 * so that vector must stay untouched from planning to writing.
 */
#include "formats/flac/flac_save_plan.h"

#include <algorithm>

namespace audioinfo {
namespace {

std::vector<std::uint8_t> PaddingBlock(std::uint32_t length) {
  std::vector<std::uint8_t> block(kFlacBlockHeaderSize + length, 0);
  StoreFlacBlockHeader(block.data(), {kFlacPadding, false, length});
  return block;
}

// Only a block of the file counts; a fresh block is never taken for padding, whatever its header
// says.
bool IsPadding(const PlannedFlacBlock& block) { return block.old && block.old->type == kFlacPadding; }

// The blocks' bytes one after another, each header's last flag set for the
// final block of the file's metadata only.
bool AppendBlocks(const std::vector<const PlannedFlacBlock*>& blocks, bool endsMetadata, const ByteSource& source,
                  ByteWriter& out) {
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::size_t start = out.size();
    if (const FlacBlock* old = blocks[i]->old) {
      // The buffer grows first and the block is then read over the zeros, header included.
      out.Fill(static_cast<std::size_t>(old->size()), 0);
      if (source.ReadAt(old->offset, out.bytes().data() + start, static_cast<std::size_t>(old->size())) != old->size()) {
        return false;
      }
    } else {
      out.Raw(blocks[i]->fresh.data(), blocks[i]->fresh.size());
    }
    // Taken only after the append, which may have moved the buffer. The header is patched here
    // because an old block that was last may now stand in the middle, or the other way round.
    std::uint8_t* header = out.bytes().data() + start;
    FlacBlockHeader parsed = ParseFlacBlockHeader(header);
    parsed.last = endsMetadata && i + 1 == blocks.size();
    StoreFlacBlockHeader(header, parsed);
  }
  return true;
}

std::size_t FirstPadding(const std::vector<PlannedFlacBlock>& layout) {
  for (std::size_t i = 0; i < layout.size(); ++i) {
    if (IsPadding(layout[i])) return i;
  }
  return layout.size();
}

// One way to write the layout in place: the padding block at `absorbing`
// (an index in the layout, or none) takes up the difference.
struct InPlaceCandidate {
  std::size_t oldFirst = 0, oldEnd = 0;  // the old blocks rewritten, [first, end)
  std::size_t newFirst = 0, newEnd = 0;  // the layout's blocks that replace them
  std::int64_t room = 0;                 // bytes the absorbing padding is to fill, with its header
};

// Finds the smallest run of old blocks to rewrite when the given padding changes size, or when
// none does. Blocks that match at both ends stay untouched; what lies between is replaced and must
// fill the same bytes. Example: STREAMINFO at 4 (38 bytes), comments at 42 (104), padding at 146
// (1004) and a new comment block of 304 bytes. The prefix is 1, the suffix 0, and room is 1150 -
// 42 - 304 = 804, a padding header and 800 bytes.
std::optional<InPlaceCandidate> Candidate(const FlacMetadata& metadata, const std::vector<PlannedFlacBlock>& layout,
                                          std::optional<std::size_t> absorbing) {
  const std::vector<FlacBlock>& old = metadata.blocks;
  auto same = [&](std::size_t o, std::size_t n) {
    // The absorbing padding never matches, even though it is an old block, because its length is
    // what changes; that also forces it into the rewritten run.
    return n != absorbing && layout[n].old == &old[o];
  };
  std::size_t prefix = 0;
  while (prefix < old.size() && prefix < layout.size() && same(prefix, prefix)) ++prefix;
  std::size_t suffix = 0;
  // The limits leave out the blocks the prefix already took, so none is counted at both ends.
  while (suffix < old.size() - prefix && suffix < layout.size() - prefix &&
         same(old.size() - 1 - suffix, layout.size() - 1 - suffix)) {
    ++suffix;
  }
  InPlaceCandidate c{prefix, old.size() - suffix, prefix, layout.size() - suffix, 0};
  if (c.oldFirst == c.oldEnd) return std::nullopt;  // nothing of the old blocks to write over
  std::int64_t used = 0;
  for (std::size_t n = c.newFirst; n < c.newEnd; ++n) {
    if (n != absorbing) used += layout[n].size();
  }
  c.room = old[c.oldEnd - 1].end() - old[c.oldFirst].offset - used;
  // A padding block needs its 4-byte header, so 1 to 3 bytes of room can't be filled. Room of 4
  // makes a padding block with an empty body, and room of 0 makes the padding vanish. Without an
  // absorbing block the new bytes must match the old run exactly.
  const bool fits = absorbing ? (c.room == 0 || (c.room >= static_cast<std::int64_t>(kFlacBlockHeaderSize) &&
                                                 c.room - static_cast<std::int64_t>(kFlacBlockHeaderSize) <=
                                                     static_cast<std::int64_t>(kFlacMaxBlockLength)))
                              : c.room == 0;
  if (!fits) return std::nullopt;
  return c;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> BuildFlacBlock(std::uint8_t type, ByteSpan body) {
  if (body.size() > kFlacMaxBlockLength) return std::nullopt;
  std::vector<std::uint8_t> block(kFlacBlockHeaderSize);
  // The last flag is a placeholder: AppendBlocks and FlacMetadataPieces set it once the block's
  // place is known.
  StoreFlacBlockHeader(block.data(), {type, false, static_cast<std::uint32_t>(body.size())});
  block.insert(block.end(), body.begin(), body.end());
  return block;
}

std::optional<std::vector<std::uint8_t>> BuildFlacCommentBlock(const VorbisComments& comments, bool last) {
  const std::size_t length = VorbisCommentListSize(comments);
  if (length > kFlacMaxBlockLength) return std::nullopt;
  ByteWriter w;
  w.bytes().reserve(kFlacBlockHeaderSize + length);
  // Reserves the header's place, so the list is appended right behind it.
  w.Fill(kFlacBlockHeaderSize, 0);
  StoreFlacBlockHeader(w.bytes().data(), {kFlacVorbisComment, last, static_cast<std::uint32_t>(length)});
  if (!AppendVorbisCommentList(w, comments)) return std::nullopt;
  return w.Take();
}

// Walks the file's blocks in order, leaves out the parsed pictures if they are to be replaced,
// swaps the comment block where it stands, and then inserts what had no place yet. A PICTURE block
// that doesn't parse is kept even when the pictures change.
std::vector<PlannedFlacBlock> PlanFlacLayout(const FlacMetadata& metadata, FlacBlockChanges changes) {
  auto isParsedPicture = [&](std::size_t i) {
    return std::any_of(metadata.pictures.begin(), metadata.pictures.end(),
                       [&](const FlacPictureBlock& p) { return static_cast<std::size_t>(p.block) == i; });
  };
  std::vector<PlannedFlacBlock> layout;
  std::optional<std::size_t> picturesAt, commentAt;
  for (std::size_t i = 0; i < metadata.blocks.size(); ++i) {
    if (changes.pictureBlocks && isParsedPicture(i)) {
      // An index in the layout, not in the file: the pictures left out so far don't count.
      if (!picturesAt) picturesAt = layout.size();
      continue;
    }
    if (static_cast<int>(i) == metadata.commentBlock) {
      commentAt = layout.size();
      if (changes.commentBlock) {
        layout.push_back({nullptr, std::move(*changes.commentBlock)});
        continue;
      }
    }
    layout.push_back({&metadata.blocks[i], {}});
  }
  if (changes.commentBlock && !commentAt) {
    const std::size_t at = FirstPadding(layout);
    layout.insert(layout.begin() + static_cast<std::ptrdiff_t>(at), PlannedFlacBlock{nullptr, std::move(*changes.commentBlock)});
    commentAt = at;
    // The insertion shifts what follows. For STREAMINFO, padding, PICTURE the layout is two blocks
    // long and picturesAt is 2; the comment goes in at 1, so the pictures now belong at 3. When
    // both places are equal, the comment comes first.
    if (picturesAt && *picturesAt >= at) ++*picturesAt;
  }
  if (changes.pictureBlocks) {
    const std::size_t at = picturesAt ? *picturesAt : commentAt ? *commentAt + 1 : FirstPadding(layout);
    layout.insert(layout.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(changes.pictureBlocks->begin()),
                  std::make_move_iterator(changes.pictureBlocks->end()));
  }
  return layout;
}

std::optional<FilePatch> PlanFlacLayoutInPlace(const FlacMetadata& metadata,
                                               const std::vector<PlannedFlacBlock>& layout, const ByteSource& source) {
  // Each padding block of the layout may absorb the change; the one that
  // writes the fewest old bytes does.
  std::optional<InPlaceCandidate> best;
  std::optional<std::size_t> bestAbsorbing;
  auto consider = [&](std::optional<std::size_t> absorbing) {
    std::optional<InPlaceCandidate> c = Candidate(metadata, layout, absorbing);
    if (!c) return;
    const auto span = [&](const InPlaceCandidate& x) {
      return metadata.blocks[x.oldEnd - 1].end() - metadata.blocks[x.oldFirst].offset;
    };
    // A tie keeps the earlier candidate, and the one without absorbing padding is tried first.
    if (!best || span(*c) < span(*best)) {
      best = c;
      bestAbsorbing = absorbing;
    }
  };
  consider(std::nullopt);
  for (std::size_t i = 0; i < layout.size(); ++i) {
    if (IsPadding(layout[i])) consider(i);
  }
  if (!best) return std::nullopt;
  // Declared out here because written holds a pointer to it until AppendBlocks has run.
  PlannedFlacBlock padding;
  if (bestAbsorbing && best->room > 0) {
    padding.fresh = PaddingBlock(static_cast<std::uint32_t>(best->room - static_cast<std::int64_t>(kFlacBlockHeaderSize)));
  }
  std::vector<const PlannedFlacBlock*> written;
  for (std::size_t n = best->newFirst; n < best->newEnd; ++n) {
    if (n != bestAbsorbing) written.push_back(&layout[n]);
    else if (best->room > 0) written.push_back(&padding);
  }
  const std::int64_t start = metadata.blocks[best->oldFirst].offset;
  const std::int64_t end = metadata.blocks[best->oldEnd - 1].end();
  ByteWriter out;
  out.bytes().reserve(static_cast<std::size_t>(end - start));
  if (!AppendBlocks(written, end == metadata.audioStart, source, out)) return std::nullopt;
  // The patch is exactly as long as the old run it replaces, so nothing after it moves. Moved
  // blocks were read into memory beforehand, so overwriting can't destroy bytes still to be
  // copied.
  return FilePatch{start, out.Take()};
}

BytePieces FlacMetadataPieces(const std::vector<PlannedFlacBlock>& layout) {
  std::vector<const PlannedFlacBlock*> blocks;
  for (const PlannedFlacBlock& block : layout) {
    // Old padding is dropped, as one fresh block at the end takes its place; that block alone
    // carries the last flag, so every other header is written with it cleared.
    if (!IsPadding(block)) blocks.push_back(&block);
  }
  BytePieces out;
  out.Append(ByteSpan(reinterpret_cast<const std::uint8_t*>("fLaC"), 4));
  for (const PlannedFlacBlock* block : blocks) {
    std::uint8_t header[kFlacBlockHeaderSize];
    if (const FlacBlock* old = block->old) {
      StoreFlacBlockHeader(header, {old->type, false, old->length});
      out.Append(header);
      // Only a range of the file is noted, so the pieces need that file readable and unchanged
      // until they are written or gathered.
      out.AppendKept(old->offset + static_cast<std::int64_t>(kFlacBlockHeaderSize), old->length);
    } else {
      FlacBlockHeader parsed = ParseFlacBlockHeader(block->fresh.data());
      parsed.last = false;
      StoreFlacBlockHeader(header, parsed);
      out.Append(header);
      out.Append(ByteSpan(block->fresh).subspan(kFlacBlockHeaderSize));
    }
  }
  std::uint8_t header[kFlacBlockHeaderSize];
  StoreFlacBlockHeader(header, {kFlacPadding, true, kFlacFreshPadding});
  out.Append(header);
  out.AppendZeros(kFlacFreshPadding);
  return out;
}

std::optional<std::vector<std::uint8_t>> BuildFlacMetadata(const std::vector<PlannedFlacBlock>& layout,
                                                           const ByteSource& source) {
  return FlacMetadataPieces(layout).Gather(source);
}

std::optional<FilePatch> PlanFlacCommentInPlace(const FlacMetadata& metadata, const VorbisComments& comments,
                                                const ByteSource& source) {
  std::optional<std::vector<std::uint8_t>> block = BuildFlacCommentBlock(comments, false);
  if (!block) return std::nullopt;
  // No picture list is passed, so the PICTURE blocks stay where the file has them.
  return PlanFlacLayoutInPlace(metadata, PlanFlacLayout(metadata, {std::move(block), std::nullopt}), source);
}

std::optional<std::vector<std::uint8_t>> BuildFlacMetadata(const FlacMetadata& metadata,
                                                           const VorbisComments& comments, const ByteSource& source) {
  std::optional<std::vector<std::uint8_t>> block = BuildFlacCommentBlock(comments, false);
  if (!block) return std::nullopt;
  return BuildFlacMetadata(PlanFlacLayout(metadata, {std::move(block), std::nullopt}), source);
}

}  // namespace audioinfo
