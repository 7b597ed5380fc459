// Fuzzes the ASF header reader through the WMA tag editor, and the save path
// in memory: open, change texts and markers, lay out the new header (in the
// old one's room where it fits, else as a rewritten copy), and open the
// result again; then the tag model's attribute edits over the header read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/wma/asf_attribute_writer.h"
#include "formats/wma/asf_header.h"
#include "formats/wma/asf_header_writer.h"
#include "formats/wma/asf_tag_editor.h"
#include "platform/byte_source.h"
#include "platform/text/utf.h"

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

  // The tag model's edits: the first entry's name with two values, a name
  // the file lacks, the first picture kept and a new one.
  if (!sound) return 0;
  const AsfTagModel& model = editor.tagModel();
  std::vector<AsfAttributeEdit> attributes;
  if (!model.entries.empty()) {
    attributes.push_back({Utf8ToUtf16(model.entries.front().key), {{u"1", {}, -1}, {u"two", {}, -1}}});
  }
  attributes.push_back({u"Fuzz/New", {{u"new", {}, -1}}});
  attributes.push_back({u"WM/Picture", {{u"", {}, 0}, {u"", std::vector<std::uint8_t>(16, 1), -1}}});
  std::vector<std::uint8_t> tagged = ApplyAsfAttributeEdits(header, attributes);
  tagged.insert(tagged.end(), input.begin() + static_cast<std::ptrdiff_t>(header.headerSize()), input.end());
  MemoryByteSource taggedSource(tagged);
  WmaTagEditorOnEnable model2;
  model2.OpenSource(taggedSource, name);
  if (model2.GetErrorCode() != 0) std::abort();
  return 0;
}
