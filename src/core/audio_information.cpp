/*
 * Gives the AudioInformation2 object its methods over one AudioState record, which holds the tags,
 * stream figures, cue points, switches and findings. A read fills the record, the properties look
 * at it or change it in memory, and only a save carries the changes to a file. Reading and writing
 * are done by the functions of the core, while the checks open the file here or run a probe and
 * answer through a Result argument. File names in UTF-8 are decoded first and then take the same
 * path as UTF-16 ones. Failures come back as HRESULT values.
 */
#include "audioinfo/audio_information.h"

#include "audioinfo/audio_state.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "core/dispatch.h"
#include "core/format_registry.h"
#include "core/probes.h"
#include "platform/file.h"
#include "model/genre_table.h"
#include "model/tag_state.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

// Stores a copy of the host's text up to its first zero; null stores "".
HRESULT StoreText(AutomationString& field, const AutomationString& value) {
  // Copying a text can throw, and the callers answer with an HRESULT, so the exception ends here.
  try {
    if (!value) {
      // The field gets an empty string and not null, so a host that stores null reads back "".
      field = std::u16string();
    } else {
      // Only a view: nothing is copied until the cut is known. Without a zero, find gives npos and
      // substr takes the whole text; with one, the five characters "ab", zero, "cd" are stored as
      // "ab".
      std::u16string_view text(*value);
      field = std::u16string(text.substr(0, text.find(u'\0')));
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    // A failed store leaves null, not the earlier text, so the old value can't be taken for the
    // new one.
    field.reset();
    return E_OUTOFMEMORY;
  }
}

// Stores a cue text: null stays null, otherwise a copy.
HRESULT StoreCueText(AutomationString& field, const AutomationString& value) {
  try {
    // The text is taken whole: unlike StoreText, this neither cuts at a zero nor turns null into
    // "".
    field = value;
    return S_OK;
  } catch (const std::bad_alloc&) {
    field.reset();
    return E_OUTOFMEMORY;
  }
}

}  // namespace

// The record is made with the object, so the methods below use state_ without a null test.
AudioInformation2::AudioInformation2() : state_(std::make_unique<AudioState>()) {}
// Defined here because unique_ptr can only delete an AudioState whose full type is known.
AudioInformation2::~AudioInformation2() = default;

// A view of the live record, not a copy: later calls on the object show through it, and it ends
// with the object.
const AudioState& AudioInformation2::state() const { return *state_; }

// The accessors, out of line: programs built against the library never read
// the state record themselves.
bool AudioInformation2::SyncOnSave() const { return state_->SyncOnSave; }
// Takes effect at the next save, which hands the flag to ScopedSaveSync just before the writer
// runs.
void AudioInformation2::put_SyncOnSave(bool sync) { state_->SyncOnSave = sync; }
std::int32_t AudioInformation2::Frequency() const { return state_->Frequency; }
std::int32_t AudioInformation2::Bitrate() const { return state_->Bitrate; }
std::int32_t AudioInformation2::Duration() const { return state_->Duration; }
// The read keeps the low 32 bits of the file's length, so a file of 3 GiB (3221225472 bytes) shows
// as -1073741824. Cast to an unsigned type to get lengths below 4 GiB back.
std::int32_t AudioInformation2::Size() const { return state_->Size; }
std::int32_t AudioInformation2::Samples() const { return state_->Samples; }
std::int32_t AudioInformation2::Channels() const { return state_->Channels; }
std::int32_t AudioInformation2::BitsPerSample() const { return state_->BitsPerSample; }
std::int32_t AudioInformation2::FormatTag() const { return state_->FormatTag; }
// The value depends on the last call: a read can replace the extension's type with the content's,
// a save leaves the type of the name, and IsAudioFile and IsInfoSupported also set it from the
// name.
std::int16_t AudioInformation2::Type() const { return state_->Type; }
std::int16_t AudioInformation2::mp3TagInfoVersion() const { return state_->mp3TagInfoVersion; }
VariantBool AudioInformation2::WmaFormatEnabled() const { return state_->wmaTagEditor ? kTrue : kFalse; }
std::int16_t AudioInformation2::mp3FastAnalysis() const { return state_->mp3FastAnalysis; }
bool AudioInformation2::mp3TagVersionAuto() const { return state_->mp3TagVersionAuto; }
void AudioInformation2::put_mp3TagVersionAuto(bool on) { state_->mp3TagVersionAuto = on; }
AutomationString AudioInformation2::infoAlbum() const { return state_->infoAlbum; }
AutomationString AudioInformation2::infoArtist() const { return state_->infoArtist; }
AutomationString AudioInformation2::infoComments() const { return state_->infoComments; }
AutomationString AudioInformation2::infoCopyright() const { return state_->infoCopyright; }
std::int16_t AudioInformation2::infoGenre() const { return state_->infoGenre; }
AutomationString AudioInformation2::infoTitle() const { return state_->infoTitle; }
std::int32_t AudioInformation2::infoYear() const { return state_->infoYear; }
AutomationString AudioInformation2::infoURL() const { return state_->infoURL; }
std::int16_t AudioInformation2::infoTrack() const { return state_->infoTrack; }
AutomationString AudioInformation2::infoEncodedBy() const { return state_->infoEncodedBy; }
AutomationString AudioInformation2::infoComposer() const { return state_->infoComposer; }
AutomationString AudioInformation2::infoGenreS() const { return state_->infoGenreS; }
AutomationString AudioInformation2::infoOriginalArtist() const { return state_->infoOriginalArtist; }
std::int32_t AudioInformation2::cueCount() const { return state_->cues.cueCount(); }
std::int32_t AudioInformation2::cueNum() const { return state_->cues.cueNum(); }
// Refers to the live list. Do not keep it, or a cue in it, across InsertCue, DeleteCue or
// put_cuePosition, which can move the elements.
const std::vector<CuePoint>& AudioInformation2::Cues() const { return state_->cues.cues(); }

