// The module's state: its handle and the count of live objects and locks.
#pragma once

#include <windows.h>
#include <objbase.h>

#include "audioinfo/guids.h"

namespace audioinfo::server {

HMODULE ModuleHandle();
void ModuleAddRef();
void ModuleRelease();
LONG ModuleCount();

inline GUID ToGuid(const Guid& g) {
  GUID out{g.data1, g.data2, g.data3, {}};
  for (int i = 0; i < 8; ++i) out.Data4[i] = g.data4[i];
  return out;
}

// Creates an object, aggregated when outer is not null.
HRESULT CreateAudioInformation2(IUnknown* outer, REFIID riid, void** out);

}  // namespace audioinfo::server
