#include "formats/wma/asf_tag_editor.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "platform/file.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

constexpr std::uint64_t kTicksPerSecond = 10000000;  // ASF times count 100 ns

std::int32_t Clamp32(long double v) {
  if (!(v > 0)) return 0;
  if (v >= static_cast<long double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(v);
}

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string CodecNameOfTag(std::uint16_t tag) {
  switch (tag) {
    case 0x0160: return u"Windows Media Audio V1";
    case 0x0161: return u"Windows Media Audio V2";
    case 0x0162: return u"Windows Media Audio Professional";
    case 0x0163: return u"Windows Media Audio Lossless";
    case 0x000A: return u"Windows Media Audio Voice";
    case 0x0001: return u"PCM";
    case 0x0055: return u"MPEG Layer-3";
    default: {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04X", tag);
      return u"Format 0x" + Ascii(hex);
    }
  }
}

// The media time of a marker: its presentation time less the preroll.
std::uint64_t MediaTime(const AsfHeader& header, const AsfMarker& marker) {
  std::uint64_t preroll = header.fileProperties ? header.fileProperties->prerollTicks() : 0;
  return marker.presentationTime > preroll ? marker.presentationTime - preroll : 0;
}

std::u16string UpToZero(const AutomationString& value) {
  if (!value) return {};
  return value->substr(0, value->find(u'\0'));
}

}  // namespace

std::u16string AsfFormatText(const AsfHeader& header) {
  if (header.haveCodecList && !header.codecName.empty()) {
    if (header.codecDescription.empty()) return header.codecName;
    return header.codecName + u", " + header.codecDescription;
  }
  if (!header.audio) return {};
  const AsfAudioStream& a = *header.audio;
  std::u16string text = CodecNameOfTag(a.formatTag);
  if (a.averageBytesPerSecond > 0) {
    text += u", " + Ascii(std::to_string((std::uint64_t{a.averageBytesPerSecond} * 8 + 500) / 1000)) + u" kbps";
  }
  text += u", " + Ascii(std::to_string(a.samplesPerSecond)) + u" Hz";
  if (a.channels == 1) {
    text += u", mono";
  } else if (a.channels == 2) {
    text += u", stereo";
  } else {
    text += u", " + Ascii(std::to_string(a.channels)) + u" channels";
  }
  return text;
}

void AsfTagEditor::Clear() {
  openedPath_.clear();
  error_ = AsfErrNotOpened;
  frequency_ = bitrate_ = duration_ = size_ = samples_ = channels_ = bitsPerSample_ = 0;
  formatText_.clear();
  for (auto& t : texts_) t.clear();
  edited_.fill(false);
  markers_.clear();
  markersEdited_ = false;
  selected_ = 0;
}

std::int32_t AsfTagEditor::Open(const AutomationString& fileName) {
  try {
    Clear();
    Path path = ToPath(fileName);
    auto file = path.empty() ? std::nullopt : File::Open(path, File::Access::Read);
    if (!file) {
      error_ = AsfErrFileAccess;
      return -1;
    }
    AsfHeader header = ReadAsfHeader(*file);
    file->Close();
    openedPath_ = path;
    error_ = header.error;
    if (header.error == AsfErrFileAccess) return -1;
    if (header.error != AsfOk && header.error != AsfErrNoAudioStream) return 0;

    size_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(header.fileLength));
    if (header.audio) {
      const AsfAudioStream& a = *header.audio;
      frequency_ = Clamp32(a.samplesPerSecond);
      channels_ = a.channels;
      bitsPerSample_ = a.bitsPerSample;
      bitrate_ = Clamp32(static_cast<long double>(a.averageBytesPerSecond) * 8);
    }
    if (header.fileProperties) {
      const AsfFileProperties& fp = *header.fileProperties;
      if (bitrate_ == 0) bitrate_ = Clamp32(fp.maxBitrate);
      std::uint64_t preroll = fp.prerollTicks();
      if (!fp.broadcast() && fp.playDuration > preroll) {
        std::uint64_t ticks = fp.playDuration - preroll;
        duration_ = Clamp32(static_cast<long double>(ticks) / 10000);
        samples_ = Clamp32(static_cast<long double>(ticks) * frequency_ / kTicksPerSecond);
      }
    }
    formatText_ = AsfFormatText(header);
    texts_ = ReadTagTexts(header);
    markers_.reserve(header.markers.size());
    for (const AsfMarker& m : header.markers) markers_.push_back({MediaTime(header, m), m.name, m});
    return 0;
  } catch (const std::bad_alloc&) {
    Clear();
    error_ = AsfErrOutOfMemory;
    return -1;
  }
}

