// A system library the program opens on first use rather than at its start,
// so that commands that don't need it never load it (nor the libraries it
// pulls in). Its functions are taken by name into a table of pointers.
#pragma once

#include <mutex>
#include <string>

namespace audioinfo::cli {

class LoadedLibrary {
 public:
  // Opens the library by its soname; false with a sentence in error. The
  // library stays loaded until the program ends.
  bool Open(const char* soname, std::string& error);
  // A function of it; null with a sentence in error when it has none.
  void* Function(const char* name, std::string& error) const;

  // Takes the function of the pointer's name into it; false when there is none.
  template <typename F>
  bool Take(F& pointer, const char* name, std::string& error) const {
    pointer = reinterpret_cast<F>(Function(name, error));
    return pointer != nullptr;
  }

 private:
  void* handle_ = nullptr;
  const char* soname_ = "";
};

// A table of a library's functions, filled once per program: T has a static
// bool Load(const LoadedLibrary&, T&, std::string&) that takes them. The
// table, or null with the same sentence in error on every call.
template <typename T>
const T* LoadTable(const char* soname, const char* what, std::string& error) {
  static std::once_flag once;
  static LoadedLibrary library;
  static T table;
  static bool loaded = false;
  static std::string failure;
  std::call_once(once, [&] {
    std::string why;
    loaded = library.Open(soname, why) && T::Load(library, table, why);
    if (!loaded) failure = std::string(what) + " can't be used: " + why;
  });
  if (!loaded) {
    error = failure;
    return nullptr;
  }
  return &table;
}

}  // namespace audioinfo::cli
