// MP4 audio (.m4a, .m4b, .mp4, .m4v): the reader, the writer, the content
// probe and the format's row.
#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <new>
#include <string>

#include "formats/mp4/mp4_audio_track.h"
#include "formats/mp4/mp4_chapters.h"
#include "formats/mp4/mp4_format.h"
#include "formats/mp4/mp4_ilst.h"
#include "formats/mp4/mp4_ilst_tags.h"
#include "formats/mp4/mp4_save_plan.h"
#include "formats/tags/tag_model_save.h"
#include "model/format_row.h"
#include "model/read_snapshot.h"
#include "platform/file.h"

namespace audioinfo {
namespace {

constexpr std::array<std::u16string_view, 4> kExtensions = {u".m4a", u".m4b", u".mp4", u".m4v"};

// Values past the signed 32-bit maximum stay at that maximum instead of turning negative.
std::int32_t Clamp32(std::uint64_t value) {
  return static_cast<std::int32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

// Used by ReadMp4File on both of its failures, so that a state filled halfway is not left behind.
void GiveUp(AudioState& state) {
  state.Type = FileTypeNone;
  state.ResetState();
}

std::string FormatText(const Mp4AudioTrack& track, std::int32_t bitrate) {
  std::string text = track.codecName + "; " + std::to_string(track.rate) + " Hz; " +
                     std::to_string(track.channels) + (track.channels == 1 ? " channel" : " channels");
  if (track.bits) text += "; " + std::to_string(track.bits) + " bit";
  // Rounds to the nearest thousand: 127600 bit/s shows as 128 kbit/s. The sum is made in 64 bits,
  // as a bitrate clamped to the 32-bit maximum would overflow when 500 is added.
  if (bitrate > 0) text += "; " + std::to_string((std::int64_t{bitrate} + 500) / 1000) + " kbit/s";
  return text;
}

// Needs a track with a timescale other than zero, which divides twice below. Length and sample
// count come from the presented time, the bitrate from the coded duration, since the two can
// differ.
void SetProperties(AudioState& state, const Mp4AudioTrack& track) {
  state.Frequency = static_cast<std::int32_t>(std::min<std::uint32_t>(track.rate, 0x7FFFFFFF));
  state.Channels = static_cast<std::int32_t>(std::min<std::uint32_t>(track.channels, 0x7FFFFFFF));
  state.BitsPerSample = static_cast<std::int32_t>(track.bits);
  state.FormatTag = 0;
  const double seconds = static_cast<double>(track.presented) / track.timescale;
  state.Duration = Clamp32(RoundedCount(seconds * 1000));
  // With equal units the count is taken over exactly, without going through a double. Otherwise it
  // is scaled: 2500 units at a timescale of 1000 are 2.5 s, which at 44100 Hz makes 110250
  // samples.
  state.Samples = track.timescale == track.rate ? Clamp32(track.presented) : Clamp32(RoundedCount(seconds * track.rate));
  // The bytes of all coded samples over the time they take; the esds's or
  // cookie's figure when the samples' sizes are not known.
  const double coded = static_cast<double>(track.duration) / track.timescale;
  std::uint64_t bitrate = track.averageBitrate;
  // For example, 960000 bytes over 60 s make 128000 bit/s.
  if (track.sampleBytes > 0 && coded > 0) bitrate = RoundedCount(static_cast<double>(track.sampleBytes) * 8 / coded);
  state.Bitrate = Clamp32(bitrate);
  state.SetFormatString(FormatText(track, state.Bitrate));
}

// Goes through the same two steps as ReadMp4File, so a file is claimed only when its sound track
// can be read, not for its first box alone. Running out of memory counts as no match.
int ProbeMp4(const ByteSource& source) {
  try {
    std::string error;
    auto file = OpenMp4File(source, error);
    return file && ReadMp4AudioTrack(*file, source, error) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace

void ReadMp4File(AudioState& state, const ByteSource& source) {
  try {
    std::string error;
    auto file = OpenMp4File(source, error);
    std::optional<Mp4AudioTrack> track;
    if (file) track = ReadMp4AudioTrack(*file, source, error);
    if (!track) {
      state.diagnostics.Note("mp4-not-audio", -1, error);
      return GiveUp(state);
    }
    SetProperties(state, *track);
    // This runs even when the file has no ilst: Find then gives a negative index, ParseIlst an
    // empty list, and ReadIlstFields still sets the genre number to its default.
    ReadIlstFields(ParseIlst(file->moov, file->moov.Find(0, {kUdta, kMeta, kIlst})), state);
    // Comes after the track is read because chapters are timed in seconds and the track's rate
    // turns them into frames.
    AddChapterCues(ReadMp4Chapters(*file, source, *track, state.diagnostics), track->rate, state);
  } catch (const std::bad_alloc&) {
    state.diagnostics.Note("out-of-memory", -1, "the file's boxes did not fit in memory");
    GiveUp(state);
  }
}

namespace {

// Carries out the plan made by PlanMp4Save in one of two ways: patches in place, or a new file
// beside the old one when the plan asks for a rewrite. What the format can't hold is noted first,
// so these notes appear even when the plan is refused or has nothing to write.
WriteOutcome WriteMp4Boxes(AudioState& state, const Path& path) {
  try {
    // Cleared so that an older error is not reported for this call; where it stays 0 after a
    // failure, EIO stands in for it.
    errno = 0;
    auto file = File::Open(path, File::Access::ReadWrite);
    if (!file) return WriteOutcome::SystemError(errno != 0 ? errno : EIO, "opening the file for writing");
    Mp4SavePlan plan = PlanMp4Save(*file, state);
    // Asked before the plan is used, because a failed read while planning would make its contents
    // unreliable.
    if (file->ioError() != 0) return WriteOutcome::SystemError(file->ioError(), "reading the file");
    if (SaveEditsOf(state).cues && std::any_of(state.cues.cues().begin(), state.cues.cues().end(), [](const CuePoint& cue) {
          return (cue.note && !cue.note->empty()) || (cue.text && !cue.text->empty());
        })) {
      state.diagnostics.Note("cue-field-lost", -1, "an MP4 chapter holds a start and a title (it lasts to the next "
                                                   "one): the cues' notes and texts are not stored");
    }
    if (SaveEditsOf(state).pictures && SaveWritesTagModel(state, TagFamily::Mp4)) {
      if (const std::string lost = CoverFieldsLost(TagsOf(state).pictures); !lost.empty()) {
        state.diagnostics.Note("picture-field-lost", -1, [&] {
          return "an MP4 cover holds the image and its format (JPEG, PNG, BMP, GIF); not stored: " + lost;
        });
      }
    }
    if (!plan.cuesNotWritten.empty()) {
      state.diagnostics.Note("mp4-cues-not-written", -1, [&] { return "not written as chapters: " + plan.cuesNotWritten; });
    }
    if (!plan.outcome.ok() || plan.nothingToWrite) return plan.outcome;
    // Here the file keeps its layout and the patches go straight into it; everything below is for
    // the rewrite.
    if (!plan.rewrite) return ApplyFilePatches(*file, plan.patches);
    errno = 0;
    auto replacement = ReplacementFile::CreateBeside(path);
    if (!replacement) return WriteOutcome::SystemError(errno != 0 ? errno : EIO, "creating the new file");
    File& out = replacement->file();
    const auto moovSize = static_cast<std::int64_t>(plan.newMoov.size());
    errno = 0;
    // The new file is the bytes before the old moov, the new moov, and the rest moved by the
    // difference in size. With an old moov at 1000 to 1500 and a new one of 800 bytes, what stood
    // at 1500 lands at 1800. The chain stops at the first failure, so later steps can't replace
    // its errno.
    bool written = CopyFileRange(*file, 0, out, 0, plan.moovBegin) &&
                   out.WriteAt(plan.moovBegin, plan.newMoov.data(), plan.newMoov.size()) &&
                   CopyFileRange(*file, plan.moovEnd, out, plan.moovBegin + moovSize, file->Size() - plan.moovEnd);
    // These patches are placed by their offsets in the new file and must follow the copying, which
    // would otherwise put the old values back over them.
    for (const FilePatch& patch : plan.movedOffsets) {
      written = written && out.WriteAt(patch.offset, patch.bytes.data(), patch.bytes.size());
    }
    if (!written) return WriteOutcome::SystemError(errno != 0 ? errno : EIO, "writing the new file");
    // Closed before the commit, since some systems don't let a file be replaced while it is open.
    file->Close();
    return replacement->Commit();
  } catch (const std::bad_alloc&) {
    return WriteOutcome::Refused("out of memory while holding the file's boxes", ErrOutOfMemory);
  }
}

}  // namespace

// The boxes are written first and the state is changed only after a success, so a failed save
// leaves the pictures in the state as they were.
WriteOutcome WriteMp4File(AudioState& state, const Path& path) {
  WriteOutcome outcome = WriteMp4Boxes(state, path);
  // The state holds what the file now does, as the next read gives it.
  if (outcome.ok() && SaveEditsOf(state).pictures && SaveWritesTagModel(state, TagFamily::Mp4)) HoldPicturesAsCovr(state);
  return outcome;
}

// The row is built on the first call and shared by later ones, so the reference stays valid until
// the program ends.
const FormatRow& Mp4FormatRow() {
  static const FormatRow row{
      .type = FileTypeMp4,
      .name = "MP4",
      .typeName = "FileTypeMp4",
      .extensions = kExtensions,
      .read = [](AudioState& state, const ByteSource& source) { ReadMp4File(state, source); },
      .write = [](AudioState& state, const Path& path) { return WriteMp4File(state, path); },
      .probe = [](AudioState&, const ByteSource& source) { return ProbeMp4(source); },
      // Before MPEG: the frame search of MPEG can find syncs in AAC data.
      .probeRank = 15,
      .carriesText = true,
      .holdsCues = true,
  };
  return row;
}

}  // namespace audioinfo
