/*
 * Joins an error's description with the system's reason for its error number, unless that number
 * is 0 or the description already ends with the reason.
 */
#include "model/error_text.h"

#include <cstring>
#include <string_view>

namespace audioinfo {

std::u16string DescriptionWithReason(const ErrorInfo& info) {
  if (info.systemError == 0) return info.description;
  // The system's reasons are ASCII.
  const std::string_view reason = std::strerror(info.systemError);
  const std::u16string wideReason(reason.begin(), reason.end());
  std::u16string_view text = info.description;
  // The size test must come first: for a text shorter than the reason the subtraction would wrap
  // and substr would throw.
  if (text.size() >= wideReason.size() && text.substr(text.size() - wideReason.size()) == wideReason) {
    return info.description;
  }
  // One closing full stop goes, so "Read failed." becomes "Read failed: " and the reason.
  if (!text.empty() && text.back() == u'.') text.remove_suffix(1);
  return std::u16string(text) + u": " + wideReason;
}

}  // namespace audioinfo
