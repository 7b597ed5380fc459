// The TagLib peer of bench/mp4_peers.sh, as a program that tags files would
// use it. Built by that script only.
//   mp4_taglib_peer read FILE...        reads each file's properties and tag
//   mp4_taglib_peer title FILE TITLE    retitles one file
#include <taglib/mp4file.h>
#include <taglib/tag.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  if (std::strcmp(argv[1], "read") == 0) {
    long total = 0;
    for (int i = 2; i < argc; ++i) {
      TagLib::MP4::File file(argv[i]);
      if (!file.isValid() || !file.audioProperties()) return 1;
      total += file.audioProperties()->lengthInMilliseconds() + file.audioProperties()->sampleRate();
      total += static_cast<long>(file.tag()->title().size() + file.tag()->artist().size());
    }
    std::printf("%ld\n", total);
    return 0;
  }
  if (std::strcmp(argv[1], "title") == 0 && argc > 3) {
    TagLib::MP4::File file(argv[2]);
    if (!file.isValid()) return 1;
    file.tag()->setTitle(TagLib::String(argv[3], TagLib::String::UTF8));
    return file.save() ? 0 : 1;
  }
  return 2;
}
