// AUDIOINFO_API marks what libaudioinfo exports: the library is built with
// hidden visibility, so everything else in it stays private to it.
#pragma once

#if defined(_WIN32)
// A Windows DLL exports and imports explicitly; a static library needs neither.
#if defined(AUDIOINFO_SHARED) && defined(AUDIOINFO_BUILDING)
#define AUDIOINFO_API __declspec(dllexport)
#elif defined(AUDIOINFO_SHARED)
#define AUDIOINFO_API __declspec(dllimport)
#else
#define AUDIOINFO_API
#endif
#else
#define AUDIOINFO_API __attribute__((visibility("default")))
#endif

// AUDIOINFO_LOCAL marks members of an exported class that the library keeps
// to itself: they take or give its own types, and stay out of its interface.
#if defined(_WIN32)
#define AUDIOINFO_LOCAL
#else
#define AUDIOINFO_LOCAL __attribute__((visibility("hidden")))
#endif
