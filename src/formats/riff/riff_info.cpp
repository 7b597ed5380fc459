/*
 * Turns the items of an INFO list into tag entries with UTF-8 values. The reader walks the list
 * item by item, decodes each text and hands it on under its key, where it joins an existing entry
 * or opens a new one. The caller owns the entries, so several lists can be gathered into one
 * result and share one item limit.
 */
#include "formats/riff/riff_info.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "formats/riff/riff_text.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

std::size_t ValueCount(const TagList& entries) {
  std::size_t count = 0;
  for (const TagEntry& entry : entries) count += entry.values.size();
  return count;
}

}  // namespace

std::string RiffInfoKeyOf(FourCC id) {
  std::string key;
  for (int i = 0; i < 4; ++i) {
    const auto c = static_cast<char>((id >> (8 * i)) & 0xFF);
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned they fail the second.
    key += c >= 0x20 && c < 0x7F ? c : '?';
  }
  return key;
}

void AddRiffInfoEntry(TagList& entries, const std::string& key, const AutomationString& text) {
  if (!text || text->empty()) return;
  std::string value = Utf16ToUtf8(UpToFirstZero(std::u16string_view(*text)));
  if (value.empty()) return;
  for (TagEntry& entry : entries) {
    if (entry.key == key) {
      entry.values.push_back(std::move(value));
      return;
    }
  }
  entries.push_back({key, {std::move(value)}});
}

void ReadRiffInfoEntries(RiffReader& riff, const RiffChunk& list, TagList& entries, Diagnostics& diagnostics) {
  RiffChunk item;
  riff.Seek(list.ContentOffset());
  while (riff.Descend(item, list)) {
    if (!item.FitsIn(list)) {
      diagnostics.Note("chunk-overrun", item.HeaderOffset(), [&] {
        return "INFO item " + FourCCText(item.id) + " at " + std::to_string(item.HeaderOffset()) +
               " runs past its list; the rest of the list is not read";
      });
      return;
    }
    // Values are counted, not entries, because a repeated id adds no entry: three "IART" items
    // make one entry but count as three.
    if (ValueCount(entries) >= kMaxInfoItems) {
      diagnostics.Note("info-items-limited", item.HeaderOffset(), [&] {
        return "more than " + std::to_string(kMaxInfoItems) + " INFO items; the rest are no tag entries";
      });
      return;
    }
    // An item can fit its list and still reach past the end of the file.
    if (riff.AvailableBytes(item) >= item.size) {
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(item.size, kMaxInfoItemText));
      AddRiffInfoEntry(entries, RiffInfoKeyOf(item.id), DecodeRiffText(riff.ReadData(item, want)));
    }
    riff.Ascend(item);
  }
}

}  // namespace audioinfo
