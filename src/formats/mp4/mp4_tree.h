// A box held in memory (the moov, a moof) and the boxes inside it, down
// through the containers that matter for audio properties, tags, chapters
// and chunk offsets.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "formats/mp4/mp4_box.h"

namespace audioinfo {

struct Mp4Node {
  Mp4Box box;
  int parent = -1;
  std::int64_t childrenBegin = 0;  // file offset where the children start (after a full box's 4 bytes)
  std::vector<int> children;
};

class Mp4Tree {
 public:
  // bytes are the whole box whose header is at file offset base.
  static std::optional<Mp4Tree> Parse(std::vector<std::uint8_t> bytes, std::int64_t base, std::string& error);

  const std::vector<Mp4Node>& nodes() const { return nodes_; }
  const Mp4Node& node(int index) const { return nodes_[static_cast<std::size_t>(index)]; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::int64_t base() const { return base_; }

  // The payload (after the header) and the whole of a node; empty for -1,
  // the index of a box that is not there.
  ByteSpan Payload(int index) const;
  ByteSpan Whole(int index) const;
  // The first child of a type, -1 when there is none.
  int Child(int index, BoxType type) const;
  std::vector<int> ChildrenOfType(int index, BoxType type) const;
  // The node reached from the root by children of these types, -1 if none.
  int Find(int from, std::initializer_list<BoxType> path) const;
  // Index of a node's place among its parent's children.
  std::size_t PlaceInParent(int index) const;

 private:
  bool Descend(int index, int depth, std::string& error);

  std::vector<std::uint8_t> bytes_;
  std::int64_t base_ = 0;
  std::vector<Mp4Node> nodes_;
};

inline constexpr BoxType kMoov = MakeBoxType("moov");
inline constexpr BoxType kMdat = MakeBoxType("mdat");
inline constexpr BoxType kFree = MakeBoxType("free");
inline constexpr BoxType kSkip = MakeBoxType("skip");
inline constexpr BoxType kFtyp = MakeBoxType("ftyp");
inline constexpr BoxType kMoof = MakeBoxType("moof");
inline constexpr BoxType kMfra = MakeBoxType("mfra");
inline constexpr BoxType kTrak = MakeBoxType("trak");
inline constexpr BoxType kUdta = MakeBoxType("udta");
inline constexpr BoxType kMeta = MakeBoxType("meta");
inline constexpr BoxType kIlst = MakeBoxType("ilst");
inline constexpr BoxType kHdlr = MakeBoxType("hdlr");
inline constexpr BoxType kData = MakeBoxType("data");

inline bool IsFreeSpace(BoxType type) { return type == kFree || type == kSkip; }

}  // namespace audioinfo
