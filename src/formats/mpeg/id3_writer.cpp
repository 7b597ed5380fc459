#include "formats/mpeg/id3_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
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

namespace audioinfo {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::u16string Text(const AutomationString& text) { return text ? text->substr(0, text->find(u'\0')) : std::u16string(); }

bool HasMpegAudio(const ByteSource& file, const MpegLayout& layout) {
  MpegAnalyzer a;
  StreamWindow window(file, layout.audioEnd);
  ScanFirstFrames(window, layout, a);
  return a.firstFrameOffset >= 0;
}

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
  const bool genreTextIsTheNumber = std::equal(genreName.begin(), genreName.end(), v.genreText.begin(),
                                               v.genreText.end(), [](char a, char16_t b) { return char16_t(a) == b; });
  for (const auto& field : fields) {
    if (field.text.empty() || (&field.text == &v.genreText && genreTextIsTheNumber)) continue;
    diagnostics.Note("id3v1-field-lost", -1, [&] { return std::string("ID3v1 holds no ") + field.name; });
  }
}

// Patches for the runs where the new bytes differ from the old: an edit that
// keeps a frame's length rewrites that frame alone.
void AddChangedRuns(ByteSpan old, const Bytes& now, PatchPlan& plan) {
  // Compared a block at a time (memcmp stops at a block's first
  // difference, and passes equal ones fast): each run of blocks that
  // differ, cut to its first and last changed byte, is one patch.
  constexpr std::size_t kBlock = 64;  // runs closer than this are written as one
  const std::size_t n = std::min(old.size(), now.size());
  auto differs = [&](std::size_t at) { return std::memcmp(&old[at], &now[at], std::min(kBlock, n - at)) != 0; };
  std::size_t block = 0;
  while (block < n) {
    if (!differs(block)) {
      block += kBlock;
      continue;
    }
    std::size_t end = block;
    while (end < n && differs(end)) end += kBlock;
    end = std::min(end, n);
    std::size_t first = block;
    while (old[first] == now[first]) ++first;
    std::size_t last = end;
    while (old[last - 1] == now[last - 1]) --last;
    plan.patches.push_back({static_cast<std::int64_t>(first), Bytes(now.begin() + static_cast<std::ptrdiff_t>(first),
                                                                    now.begin() + static_cast<std::ptrdiff_t>(last))});
    block = end;
  }
}

// The new ID3v2 tag: over the old tags' space when it fits, else a larger
// one that needs a new file; nothing when none of its fields changes. False
// with the plan refused when the old tags can't be read whole (their frames
// would be lost).
bool PlanId3v2(const ByteSource& file, const MpegLayout& layout, const Id3Values& values, const Id3FieldSet& edited,
               const Id3v2TagEdits* tagEdits, Diagnostics& diagnostics, MpegWritePlan& plan,
               std::optional<Id3Values>& oldValues) {
  // The old tags' room is read once (into memory not zeroed first: the read
  // fills it, or it is not used): the tags are taken from it, and a new tag
  // that fits is compared with it.
  const std::int64_t space = layout.audioStart;
  std::unique_ptr<std::uint8_t[]> roomBytes;
  ByteSpan current;
  auto readRoom = [&] {
    roomBytes.reset(new std::uint8_t[static_cast<std::size_t>(space)]);
    current = ByteSpan(roomBytes.get(), static_cast<std::size_t>(space));
    return file.ReadAt(0, roomBytes.get(), current.size()) == space;
  };
  bool held = !layout.id3v2.empty() && space > 0;
  for (const Id3v2Place& place : layout.id3v2) held = held && place.offset + place.header.TotalSize() <= space;
  if (held) held = readRoom();
  const MemoryByteSource room(current, file.Name());
  const ByteSource& source = held ? static_cast<const ByteSource&>(room) : file;
  std::vector<Id3v2Tag> old;
  for (const Id3v2Place& place : layout.id3v2) {
    std::optional<Id3v2Tag> tag = ReadId3v2Tag(source, place, Id3v2Bodies::All, diagnostics);
    if (!tag) {
      plan.outcome = WriteOutcome::Refused("the ID3v2 tag can't be read, and its frames would be lost");
      return false;
    }
    old.push_back(std::move(*tag));
  }
  const Id3Values was = Id3v2Values(ReadStackedId3v2Fields(old).fields);
  if (!old.empty()) oldValues = was;
  // Unchanged fields and entries: the tag stays as it is, in its version and layout.
  const bool tagEdited = tagEdits && tagEdits->Any();
  if (ChangedId3Fields(was, values, edited).none() && !tagEdited) return true;
  const Id3v2BuildOptions options{.edited = edited, .version = Id3v2VersionToWrite(old)};
  Bytes frames = BuildId3v2Frames(old, values, diagnostics, options);
  if (tagEdited) frames = ApplyId3v2TagEdits(frames, options.version, *tagEdits, diagnostics);
  if (old.empty() && frames.empty()) return true;  // nothing to write, and no tag to update
  if (frames.size() + 10 <= static_cast<std::size_t>(space)) {
    std::optional<Bytes> tag = AssembleId3v2Tag(frames, static_cast<std::size_t>(space), options.version);
    if (!tag) return true;
    if (!held && space > 0) held = readRoom();
    if (!held) {
      plan.patches.patches.push_back({0, std::move(*tag)});
      return true;
    }
    PatchPlan changed;
    AddChangedRuns(current, *tag, changed);
    std::int64_t changedBytes = 0;
    for (const FilePatch& patch : changed.patches) changedBytes += static_cast<std::int64_t>(patch.bytes.size());
    // A save in place writes what changed twice (its old bytes into the
    // journal, then the new ones); a new file beside the old one writes the
    // whole file once. A change that moves most of a large tag (a text
    // before a picture grew or shrank) is cheaper as a new file.
    if (2 * changedBytes > layout.fileSize) {
      plan.rewrite = true;
      plan.head = std::move(*tag);
      plan.inPlaceInstead = std::move(changed);
      return true;
    }
    for (FilePatch& patch : changed.patches) plan.patches.patches.push_back(std::move(patch));
    return true;
  }
  std::optional<Bytes> tag =
      AssembleId3v2Tag(frames, frames.size() + 10 + Id3v2PaddingFor(frames.size()), options.version);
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

std::vector<std::uint8_t> ApplyMpegWritePlan(ByteSpan file, const MpegWritePlan& plan) {
  Bytes out;
  if (!plan.outcome.ok()) return Bytes(file.begin(), file.end());
  if (plan.rewrite) {
    out = plan.head;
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
    if (!replacement && plan.inPlaceInstead) return ApplyFilePatches(*file, *plan.inPlaceInstead);
    if (!replacement) return WriteOutcome::SystemError(errno != 0 ? errno : EIO, "creating the new file");
    File& out = replacement->file();
    const auto headSize = static_cast<std::int64_t>(plan.head.size());
    const std::int64_t kept = plan.keepTo - plan.keepFrom;
    errno = 0;
    if (!out.WriteAt(0, plan.head.data(), plan.head.size()) ||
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
