// WMA files through the tag editor: the reader, the writer, the two content
// checks and the factory of the editor classes.
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "audioinfo/wma_tag_editor.h"
#include "formats/wma/asf_tag_editor.h"
#include "formats/wma/wma_format.h"
#include "model/format_row.h"
#include "formats/wma/asf_tag_model.h"
#include "model/read_snapshot.h"
#include "model/tag_state.h"
#include "platform/text/utf.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

std::int32_t LeadingNumber(const AutomationString& text) { return ParseLeadingInteger(ToAnsi(text)); }

AutomationString Decimal(std::int32_t value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The editor's name for a file: the path as the host would have spelled it.
AutomationString EditorName(const Path& path) { return FromPath(path); }

// ASF is WMA's container; its files hold the same objects.
constexpr std::array<std::u16string_view, 2> kExtensions = {u".wma", u".asf"};

// Our own editor says what it found and how its saves went; another says nothing.
AsfTagEditor* OwnEditor(WmaTagEditor* editor) { return dynamic_cast<AsfTagEditor*>(editor); }

void TakeFindings(AudioState& state, WmaTagEditor* editor) {
  const AsfTagEditor* own = OwnEditor(editor);
  if (!own) return;
  for (const Finding& f : own->findings().findings()) state.diagnostics.Note(f.code, f.offset, f.message);
}

// The text of a number the user did not change stays as the file has it
// ("1999-05-01" stays though it reads as 1999; a year the file lacks reads
// as 0 and is not written as "0").
AutomationString YearText(const AutomationString& held, std::int32_t year) {
  return LeadingNumber(held) == year ? held : Decimal(year);
}
AutomationString TrackText(const AutomationString& held, std::int16_t track) {
  return static_cast<std::int16_t>(LeadingNumber(held)) == track ? held : Decimal(track);
}

// The tag model: our own editor's entries and pictures; another editor's
// texts under the names the fields are read from.
void ReadTagModel(AudioState& state, WmaTagEditor& editor) {
  if (const AsfTagEditor* own = OwnEditor(&editor)) {
    const AsfTagModel& model = own->tagModel();
    SetReadTags(state, TagFamily::Asf, model.entries);
    for (const AsfReadPicture& read : model.pictures) AddReadPicture(state, read.picture, read.offset);
    return;
  }
  const std::pair<TagField, AutomationString> texts[] = {
      {TagTitle, editor.GetTitle()},       {TagArtist, editor.GetArtist()},
      {TagCopyright, editor.GetCopyright()}, {TagComments, editor.GetComments()},
      {TagAlbum, editor.GetAlbum()},       {TagGenre, editor.GetGenre()},
      {TagYear, editor.GetYear()},         {TagURL, editor.GetURL()},
      {TagTrack, editor.GetTrack()},       {TagEncodedBy, editor.GetEncodedBy()},
      {TagComposer, editor.GetComposer()}, {TagOriginalArtist, editor.GetOriginalArtist()},
  };
  TagList entries;
  for (const auto& [field, text] : texts) {
    if (!text || text->empty()) continue;
    entries.push_back({Utf16ToUtf8(MappingOf(field).names[0]), {Utf16ToUtf8(*text)}});
  }
  SetReadTags(state, TagFamily::Asf, std::move(entries));
}

// Our own editor reads the bytes it is handed (the file the dispatcher opened,
// with its read checks); another editor only knows files by their name.
std::int32_t OpenIn(WmaTagEditor& editor, const ByteSource& source) {
  if (AsfTagEditor* own = OwnEditor(&editor)) return own->OpenSource(source, source.Name());
  return editor.Open(EditorName(source.Name()));
}

int ProbeWma(AudioState& state, const ByteSource& source) {
  WmaTagEditor* editor = state.wmaTagEditor.get();
  if (!editor) return 0;
  OpenIn(*editor, source);
  return editor->GetErrorCode() == 0 ? 1 : 0;
}

}  // namespace

std::unique_ptr<WmaTagEditor> CreateDefaultWmaTagEditor(WmaTagEditorClass editorClass) {
  if (editorClass == WmaTagEditorClass::OnEnable) return std::make_unique<WmaTagEditorOnEnable>();
  return std::make_unique<WmaTagEditorInitial>();
}

