#include "formats/mpeg/id3_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "formats/mpeg/stream_window.h"
#include "formats/tags/id3_state.h"
#include "formats/tags/id3v1.h"
#include "formats/tags/id3v2_fields.h"
#include "formats/tags/id3v2_native.h"
#include "formats/tags/id3v2_reader.h"
#include "formats/tags/id3v2_writer.h"
#include "model/genre_table.h"
#include "platform/file.h"
#include "platform/patch_trim.h"

namespace audioinfo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Text ends at the first zero character; without one, find gives npos and substr takes the whole
// string.
std::u16string Text(const AutomationString& text) { return text ? text->substr(0, text->find(u'\0')) : std::u16string(); }

bool HasMpegAudio(const ByteSource& file, const MpegLayout& layout) {
  MpegAnalyzer a;
  StreamWindow window(file, layout.audioEnd);
  ScanFirstFrames(window, layout, a);
  return a.firstFrameOffset >= 0;
}

// A file of fewer than three bytes fails the length test and counts as having no tag.
bool StartsWithId3(const ByteSource& file) {
  std::uint8_t start[3] = {};
  return file.ReadAt(0, start, 3) == 3 && std::memcmp(start, "ID3", 3) == 0;
}

// The fields ID3v1 has no room for, when only the ID3v1 tag is written.
void NoteFieldsId3v1Lacks(const Id3Values& v, Diagnostics& diagnostics) {
  const struct {
    const char* name;
    const std::u16string& text;
  } fields[] = {{"composer", v.composer},   {"URL", v.url},
                {"encoded-by text", v.encodedBy}, {"copyright", v.copyright},
                {"original artist", v.originalArtist}, {"genre text", v.genreText}};
  // A genre text that is the name of the genre number loses nothing: the number is written.
  const std::string_view genreName = GenreName(SelectedGenre(v.genre));
  // This form of std::equal takes both ends, so a text that merely begins with the genre's name
  // doesn't match.
  const bool genreTextIsTheNumber = std::equal(genreName.begin(), genreName.end(), v.genreText.begin(),
                                               v.genreText.end(), [](char a, char16_t b) { return char16_t(a) == b; });
  for (const auto& field : fields) {
    // The table holds references, so comparing addresses tells the genre text from another field
    // with equal content.
    if (field.text.empty() || (&field.text == &v.genreText && genreTextIsTheNumber)) continue;
    diagnostics.Note("id3v1-field-lost", -1, [&] { return std::string("ID3v1 holds no ") + field.name; });
  }
}

std::int64_t PatchedBytes(const PatchPlan& plan) {
  std::int64_t bytes = 0;
  for (const FilePatch& patch : plan.patches) bytes += static_cast<std::int64_t>(patch.bytes.size());
  return bytes;
}

// The file's ID3v2 tags as a save reads them: a large frame's body stays in
// the file, except in a tag of another version than the one written, whose
// frames are converted. False when one can't be read.
bool ReadOldTags(const ByteSource& file, const MpegLayout& layout, Diagnostics& diagnostics, std::vector<Id3v2Tag>& old) {
  for (const Id3v2Place& place : layout.id3v2) {
    std::optional<Id3v2Tag> tag = ReadId3v2Tag(file, place, Id3v2Bodies::ForSave, diagnostics);
    if (!tag) return false;
    old.push_back(std::move(*tag));
  }
  const int version = Id3v2VersionToWrite(old);
  for (std::size_t t = 0; t < old.size(); ++t) {
    if (old[t].header.majorVersion == version) continue;
    Diagnostics again;  // its findings were noted by the first read
    std::optional<Id3v2Tag> whole = ReadId3v2Tag(file, layout.id3v2[t], Id3v2Bodies::All, again);
    if (!whole) return false;
    old[t] = std::move(*whole);
  }
  return true;
}

