// Fuzzes the ASF header reader through the WMA tag editor, and the save path
// in memory: open, change texts and markers, lay out the new header (in the
// old one's room where it fits, else as a rewritten copy), and open the
// result again, which must read back with the texts and markers saved; a
// second save of them changes nothing (save_round_trip.h); then the tag
// model's attribute edits over the header read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "formats/wma/asf_attribute_writer.h"
#include "formats/wma/asf_header.h"
#include "formats/wma/asf_header_writer.h"
#include "formats/wma/asf_tag_editor.h"
#include "platform/byte_source.h"
#include "platform/text/utf.h"
#include "save_round_trip.h"

namespace {

using namespace audioinfo;
using fuzz::Bytes;

const Path kName = "x.wma";

// What a host reads through the editor: whether the file read soundly, the
// texts (an absent one as empty) and the markers' names and seconds.
struct AsfView {
  std::int32_t error = 0;
  std::array<std::u16string, kTagFieldCount> texts;
  std::vector<std::pair<std::u16string, std::int32_t>> markers;
  bool operator==(const AsfView&) const = default;
};

AutomationString (AsfTagEditor::*const kGetters[kTagFieldCount])() = {
    &AsfTagEditor::GetAlbum, &AsfTagEditor::GetArtist, &AsfTagEditor::GetComments, &AsfTagEditor::GetCopyright,
    &AsfTagEditor::GetGenre, &AsfTagEditor::GetTitle,  &AsfTagEditor::GetYear,     &AsfTagEditor::GetURL,
    &AsfTagEditor::GetTrack, &AsfTagEditor::GetEncodedBy, &AsfTagEditor::GetComposer, &AsfTagEditor::GetOriginalArtist};
void (AsfTagEditor::*const kPutters[kTagFieldCount])(const AutomationString&) = {
    &AsfTagEditor::PutAlbum, &AsfTagEditor::PutArtist, &AsfTagEditor::PutComments, &AsfTagEditor::PutCopyright,
    &AsfTagEditor::PutGenre, &AsfTagEditor::PutTitle,  &AsfTagEditor::PutYear,     &AsfTagEditor::PutURL,
    &AsfTagEditor::PutTrack, &AsfTagEditor::PutEncodedBy, &AsfTagEditor::PutComposer, &AsfTagEditor::PutOriginalArtist};

AsfView ViewOf(AsfTagEditor& editor) {
  AsfView view;
  view.error = editor.GetErrorCode();
  for (std::size_t i = 0; i < kTagFieldCount; ++i) view.texts[i] = (editor.*kGetters[i])().value_or(u"");
  for (std::int32_t i = 1; i <= editor.GetMarkerCount(); ++i) {
    editor.SelectMarker(i);
    view.markers.emplace_back(editor.GetMarkerName().value_or(u""), editor.GetMarkerTime());
  }
  return view;
}

AsfView Read(const Bytes& bytes) {
  MemoryByteSource source(bytes);
  WmaTagEditorOnEnable editor;
  editor.OpenSource(source, kName);
  return ViewOf(editor);
}

// The file after a save of the view's texts and markers, laid out as the
// writer does; none when the header can't be written.
std::optional<Bytes> Saved(const Bytes& bytes, const AsfView& view) {
  MemoryByteSource source(bytes);
  Diagnostics quiet;
  const AsfHeader header = ReadAsfHeader(source, quiet);
  if (header.error != AsfOk) return std::nullopt;
  WmaTagEditorOnEnable editor;
  editor.OpenSource(source, kName);
  for (std::size_t i = 0; i < kTagFieldCount; ++i) (editor.*kPutters[i])(view.texts[i]);
  if (ViewOf(editor).markers != view.markers) {
    while (editor.GetMarkerCount() > 0) editor.RemoveMarker();
    for (const auto& [name, seconds] : view.markers) editor.AddMarker(name, seconds);
  }
  const AsfEdits edits = editor.PendingEdits(kName);
  if (!AsfEditsChangeAnything(edits)) return bytes;
  if (!AsfMarkersFit(header, edits)) return std::nullopt;
  Bytes saved;
  if (auto fitted = BuildAsfHeaderOfSize(header, edits, header.headerSize())) {
    fuzz::Check(fitted->size() == header.headerSize());
    if (*fitted == header.bytes) return bytes;
    saved = std::move(*fitted);
  } else {
    saved = BuildAsfHeader(header, edits);
  }
  saved.insert(saved.end(), bytes.begin() + static_cast<std::ptrdiff_t>(header.headerSize()), bytes.end());
  return saved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes input(data, data + size);
  MemoryByteSource source(input);

  Diagnostics diagnostics;
  diagnostics.Enable(true);
  const AsfHeader header = ReadAsfHeader(source, diagnostics);

  WmaTagEditorInitial editor;
  editor.OpenSource(source, kName);
  (void)editor.GetFormatText();
  (void)editor.GetDuration();
  (void)editor.GetSamples();
  for (std::int32_t i = 1; i <= editor.GetMarkerCount() && i <= 64; ++i) {
    editor.SelectMarker(i);
    (void)editor.GetMarkerName();
    (void)editor.GetMarkerTime();
  }
  if (editor.GetErrorCode() != 0) return 0;
  // A file that read soundly must read soundly after our save, with our
  // texts and markers: the editor's own, after these changes.
  editor.PutTitle(editor.GetTitle().value_or(u"") + u"x");
  editor.PutAlbum(u"album");
  editor.PutTrack(u"12");
  editor.PutComments(fuzz::FieldText(input));
  editor.RemoveMarker();
  editor.AddMarker(u"marker", 3);
  const AsfView view = ViewOf(editor);
  for (const std::u16string& text : view.texts) {
    if (text.size() >= 30000) return 0;
  }
  fuzz::CheckSaveRoundTrip(input, view, Saved, Read, [](const AsfView& v) { return v; });

  // The tag model's edits: the first entry's name with two values, a name
  // the file lacks, the first picture kept and a new one. The header must
  // read soundly after them.
  const AsfTagModel& model = editor.tagModel();
  std::vector<AsfAttributeEdit> attributes;
  if (!model.entries.empty()) {
    attributes.push_back({Utf8ToUtf16(model.entries.front().key), {{u"1", {}, -1}, {u"two", {}, -1}}});
  }
  attributes.push_back({u"Fuzz/New", {{u"new", {}, -1}}});
  attributes.push_back({u"WM/Picture", {{u"", {}, 0}, {u"", Bytes(16, 1), -1}}});
  Bytes tagged = ApplyAsfAttributeEdits(header, attributes);
  tagged.insert(tagged.end(), input.begin() + static_cast<std::ptrdiff_t>(header.headerSize()), input.end());
  fuzz::Check(Read(tagged).error == 0);
  return 0;
}
