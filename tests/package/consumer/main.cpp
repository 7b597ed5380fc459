// A program that uses the installed libaudioinfo: the frequency and duration
// of a file named in UTF-8, read through each of the name overloads.
#include <audioinfo/audio_information.h>
#include <audioinfo/version.h>

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string name = argv[1];
  audioinfo::AudioInformation2 info;
  if (audioinfo::Failed(info.GetAudioInformation(std::filesystem::path(name)))) return 1;
  const std::int32_t frequency = info.Frequency();
  if (audioinfo::Failed(info.GetAudioInformation(name)) || info.Frequency() != frequency) return 1;
  std::printf("libaudioinfo %s: %d Hz, %d ms\n", AUDIOINFO_VERSION_STRING, info.Frequency(), info.Duration());
  return info.Frequency() > 0 ? 0 : 1;
}
