#include "formats/riff/wave_reader.h"

#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "formats/riff/decoded_format.h"
#include "formats/riff/riff_ids.h"
#include "formats/riff/wave_properties.h"
#include "platform/file.h"
#include "platform/riff_io.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

std::uint32_t LoadU32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}
std::uint16_t LoadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Text from a chunk's bytes: up to the first zero byte or the end.
std::u16string TextOf(const std::vector<std::uint8_t>& bytes, std::size_t from) {
  if (from >= bytes.size()) return std::u16string();
  return FromAnsi(std::string_view(reinterpret_cast<const char*>(bytes.data()) + from, bytes.size() - from));
}

// A text field of the INFO list, or one of the two numbers.
struct InfoField {
  FourCC id;
  AutomationString AudioState::*text;
};

constexpr InfoField kInfoFields[] = {
    {kIdIart, &AudioState::infoArtist},        {kIdIcmt, &AudioState::infoComments},
    {kIdIcop, &AudioState::infoCopyright},     {kIdInam, &AudioState::infoAlbum},
    {kIdIgnr, &AudioState::infoGenreS},        {kIdIsft, &AudioState::infoEncodedBy},
    {kIdIcms, &AudioState::infoComposer},      {kIdIurl, &AudioState::infoURL},
    {kIdIoar, &AudioState::infoOriginalArtist},
};

class WaveWalk {
 public:
  WaveWalk(RiffReader& riff, AudioState& state) : riff_(riff), state_(state) {}

  // Walks the chunks of the RIFF; false when a chunk that must be read can't be.
  bool Walk(const RiffChunk& riff) {
    RiffChunk chunk;
    riff_.Seek(riff.ContentOffset());
    while (riff_.Descend(chunk, riff)) {
      if (!chunk.FitsIn(riff)) {
        NoteOverrun(chunk, riff);
        break;
      }
      if (!Handle(chunk)) return false;
      riff_.Ascend(chunk);
    }
    return true;
  }

  const WaveFormatRecord& format() const { return format_; }
  std::uint32_t dataLength() const { return dataLength_; }

 private:
  void NoteOverrun(const RiffChunk& chunk, const RiffChunk& parent) {
    state_.diagnostics.Note("chunk-overrun", chunk.dataOffset - 8, [&] {
      return "chunk " + FourCCText(chunk.id) + " at " + std::to_string(chunk.dataOffset - 8) +
             " runs past its parent " + FourCCText(parent.id) + "; the rest of the parent is not read";
    });
  }

  static std::string FourCCText(FourCC id) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
      auto c = static_cast<char>((id >> (8 * i)) & 0xFF);
      text += c >= 0x20 && c < 0x7F ? c : '?';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  // The chunk's whole data; false when the file does not hold it.
  bool ReadWhole(const RiffChunk& chunk, std::vector<std::uint8_t>& bytes, std::uint32_t limit = 0xFFFFFFFFu) {
    std::uint32_t want = std::min(chunk.size, limit);
    if (riff_.AvailableBytes(chunk) < want) return false;
    bytes.resize(want);
    riff_.Seek(chunk.dataOffset);
    return riff_.Read(bytes.data(), want) == want;
  }

  bool Handle(const RiffChunk& chunk) {
    switch (chunk.id) {
      case kIdFmt: return ReadFormat(chunk);
      case kIdData: dataLength_ = chunk.size; return true;
      case kIdCue: return ReadCues(chunk);
      case kIdDisp: return ReadTitle(chunk);
      case kFourCCList:
        if (chunk.formType == kIdInfo) return WalkList(chunk, &WaveWalk::ReadInfoText);
        if (chunk.formType == kIdAdtl) return WalkList(chunk, &WaveWalk::ReadCueText);
        return true;
      default: return true;  // "fact" and the rest: not used
    }
  }