// The new ID3v2 tag: over the old tags' space when it fits, else a larger
// one that needs a new file; nothing when none of its fields changes. False
// with the plan refused when the old tags can't be read whole (their frames
// would be lost). The tag is built as pieces: the frames it keeps whole
// stay ranges of the file, neither read nor copied through memory.
bool PlanId3v2(const ByteSource& file, const MpegLayout& layout, const Id3Values& values, const Id3FieldSet& edited,
               const Id3v2TagEdits* tagEdits, Diagnostics& diagnostics, MpegWritePlan& plan,
               std::optional<Id3Values>& oldValues) {
  const std::int64_t space = layout.audioStart;
  std::vector<Id3v2Tag> old;
  if (!ReadOldTags(file, layout, diagnostics, old)) {
    plan.outcome = WriteOutcome::Refused("the ID3v2 tag can't be read, and its frames would be lost");
    return false;
  }
  const Id3Values was = Id3v2Values(ReadStackedId3v2Fields(old).fields);
  if (!old.empty()) oldValues = was;
  // Unchanged fields and entries: the tag stays as it is, in its version and layout.
  const bool tagEdited = tagEdits && tagEdits->Any();
  if (ChangedId3Fields(was, values, edited).none() && !tagEdited) return true;
  const Id3v2BuildOptions options{.edited = edited, .version = Id3v2VersionToWrite(old)};
  Id3v2OutFrames frames = BuildId3v2FrameList(old, values, diagnostics, options);
  if (tagEdited) frames = ApplyId3v2TagEdits(std::move(frames), options.version, *tagEdits, diagnostics);
  if (old.empty() && frames.empty()) return true;  // nothing to write, and no tag to update
  const std::int64_t framesSize = Id3v2FramesSize(frames);
  if (framesSize + 10 <= space) {
    std::optional<BytePieces> tag = AssembleId3v2TagPieces(frames, space, options.version);
    if (!tag) return true;
    // A save in place writes what changed twice (its old bytes into the
    // journal, then the new ones); a new file beside the old one writes the
    // whole file once. A change that moves most of a large tag (a text
    // before a picture grew or shrank) is cheaper as a new file: that is
    // told from the pieces, before any moved byte is read.
    bool asNewFile = 2 * tag->MovedBytes(0) > layout.fileSize;
    PatchPlan changed;
    if (!asNewFile) {
      errno = 0;
      if (!AddBytePiecePatches(*tag, file, 0, changed) || !TrimPatchesToChanges(file, layout.fileSize, changed)) {
        plan.outcome = WriteOutcome::SystemError(errno != 0 ? errno : EIO, "reading the file");
        return false;
      }
      asNewFile = 2 * PatchedBytes(changed) > layout.fileSize;
    }
    if (asNewFile) {
      plan.rewrite = true;
      plan.head = std::move(*tag);
      plan.inPlaceInstead.emplace();
      return true;
    }
    for (FilePatch& patch : changed.patches) plan.patches.patches.push_back(std::move(patch));
    return true;
  }
  std::optional<BytePieces> tag =
      AssembleId3v2TagPieces(frames, framesSize + 10 + static_cast<std::int64_t>(Id3v2PaddingFor(static_cast<std::size_t>(framesSize))),
                             options.version);
  if (!tag) {
    plan.outcome = WriteOutcome::Refused("the ID3v2 tag would be larger than its size field can say");
    return false;
  }
  plan.rewrite = true;
  plan.head = std::move(*tag);
  return true;
}

// The fields an ID3v1 tag can't hold whole: texts past 30 bytes or beyond
// the code page, and the fields it has no place for.
std::vector<std::string> FieldsId3v1CantHold(const Id3Values& v, const Id3FieldSet& edited) {
  std::vector<std::string> lost;
  Diagnostics quiet;
  const Id3Values kept = Id3v1Values(UpdateId3v1(nullptr, v, quiet));
  const struct {
    Id3Field field;
    const char* name;
    bool held;
  } fields[] = {
      {kFieldTitle, "title", kept.title == v.title},          {kFieldArtist, "artist", kept.artist == v.artist},
      {kFieldAlbum, "album", kept.album == v.album},          {kFieldComments, "comment", kept.comments == v.comments},
      {kFieldYear, "year", kept.year == v.year},              {kFieldTrack, "track", kept.track == v.track},
      {kFieldComposer, "composer", v.composer.empty()},       {kFieldUrl, "URL", v.url.empty()},
      {kFieldEncodedBy, "encoded-by text", v.encodedBy.empty()}, {kFieldCopyright, "copyright", v.copyright.empty()},
      {kFieldOriginalArtist, "original artist", v.originalArtist.empty()},
  };
  for (const auto& f : fields) {
    if (edited[f.field] && !f.held) lost.push_back(f.name);
  }
  return lost;
}

