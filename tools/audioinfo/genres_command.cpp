// audioinfo genres: the genre table, one "NUMBER<tab>NAME" line per genre.
#include <iostream>

#include "command_line.h"
#include "commands.h"
#include "model/genre_table.h"
#include "platform/text.h"

namespace audioinfo::cli {

int GenresCommand(int argc, char** argv) {
  CLI::App app{"Lists the genre table", "audioinfo genres"};
  if (auto status = Parse(app, argc, argv)) return *status;
  for (int genre = 0; genre < kGenreCount; ++genre) {
    std::cout << genre << '\t' << Utf16ToUtf8(FromAnsi(GenreName(genre))) << '\n';
  }
  return kExitOk;
}

}  // namespace audioinfo::cli
