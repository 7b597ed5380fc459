#include "formats/flac/flac_save_plan.h"

namespace audioinfo {
namespace {

// A block of the new layout: the old block's bytes from the file, or new bytes.
struct PlannedBlock {
  const FlacBlock* old = nullptr;
  std::vector<std::uint8_t> fresh;  // header and body, when old is null
  std::int64_t size() const { return old ? old->size() : static_cast<std::int64_t>(fresh.size()); }
};

std::vector<std::uint8_t> PaddingBlock(std::uint32_t length) {
  std::vector<std::uint8_t> block(kFlacBlockHeaderSize + length, 0);
  StoreFlacBlockHeader(block.data(), {kFlacPadding, false, length});
  return block;
}

// The blocks' bytes one after another, each header's last flag set for the
// final block of the file's metadata only.
bool AppendBlocks(const std::vector<PlannedBlock>& blocks, bool endsMetadata, const ByteSource& source,
                  ByteWriter& out) {
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::size_t start = out.size();
    if (const FlacBlock* old = blocks[i].old) {
      out.Fill(static_cast<std::size_t>(old->size()), 0);
      if (source.ReadAt(old->offset, out.bytes().data() + start, static_cast<std::size_t>(old->size())) != old->size()) {
        return false;
      }
    } else {
      out.Raw(blocks[i].fresh.data(), blocks[i].fresh.size());
    }
    std::uint8_t* header = out.bytes().data() + start;
    FlacBlockHeader parsed = ParseFlacBlockHeader(header);
    parsed.last = endsMetadata && i + 1 == blocks.size();
    StoreFlacBlockHeader(header, parsed);
  }
  return true;
}

// The padding block that would absorb the change: the first after the
// comment block, else the last before it.
int AbsorbingPadding(const FlacMetadata& metadata) {
  const int blocks = static_cast<int>(metadata.blocks.size());
  const int from = metadata.commentBlock >= 0 ? metadata.commentBlock : 0;
  for (int i = from; i < blocks; ++i) {
    if (metadata.blocks[static_cast<std::size_t>(i)].type == kFlacPadding) return i;
  }
  for (int i = from; i-- > 0;) {
    if (metadata.blocks[static_cast<std::size_t>(i)].type == kFlacPadding) return i;
  }
  return -1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> BuildFlacCommentBlock(const VorbisComments& comments, bool last) {
  const std::size_t length = VorbisCommentListSize(comments);
  if (length > kFlacMaxBlockLength) return std::nullopt;
  ByteWriter w;
  w.bytes().reserve(kFlacBlockHeaderSize + length);
  w.Fill(kFlacBlockHeaderSize, 0);
  StoreFlacBlockHeader(w.bytes().data(), {kFlacVorbisComment, last, static_cast<std::uint32_t>(length)});
  if (!AppendVorbisCommentList(w, comments)) return std::nullopt;
  return w.Take();
}

std::optional<FilePatch> PlanFlacCommentInPlace(const FlacMetadata& metadata, const VorbisComments& comments,
                                                const ByteSource& source) {
  const int padding = AbsorbingPadding(metadata);
  if (padding < 0) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> commentBlock = BuildFlacCommentBlock(comments, false);
  if (!commentBlock) return std::nullopt;
  const int comment = metadata.commentBlock;
  // Without a comment block the new one goes where the padding starts.
  const int first = comment >= 0 ? std::min(comment, padding) : padding;
  const int last = comment >= 0 ? std::max(comment, padding) : padding;
  const std::int64_t start = metadata.blocks[static_cast<std::size_t>(first)].offset;
  const std::int64_t end = metadata.blocks[static_cast<std::size_t>(last)].end();

  std::vector<PlannedBlock> planned;
  std::int64_t used = 0;
  std::size_t paddingAt = 0;
  for (int i = first; i <= last; ++i) {
    const FlacBlock& block = metadata.blocks[static_cast<std::size_t>(i)];
    if (i == comment || (comment < 0 && i == padding)) {
      planned.push_back({nullptr, *commentBlock});
      used += static_cast<std::int64_t>(commentBlock->size());
    }
    if (i == padding) {
      paddingAt = planned.size();
      planned.push_back({});
    } else if (i != comment) {
      planned.push_back({&block, {}});
      used += block.size();
    }
  }
  const std::int64_t room = end - start - used;
  if (room == 0) {
    planned.erase(planned.begin() + static_cast<std::ptrdiff_t>(paddingAt));
  } else if (room >= static_cast<std::int64_t>(kFlacBlockHeaderSize)) {
    planned[paddingAt].fresh = PaddingBlock(static_cast<std::uint32_t>(room - static_cast<std::int64_t>(kFlacBlockHeaderSize)));
  } else {
    return std::nullopt;
  }
  ByteWriter out;
  out.bytes().reserve(static_cast<std::size_t>(end - start));
  if (!AppendBlocks(planned, end == metadata.audioStart, source, out)) return std::nullopt;
  return FilePatch{start, out.Take()};
}

std::optional<std::vector<std::uint8_t>> BuildFlacMetadata(const FlacMetadata& metadata,
                                                           const VorbisComments& comments, const ByteSource& source) {
  std::optional<std::vector<std::uint8_t>> commentBlock = BuildFlacCommentBlock(comments, false);
  if (!commentBlock) return std::nullopt;
  std::vector<PlannedBlock> planned;
  std::size_t afterLastKept = 0;
  for (std::size_t i = 0; i < metadata.blocks.size(); ++i) {
    const FlacBlock& block = metadata.blocks[i];
    if (block.type == kFlacPadding) continue;
    if (static_cast<int>(i) == metadata.commentBlock) planned.push_back({nullptr, *commentBlock});
    else planned.push_back({&block, {}});
    afterLastKept = planned.size();
  }
  if (metadata.commentBlock < 0) {
    planned.insert(planned.begin() + static_cast<std::ptrdiff_t>(afterLastKept), PlannedBlock{nullptr, *commentBlock});
  }
  planned.push_back({nullptr, PaddingBlock(kFlacFreshPadding)});
  ByteWriter out;
  out.Chars("fLaC");
  if (!AppendBlocks(planned, true, source, out)) return std::nullopt;
  return out.Take();
}

}  // namespace audioinfo
