// The tag and picture members of IAudioInformation3 over the object's tag
// model (audioinfo/tags.h), in automation's terms: UTF-16 names and values,
// pictures with their bytes. Names are the unified ones (TITLE, ALBUMARTIST,
// ... and a format's free-form keys) and match whatever their ASCII case.
// A failure returns the component's HRESULT with the thread's error
// information set; nothing changes then.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "audioinfo/audio_information.h"

namespace audioinfo::server {

// Every name the tag holds, once each, in the tag's order.
std::vector<std::u16string> TagNames(const AudioInformation2& object);

// The values of a name, in the tag's order; none when the tag lacks it.
std::vector<std::u16string> TagValues(const AudioInformation2& object, std::u16string_view name);

// Gives the name these values (where it was, else at the end). No values
// removes it. ErrInvalidParameter for an empty name; ErrInvalidOperation
// when the format's tag can't hold the name.
HRESULT SetTagValues(AudioInformation2& object, std::u16string_view name, const std::vector<std::u16string>& values);

// Removes the name; removed says whether the tag had it.
HRESULT RemoveTagValues(AudioInformation2& object, std::u16string_view name, bool& removed);

// ErrInvalidParameter for values a host passed that are no texts, or for
// picture data that is no bytes, with the same description for every host.
HRESULT ReportValuesNotTexts();
HRESULT ReportDataNotBytes();

struct AutomationPicture {
  std::int32_t type = 0;
  std::u16string mime;
  std::u16string description;
  std::vector<std::uint8_t> data;
};

std::int32_t PictureCount(const AudioInformation2& object);

// The picture at a 0-based index, its image loaded (ErrIndexOutOfRange
// outside the list; ErrFileAccess when the image can't be read).
HRESULT PictureAt(const AudioInformation2& object, std::int32_t index, AutomationPicture& picture);

// Adds a picture after the others. ErrInvalidParameter for no data or a
// type outside 0..20.
HRESULT AddPicture(AudioInformation2& object, AutomationPicture picture);

// Removes the picture at a 0-based index (ErrIndexOutOfRange outside the list).
HRESULT RemovePictureAt(AudioInformation2& object, std::int32_t index);

// mp3TagInfoVersion as automation hosts see it: kTagVersionAuto while MPEG
// tags are chosen by what the file holds, else 1 or 2. A put of
// kTagVersionAuto turns that on; any other value turns it off and is
// clamped to 1..2 as before.
inline constexpr std::int16_t kTagVersionAuto = -1;
std::int16_t AutomationTagVersion(const AudioInformation2& object);
HRESULT PutAutomationTagVersion(AudioInformation2& object, std::int16_t value);

}  // namespace audioinfo::server
