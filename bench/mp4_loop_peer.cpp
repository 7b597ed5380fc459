// The in-process halves of bench/mp4_peers.sh: COUNT retitles of one file in
// one process, alternating two titles, by us (read and save through the
// object) or by TagLib, so that the figures compare the saves and not the
// start of a program. Built by that script only, with -DWITH_TAGLIB for
// TagLib's.
//   mp4_loop_peer FILE COUNT
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef WITH_TAGLIB
#include <taglib/mp4file.h>
#include <taglib/tag.h>
#else
#include "audioinfo/audio_information.h"
#endif

namespace {

bool Retitle(const char* path, const std::string& title) {
#ifdef WITH_TAGLIB
  TagLib::MP4::File file(path);
  if (!file.isValid()) return false;
  file.tag()->setTitle(TagLib::String(title, TagLib::String::UTF8));
  return file.save();
#else
  audioinfo::AudioInformation2 object;
  object.put_SyncOnSave(false);
  std::u16string name(path, path + std::char_traits<char>::length(path));
  if (object.GetAudioInformation(name) != 0) return false;
  object.put_infoTitle(std::u16string(title.begin(), title.end()));
  return object.SaveAudioInformation(name) == 0;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const int count = std::atoi(argv[2]);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    if (!Retitle(argv[1], i % 2 ? "The original title, retitled" : "The original title, renamed!")) return 1;
  }
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  std::printf("%.3f\n", took.count() / count);
  return 0;
}
