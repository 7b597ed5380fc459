// audioinfo genres: the genre table, one "NUMBER<tab>NAME" line per genre.
#include <string>

#include "command_line.h"
#include "commands.h"
#include "model/genre_table.h"
#include "platform/text.h"
#include "standard_output.h"

namespace audioinfo::cli {

int GenresCommand(int argc, char** argv) {
  CLI::App app{"Lists the genre table", "audioinfo genres"};
  if (auto status = Parse(app, argc, argv)) return *status;
  for (int genre = 0; genre < kGenreCount; ++genre) {
    if (!WriteOutput(std::to_string(genre) + '\t' + Utf16ToUtf8(FromAnsi(GenreName(genre))) + '\n')) break;
  }
  return kExitOk;
}

}  // namespace audioinfo::cli
