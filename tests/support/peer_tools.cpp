/*
 * Runs python, ffprobe and ffmpeg through the shell and turns what they print into strings and
 * maps for tests. MutagenTags writes a small script to a temporary folder and runs it with the
 * interpreter MutagenPython finds. MutagenTags and DecodedAudioMd5 go by the exit status and give
 * an empty result on failure, while FfprobeEntry goes by the output alone.
 */
#include "support/peer_tools.h"

#include <nlohmann/json.hpp>

#include <sstream>

#include "support/ogg_tools.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// Only line ends at the very end go ("a \r\n" gives "a "), since a trailing space may belong to a
// tag's value.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

const std::string kManyScriptsUtf8 =
    "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xF0\x9F\x98\x80";

Bytes OnePixelPng() {
  static const std::uint8_t png[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00,
      0x0C, 0x49, 0x44, 0x41, 0x54, 0x08, 0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18,
      0xDD, 0x8D, 0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  return Bytes(std::begin(png), std::end(png));
}

// The test is an import that exits with 0. The fixed path comes first, so a python3 earlier on
// PATH that lacks mutagen doesn't hide it. The result isn't kept: each call runs the probe again.
std::string MutagenPython() {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    int status = -1;
    RunCommand(std::string(python) + " -c 'import mutagen' 2>/dev/null", &status);
    if (status == 0) return python;
  }
  return "";
}

std::map<std::string, std::string> KeyValues(const std::string& text) {
  std::map<std::string, std::string> kv;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Only the first '=' splits, so "a=b=c" gives "a" the value "b=c". Lines without one are
    // skipped, and a repeated key keeps its last value.
    const auto eq = line.find('=');
    if (eq != std::string::npos) kv[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return kv;
}

std::map<std::string, std::vector<std::string>> MutagenTags(const std::string& path, const std::string& mutagenClass) {
  // The script has to import the module, not the class: "mutagen.flac.FLAC" gives "mutagen.flac".
  const std::string module = mutagenClass.substr(0, mutagenClass.rfind('.'));
  const std::string script =
      "import sys, json, " + module + "\n"
      "f = " + mutagenClass + "(sys.argv[1])\n"
      "out = {}\n"
      "for k, v in (f.tags or {}).items() if hasattr(f.tags, 'items') else []:\n"
      "    out.setdefault(k.lower(), []).extend(v if isinstance(v, list) else [v])\n"
      "out['#length'] = [repr(f.info.length)]\n"
      "out['#sample_rate'] = [str(getattr(f.info, 'sample_rate', 0))]\n"
      "out['#pictures'] = [str(len(getattr(f, 'pictures', [])))]\n"
      "sys.stdout.write(json.dumps(out))\n";
  // A script in a file needs no shell quoting of its own text; the folder goes when the function
  // returns.
  TempDir dir;
  const std::string file = dir.File("tags.py");
  WriteBytes(file, Bytes(script.begin(), script.end()));
  int status = -1;
  const std::string text = RunCommand(MutagenPython() + " " + ShellQuote(file) + " " + ShellQuote(path), &status);
  std::map<std::string, std::vector<std::string>> tags;
  if (status != 0) return tags;
  // With exceptions off, text that isn't JSON gives a discarded value, which the object test below
  // turns into an empty map.
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return tags;
  for (auto& [key, values] : json.items()) {
    for (auto& value : values) tags[key].push_back(value.get<std::string>());
  }
  return tags;
}

std::string FfprobeEntry(const std::string& path, const std::string& entry) {
  const bool tag = entry.rfind("tags:", 0) == 0;
  // FLAC's tags are the container's, Ogg's the stream's.
  const std::string show = tag ? "format_tags=" + entry.substr(5) + ":stream_tags=" + entry.substr(5) : "stream=" + entry;
  std::string text = RunCommand("ffprobe -v error -select_streams a:0 -show_entries " + show +
                                " -of default=nw=1:nk=1 " + ShellQuote(path) + " 2>/dev/null");
  return Trimmed(text.substr(0, text.find('\n')));
}

std::string DecodedAudioMd5(const std::string& path) {
  int status = -1;
  // Mapping the audio streams alone keeps an embedded cover out of the sum, so it doesn't change
  // when only tags or pictures do.
  std::string md5 = Trimmed(RunCommand("ffmpeg -v error -i " + ShellQuote(path) + " -map 0:a -f md5 - 2>/dev/null", &status));
  return status == 0 ? md5 : "";
}

}  // namespace audioinfo::test
