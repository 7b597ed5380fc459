/*
 * Gives the descriptive text for a dispatch identifier. Most texts are literals in a constant
 * table that is searched from the top; the one for identifier 29 is put together from the format
 * registry on first use and then kept. The key is the identifier alone, so a property's getter and
 * putter share one description. The views returned refer to static storage, so a caller may hold
 * on to them.
 */
#include "server/member_docs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/format_registry.h"

namespace audioinfo::server {
namespace {

// Has no MemberKind, unlike the rows of the interface table: one entry for 30 describes both
// reading and setting mp3TagInfoVersion.
struct MemberDoc {
  std::int32_t dispid;
  std::string_view text;
};

// Covers the identifiers of both interfaces, 1 to 82 and 100 to 108, with the same gaps as the
// interface table. The first match wins, so a second row for an identifier would never be seen.
// Neighbouring literals are joined without a separator, which is why a piece that continues on the
// next line ends with a space.
constexpr MemberDoc kDocs[] = {
    {1, "Reads the file by the type its extension selects; the properties and cue points are then the file's "
        "(their reset values for a file that is not audio of its type). Fails with the File Access error when the "
        "file can't be opened."},
    {2, "Writes the descriptive properties and the cue points into the file by the type its extension selects."},
    {3, "Whether the file's content is a RIFF WAVE file."},
    {4, "Whether the file's content is an MPEG Layer III stream."},
    {5, "Whether the file's content is an MPEG Layer II stream."},
    {6, "Whether the file's content is a Musepack stream (versions 4 to 7)."},
    {7, "Whether the file is an AVI file with an audio stream."},
    {8, "Whether the file is a WMA (ASF) file; no, without looking, while WmaFormatEnabled is off."},
    {9, "Whether the file's content is an Ogg Vorbis stream."},
    {10, "Whether any format's probe says yes, the format of the name's extension first; sets Type from the name."},
    {11, "Whether the format of the name's extension carries descriptive text and the file is of that format."},
    {12, "The name of a genre number, 0 to 147; \"Other\" for any other number."},
    {20, "Sampling frequency in Hz."},
    {21, "Bit rate: bit/s for WAV, AVI, MPEG and WMA, kbit/s for Ogg Vorbis and Musepack."},
    {22, "Duration in milliseconds."},
    {23, "Size in bytes: the file's length (AVI: the audio stream's bytes; Musepack: without a trailing ID3v1 tag)."},
    {24, "Sample count in sample frames (samples per channel); for Musepack samples of both channels."},
    {25, "Number of channels."},
    {26, "Bits per sample of the decoded audio."},
    {27, "Wave format tag of WAV and AVI files (1 is PCM); 1 for Ogg Vorbis, 0 for the other formats."},
    {28, "One line that describes the format, such as \"PCM 44,100 kHz, 16 Bit, Stereo\"."},
    {29, ""},  // from the format rows: TypeDescription()
    {30, "Which ID3 tag MPEG files are read from and written to: 1 ID3v1, 2 ID3v2.3; -1 (auto) by the tag the file "
         "has (ID3v2 where there is one, else ID3v1), a save writing every tag kind it has; other values are "
         "clamped to 1..2."},
    {31, "Whether WMA files are read and written (the object holds a WMA tag editor)."},
    {32, "Non-zero skips the walk over every MPEG frame: bit rates and length then come from the first frames or a "
         "Xing, Info or VBRI header."},
    {41, "Album."},
    {42, "Artist."},
    {43, "Comments."},
    {44, "Copyright."},
    {45, "Genre number (GenreToString gives its name); 12, \"Other\", when the file has none."},
    {46, "Title."},
    {47, "Year; 0 when the file has none."},
    {48, "URL."},
    {49, "Track number; 0 when the file has none."},
    {50, "Encoded-by text."},
    {51, "Composer."},
    {52, "Genre as text; a read of a file without genre text leaves it as it was."},
    {53, "Original artist."},
    {70, "Adds a cue point at its place by position (sample frames) and makes it the current one."},
    {71, "Removes the current cue point; the next (or the previous) becomes current."},
    {72, "Number of cue points."},
    {73, "1-based number of the current cue point, 0 when there is none; a set is clamped to 1..cueCount."},
    {74, "Position of the current cue point in sample frames; setting it keeps the list sorted."},
    {75, "Length of the current cue point in sample frames."},
    {76, "Label of the current cue point (None when absent)."},
    {77, "Note of the current cue point (None when absent)."},
    {78, "Text of the current cue point (None when absent)."},
    {79, "Language code of the current cue point's text."},
    {80, "Country code of the current cue point's text."},
    {81, "Dialect code of the current cue point's text."},
    {82, "Code page of the current cue point's text."},
    {100, "Every tag name the file's tag holds, once each, in the tag's order: an array of texts (unified names such "
          "as TITLE, ALBUMARTIST, TRACKNUMBER, and the format's free-form keys)."},
    {101, "The values of a tag name (any case), in the tag's order: an array of texts, empty when the tag lacks it."},
    {102, "Gives a tag name these values: a text or an array of texts (an empty array removes the name). Fails when "
          "the file's tag can't hold the name."},
    {103, "Removes a tag name; True (-1) when the tag had it."},
    {104, "Number of pictures."},
    {105, "The picture at a 0-based index: an array of its type (3 is the front cover), MIME type, description and "
          "data (an array of bytes)."},
    {106, "Adds a picture after the others: its data (an array of bytes, or of numbers 0 to 255), type (0 to 20), "
          "MIME type and description."},
    {107, "Removes the picture at a 0-based index."},
    {108, "Writes the state into the file as SetAudioInformation does, and raises the failure as an automation "
          "error when the file does not now hold it."},
};

}  // namespace

// Type's values, listed from the format rows so that a new format appears with its row.
std::string_view TypeDescription() {
  // The function returns a view, so the string has to outlive the call; a local static does that.
  // It is built once, on the first call, and the language guarantees that concurrent first calls
  // wait for the one that builds it.
  static const std::string text = [] {
    // Copies the row pointers so that sorting leaves the registry's own order alone. The two
    // iterators come from separate calls, so FormatRows() has to give the same sequence both
    // times.
    std::vector<const FormatRow*> rows(FormatRows().begin(), FormatRows().end());
    // Orders the list by type number, whatever order the registry has. Rows with equal numbers
    // would come out in an unspecified order.
    std::sort(rows.begin(), rows.end(), [](const FormatRow* a, const FormatRow* b) { return a->type < b->type; });
    // The value 0 is written here and not taken from a row. Each row then adds its own leading
    // comma, so no separator is left over at the end: a row named X with type 1 gives
    // "FileTypeNone (0), X (1)".
    std::string values = "FileTypeNone (0)";
    for (const FormatRow* row : rows) values += ", " + std::string(row->typeName) + " (" + std::to_string(row->type) + ")";
    return "File type of the last name read or written: " + values + ".";
  }();
  return text;
}

std::string_view MemberDescription(std::int32_t dispid) {
  // Has to come before the search, because kDocs holds a row for 29 as well and the loop would
  // return that one instead of the built list.
  if (dispid == 29) return TypeDescription();
  for (const MemberDoc& doc : kDocs) {
    if (doc.dispid == dispid) return doc.text;
  }
  // An identifier without a row, such as 33, gives an empty view, not an error, so a member added
  // to the interface table without a text here is not reported.
  return {};
}

}  // namespace audioinfo::server