// This list and the native one are returned by value: editing them changes nothing until they are
// given to SetTags or SetNativeTags.
TagList AudioInformation2::Tags() const { return CurrentUnifiedTags(*state_); }
TagList AudioInformation2::NativeTags() const { return CurrentNativeTags(*state_); }
std::string AudioInformation2::NativeTagKind() const { return std::string(TagFamilyName(TagsOf(*state_).family)); }

// S_FALSE means that some names were refused, and they are listed in notHeld when the caller
// passes one. It is a success code, so a caller that cares must compare with S_OK and not just
// test for failure.
HRESULT AudioInformation2::SetTags(const TagList& tags, std::vector<std::string>* notHeld) {
  try {
    std::vector<std::string> refused = SetUnifiedTags(*state_, tags);
    // Asked before the move below, after which the content of refused is unspecified.
    const bool all = refused.empty();
    if (notHeld) *notHeld = std::move(refused);
    return all ? S_OK : S_FALSE;
  } catch (const std::bad_alloc&) {
    return ReportError(ErrOutOfMemory);
  }
}

HRESULT AudioInformation2::SetNativeTags(const TagList& tags) {
  try {
    // The namespace is spelled out because the method's own name hides the free function; without
    // it the call would not find the one that takes the state.
    audioinfo::SetNativeTags(*state_, tags);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return ReportError(ErrOutOfMemory);
  }
}

// Lists the pictures without their images, so that a host can look through them cheaply to hold; a
// position in this list is the index PictureData takes.
PictureList AudioInformation2::Pictures() const {
  PictureList pictures = TagsOf(*state_).pictures;
  // Clears the copy only. The record keeps the bytes it has.
  for (Picture& picture : pictures) picture.data.clear();
  return pictures;
}

HRESULT AudioInformation2::PictureData(std::int32_t index, std::vector<std::uint8_t>& data) const {
  // The sign is tested first, so the cast sees only values from 0 up. With two pictures, 0 and 1
  // pass, while -1 and 2 are out of range.
  if (index < 0 || static_cast<std::size_t>(index) >= TagsOf(*state_).pictures.size()) {
    return ReportError(ErrIndexOutOfRange);
  }
  // Cleared so that an errno left by some earlier call is not reported as the cause of this
  // failure.
  errno = 0;
  std::optional<std::vector<std::uint8_t>> image = PictureDataOf(*state_, static_cast<std::size_t>(index));
  if (!image) {
    // A failure that set no errno is reported as a general input/output error, so the host never
    // gets 0 as the cause.
    const int error = errno != 0 ? errno : EIO;
    // This one value is the library's own mark, not a system error, so it gets its own text.
    if (error == kFileChangedErrno) return ReportError(ErrFileAccess, u"the file changed since it was read", error);
    return ReportError(ErrFileAccess, error);
  }
  // Reached only on success: after an error the caller's buffer is as it was.
  data = std::move(*image);
  return S_OK;
}

