// A program that uses the installed libaudioinfo: the frequency and duration of a file.
#include <audioinfo/audio_information.h>
#include <audioinfo/version.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string name = argv[1];  // ASCII names only: a byte is a UTF-16 unit
  audioinfo::AudioInformation2 info;
  if (audioinfo::Failed(info.GetAudioInformation(std::u16string(name.begin(), name.end())))) return 1;
  std::printf("libaudioinfo %s: %d Hz, %d ms\n", AUDIOINFO_VERSION_STRING, info.Frequency(), info.Duration());
  return info.Frequency() > 0 ? 0 : 1;
}
