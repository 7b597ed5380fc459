// Registration of the class, its ProgIDs and the type library, for every user
// of the machine (HKEY_CLASSES_ROOT) or for the current user only
// (HKEY_CURRENT_USER\Software\Classes).
#pragma once

#include <windows.h>

namespace audioinfo::server {

enum class RegistrationScope { kMachine, kUser };

// Writes the keys with this module's path and registers its type library for
// the module's own bitness.
HRESULT RegisterServer(RegistrationScope scope);

// Removes a registration that names this module. A registration of another
// copy of the DLL is left alone, and nothing registered is success.
HRESULT UnregisterServer(RegistrationScope scope);

}  // namespace audioinfo::server
