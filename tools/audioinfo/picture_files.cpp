/*
 * Writes the pictures embedded in an audio file out as separate files. ExtractPictures fetches the
 * bytes of each picture and gets a name from PictureFileName, which joins a cleaned stem, a
 * number, a type name and an extension from a fixed table. When that name is taken, a counter goes
 * in before the extension. A picture that fails is reported and skipped, and the remaining ones
 * are still tried.
 */
#include "picture_files.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "command_line.h"
#include "library/read_record.h"
#include "model/picture_types.h"

namespace audioinfo::cli {
namespace {

// Ignores ASCII case, so "IMAGE/PNG" gives "png"; only the input is lowered, so entries of kKnown
// must be in lower case.
std::string_view ExtensionOf(const std::string& mime) {
  struct Known {
    std::string_view mime, extension;
  };
  static constexpr Known kKnown[] = {
      {"image/jpeg", "jpg"}, {"image/jpg", "jpg"},   {"image/png", "png"},  {"image/gif", "gif"},
      {"image/bmp", "bmp"},  {"image/webp", "webp"}, {"image/tiff", "tif"}, {"image/x-icon", "ico"},
      {"jpg", "jpg"},        {"png", "png"},  // ID3v2.2 PIC formats
  };
  for (const Known& known : kKnown) {
    // The sizes are compared first because this form of std::equal would read past a shorter table
    // entry.
    if (mime.size() == known.mime.size() &&
        std::equal(mime.begin(), mime.end(), known.mime.begin(),
                   [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; })) {
      return known.extension;
    }
  }
  return "bin";
}

// Bytes from 0x80 up stay, which keeps UTF-8 characters whole. "/music/.my song.mp3" gives
// "_my_song".
std::string SafeStem(const std::string& inputFile) {
  std::string stem = std::filesystem::path(inputFile).stem().string();
  for (char& c : stem) {
    const auto b = static_cast<unsigned char>(c);
    const bool keep = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
                      b == '_' || b == '.' || b >= 0x80;
    if (!keep) c = '_';
  }
  if (!stem.empty() && stem[0] == '.') stem[0] = '_';
  return stem.empty() ? std::string("audio") : stem;
}

std::string Dashed(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c == ' ') c = '-';
  }
  return out;
}

}  // namespace

std::string PictureFileName(const std::string& inputFile, std::size_t number, std::int32_t type,
                            const std::string& mime) {
  return fmt::format("{}.{}.{}.{}", SafeStem(inputFile), number, Dashed(PictureTypeName(type)), ExtensionOf(mime));
}

bool ExtractPictures(const AudioInformation2& object, const std::string& inputFile, const std::string& folder) {
  const PictureList pictures = object.Pictures();
  if (pictures.empty()) return true;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    ReportFailure(folder, error.message());
    return false;
  }
  bool ok = true;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    std::vector<std::uint8_t> data;
    // PictureData counts from 0, while messages and file names count from 1.
    const HRESULT hr = object.PictureData(static_cast<std::int32_t>(i), data);
    if (Failed(hr)) {
      ReportFailure(inputFile, fmt::format("picture {}: {}", i + 1, ErrorMessage(hr)));
      ok = false;
      continue;
    }
    const std::string name = PictureFileName(inputFile, i + 1, pictures[i].type, pictures[i].mime);
    std::filesystem::path target = std::filesystem::path(folder) / name;
    for (int n = 2; std::filesystem::exists(target, error) && n < 10000; ++n) {
      // The last dot is the one before the extension, so "song.3.front-cover.jpg" becomes
      // "song.3.front-cover-2.jpg".
      const std::string stem = name.substr(0, name.rfind('.'));
      target = std::filesystem::path(folder) / fmt::format("{}-{}{}", stem, n, name.substr(name.rfind('.')));
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // Closing flushes the buffer, so a full disk may show only now; the stream is tested after it.
    out.close();
    if (!out) {
      ReportFailure(target.string(), "could not be written");
      ok = false;
    }
  }
  return ok;
}

}  // namespace audioinfo::cli
