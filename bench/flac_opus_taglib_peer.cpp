// The TagLib peer of bench/flac_opus_peers.sh, as a program that tags files
// would use it. Built by that script only.
//   flac_opus_taglib_peer read flac|opus|oggflac FILE...     reads each file's properties and tag
//   flac_opus_taglib_peer title flac|opus|oggflac FILE TITLE retitles one file
//   flac_opus_taglib_peer title-sync ...                   the same, then syncs the file to the disk
#include <taglib/flacfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/tag.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

std::unique_ptr<TagLib::File> Open(const char* kind, const char* path) {
  if (std::strcmp(kind, "flac") == 0) return std::make_unique<TagLib::FLAC::File>(path);
  if (std::strcmp(kind, "opus") == 0) return std::make_unique<TagLib::Ogg::Opus::File>(path);
  return std::make_unique<TagLib::Ogg::FLAC::File>(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  if (std::strcmp(argv[1], "read") == 0) {
    long total = 0;
    for (int i = 3; i < argc; ++i) {
      auto file = Open(argv[2], argv[i]);
      if (!file->isValid() || !file->audioProperties()) return 1;
      total += file->audioProperties()->lengthInMilliseconds() + file->audioProperties()->sampleRate();
      total += static_cast<long>(file->tag()->title().size() + file->tag()->artist().size());
    }
    std::printf("%ld\n", total);
    return 0;
  }
  const bool sync = std::strcmp(argv[1], "title-sync") == 0;
  if ((sync || std::strcmp(argv[1], "title") == 0) && argc > 4) {
    auto file = Open(argv[2], argv[3]);
    if (!file->isValid()) return 1;
    file->tag()->setTitle(TagLib::String(argv[4], TagLib::String::UTF8));
    if (!file->save()) return 1;
    if (!sync) return 0;
    // What a save that must survive a power loss adds: the file's bytes on the disk.
    const int fd = ::open(argv[3], O_RDONLY);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    return synced ? 0 : 1;
  }
  return 2;
}