void ReadWmaFile(AudioState& state, const ByteSource& source) {
  WmaTagEditor* editor = state.wmaTagEditor.get();
  if (!editor) return;
  try {
    OpenIn(*editor, source);
    TakeFindings(state, editor);
    // An ASF file may tell no sample rate; it is still a WMA file.
    if (editor->GetErrorCode() == 0) ConfirmAudioRead(state);

    state.infoAlbum = editor->GetAlbum();
    state.infoArtist = editor->GetArtist();
    state.infoComments = editor->GetComments();
    state.infoCopyright = editor->GetCopyright();
    state.infoGenreS = editor->GetGenre();
    state.infoTitle = editor->GetTitle();
    state.infoURL = editor->GetURL();
    state.infoEncodedBy = editor->GetEncodedBy();
    state.infoComposer = editor->GetComposer();
    state.infoOriginalArtist = editor->GetOriginalArtist();

    state.infoYear = LeadingNumber(editor->GetYear());
    state.infoTrack = static_cast<std::int16_t>(LeadingNumber(editor->GetTrack()));

    state.SetFormatString(ToAnsi(editor->GetFormatText()));
    if (editor->GetErrorCode() == 0) ReadTagModel(state, *editor);

    state.Frequency = editor->GetFrequency();
    state.Channels = editor->GetChannels();
    state.Size = editor->GetSize();
    state.BitsPerSample = editor->GetBitsPerSample();
    state.Samples = editor->GetSamples();
    state.Duration = editor->GetDuration();
    state.Bitrate = editor->GetBitrate();

    std::int32_t count = editor->GetMarkerCount();
    for (std::int32_t i = 1; i <= count; ++i) {
      editor->SelectMarker(i);
      std::int32_t seconds = editor->GetMarkerTime();
      CuePoint cue;
      cue.position = MarkerPosition(state.Frequency, seconds);
      cue.label = editor->GetMarkerName();
      cue.note = std::u16string();
      cue.text = std::u16string();
      state.cues.InsertCueSorted(std::move(cue));
    }
  } catch (const std::bad_alloc&) {
    // What was read stays; the object reports nothing for a read.
  }
}

WriteOutcome WriteWmaFile(AudioState& state, const Path& path) {
  WmaTagEditor* editor = state.wmaTagEditor.get();
  if (!editor) return WriteOutcome::Refused("WMA files are not written while WMA is disabled", ErrNotInstalled);
  try {
    editor->PutAlbum(state.infoAlbum);
    editor->PutArtist(state.infoArtist);
    editor->PutComments(state.infoComments);
    editor->PutCopyright(state.infoCopyright);
    editor->PutGenre(state.infoGenreS);
    editor->PutTitle(state.infoTitle);
    editor->PutURL(state.infoURL);
    editor->PutEncodedBy(state.infoEncodedBy);
    editor->PutComposer(state.infoComposer);
    editor->PutOriginalArtist(state.infoOriginalArtist);

    editor->PutYear(YearText(editor->GetYear(), state.infoYear));
    editor->PutTrack(TrackText(editor->GetTrack(), state.infoTrack));

    std::int32_t count = editor->GetMarkerCount();
    for (std::int32_t i = 0; i < count; ++i) editor->RemoveMarker();

    for (std::int32_t n = 1; n <= state.cues.cueCount(); ++n) {
      state.cues.SelectCue(n);
      const CuePoint* cue = state.cues.current();
      editor->AddMarker(cue->label, MarkerSeconds(cue->position, state.Frequency));
    }

    if (AsfTagEditor* own = OwnEditor(editor)) own->SetAttributeEdits(AsfAttributeEditsOf(state));
    editor->Save(EditorName(path));
    TakeFindings(state, editor);
    const AsfTagEditor* own = OwnEditor(editor);
    return own ? own->lastSaveOutcome() : WriteOutcome::Success();
  } catch (const std::bad_alloc&) {
    return WriteOutcome::Refused("out of memory while handing the texts to the WMA tag editor", ErrOutOfMemory);
  }
}

std::uint32_t MarkerPosition(std::int32_t frequency, std::int32_t seconds) {
  // Frequency × seconds; a product past the 32-bit range stays at its limit.
  std::int64_t product = std::int64_t{frequency} * seconds;
  if (product < 0) return 0;
  if (product > std::int64_t{UINT32_MAX}) return UINT32_MAX;
  return static_cast<std::uint32_t>(product);
}

std::int32_t MarkerSeconds(std::uint32_t position, std::int32_t frequency) {
  // Without a frequency there is no time to give: the marker goes at 0.
  if (frequency <= 0) return 0;
  return static_cast<std::int32_t>(std::int64_t{position} / frequency);
}

bool CheckWmaFile(AudioState& state, const ByteSource& source) {
  WmaTagEditor* editor = state.wmaTagEditor.get();
  if (!editor) return false;
  try {
    std::int32_t opened = OpenIn(*editor, source);
    return opened == 0 && editor->GetErrorCode() == 0;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// IsWMAFile: the editor opens the file without an error; without an editor
// (WMA disabled) no, and the file is not touched.
const FormatCheck kChecks[] = {{.method = "IsWMAFile",
                                .answer = CheckWmaFile,
                                .enabled = [](const AudioState& state) { return state.wmaTagEditor != nullptr; }}};

// WmaFormatEnabled: on makes the editor (keeping one there is), off drops it.
const FormatSwitch kSwitch{.property = "WmaFormatEnabled", .set = [](AudioState& state, bool on) {
                             if (!on) {
                               state.wmaTagEditor.reset();
                             } else if (!state.wmaTagEditor) {
                               state.wmaTagEditor = CreateWmaTagEditor(WmaTagEditorClass::OnEnable);
                             }
                           }};

const FormatRow& WmaFormatRow() {
  static const FormatRow row{
      .type = FileTypeWma,
      .name = "WMA",
      .typeName = "FileTypeWma",
      .extensions = kExtensions,
      .read = ReadWmaFile,
      .write = WriteWmaFile,
      .probe = ProbeWma,
      .probeRank = 60,
      .carriesText = false,
      .checks = kChecks,
      .formatSwitch = &kSwitch,
      .holdsCues = true,
  };
  return row;
}

}  // namespace audioinfo
