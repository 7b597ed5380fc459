// The C++ row of bench/scaling_table.sh: THREADS threads, each reading its
// share of the files of a listing (every THREADS-th name) through its own
// object, as the Python threads row does without the interpreter. Prints the
// seconds from the start of the threads to the end of the last one.
//   thread_reads THREADS LISTING [fresh]
// fresh: a new object for each file, read as File(path) reads (MPEG files by
// the tags they have, diagnostics on).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audioinfo/audio_information.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: thread_reads THREADS LISTING [fresh]\n");
    return 2;
  }
  const std::size_t count = std::stoul(argv[1]);
  const bool fresh = argc > 3 && std::string(argv[3]) == "fresh";
  std::ifstream listing(argv[2]);
  std::vector<std::string> files;
  for (std::string line; std::getline(listing, line);) {
    if (!line.empty()) files.push_back(line);
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < count; ++t) {
    threads.emplace_back([&, t] {
      audioinfo::AudioInformation2 shared;
      for (std::size_t i = t; i < files.size(); i += count) {
        if (!fresh) {
          shared.GetAudioInformation(files[i]);
          continue;
        }
        audioinfo::AudioInformation2 own;
        own.put_mp3TagVersionAuto(true);
        own.put_DiagnosticsEnabled(true);
        own.GetAudioInformation(files[i]);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::printf("%f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return 0;
}
