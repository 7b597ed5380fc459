/*
 * Holds a per-thread flag that scope objects set and put back, so nested scopes must end in
 * reverse order.
 */
#include "platform/save_sync.h"

namespace audioinfo {
namespace {

thread_local bool savesSync = true;

}  // namespace

bool SavesSync() { return savesSync; }

ScopedSaveSync::ScopedSaveSync(bool sync) : previous_(savesSync) { savesSync = sync; }

ScopedSaveSync::~ScopedSaveSync() { savesSync = previous_; }

}  // namespace audioinfo