// The ID3v1 fields after a save: the edited fields' new values onto the old
// tag's. With the values read from the ID3v2 tag (`read`), an edited field
// is taken only where it differs from what was read there.
Id3Values ChangesOnto(const Id3Values& id3v1, const Id3Values* read, const Id3Values& now, const Id3FieldSet& edited) {
  Id3Values v = id3v1;
  auto take = [&](Id3Field field, auto member) {
    if (edited[field] && (!read || read->*member != now.*member)) v.*member = now.*member;
  };
  take(kFieldTitle, &Id3Values::title);
  take(kFieldArtist, &Id3Values::artist);
  take(kFieldAlbum, &Id3Values::album);
  take(kFieldComments, &Id3Values::comments);
  take(kFieldComposer, &Id3Values::composer);
  take(kFieldUrl, &Id3Values::url);
  take(kFieldEncodedBy, &Id3Values::encodedBy);
  take(kFieldCopyright, &Id3Values::copyright);
  take(kFieldOriginalArtist, &Id3Values::originalArtist);
  take(kFieldYear, &Id3Values::year);
  take(kFieldTrack, &Id3Values::track);
  take(kFieldGenre, &Id3Values::genreText);
  if (edited[kFieldGenre] && (!read || SelectedGenre(read->genre) != SelectedGenre(now.genre))) v.genre = now.genre;
  return v;
}

// Whether the tag model's edits change what an ID3v1 tag has no room for:
// pictures, or keys other than its fields' frames.
bool ChangesMoreThanId3v1(const Id3v2TagEdits& edits) {
  if (edits.pictures && !edits.pictureList.empty()) return true;
  static constexpr std::string_view kHeld[] = {"TIT2", "TPE1", "TALB", "TRCK", "TYER", "TDRC", "TCON", "COMM::eng"};
  auto held = [](const std::string& key) {
    const std::string canonical = CanonicalId3v2Key(key);
    return std::find(std::begin(kHeld), std::end(kHeld), canonical) != std::end(kHeld);
  };
  for (const std::string& key : edits.keys) {
    if (!held(key)) return true;
  }
  if (edits.allKeys) {
    for (const TagEntry& entry : edits.entries) {
      if (!held(entry.key)) return true;
    }
  }
  return false;
}

}  // namespace

Id3Values Id3ValuesOf(const AudioState& state) {
  Id3Values v;
  v.title = Text(state.infoTitle);
  v.artist = Text(state.infoArtist);
  v.album = Text(state.infoAlbum);
  v.comments = Text(state.infoComments);
  v.composer = Text(state.infoComposer);
  v.url = Text(state.infoURL);
  v.encodedBy = Text(state.infoEncodedBy);
  v.copyright = Text(state.infoCopyright);
  v.genreText = Text(state.infoGenreS);
  v.originalArtist = Text(state.infoOriginalArtist);
  v.year = state.infoYear;
  v.track = state.infoTrack;
  v.genre = state.infoGenre;
  return v;
}

Id3FieldSet Id3FieldsOf(const SaveEdits& edits) {
  Id3FieldSet set;
  set[kFieldTitle] = edits.Changed(InfoField::Title);
  set[kFieldArtist] = edits.Changed(InfoField::Artist);
  set[kFieldAlbum] = edits.Changed(InfoField::Album);
  set[kFieldTrack] = edits.Changed(InfoField::Track);
  set[kFieldYear] = edits.Changed(InfoField::Year);
  set[kFieldGenre] = edits.Changed(InfoField::GenreText) || edits.Changed(InfoField::Genre);
  set[kFieldComments] = edits.Changed(InfoField::Comments);
  set[kFieldComposer] = edits.Changed(InfoField::Composer);
  set[kFieldUrl] = edits.Changed(InfoField::URL);
  set[kFieldEncodedBy] = edits.Changed(InfoField::EncodedBy);
  set[kFieldCopyright] = edits.Changed(InfoField::Copyright);
  set[kFieldOriginalArtist] = edits.Changed(InfoField::OriginalArtist);
  return set;
}

