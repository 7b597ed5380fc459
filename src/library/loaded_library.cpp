#include "library/loaded_library.h"

#include <dlfcn.h>

namespace audioinfo::cli {

bool LoadedLibrary::Open(const char* soname, std::string& error) {
  dlerror();
  handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  soname_ = soname;
  if (!handle_) {
    const char* why = dlerror();
    error = why ? why : std::string(soname) + " could not be loaded";
    return false;
  }
  return true;
}

void* LoadedLibrary::Function(const char* name, std::string& error) const {
  dlerror();
  void* function = handle_ ? ::dlsym(handle_, name) : nullptr;
  if (!function) error = std::string(soname_) + " has no " + name;
  return function;
}

}  // namespace audioinfo::cli
