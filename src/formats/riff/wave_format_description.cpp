/*
 * Asks the codec driver for the tag name first and then for the details, and touches the state
 * only once both are there, so a failure leaves the old text.
 */
#include "formats/riff/wave_format_description.h"

namespace audioinfo {

void DescribeWaveFormat(AudioState& state, CodecDriverId driver, const WaveFormatRecord& format) {
  if (driver == CodecDriverId::None) return;
  std::optional<std::string> tagName = CodecFormatTagName(driver, format.header.wFormatTag);
  if (!tagName) return;
  std::optional<std::string> details = CodecFormatDetails(driver, format, format.FormatSize());
  if (!details) return;
  state.SetFormatString(*tagName + " " + *details);
}

}  // namespace audioinfo
