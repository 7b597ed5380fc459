// ASF's GUIDs on the shared byte cursor.
#pragma once

#include <cstring>

#include "formats/wma/asf_guid.h"
#include "platform/bytes.h"

namespace audioinfo {

// The next 16 bytes as a GUID; all zeros when they are not there.
inline AsfGuid ReadAsfGuid(ByteCursor& c) {
  AsfGuid g;
  c.Copy(g.bytes.data(), g.bytes.size());
  return g;
}

}  // namespace audioinfo