  bool ReadFormat(const RiffChunk& chunk) {
    std::vector<std::uint8_t> bytes;
    // Never more than the record holds; a short chunk leaves the rest zero.
    if (!ReadWhole(chunk, bytes, kWaveFormatRecordSize)) return false;
    format_ = WaveFormatRecord::FromBytes(bytes.data(), bytes.size());
    switch (format_.header.wFormatTag) {
      case kWaveFormatPcm:
      case kWaveFormatIeeeFloat:
      case kWaveFormatALaw:
      case kWaveFormatMuLaw:
        format_.header.cbSize = 0;
        format_.extra.fill(0);
        break;
      default: break;
    }
    return true;
  }

  bool ReadCues(const RiffChunk& chunk) {
    // Only the records the chunk and the file hold, and never past the cap.
    const std::uint32_t available = riff_.AvailableBytes(chunk);
    if (available < 4) return true;
    std::uint8_t countBytes[4];
    riff_.Seek(chunk.dataOffset);
    if (riff_.Read(countBytes, 4) != 4) return false;
    const std::uint32_t declared = LoadU32(countBytes);
    std::uint64_t count = std::min<std::uint64_t>(declared, (available - 4) / 24);
    if (count < declared) {
      state_.diagnostics.Note("cue-count-clamped", chunk.dataOffset, [&] {
        return "cue count " + std::to_string(declared) + " limited to the " + std::to_string(count) +
               " records the chunk holds";
      });
    }
    const auto room = static_cast<std::uint64_t>(kMaxWaveCues - state_.cues.cueCount());
    if (count > room) {
      state_.diagnostics.Note("cue-count-limited", chunk.dataOffset, [&] {
        return "cue count " + std::to_string(count) + " limited to " + std::to_string(kMaxWaveCues);
      });
      count = room;
    }
    std::vector<std::uint32_t> positions;
    positions.reserve(static_cast<std::size_t>(count));
    std::uint8_t record[24];
    for (std::uint64_t i = 0; i < count; ++i) {
      if (riff_.Read(record, 24) != 24) return false;
      positions.push_back(LoadU32(record + 4));
    }
    InsertAfterCurrent(positions);
    return true;
  }

  // Inserts new cues after the current one, in order, the last of them
  // becoming current. Cues behind the current one are taken off the end and
  // put back, so the insertions cost no shifting of the list.
  void InsertAfterCurrent(const std::vector<std::uint32_t>& positions) {
    CueList& cues = state_.cues;
    const std::int32_t place = cues.cueNum();
    std::vector<CuePoint> behind;
    for (std::int32_t n = cues.cueCount(); n > place; --n) {
      cues.SelectCue(n);
      behind.push_back(std::move(*cues.current()));
      cues.DeleteCurrentCue();
    }
    if (place > 0) cues.SelectCue(place);
    for (std::uint32_t position : positions) {
      CuePoint cue;
      cue.position = position;
      cues.InsertCueAfterCurrent(std::move(cue));
    }
    for (auto it = behind.rbegin(); it != behind.rend(); ++it) cues.InsertCueAfterCurrent(std::move(*it));
    if (!behind.empty()) cues.SelectCue(place + static_cast<std::int32_t>(positions.size()));
  }

  bool ReadTitle(const RiffChunk& chunk) {
    // Without its 4-byte clipboard format the chunk holds no title.
    if (chunk.size < 4) return true;
    std::vector<std::uint8_t> bytes;
    if (!ReadWhole(chunk, bytes)) return false;
    state_.infoTitle = TextOf(bytes, 4);
    return true;
  }

  bool WalkList(const RiffChunk& list, bool (WaveWalk::*handle)(const RiffChunk&)) {
    RiffChunk sub;
    riff_.Seek(list.ContentOffset());
    while (riff_.Descend(sub, list)) {
      if (!sub.FitsIn(list)) {
        NoteOverrun(sub, list);
        break;
      }
      if (!(this->*handle)(sub)) return false;
      riff_.Ascend(sub);
    }
    return true;
  }

