/*
 * Turns the bytes of one box into a flat vector of nodes linked by index, and answers lookups on
 * it. Parse requires the root box to span the buffer exactly; Descend then adds children depth
 * first, entering only container types. Boxes carry file offsets, so base_ is subtracted before
 * the buffer is indexed. Child, ChildrenOfType, Payload and Whole accept the -1 that stands for a
 * missing box, so lookups can be chained without checks in between.
 */
#include "formats/mp4/mp4_tree.h"

#include <algorithm>
#include <cstring>

namespace audioinfo {
namespace {

// Counts the nodes of the whole tree, root included, not those of one level.
constexpr std::size_t kMaxNodes = 500000;

bool IsContainer(BoxType type, BoxType parent) {
  static constexpr BoxType kContainers[] = {
      MakeBoxType("moov"), MakeBoxType("trak"), MakeBoxType("mdia"), MakeBoxType("minf"), MakeBoxType("stbl"),
      MakeBoxType("udta"), MakeBoxType("edts"), MakeBoxType("dinf"), MakeBoxType("tref"), MakeBoxType("mvex"),
      MakeBoxType("meta"), MakeBoxType("ilst"), MakeBoxType("moof"), MakeBoxType("traf"), MakeBoxType("mfra"),
  };
  // Every item of an ilst holds data (and mean/name) boxes.
  if (parent == kIlst) return true;
  return std::find(std::begin(kContainers), std::end(kContainers), type) != std::end(kContainers);
}

}  // namespace

std::optional<Mp4Tree> Mp4Tree::Parse(std::vector<std::uint8_t> bytes, std::int64_t base, std::string& error) {
  Mp4Tree tree;
  tree.bytes_ = std::move(bytes);
  tree.base_ = base;
  auto root = ParseBoxHeader(tree.bytes_, base, base + static_cast<std::int64_t>(tree.bytes_.size()), error);
  if (!root) return std::nullopt;
  if (root->size != static_cast<std::int64_t>(tree.bytes_.size())) {
    error = "the " + BoxTypeText(root->type) + " box is not the bytes read";
    return std::nullopt;
  }
  // The root is descended into whatever its type, as IsContainer is asked only about children.
  tree.nodes_.push_back(Mp4Node{*root, -1, root->payload(), {}});
  if (!tree.Descend(0, 0, error)) return std::nullopt;
  return tree;
}

bool Mp4Tree::Descend(int index, int depth, std::string& error) {
  if (depth >= kMaxBoxDepth) {
    error = "boxes are nested more than " + std::to_string(kMaxBoxDepth) + " deep";
    return false;
  }
  // A copy, not a reference: the push_back below, here or in a deeper call, may move nodes_.
  Mp4Box box = node(index).box;
  std::int64_t begin = box.payload();
  if (box.type == kMeta) {
    // ISO's meta is a full box (4 bytes of version and flags before the
    // children); QuickTime's is not: its first child follows the header.
    ByteSpan payload = Payload(index);
    // In the QuickTime layout the first child's size fills payload bytes 0 to 3 and its type bytes
    // 4 to 7. In the ISO layout version and flags come first, which puts "hdlr" at byte 8.
    bool quickTime = payload.size() >= 8 && std::memcmp(payload.data() + 4, "hdlr", 4) == 0;
    if (!quickTime) begin += 4;
    // A payload of 0 to 3 bytes fails here; one of exactly 4 is a meta without children.
    if (begin > box.end()) {
      error = "the meta box at offset " + std::to_string(box.offset) + " is too short for its header";
      return false;
    }
  }
  nodes_[static_cast<std::size_t>(index)].childrenBegin = begin;
  auto children = ChildBoxes(bytes_, base_, static_cast<std::size_t>(begin - base_),
                             static_cast<std::size_t>(box.end() - base_), error);
  if (!children) return false;
  for (const Mp4Box& child : *children) {
    if (nodes_.size() >= kMaxNodes) {
      error = "the " + BoxTypeText(node(0).box.type) + " box holds more than " + std::to_string(kMaxNodes) + " boxes";
      return false;
    }
    int childIndex = static_cast<int>(nodes_.size());
    nodes_.push_back(Mp4Node{child, index, child.payload(), {}});
    // The node is indexed afresh because push_back may have moved it. Siblings need not have
    // adjacent indexes: if node 1 holds leaves 2 and 3, its next sibling is node 4.
    nodes_[static_cast<std::size_t>(index)].children.push_back(childIndex);
    if (IsContainer(child.type, box.type) && !Descend(childIndex, depth + 1, error)) return false;
  }
  return true;
}

ByteSpan Mp4Tree::Payload(int index) const {
  return index < 0 ? ByteSpan() : PayloadOf(bytes_, base_, node(index).box);
}

ByteSpan Mp4Tree::Whole(int index) const {
  if (index < 0) return {};
  const Mp4Box& box = node(index).box;
  return ByteSpan(bytes_).subspan(static_cast<std::size_t>(box.offset - base_), static_cast<std::size_t>(box.size));
}

int Mp4Tree::Child(int index, BoxType type) const {
  if (index < 0) return -1;
  for (int child : node(index).children) {
    if (node(child).box.type == type) return child;
  }
  return -1;
}

std::vector<int> Mp4Tree::ChildrenOfType(int index, BoxType type) const {
  std::vector<int> found;
  if (index < 0) return found;
  for (int child : node(index).children) {
    if (node(child).box.type == type) found.push_back(child);
  }
  return found;
}

// Takes the first match at each step and doesn't backtrack: if the first trak lacks the next type,
// a second trak isn't tried. An empty path gives back from.
int Mp4Tree::Find(int from, std::initializer_list<BoxType> path) const {
  int at = from;
  for (BoxType type : path) {
    at = Child(at, type);
    if (at < 0) return -1;
  }
  return at;
}

// Needs a valid index, as -1 is not handled here. The root, having no parent, gives 0.
std::size_t Mp4Tree::PlaceInParent(int index) const {
  const Mp4Node& n = node(index);
  if (n.parent < 0) return 0;
  const auto& siblings = node(n.parent).children;
  return static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), index) - siblings.begin());
}

}  // namespace audioinfo
