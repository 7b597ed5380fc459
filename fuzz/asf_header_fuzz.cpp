// Fuzzes the ASF header reader through the WMA tag editor, and the save path:
// open, change texts and markers, save, and open the result again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "formats/wma/asf_header.h"
#include "formats/wma/asf_tag_editor.h"
#include "platform/text.h"

namespace {

std::string TempFolder() {
  static std::string folder = [] {
    char name[] = "/tmp/audioinfo-asf-fuzz-XXXXXX";
    const char* made = ::mkdtemp(name);
    if (!made) std::abort();
    return std::string(made);
  }();
  return folder;
}

bool WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace audioinfo;
  std::string path = TempFolder() + "/x.wma";
  if (!WriteFile(path, data, size)) return 0;
  AutomationString name = Utf8ToUtf16(path);

  // The parser over the bytes in memory.
  ParseAsfHeader(std::vector<std::uint8_t>(data, data + size), static_cast<std::int64_t>(size));

  WmaTagEditorInitial editor;
  editor.Open(name);
  const bool sound = editor.GetErrorCode() == 0;
  (void)editor.GetFormatText();
  (void)editor.GetDuration();
  (void)editor.GetSamples();
  for (std::int32_t i = 1; i <= editor.GetMarkerCount() && i <= 64; ++i) {
    editor.SelectMarker(i);
    (void)editor.GetMarkerName();
    (void)editor.GetMarkerTime();
  }
  std::u16string title = editor.GetTitle().value_or(u"");
  editor.PutTitle(title + u"x");
  editor.PutAlbum(u"album");
  editor.PutTrack(u"12");
  editor.PutComments(u"");
  editor.RemoveMarker();
  editor.AddMarker(u"marker", 3);
  editor.Save(name);

  WmaTagEditorOnEnable again;
  again.Open(name);
  // A file that read soundly must read soundly after our save, with our texts.
  if (sound && title.size() < 30000 && (again.GetErrorCode() != 0 || again.GetTitle() != title + u"x" || again.GetAlbum() != u"album")) {
    std::abort();
  }
  ::unlink(path.c_str());
  return 0;
}