void AsfTagEditor::Put(TagField field, const AutomationString& value) {
  try {
    texts_[static_cast<std::size_t>(field)] = UpToZero(value);
    edited_[static_cast<std::size_t>(field)] = true;
  } catch (const std::bad_alloc&) {
  }
}

void AsfTagEditor::AddMarker(const AutomationString& name, std::int32_t timeSeconds) {
  try {
    if (markers_.size() >= kAsfMaxMarkers) return;
    AsfMarkerEdit marker;
    marker.mediaTime = static_cast<std::uint64_t>(std::max(timeSeconds, 0)) * kTicksPerSecond;
    marker.name = UpToZero(name);
    auto at = std::upper_bound(markers_.begin(), markers_.end(), marker.mediaTime,
                               [](std::uint64_t t, const AsfMarkerEdit& m) { return t < m.mediaTime; });
    markers_.insert(at, std::move(marker));
    markersEdited_ = true;
  } catch (const std::bad_alloc&) {
  }
}

void AsfTagEditor::RemoveMarker() {
  if (markers_.empty()) return;
  std::size_t index = selected_ >= 1 && static_cast<std::size_t>(selected_) <= markers_.size()
                          ? static_cast<std::size_t>(selected_ - 1)
                          : markers_.size() - 1;
  markers_.erase(markers_.begin() + static_cast<std::ptrdiff_t>(index));
  markersEdited_ = true;
  if (static_cast<std::size_t>(selected_) > markers_.size()) selected_ = static_cast<std::int32_t>(markers_.size());
}

void AsfTagEditor::SelectMarker(std::int32_t index) {
  selected_ = index >= 1 && static_cast<std::size_t>(index) <= markers_.size() ? index : 0;
}

const AsfMarkerEdit* AsfTagEditor::Selected() const {
  if (selected_ < 1 || static_cast<std::size_t>(selected_) > markers_.size()) return nullptr;
  return &markers_[static_cast<std::size_t>(selected_ - 1)];
}

AutomationString AsfTagEditor::GetMarkerName() {
  const AsfMarkerEdit* m = Selected();
  return m ? m->name : std::u16string();
}

std::int32_t AsfTagEditor::GetMarkerTime() {
  const AsfMarkerEdit* m = Selected();
  return m ? Clamp32(static_cast<long double>(m->mediaTime / kTicksPerSecond)) : 0;
}

void AsfTagEditor::Save(const AutomationString& fileName) {
  try {
    Path path = ToPath(fileName);
    if (path.empty()) return;
    auto source = File::Open(path, File::Access::Read);
    if (!source) return;
    AsfHeader header = ReadAsfHeader(*source);
    if (header.error != AsfOk) return;  // nothing is written into a file we can't read whole

    AsfEdits edits;
    for (int i = 0; i < kTagFieldCount; ++i) {
      if (edited_[static_cast<std::size_t>(i)]) edits.texts[static_cast<std::size_t>(i)] = texts_[static_cast<std::size_t>(i)];
    }
    if (markersEdited_) {
      edits.markers = markers_;
      // Entries read from another file say nothing about this one's packets.
      if (path != openedPath_) {
        for (auto& m : *edits.markers) m.original.reset();
      }
    }
    std::vector<std::uint8_t> newHeader = BuildAsfHeader(header, edits);

    auto replacement = ReplacementFile::CreateBeside(path);
    if (!replacement) return;
    const std::int64_t oldHeaderSize = static_cast<std::int64_t>(header.headerSize());
    const std::int64_t tail = header.fileLength - oldHeaderSize;
    if (!replacement->file().WriteAt(0, newHeader.data(), newHeader.size())) return;
    if (!CopyFileRange(*source, oldHeaderSize, replacement->file(), static_cast<std::int64_t>(newHeader.size()), tail)) {
      return;
    }
    // The source is closed before its name is taken over.
    if (!source->Close()) return;
    replacement->Commit();
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace audioinfo
