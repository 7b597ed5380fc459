// The TagLib peer for bench/scan_peers.sh: reads the audio properties and
// the tag of every file named in a list (one path a line), in one process,
// on one thread. Built by that script only.
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: scan_taglib_peer LIST\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  std::string path;
  long total = 0;
  long files = 0;
  while (std::getline(list, path)) {
    TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Accurate);
    ++files;
    if (file.isNull()) continue;
    if (auto* p = file.audioProperties()) total += p->lengthInMilliseconds() + p->bitrate() + p->sampleRate() + p->channels();
    if (auto* t = file.tag()) {
      total += static_cast<long>(t->title().size() + t->artist().size() + t->album().size() + t->comment().size() +
                                 t->genre().size()) + t->year() + t->track();
    }
  }
  std::printf("%ld files %ld\n", files, total);
  return 0;
}