MpegWritePlan PlanMpegWrite(const ByteSource& file, Mp3TagChoice choice, const Id3Values& values,
                            Diagnostics& diagnostics, const Id3FieldSet& edited, const Id3v2TagEdits* tagEdits) {
  MpegWritePlan plan;
  const MpegLayout layout = LocateMpegParts(file, diagnostics);
  const bool hasId3v2 = !layout.id3v2.empty(), hasId3v1 = layout.id3v1.has_value();
  if (!hasId3v2 && StartsWithId3(file)) {
    plan.outcome = WriteOutcome::Refused("the file begins with an ID3v2 tag that can't be read");
    return plan;
  }
  if (!hasId3v2 && !hasId3v1 && !HasMpegAudio(file, layout)) {
    plan.outcome = WriteOutcome::Refused("no MPEG audio in this file");
    return plan;
  }
  // A WAV or MP4 file named .mp3 may hold MPEG frames; a tag in front of it would break it.
  if (IsOtherContainer(file, layout.audioStart)) {
    plan.outcome = WriteOutcome::Refused("the file is of another format (WAV, MP4, Ogg, ...), not MPEG audio");
    return plan;
  }
  const bool writeV1 = choice == Mp3TagChoice::Id3v1 || (choice == Mp3TagChoice::Auto && hasId3v1);
  bool writeV2 = choice == Mp3TagChoice::Id3v2 || (choice == Mp3TagChoice::Auto && (hasId3v2 || !hasId3v1));
  if (choice == Mp3TagChoice::Auto && !writeV2 && tagEdits && ChangesMoreThanId3v1(*tagEdits)) {
    writeV2 = true;
    diagnostics.Note("id3v2-added", -1, "an ID3v2.3 tag is added: the ID3v1 tag can't hold the tags set");
  }
  if (choice == Mp3TagChoice::Auto && !writeV2) {
    // An ID3v1 tag alone would lose the text: an ID3v2 tag holds it whole.
    const std::vector<std::string> lost =
        FieldsId3v1CantHold(ChangesOnto(Id3v1Values(*layout.id3v1), nullptr, values, edited), edited);
    if (!lost.empty()) {
      writeV2 = true;
      diagnostics.Note("id3v2-added", -1, [&] {
        std::string names;
        for (const std::string& name : lost) names += (names.empty() ? "" : ", ") + name;
        return "an ID3v2.3 tag is added: the ID3v1 tag can't hold the " + names;
      });
    }
  }

  // A new ID3v2 tag beside an ID3v1 tag holds every field, not just the edited ones.
  const Id3FieldSet v2Edited = hasId3v2 || !hasId3v1 ? edited : AllId3Fields();
  std::optional<Id3Values> id3v2Values;
  const Id3v2TagEdits* v2TagEdits = choice == Mp3TagChoice::Id3v1 ? nullptr : tagEdits;
  if (writeV2 && !PlanId3v2(file, layout, values, v2Edited, v2TagEdits, diagnostics, plan, id3v2Values)) return plan;

  // The ID3v1 block: replaced, appended or removed; or kept as it is.
  const std::int64_t v1At = hasId3v1 ? layout.id3v1Offset() : layout.fileSize;
  std::optional<Id3v1Block> block = layout.id3v1;
  if (writeV1) {
    if (!writeV2) NoteFieldsId3v1Lacks(values, diagnostics);
    // The values came from the ID3v2 tag when the choice is automatic and
    // the file has one: the ID3v1 tag takes only what changed there.
    const Id3Values* read = choice == Mp3TagChoice::Auto && id3v2Values ? &*id3v2Values : nullptr;
    const Id3Values v1 = hasId3v1 ? ChangesOnto(Id3v1Values(*layout.id3v1), read, values, edited) : values;
    if (hasId3v1 && v1 == Id3v1Values(*layout.id3v1)) {
      // Nothing of it changes: its bytes stay.
    } else if (IsEmptyForId3v1(v1)) {
      block.reset();
    } else {
      block = UpdateId3v1(hasId3v1 ? &*layout.id3v1 : nullptr, v1, diagnostics);
    }
  }
  auto patchId3v1 = [&](PatchPlan& patches) {
    if (block && block != layout.id3v1) patches.patches.push_back({v1At, Bytes(block->begin(), block->end())});
    if (!block && hasId3v1) patches.newLength = v1At;
  };
  if (plan.rewrite) {
    plan.keepFrom = layout.audioStart;
    plan.keepTo = v1At;
    if (block) plan.tail.assign(block->begin(), block->end());
    if (plan.inPlaceInstead) patchId3v1(*plan.inPlaceInstead);
    return plan;
  }
  patchId3v1(plan.patches);
  return plan;
}

