/*
 * Plans and makes changes to the moov box in memory, keeping the sizes of the boxes around a
 * change and the chunk offsets right. EditForIlst finds the place of the new item list, wraps the
 * list in the boxes the file lacks and notes the size fields to rewrite, all without changing a
 * byte. NewMoov then applies that plan to a copy, once the caller knows how far the data behind
 * moov will move. SpliceMoov replaces a range in a given container in one step, but leaves chunk
 * offsets alone. Positions are file offsets in the old layout, so fields are stored before the
 * bytes are spliced.
 */
#include "formats/mp4/mp4_moov_edit.h"

#include <cstring>

#include "formats/mp4/mp4_sample_table.h"

namespace audioinfo {
namespace {

// Where the new ilst goes: the range it replaces, the box that holds it,
// and how many of meta and udta must be made around it.
struct Place {
  // A node index in the tree; 0 is moov itself.
  int container = 0;
  // File offsets; begin equals end when there is no old ilst and the new one is purely inserted.
  std::int64_t begin = 0;
  std::int64_t end = 0;
  int wrap = 0;  // 0 none, 1 a meta, 2 a udta holding a meta
};

// Where a new child goes: after the last child box, before any bytes too
// few for a box that some writers leave at a container's end.
std::int64_t AfterLastChild(const Mp4Tree& moov, int container) {
  const Mp4Node& node = moov.node(container);
  return node.children.empty() ? node.childrenBegin : moov.node(node.children.back()).box.end();
}

Place FindPlace(const Mp4Tree& moov) {
  int udta = moov.Child(0, kUdta);
  int meta = moov.Child(udta, kMeta);
  int ilst = moov.Child(meta, kIlst);
  if (ilst >= 0) {
    Place place{meta, moov.node(ilst).box.offset, moov.node(ilst).box.end(), 0};
    const auto& siblings = moov.node(meta).children;
    // Free boxes that directly follow the ilst are taken into the range, so their bytes can be
    // used by the new list. With an ilst at 1000 to 1400 and a free box at 1400 to 2000, the range
    // is 1000 to 2000.
    for (std::size_t i = moov.PlaceInParent(ilst) + 1; i < siblings.size(); ++i) {
      const Mp4Box& box = moov.node(siblings[i]).box;
      if (!IsFreeSpace(box.type) || box.offset != place.end) break;
      place.end = box.end();
    }
    return place;
  }
  int container = meta >= 0 ? meta : udta >= 0 ? udta : 0;
  std::int64_t at = AfterLastChild(moov, container);
  // With a meta the list goes straight into it, with only a udta a meta is needed, and with
  // neither both are made at the end of moov.
  return {container, at, at, meta >= 0 ? 0 : udta >= 0 ? 1 : 2};
}

void AppendBox(std::vector<std::uint8_t>& out, BoxType type, const std::vector<std::uint8_t>& payload) {
  ByteWriter w;
  // The size field counts its own 8 header bytes as well as the payload.
  w.Be32(static_cast<std::uint32_t>(8 + payload.size())).Be32(type).Raw(payload.data(), payload.size());
  out.insert(out.end(), w.bytes().begin(), w.bytes().end());
}

// A meta box as iTunes writes it: a full box, the mdir handler, the content.
std::vector<std::uint8_t> MetaBox(const std::vector<std::uint8_t>& content) {
  // The four zero bytes are the version and flags of a full box, and must come before the first
  // child. With the 33-byte hdlr box, meta takes 45 bytes more than its content.
  std::vector<std::uint8_t> payload(4, 0);
  ByteWriter hdlr;
  hdlr.Be32(0).Be32(0).Chars("mdir").Chars("appl").Be32(0).Be32(0).U8(0);
  AppendBox(payload, kHdlr, hdlr.bytes());
  payload.insert(payload.end(), content.begin(), content.end());
  std::vector<std::uint8_t> meta;
  AppendBox(meta, kMeta, payload);
  return meta;
}

}  // namespace

// Adds the shift, which may be negative, to each chunk offset at or past "from"; data before that
// point doesn't move. The bytes must still have the tree's layout, as places are computed from it.
// After a failure some entries may already be changed, so the caller has to discard the bytes, as
// NewMoov does.
bool ShiftChunkOffsets(const Mp4Tree& moov, std::vector<std::uint8_t>& bytes, std::int64_t from, std::int64_t shift,
                       std::string& error) {
  for (int trak : moov.ChildrenOfType(0, kTrak)) {
    int stbl = moov.Find(trak, {MakeBoxType("mdia"), MakeBoxType("minf"), MakeBoxType("stbl")});
    for (BoxType type : {MakeBoxType("stco"), MakeBoxType("co64")}) {
      for (int table : moov.ChildrenOfType(stbl, type)) {
        const std::size_t width = type == MakeBoxType("stco") ? 4 : 8;
        auto box = ReadFullBox(moov.Payload(table));
        std::uint32_t count = box ? box->body.Be32() : 0;
        // Dividing the bytes left, rather than multiplying the count, keeps a huge count from
        // overflowing the check.
        if (!box || box->body.failed() || box->body.left() / width < count) {
          error = "a chunk offset table is cut off";
          return false;
        }
        // The entries start 8 bytes into the payload, after the version and flags and the count.
        std::size_t at = static_cast<std::size_t>(moov.node(table).box.payload() + 8 - moov.base());
        for (std::uint32_t i = 0; i < count; ++i, at += width) {
          std::uint8_t* p = bytes.data() + at;
          std::uint64_t value = width == 4 ? LoadBe32(p) : LoadBe64(p);
          if (static_cast<std::int64_t>(value) < from) continue;
          // A negative shift works through unsigned wraparound: 5000 with a shift of -200 gives
          // 4800.
          std::uint64_t moved = value + static_cast<std::uint64_t>(shift);
          if (width == 4 && moved > 0xFFFFFFFFu) {
            error = "a chunk offset would pass 4 GiB, which a 32-bit chunk offset table can't hold";
            return false;
          }
          if (width == 4) StoreBe32(p, static_cast<std::uint32_t>(moved));
          else StoreBe64(p, moved);
        }
      }
    }
  }
  return true;
}

// The size is that of the whole box and must be at least 8, since the header is written into it.
std::vector<std::uint8_t> FreeBox(std::int64_t size) {
  std::vector<std::uint8_t> box(static_cast<std::size_t>(size), 0);
  StoreBe32(box.data(), static_cast<std::uint32_t>(size));
  StoreBe32(box.data() + 4, kFree);
  return box;
}

// The bytes a new list can fill without changing the size of moov, counting free boxes right
// behind the old one; 0 when there is no ilst.
std::int64_t RoomOfIlst(const Mp4File& file) {
  Place place = FindPlace(file.moov);
  return place.end - place.begin;
}

std::optional<Mp4MoovEdit> EditForIlst(const Mp4File& file, const std::vector<std::uint8_t>& newIlst,
                                       std::int64_t freePayload, std::string& error) {
  const Mp4Tree& moov = file.moov;
  Place place = FindPlace(moov);
  std::vector<std::uint8_t> content = newIlst;
  // A negative freePayload means no free box, while 0 still adds an empty one of 8 bytes. It is
  // added before any wrapping so that it lies beside the ilst inside meta, where FindPlace will
  // find it again.
  if (freePayload >= 0) {
    auto free = FreeBox(8 + freePayload);
    content.insert(content.end(), free.begin(), free.end());
  }
  if (place.wrap >= 1) content = MetaBox(content);
  if (place.wrap == 2) {
    std::vector<std::uint8_t> udta;
    AppendBox(udta, kUdta, content);
    content = std::move(udta);
  }
  Mp4MoovEdit edit;
  edit.replaceBegin = place.begin;
  edit.replaceEnd = place.end;
  // Negative when the new content is shorter: 900 bytes in a range of 1000 give -100.
  edit.growth = static_cast<std::int64_t>(content.size()) - (place.end - place.begin);
  edit.insert = std::move(content);
  // A last child whose size ran to its parent's end gets its size written
  // out, so that it ends before the new box.
  const auto& siblings = moov.node(place.container).children;
  if (place.begin == place.end && !siblings.empty() && moov.node(siblings.back()).box.sizeToEnd) {
    const Mp4Box& last = moov.node(siblings.back()).box;
    edit.sizes.push_back({last.offset, 4, static_cast<std::uint64_t>(last.size)});
  }
  // Every box from the container up to moov holds the change, so each size grows by the same
  // amount. A box that runs to the end has no size to correct.
  for (int at = place.container; at >= 0; at = moov.node(at).parent) {
    const Mp4Box& box = moov.node(at).box;
    if (box.sizeToEnd) continue;
    std::uint64_t value = static_cast<std::uint64_t>(box.size + edit.growth);
    if (box.headerSize == 8 && value > 0xFFFFFFFFu) {
      error = "the " + BoxTypeText(box.type) + " box would pass 4 GiB";
      return std::nullopt;
    }
    // A 16-byte header has its real size in the 64-bit field 8 bytes in; otherwise it is the
    // 32-bit field at the start.
    edit.sizes.push_back({box.headerSize == 16 ? box.offset + 8 : box.offset, box.headerSize == 16 ? 8 : 4, value});
  }
  return edit;
}

std::optional<std::vector<std::uint8_t>> Mp4MoovEdit::NewMoov(const Mp4File& file, std::int64_t shift,
                                                              std::string& error) const {
  const Mp4Tree& moov = file.moov;
  std::vector<std::uint8_t> bytes = moov.bytes();
  // Only offsets past the old end of moov are moved, because data in front of it stays where it
  // is.
  if (shift != 0 && !ShiftChunkOffsets(moov, bytes, file.moovBox().end(), shift, error)) return std::nullopt;
  // The size fields are placed by the old layout, so they have to be stored before the splice
  // moves what follows.
  for (const SizeField& field : sizes) {
    std::uint8_t* p = bytes.data() + (field.at - moov.base());
    if (field.width == 4) StoreBe32(p, static_cast<std::uint32_t>(field.value));
    else StoreBe64(p, field.value);
  }
  const auto begin = static_cast<std::size_t>(replaceBegin - moov.base());
  const auto end = static_cast<std::size_t>(replaceEnd - moov.base());
  std::vector<std::uint8_t> out;
  out.reserve(bytes.size() - (end - begin) + insert.size());
  out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(begin));
  out.insert(out.end(), insert.begin(), insert.end());
  out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(end), bytes.end());
  return out;
}