HRESULT AudioInformation2::SetPictures(const PictureList& pictures) {
  try {
    // False means that a picture without data could not be matched to one of the read's. Pictures
    // from the last read may therefore be passed back with no image.
    if (!SetStatePictures(*state_, pictures)) {
      return ReportError(ErrInvalidParameter, u"a picture carries no data and is none of the read's", 0);
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return ReportError(ErrOutOfMemory);
  }
}
bool AudioInformation2::DiagnosticsEnabled() const { return state_->diagnostics.enabled(); }
// Refers to the live list, which the next read, save or probe clears; copy what must outlast it.
const std::vector<Finding>& AudioInformation2::Findings() const { return state_->diagnostics.findings(); }

// The UTF-8 names: decoded as the file system's names are (bytes that are not
// UTF-8 stay the same bytes on POSIX).
HRESULT AudioInformation2::GetAudioInformation(std::string_view utf8FileName) {
  return GetAudioInformation(FromPath(utf8FileName));
}
HRESULT AudioInformation2::SetAudioInformation(std::string_view utf8FileName) {
  return SetAudioInformation(FromPath(utf8FileName));
}
HRESULT AudioInformation2::SaveAudioInformation(std::string_view utf8FileName) {
  return SaveAudioInformation(FromPath(utf8FileName));
}
HRESULT AudioInformation2::IsWAVFile(std::string_view utf8FileName, VariantBool& Result) {
  return IsWAVFile(FromPath(utf8FileName), Result);
}
HRESULT AudioInformation2::IsMP3File(std::string_view utf8FileName, VariantBool& Result) {
  return IsMP3File(FromPath(utf8FileName), Result);
}
HRESULT AudioInformation2::IsMP2File(std::string_view utf8FileName, VariantBool& Result) {
  return IsMP2File(FromPath(utf8FileName), Result);
}
HRESULT AudioInformation2::IsMPCFile(std::string_view utf8FileName, VariantBool& Result) {
  return IsMPCFile(FromPath(utf8FileName), Result);
}
HRESULT AudioInformation2::IsAVIFile(std::string_view utf8FileName, VariantBool& Result) {
  return IsAVIFile(FromPath(utf8FileName), Result);
}
HRESULT AudioInformation2::IsWMAFile(std::string_view utf8FileName, VariantBool& Result) {
  return IsWMAFile(FromPath(utf8FileName), Result);
}
HRESULT AudioInformation2::IsOggVorbisFile(std::string_view utf8FileName, VariantBool& Result) {
  return IsOggVorbisFile(FromPath(utf8FileName), Result);
}
HRESULT AudioInformation2::IsAudioFile(std::string_view utf8FileName, VariantBool& Result) {
  return IsAudioFile(FromPath(utf8FileName), Result);
}
HRESULT AudioInformation2::IsInfoSupported(std::string_view utf8FileName, VariantBool& Result) {
  return IsInfoSupported(FromPath(utf8FileName), Result);
}

// S_OK says that the file could be opened and read, not that it is audio: a file of no known
// format ends in S_OK too.
HRESULT AudioInformation2::GetAudioInformation(const AutomationString& fileName) {
  state_->diagnostics.Clear();
  return audioinfo::GetAudioInformation(*state_, fileName);
}

// Drops the outcome of the write and returns S_OK even when the save was refused or failed. A host
// that needs to know calls SaveAudioInformation.
HRESULT AudioInformation2::SetAudioInformation(const AutomationString& fileName) {
  state_->diagnostics.Clear();
  return audioinfo::SetAudioInformation(*state_, fileName);
}

// Does the same write as SetAudioInformation but returns its outcome: S_OK, kSavedNotSynced for a
// file that was written but perhaps not made durable, or the error.
HRESULT AudioInformation2::SaveAudioInformation(const AutomationString& fileName) {
  state_->diagnostics.Clear();
  return audioinfo::SaveAudioInformation(*state_, fileName);
}

void AudioInformation2::put_DiagnosticsEnabled(bool on) { state_->diagnostics.Enable(on); }

// Opens the file and lets answer decide. It is a plain function pointer, so a lambda passed here
// can't capture; what it needs comes through the state.
HRESULT AudioInformation2::ProbeWithSizeCheck(const AutomationString& fileName, VariantBool& Result,
                                              bool (*answer)(AudioState&, const ByteSource&)) {
  state_->diagnostics.Clear();
  // Set before anything can fail, so Result is defined on the error path too.
  Result = kFalse;
  errno = 0;
  auto file = File::Open(ToPath(fileName), File::Access::Read);
  // A file whose size can't be told counts as one that can't be opened. ENOENT stands in when the
  // failure left no errno.
  if (!file || file->Size() < 0) return ReportError(ErrFileAccess, errno != 0 ? errno : ENOENT);
  if (answer(*state_, *file)) Result = kTrue;
  return S_OK;
}

// The Is...File methods: the check of the row that has the method's name.
HRESULT AudioInformation2::AnswerCheck(std::string_view method, const AutomationString& fileName,
                                       VariantBool& Result) {
  Result = kFalse;
  const FormatCheck* check = nullptr;
  // Fills check along with the row, so check may be used only after the row has been tested.
  const FormatRow* row = FormatRowWithCheck(method, &check);
  // An unknown method name is a plain "no" with S_OK, and the findings of the call before stay.
  if (!row) return S_OK;
  if (check->enabled && !check->enabled(*state_)) return S_OK;  // switched off: the file is not touched
  state_->diagnostics.Clear();
  errno = 0;
  auto file = File::Open(ToPath(fileName), File::Access::Read);
  if (!file || file->Size() < 0) return ReportError(ErrFileAccess, errno != 0 ? errno : ENOENT);
  if (AnswerFormatCheck(*state_, *row, *check, *file)) Result = kTrue;
  return S_OK;
}

// The text must match the check's name in the format table. A misspelt one compiles and then
// answers kFalse for every file.
HRESULT AudioInformation2::IsWAVFile(const AutomationString& fileName, VariantBool& Result) {
  return AnswerCheck("IsWAVFile", fileName, Result);
}
HRESULT AudioInformation2::IsMP3File(const AutomationString& fileName, VariantBool& Result) {
  return AnswerCheck("IsMP3File", fileName, Result);
}
HRESULT AudioInformation2::IsMP2File(const AutomationString& fileName, VariantBool& Result) {
  return AnswerCheck("IsMP2File", fileName, Result);
}
HRESULT AudioInformation2::IsMPCFile(const AutomationString& fileName, VariantBool& Result) {
  return AnswerCheck("IsMPCFile", fileName, Result);
}
HRESULT AudioInformation2::IsAVIFile(const AutomationString& fileName, VariantBool& Result) {
  return AnswerCheck("IsAVIFile", fileName, Result);
}
HRESULT AudioInformation2::IsOggVorbisFile(const AutomationString& fileName, VariantBool& Result) {
  return AnswerCheck("IsOggVorbisFile", fileName, Result);
}
HRESULT AudioInformation2::IsWMAFile(const AutomationString& fileName, VariantBool& Result) {
  return AnswerCheck("IsWMAFile", fileName, Result);
}

HRESULT AudioInformation2::IsAudioFile(const AutomationString& fileName, VariantBool& Result) {
  // Sets Type from the name before the file is opened, so Type changes even when the open fails.
  DetectFileType(*state_, fileName);
  return ProbeWithSizeCheck(fileName, Result, [](AudioState& s, const ByteSource& p) {
    return SearchAudioFormats(s, p) > 0;
  });
}

// Returns S_OK in any case, with the answer in Result alone, whereas IsAudioFile reports a file it
// can't open.
HRESULT AudioInformation2::IsInfoSupported(const AutomationString& fileName, VariantBool& Result) {
  state_->diagnostics.Clear();
  Result = kFalse;
  DetectFileType(*state_, fileName);
  const FormatRow* row = FormatRowOfType(state_->Type);
  // The order saves work: an unknown extension or a format without text fields answers "no" before
  // the probe runs on the file.
  if (row && row->carriesText && RunProbe(*state_, state_->Type, ToPath(fileName)) > 0) Result = kTrue;
  return S_OK;
}

HRESULT AudioInformation2::GenreToString(std::int16_t nGenre, AutomationString& sGenre) {
  sGenre = FromAnsi(GenreName(nGenre));
  return S_OK;
}

AutomationString AudioInformation2::FormatString() const { return FromAnsi(state_->FormatText()); }

HRESULT AudioInformation2::put_mp3TagInfoVersion(std::int16_t value) {
  // A value out of range is moved to the nearer end and not refused: 0 is stored as 1 and 7 as 2,
  // both with S_OK.
  state_->mp3TagInfoVersion = std::clamp<std::int16_t>(value, 1, 2);
  return S_OK;
}

HRESULT AudioInformation2::put_WmaFormatEnabled(std::int32_t value) {
  // Only the low 16 bits count: 65536 becomes 0 and switches off, 65535 becomes -1 and switches
  // on. If no switch has the name, nothing changes.
  if (const FormatSwitch* on = FormatSwitchNamed("WmaFormatEnabled")) on->set(*state_, static_cast<std::int16_t>(value) != 0);
  return S_OK;
}

HRESULT AudioInformation2::put_mp3FastAnalysis(std::int16_t value) {
  state_->mp3FastAnalysis = value;
  return S_OK;
}

// These text setters change the record only. The next save folds a changed property into its
// unified tag, as that name's first value.
HRESULT AudioInformation2::put_infoAlbum(const AutomationString& v) { return StoreText(state_->infoAlbum, v); }
HRESULT AudioInformation2::put_infoArtist(const AutomationString& v) { return StoreText(state_->infoArtist, v); }
HRESULT AudioInformation2::put_infoComments(const AutomationString& v) { return StoreText(state_->infoComments, v); }
HRESULT AudioInformation2::put_infoCopyright(const AutomationString& v) {
  return StoreText(state_->infoCopyright, v);
}
HRESULT AudioInformation2::put_infoTitle(const AutomationString& v) { return StoreText(state_->infoTitle, v); }
HRESULT AudioInformation2::put_infoURL(const AutomationString& v) { return StoreText(state_->infoURL, v); }
HRESULT AudioInformation2::put_infoEncodedBy(const AutomationString& v) {
  return StoreText(state_->infoEncodedBy, v);
}
HRESULT AudioInformation2::put_infoComposer(const AutomationString& v) { return StoreText(state_->infoComposer, v); }
HRESULT AudioInformation2::put_infoGenreS(const AutomationString& v) { return StoreText(state_->infoGenreS, v); }
HRESULT AudioInformation2::put_infoOriginalArtist(const AutomationString& v) {
  return StoreText(state_->infoOriginalArtist, v);
}

// Stored as given, with no range check; infoGenreS is a separate field and is not brought into
// line.
HRESULT AudioInformation2::put_infoGenre(std::int16_t value) {
  state_->infoGenre = value;
  return S_OK;
}

HRESULT AudioInformation2::put_infoYear(std::int32_t value) {
  state_->infoYear = value;
  return S_OK;
}

HRESULT AudioInformation2::put_infoTrack(std::int16_t value) {
  state_->infoTrack = value;
  return S_OK;
}

HRESULT AudioInformation2::InsertCue(std::int32_t Position, std::int32_t Length, const AutomationString& Label,
                                     const AutomationString& Note, const AutomationString& Text,
                                     std::int16_t Language, std::int16_t Country, std::int16_t Dialect,
                                     std::int16_t CodePage) {
  try {
    // The cue is filled completely before it goes to the list, so running out of memory while
    // copying a text leaves the list as it was.
    CuePoint cue;
    cue.position = static_cast<std::uint32_t>(Position);
    cue.length = Length;
    cue.label = Label;
    cue.note = Note;
    cue.text = Text;
    cue.language = Language;
    cue.country = Country;
    cue.dialect = Dialect;
    cue.codePage = CodePage;
    state_->cues.InsertCueSorted(std::move(cue));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Acts on the current cue, the one chosen by cueNum, and returns S_OK without saying whether there
// was one.
HRESULT AudioInformation2::DeleteCue() {
  state_->cues.DeleteCurrentCue();
  return S_OK;
}

// Chooses the cue that the single-cue properties below read and change, so set it before using
// them.
HRESULT AudioInformation2::put_cueNum(std::int32_t value) {
  state_->cues.SelectCue(value);
  return S_OK;
}

std::int32_t AudioInformation2::cuePosition() const {
  const CuePoint* cue = state_->cues.current();
  // The record holds the position unsigned, the property is signed: 3000000000 reads as
  // -1294967296. With no current cue the answer is 0, the same as for a cue at the start.
  return cue ? static_cast<std::int32_t>(cue->position) : 0;
}

HRESULT AudioInformation2::put_cuePosition(std::int32_t value) {
  CuePoint* cue = state_->cues.current();
  if (!cue) return S_OK;
  // Limited before the cast: -5 becomes 0, where the cast alone would make it 4294967291 and send
  // the cue to the end.
  cue->position = static_cast<std::uint32_t>(std::max(value, 0));
  // The new position may break the list's order. After the sort the pointer cue may show another
  // cue, so it must not be used again.
  state_->cues.SortCues();
  return S_OK;
}

std::int32_t AudioInformation2::cueLength() const {
  const CuePoint* cue = state_->cues.current();
  return cue ? cue->length : 0;
}

HRESULT AudioInformation2::put_cueLength(std::int32_t value) {
  // A negative length is stored as 0; with no current cue nothing is stored.
  if (CuePoint* cue = state_->cues.current()) cue->length = std::max(value, 0);
  return S_OK;
}

AutomationString AudioInformation2::cueLabel() const {
  const CuePoint* cue = state_->cues.current();
  // No current cue gives "", while a cue whose label was never set can give null, so the two can
  // be told apart.
  return cue ? cue->label : AutomationString(std::u16string());
}

HRESULT AudioInformation2::put_cueLabel(const AutomationString& value) {
  CuePoint* cue = state_->cues.current();
  // With no current cue the text is dropped and the answer is still S_OK; the note and text
  // setters do the same.
  return cue ? StoreCueText(cue->label, value) : S_OK;
}

AutomationString AudioInformation2::cueNote() const {
  const CuePoint* cue = state_->cues.current();
  return cue ? cue->note : AutomationString(std::u16string());
}

HRESULT AudioInformation2::put_cueNote(const AutomationString& value) {
  CuePoint* cue = state_->cues.current();
  return cue ? StoreCueText(cue->note, value) : S_OK;
}

AutomationString AudioInformation2::cueText() const {
  const CuePoint* cue = state_->cues.current();
  return cue ? cue->text : AutomationString(std::u16string());
}

HRESULT AudioInformation2::put_cueText(const AutomationString& value) {
  CuePoint* cue = state_->cues.current();
  return cue ? StoreCueText(cue->text, value) : S_OK;
}

std::int16_t AudioInformation2::cueLanguage() const {
  const CuePoint* cue = state_->cues.current();
  // 0 stands both for no current cue and for a stored 0; country, dialect and code page answer
  // alike.
  return cue ? cue->language : 0;
}

HRESULT AudioInformation2::put_cueLanguage(std::int16_t value) {
  if (CuePoint* cue = state_->cues.current()) cue->language = value;
  return S_OK;
}

std::int16_t AudioInformation2::cueCountry() const {
  const CuePoint* cue = state_->cues.current();
  return cue ? cue->country : 0;
}

HRESULT AudioInformation2::put_cueCountry(std::int16_t value) {
  if (CuePoint* cue = state_->cues.current()) cue->country = value;
  return S_OK;
}

std::int16_t AudioInformation2::cueDialect() const {
  const CuePoint* cue = state_->cues.current();
  return cue ? cue->dialect : 0;
}

HRESULT AudioInformation2::put_cueDialect(std::int16_t value) {
  if (CuePoint* cue = state_->cues.current()) cue->dialect = value;
  return S_OK;
}

std::int16_t AudioInformation2::cueCodePage() const {
  const CuePoint* cue = state_->cues.current();
  return cue ? cue->codePage : 0;
}

HRESULT AudioInformation2::put_cueCodePage(std::int16_t value) {
  // Only the number is stored: the cue's label, note and text stay as they are and are not
  // converted.
  if (CuePoint* cue = state_->cues.current()) cue->codePage = value;
  return S_OK;
}

}  // namespace audioinfo
