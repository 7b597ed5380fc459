#include "core/dispatch.h"

#include <algorithm>
#include <array>

#include "audioinfo/error_info.h"
#include "platform/file.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

struct ExtensionRow {
  std::u16string_view extension;
  AudioFileType type;
};

constexpr std::array<ExtensionRow, 11> kExtensions = {{
    {u".wav", FileTypeWav},
    {u".mp3", FileTypeMpeg},
    {u".mp2", FileTypeMpeg},
    {u".mp1", FileTypeMpeg},
    {u".mpeg", FileTypeMpeg},
    {u".mpg", FileTypeMpeg},
    {u".ogg", FileTypeOggVorbis},
    {u".mpc", FileTypeMpc},
    {u".mp+", FileTypeMpc},
    {u".avi", FileTypeAvi},
    {u".wma", FileTypeWma},
}};

// The part of the last path component from its last dot on.
std::u16string_view ExtensionOf(std::u16string_view name) {
  name = name.substr(0, name.find(u'\0'));
  auto separator = name.find_last_of(u"/\\");
  std::u16string_view last = separator == std::u16string_view::npos ? name : name.substr(separator + 1);
  auto dot = last.rfind(u'.');
  return dot == std::u16string_view::npos ? std::u16string_view() : last.substr(dot);
}

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

const FormatHandlers kNoHandlers{};

std::array<const FormatHandlers*, kAudioFileTypeCount> handlerOverrides{};

}  // namespace

void SetFormatHandlersForTesting(std::int16_t type, const FormatHandlers* handlers) {
  if (type > FileTypeNone && type < kAudioFileTypeCount) handlerOverrides[static_cast<std::size_t>(type)] = handlers;
}

AudioFileType FileTypeOfName(const AutomationString& fileName) {
  if (!fileName) return FileTypeNone;
  std::u16string_view extension = ExtensionOf(*fileName);
  for (const ExtensionRow& row : kExtensions) {
    if (EqualsIgnoringAsciiCase(extension, row.extension)) return row.type;
  }
  return FileTypeNone;
}

void DetectFileType(AudioState& state, const AutomationString& fileName) { state.Type = FileTypeOfName(fileName); }

std::int64_t MeasureFileSize(const Path& path) { return MeasureFileLength(path); }

const FormatHandlers& HandlersFor(std::int16_t type) {
  if (type > FileTypeNone && type < kAudioFileTypeCount) {
    if (const FormatHandlers* handlers = handlerOverrides[static_cast<std::size_t>(type)]) return *handlers;
  }
  switch (type) {
    case FileTypeWav: return WaveFormatHandlers();
    case FileTypeMpeg: return MpegFormatHandlers();
    case FileTypeOggVorbis: return OggVorbisFormatHandlers();
    case FileTypeMpc: return MpcFormatHandlers();
    case FileTypeAvi: return AviFormatHandlers();
    case FileTypeWma: return WmaFormatHandlers();
    default: return kNoHandlers;
  }
}

HRESULT GetAudioInformation(AudioState& state, const AutomationString& fileName) {
  state.ResetState();
  DetectFileType(state, fileName);
  Path path = ToPath(fileName);
  std::int64_t size = MeasureFileSize(path);
  if (size < 0) return ReportError(ErrFileAccess);
  state.Size = static_cast<std::int32_t>(static_cast<std::uint32_t>(size));
  if (auto read = HandlersFor(state.Type).read) read(state, path);
  return S_OK;
}

HRESULT SetAudioInformation(AudioState& state, const AutomationString& fileName) {
  DetectFileType(state, fileName);
  if (state.Type == FileTypeNone) return S_OK;
  Path path = ToPath(fileName);
  ClearReadOnlyMark(path);
  if (auto write = HandlersFor(state.Type).write) write(state, path);
  return S_OK;
}

}  // namespace audioinfo
