#include <string>

#include "formats/mpeg/mpeg_analyzer.h"

namespace audioinfo {
namespace {

// 44100 as "44,100", 8000 as "8,000".
std::string WithThousandsComma(int hertz) {
  std::string digits = std::to_string(hertz);
  if (digits.size() > 3) digits.insert(digits.size() - 3, ",");
  return digits;
}

const char* ModeText(int channelMode) {
  switch (channelMode) {
    case 1: return "Mono; ";
    case 3: return "Joint Stereo; ";
    default: return "Stereo; ";
  }
}

}  // namespace

// "MPEG 1.0 layer-3: 44,100 kHz Joint Stereo;  128 Kbps;" or, for a
// variable rate, "MPEG 2.0 layer-3: 22,050 kHz Mono;  32-64 Kbps;  VBR".
// The version code is printed as it is: MPEG-2.5 shows as 3.0.
std::string MpegFormatString(const MpegAnalyzer& a) {
  std::string text = "MPEG";
  text += " " + std::to_string(a.version) + ".0 layer-" + std::to_string(a.layer) + ": ";
  text += WithThousandsComma(a.sampleRate);
  text += " kHz ";
  text += ModeText(a.channelMode);
  if (a.minBitrate == a.maxBitrate) {
    text += " " + std::to_string(a.avgBitrate) + " Kbps;";
  } else {
    text += " " + std::to_string(a.minBitrate) + "-" + std::to_string(a.maxBitrate) + " Kbps; ";
    text += " VBR";
  }
  return text;
}

}  // namespace audioinfo
