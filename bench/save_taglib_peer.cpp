// The TagLib peer of bench/save_peers.sh: one retitle of one file, as a
// program that tags files would make it. Built by that script only.
//   save_taglib_peer id3v2|id3v1|ogg|asf FILE TITLE [COMMENT]
#include <taglib/asffile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <cstring>

namespace {

template <typename T>
void Retitle(T* tag, int argc, char** argv) {
  tag->setTitle(TagLib::String(argv[3], TagLib::String::UTF8));
  if (argc > 4) tag->setComment(TagLib::String(argv[4], TagLib::String::UTF8));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const char* kind = argv[1];
  const char* path = argv[2];
  if (std::strcmp(kind, "id3v2") == 0 || std::strcmp(kind, "id3v1") == 0) {
    const bool v2 = kind[4] == '2';  // "id3v2" or "id3v1"
    TagLib::MPEG::File file(path);
    if (!file.isValid()) return 1;
    if (v2) Retitle(file.ID3v2Tag(true), argc, argv);
    else Retitle(file.ID3v1Tag(true), argc, argv);
    return file.save(v2 ? TagLib::MPEG::File::ID3v2 : TagLib::MPEG::File::ID3v1, TagLib::File::StripNone,
                     TagLib::ID3v2::v3, TagLib::File::DoNotDuplicate)
               ? 0
               : 1;
  }
  if (std::strcmp(kind, "ogg") == 0) {
    TagLib::Ogg::Vorbis::File file(path);
    if (!file.isValid()) return 1;
    Retitle(file.tag(), argc, argv);
    return file.save() ? 0 : 1;
  }
  if (std::strcmp(kind, "asf") == 0) {
    TagLib::ASF::File file(path);
    if (!file.isValid()) return 1;
    Retitle(file.tag(), argc, argv);
    return file.save() ? 0 : 1;
  }
  return 2;
}
