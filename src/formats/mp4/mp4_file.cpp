/*
 * Opens an MP4 file by listing its top-level boxes and parsing the one moov into a tree; the other
 * boxes stay unread. OpenMp4File makes its checks from cheap to costly, so the moov is loaded only
 * once its number and size are accepted. LooksLikeMp4 judges the first box header alone.
 */
#include "formats/mp4/mp4_file.h"

#include <algorithm>

namespace audioinfo {

// Either sign is enough: an mvex in the moov or a moof at the top level.
bool Mp4File::fragmented() const {
  return moov.Child(0, MakeBoxType("mvex")) >= 0 ||
         std::any_of(top.begin(), top.end(), [](const Mp4Box& box) { return box.type == kMoof; });
}

namespace {

// The boxes an MP4 file begins with.
constexpr BoxType kFirst[] = {kFtyp, kMoov, kMdat, kFree, kSkip, MakeBoxType("wide")};

}  // namespace

bool LooksLikeMp4(ByteSpan head, std::int64_t fileSize) {
  std::string error;
  auto box = ParseBoxHeader(head.subspan(0, std::min<std::size_t>(16, head.size())), 0, fileSize, error);
  if (!box) return false;
  return std::find(std::begin(kFirst), std::end(kFirst), box->type) != std::end(kFirst);
}

std::optional<Mp4File> OpenMp4File(const ByteSource& source, std::string& error) {
  auto top = TopLevelBoxes(source, error);
  if (!top) return std::nullopt;
  if (top->empty() || std::find(std::begin(kFirst), std::end(kFirst), top->front().type) == std::end(kFirst)) {
    error = "the file does not begin with an MP4 box";
    return std::nullopt;
  }
  auto moovAt = std::find_if(top->begin(), top->end(), [](const Mp4Box& box) { return box.type == kMoov; });
  if (moovAt == top->end()) {
    error = "the file has no moov box";
    return std::nullopt;
  }
  if (std::count_if(moovAt + 1, top->end(), [](const Mp4Box& box) { return box.type == kMoov; }) > 0) {
    error = "the file has more than one moov box";
    return std::nullopt;
  }
  // Tested before the buffer is allocated, since the size comes straight from the file.
  if (moovAt->size > kMaxMoovBytes) {
    error = "the moov box holds " + std::to_string(moovAt->size) + " bytes, more than an audio file's";
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(moovAt->size));
  if (source.ReadAt(moovAt->offset, bytes.data(), bytes.size()) != static_cast<std::int64_t>(bytes.size())) {
    error = "the moov box could not be read";
    return std::nullopt;
  }
  auto tree = Mp4Tree::Parse(std::move(bytes), moovAt->offset, error);
  if (!tree) return std::nullopt;
  // Worked out before top is moved from: afterwards top->begin() no longer belongs to the same
  // list as moovAt.
  const auto moovIndex = static_cast<std::size_t>(moovAt - top->begin());
  Mp4File file{std::move(*top), moovIndex, std::move(*tree)};
  return file;
}

}  // namespace audioinfo
