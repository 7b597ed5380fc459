// Fuzzes the ASF header reader through the WMA tag editor, and the save path
// in memory: open, change texts and markers, lay out the new header (in the
// old one's room where it fits, else as a rewritten copy), and open the
// result again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/wma/asf_header.h"
#include "formats/wma/asf_header_writer.h"
#include "formats/wma/asf_tag_editor.h"
#include "platform/byte_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace audioinfo;
  const std::vector<std::uint8_t> input(data, data + size);
  MemoryByteSource source(input);
  const Path name = "x.wma";

  Diagnostics diagnostics;
  diagnostics.Enable(true);
  const AsfHeader header = ReadAsfHeader(source, diagnostics);

  WmaTagEditorInitial editor;
  editor.OpenSource(source, name);
  const bool sound = editor.GetErrorCode() == 0;
  (void)editor.GetFormatText();
  (void)editor.GetDuration();
  (void)editor.GetSamples();
  for (std::int32_t i = 1; i <= editor.GetMarkerCount() && i <= 64; ++i) {
    editor.SelectMarker(i);
    (void)editor.GetMarkerName();
    (void)editor.GetMarkerTime();
  }
  const std::u16string title = editor.GetTitle().value_or(u"");
  editor.PutTitle(title + u"x");
  editor.PutAlbum(u"album");
  editor.PutTrack(u"12");
  editor.PutComments(u"");
  editor.RemoveMarker();
  editor.AddMarker(u"marker", 3);
  if (header.error != AsfOk) return 0;

  const AsfEdits edits = editor.PendingEdits(name);
  std::vector<std::uint8_t> saved;
  if (auto fitted = BuildAsfHeaderOfSize(header, edits, header.headerSize())) {
    if (fitted->size() != header.headerSize()) std::abort();
    saved = std::move(*fitted);
  } else {
    saved = BuildAsfHeader(header, edits);
  }
  saved.insert(saved.end(), input.begin() + static_cast<std::ptrdiff_t>(header.headerSize()), input.end());

  MemoryByteSource savedSource(saved);
  WmaTagEditorOnEnable again;
  again.OpenSource(savedSource, name);
  // A file that read soundly must read soundly after our save, with our texts.
  if (sound && title.size() < 30000 &&
      (again.GetErrorCode() != 0 || again.GetTitle() != title + u"x" || again.GetAlbum() != u"album")) {
    std::abort();
  }
  return 0;
}
