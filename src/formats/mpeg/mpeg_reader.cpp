// ReadMpegFile and ProbeMpegFile: the analysis as the object sees it.
#include <new>

#include "formats/mpeg/frame_header.h"
#include "formats/mpeg/mpeg_analyzer.h"
#include "platform/file.h"
#include "platform/muldiv.h"

namespace audioinfo {
namespace {

std::int16_t SelectedGenre(std::int32_t genre) {
  auto low = static_cast<std::int16_t>(genre);
  return low < 0 || low > 147 ? std::int16_t{12} : low;
}

// The tag-selection rule: the texts of the selected tag kind, or empty texts
// when that kind is absent (the other kind is never used).
void SelectTags(AudioState& state, const MpegAnalyzer& a, int tagVersion) {
  bool found = tagVersion == 2 ? a.hasId3v2 : a.hasId3v1;
  if (!found) {
    for (AutomationString* text : {&state.infoTitle, &state.infoAlbum, &state.infoArtist, &state.infoComments,
                                   &state.infoCopyright, &state.infoComposer, &state.infoURL, &state.infoEncodedBy,
                                   &state.infoOriginalArtist}) {
      *text = std::u16string();
    }
    state.infoGenre = 12;
    state.infoYear = 0;
    state.infoTrack = 0;
    return;
  }
  state.infoTitle = a.tagTitle;
  state.infoAlbum = a.tagAlbum;
  state.infoArtist = a.tagArtist;
  state.infoGenreS = a.tagGenreText;
  state.infoComments = a.tagComments;
  state.infoYear = a.tagYear;
  state.infoGenre = SelectedGenre(a.tagGenre);
  state.infoTrack = static_cast<std::int16_t>(a.tagTrack);
  bool v2 = tagVersion == 2;
  state.infoComposer = v2 ? a.tagComposer : std::u16string();
  state.infoURL = v2 ? a.tagURL : std::u16string();
  state.infoEncodedBy = v2 ? a.tagEncodedBy : std::u16string();
  state.infoCopyright = v2 ? a.tagCopyright : std::u16string();
  state.infoOriginalArtist = v2 ? a.tagOriginalArtist : std::u16string();
}

void FillState(AudioState& state, const MpegAnalyzer& a, int tagVersion) {
  state.Frequency = a.sampleRate;
  state.Channels = a.channelMode == 1 ? 1 : 2;
  std::uint64_t samples = static_cast<std::uint64_t>(a.frameCount) *
                          static_cast<std::uint64_t>(MpegSamplesPerFrame(a.version, a.layer));
  state.Samples = static_cast<std::int32_t>(static_cast<std::uint32_t>(samples));
  state.Duration = MulDiv(1000, state.Samples, state.Frequency);
  state.Bitrate = a.avgBitrate * 1000;
  state.BitsPerSample = 16;
  state.FormatTag = 0;
  state.SetFormatString(MpegFormatString(a));
  SelectTags(state, a, tagVersion);
}

}  // namespace

void ReadMpegFile(AudioState& state, const Path& path) {
  try {
    MpegAnalyzer analyzer;
    int tagVersion = state.mp3TagInfoVersion;
    if (AnalyzeMpegFile(path, tagVersion, state.mp3FastAnalysis != 0, analyzer) == 0) {
      FillState(state, analyzer, tagVersion);
    } else {
      state.diagnostics.Note("no-mpeg-frame", -1, "no MPEG frame found: the file holds no Layer II or III stream");
    }
  } catch (const std::bad_alloc&) {
    // What was read stands; the size below is set in any case.
  }
  state.Size = static_cast<std::int32_t>(static_cast<std::uint32_t>(MeasureFileLength(path)));
}

int ProbeMpegFile(const Path& path) {
  try {
    MpegAnalyzer analyzer;
    ScanFirstFrames(path, analyzer);
    if (analyzer.firstFrameOffset < 0) return 0;
    return analyzer.frameCount >= 10 ? analyzer.layer : 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace audioinfo