std::optional<std::vector<std::uint8_t>> SpliceMoov(const Mp4Tree& moov, int container, std::int64_t begin,
                                                    std::int64_t end, ByteSpan bytes, std::string& error) {
  // Equal begin and end insert, and empty bytes remove the range.
  const std::int64_t growth = static_cast<std::int64_t>(bytes.size()) - (end - begin);
  std::vector<std::uint8_t> out = moov.bytes();
  auto store = [&](std::int64_t at, int width, std::uint64_t value) {
    std::uint8_t* p = out.data() + (at - moov.base());
    if (width == 4) StoreBe32(p, static_cast<std::uint32_t>(value));
    else StoreBe64(p, value);
  };
  // A last child whose size ran to its parent's end ends before what is added after it.
  const auto& siblings = moov.node(container).children;
  // The last child gets a written size only if the insertion comes after it; when something is put
  // in front of it, it still runs to its parent's end.
  if (begin == end && !siblings.empty() && moov.node(siblings.back()).box.sizeToEnd &&
      moov.node(siblings.back()).box.end() <= begin) {
    const Mp4Box& last = moov.node(siblings.back()).box;
    if (last.size > 0xFFFFFFFF) {
      error = "the " + BoxTypeText(last.type) + " box is too large to be given its size";
      return std::nullopt;
    }
    store(last.offset, 4, static_cast<std::uint64_t>(last.size));
  }
  for (int at = container; at >= 0; at = moov.node(at).parent) {
    const Mp4Box& box = moov.node(at).box;
    if (box.sizeToEnd) continue;
    const auto value = static_cast<std::uint64_t>(box.size + growth);
    if (box.headerSize == 8 && value > 0xFFFFFFFFu) {
      error = "the " + BoxTypeText(box.type) + " box would pass 4 GiB";
      return std::nullopt;
    }
    store(box.headerSize == 16 ? box.offset + 8 : box.offset, box.headerSize == 16 ? 8 : 4, value);
  }
  const auto from = static_cast<std::ptrdiff_t>(begin - moov.base());
  const auto to = static_cast<std::ptrdiff_t>(end - moov.base());
  std::vector<std::uint8_t> spliced;
  spliced.reserve(out.size() + bytes.size() - static_cast<std::size_t>(to - from));
  spliced.insert(spliced.end(), out.begin(), out.begin() + from);
  spliced.insert(spliced.end(), bytes.begin(), bytes.end());
  spliced.insert(spliced.end(), out.begin() + to, out.end());
  return spliced;
}

}  // namespace audioinfo