  bool ReadInfoText(const RiffChunk& sub) {
    AutomationString AudioState::*field = nullptr;
    for (const InfoField& row : kInfoFields) {
      if (row.id == sub.id) field = row.text;
    }
    if (!field && sub.id != kIdIcrd && sub.id != kIdItrk) return true;
    std::vector<std::uint8_t> bytes;
    if (!ReadWhole(sub, bytes)) return false;
    if (field) {
      state_.*field = TextOf(bytes, 0);
      return true;
    }
    std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::int32_t number = ParseLeadingInteger(raw.substr(0, raw.find('\0')));
    if (sub.id == kIdIcrd) {
      state_.infoYear = number;
    } else {
      state_.infoTrack = static_cast<std::int16_t>(static_cast<std::uint16_t>(number));
    }
    return true;
  }

  // Selects the cue numbered by a text's identifier, as the cueNum setter does.
  void SelectCueNumbered(std::uint32_t identifier) {
    const auto count = static_cast<std::uint32_t>(state_.cues.cueCount());
    state_.cues.SelectCue(static_cast<std::int32_t>(std::clamp<std::uint32_t>(identifier, 1, count)));
  }

  bool ReadCueText(const RiffChunk& sub) {
    const bool ltxt = sub.id == kIdLtxt;
    if (!ltxt && sub.id != kIdLabl && sub.id != kIdNote) return true;
    // A text with no cue to belong to, or without its fixed part, is ignored.
    if (state_.cues.cueCount() == 0 || sub.size < (ltxt ? 24u : 4u)) return true;
    std::vector<std::uint8_t> bytes;
    if (!ReadWhole(sub, bytes)) return false;
    SelectCueNumbered(LoadU32(bytes.data()));
    CuePoint& cue = *state_.cues.current();
    if (sub.id == kIdLabl) {
      cue.label = TextOf(bytes, 4);
    } else if (sub.id == kIdNote) {
      cue.note = TextOf(bytes, 4);
    } else {
      cue.length = static_cast<std::int32_t>(LoadU32(bytes.data() + 4));
      cue.country = static_cast<std::int16_t>(LoadU16(bytes.data() + 12));
      cue.language = static_cast<std::int16_t>(LoadU16(bytes.data() + 14));
      cue.dialect = static_cast<std::int16_t>(LoadU16(bytes.data() + 16));
      cue.codePage = static_cast<std::int16_t>(LoadU16(bytes.data() + 18));
      cue.text = TextOf(bytes, 24);
    }
    return true;
  }

  RiffReader& riff_;
  AudioState& state_;
  WaveFormatRecord format_{};
  std::uint32_t dataLength_ = 0;
};

// Steps 1 to 4 and the properties; false when the file is to be given up.
bool ReadInto(AudioState& state, const Path& path, bool& opened) {
  auto file = File::Open(path, File::Access::Read);
  opened = file.has_value();
  if (!file) return false;
  WaveFormatRecord format;
  std::uint32_t dataLength = 0;
  {
    RiffReader riff(*file);
    RiffChunk wave;
    if (!riff.FindRiff(kIdWave, wave)) return false;
    WaveWalk walk(riff, state);
    if (!walk.Walk(wave)) return false;
    format = walk.format();
    dataLength = walk.dataLength();
  }
  if (!file->Close()) return false;

  state.cues.SortCues();

  std::optional<WaveFormatEx> decoded = DecodedFormatOf(format);
  if (!decoded) return false;
  SetWaveProperties(state, format, *decoded, dataLength);

  std::int64_t size = MeasureFileLength(path);
  if (size >= 0) state.Size = static_cast<std::int32_t>(static_cast<std::uint32_t>(size));
  return true;
}

}  // namespace

void ReadWaveFile(AudioState& state, const Path& path) {
  bool opened = false;
  bool ok = false;
  try {
    ok = ReadInto(state, path, opened);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (ok) return;
  // A file that can't be opened keeps the state as it was given.
  if (opened) state.ResetState();
  state.Type = FileTypeNone;
}

}  // namespace audioinfo
