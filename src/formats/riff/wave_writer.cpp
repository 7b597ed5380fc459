#include "formats/riff/wave_writer.h"

#include <cerrno>
#include <new>

#include "formats/riff/wave_save_plan.h"
#include "platform/file.h"
#include "platform/file_patch.h"

namespace audioinfo {
namespace {

WriteOutcome WriteInto(AudioState& state, const Path& path) {
  errno = 0;
  auto file = File::Open(path, File::Access::ReadWrite);
  if (!file) return WriteOutcome::SystemError(errno != 0 ? errno : EIO, "opening the WAV file for writing");
  WaveSavePlan plan = PlanWaveSave(*file, state, state.diagnostics);
  if (!plan.outcome.ok()) return plan.outcome;
  if (plan.patches.patches.empty() && plan.patches.newLength == file->Size()) return WriteOutcome::Success();
  WriteOutcome outcome = ApplyFilePatches(*file, plan.patches);
  if (!outcome.ok()) return outcome;
  // Past the commit point: a failed close leaves the new bytes in place.
  errno = 0;
  if (!file->Close()) return WriteOutcome::SavedNotSynced(errno != 0 ? errno : EIO, "closing the WAV file");
  return outcome;
}

}  // namespace

WriteOutcome WriteWaveFile(AudioState& state, const Path& path) {
  try {
    return WriteInto(state, path);
  } catch (const std::bad_alloc&) {
    // Nothing reaches the file before the whole plan is laid out.
    return WriteOutcome::Refused("out of memory while laying out the new chunks", ErrOutOfMemory);
  }
}

}  // namespace audioinfo
