// The TagLib peer for bench/mpeg_peers.sh: reads each file's audio
// properties and tag, fast or accurate. Built by that script only.
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  bool accurate = argc > 1 && std::strcmp(argv[1], "--accurate") == 0;
  auto style = accurate ? TagLib::AudioProperties::Accurate : TagLib::AudioProperties::Fast;
  long total = 0;
  for (int i = accurate ? 2 : 1; i < argc; ++i) {
    TagLib::MPEG::File file(argv[i], true, style);
    if (file.audioProperties()) total += file.audioProperties()->lengthInMilliseconds();
    if (file.tag()) total += static_cast<long>(file.tag()->title().size());
  }
  std::printf("%ld\n", total);
  return 0;
}