std::optional<PatchPlan> InPlaceInstead(const ByteSource& file, const MpegWritePlan& plan) {
  if (!plan.inPlaceInstead) return std::nullopt;
  PatchPlan patches;
  errno = 0;
  if (!AddBytePiecePatches(plan.head, file, 0, patches)) return std::nullopt;
  patches.patches.insert(patches.patches.end(), plan.inPlaceInstead->patches.begin(), plan.inPlaceInstead->patches.end());
  patches.newLength = plan.inPlaceInstead->newLength;
  return patches;
}

std::vector<std::uint8_t> ApplyMpegWritePlan(ByteSpan file, const MpegWritePlan& plan) {
  Bytes out;
  if (!plan.outcome.ok()) return Bytes(file.begin(), file.end());
  if (plan.rewrite) {
    std::optional<Bytes> head = plan.head.Gather(MemoryByteSource(file));
    if (!head) return Bytes(file.begin(), file.end());  // a plan made of another file's bytes
    out = std::move(*head);
    out.insert(out.end(), file.begin() + plan.keepFrom, file.begin() + plan.keepTo);
    out.insert(out.end(), plan.tail.begin(), plan.tail.end());
    return out;
  }
  out.assign(file.begin(), file.end());
  for (const FilePatch& patch : plan.patches.patches) {
    const std::size_t end = static_cast<std::size_t>(patch.offset) + patch.bytes.size();
    if (out.size() < end) out.resize(end);
    std::copy(patch.bytes.begin(), patch.bytes.end(), out.begin() + patch.offset);
  }
  if (plan.patches.newLength >= 0) out.resize(static_cast<std::size_t>(plan.patches.newLength));
  return out;
}

WriteOutcome WriteMpegFile(AudioState& state, const Path& path) {
  try {
    errno = 0;
    std::optional<File> file = File::Open(path, File::Access::ReadWrite);
    if (!file) return WriteOutcome::SystemError(errno != 0 ? errno : EACCES, "opening the file for writing");
    const std::optional<Id3v2TagEdits> tagEdits = Id3v2TagEditsOf(state, state.diagnostics);
    MpegWritePlan plan = PlanMpegWrite(*file, TagChoiceOf(state), Id3ValuesOf(state), state.diagnostics,
                                       Id3FieldsOf(SaveEditsOf(state)), tagEdits ? &*tagEdits : nullptr);
    if (!plan.outcome.ok()) return plan.outcome;
    if (!plan.rewrite) {
      if (plan.patches.patches.empty() && plan.patches.newLength < 0) return WriteOutcome::Success();
      return ApplyFilePatches(*file, plan.patches);
    }
    errno = 0;
    std::optional<ReplacementFile> replacement = ReplacementFile::CreateBeside(path);
    // No new file beside this one (its names taken by another user's
    // files, ...): the tag fits where it is.
    if (!replacement && plan.inPlaceInstead) {
      const std::optional<PatchPlan> inPlace = InPlaceInstead(*file, plan);
      if (!inPlace) return WriteOutcome::SystemError(errno != 0 ? errno : EIO, "reading the file");
      return ApplyFilePatches(*file, *inPlace);
    }
    if (!replacement) return WriteOutcome::SystemError(errno != 0 ? errno : EIO, "creating the new file");
    File& out = replacement->file();
    const std::int64_t headSize = plan.head.size();
    const std::int64_t kept = plan.keepTo - plan.keepFrom;
    errno = 0;
    if (!WriteBytePieces(plan.head, *file, out, 0) ||
        !CopyFileRange(*file, plan.keepFrom, out, headSize, kept) ||
        (!plan.tail.empty() && !out.WriteAt(headSize + kept, plan.tail.data(), plan.tail.size()))) {
      return WriteOutcome::SystemError(errno != 0 ? errno : EIO, "writing the new file");
    }
    file->Close();
    return replacement->Commit();
  } catch (const std::bad_alloc&) {
    return WriteOutcome::Refused("out of memory", ErrOutOfMemory);
  }
}

}  // namespace audioinfo
