/*
 * Holds the fixed table that gives a finding's code its severity and meaning, and answers from it:
 * the whole table, one row by its code, or the word for a severity. To get from a code to its word
 * takes two calls: FindingKindOf gives the row, and the row's severity goes to SeverityName. For
 * "cue-count-clamped" the row says Damaged and the word is "damaged". The table is a compile-time
 * constant, so there is no set-up call, the calls may come in any order, and what they return
 * points into storage that lasts as long as the program.
 */
#include "model/finding_catalogue.h"

namespace audioinfo {
namespace {

using enum FindingSeverity;

// In order of the code, so the README's table reads as an index.
constexpr FindingKind kCatalogue[] = {
    {"ape-header-cut", Refused, "the Monkey's Audio header runs past the end of the file"},
    {"apev2-damaged", Damaged, "an APEv2 tag's header, footer or items are damaged; what is whole is read"},
    {"apev2-key-invalid", Note, "an APEv2 item key holds characters keys may not hold; kept as it is"},
    {"apev2-trailing-bytes", Damaged, "bytes after an APEv2 tag's last item are not items"},
    {"asf-header-damaged", Refused, "the ASF header's objects are damaged: the file is not read or written"},
    {"asf-header-too-large", Refused, "the ASF header is larger than a header is read whole"},
    {"asf-no-audio-stream", Refused, "the ASF file has no audio stream"},
    {"asf-not-asf", Refused, "no ASF Header Object at the start of the file"},
    {"asf-object-ignored", Damaged, "an ASF header object is damaged or unknown in form and is left as it is"},
    {"avi-no-audio", Refused, "the AVI file has no audio stream"},
    {"avi-no-format", Refused, "the first audio stream has no format chunk"},
    {"avi-no-header", Refused, "the RIFF AVI chunk has no header list"},
    {"avi-no-index", Note, "the stream's length comes from its chunks: the file has no index"},
    {"avi-not-avi", Refused, "no RIFF \"AVI \" form in the file"},
    {"bytes-kept", Note, "bytes the writer does not know are kept where they are"},
    {"changed-during-scan", Note, "the file changed while the scan read it and is read again by the next scan"},
    {"chunk-after-riff", Note, "a whole chunk after the RIFF's end is read as its own; a save makes the RIFF cover it"},
    {"chunk-count-limited", Damaged, "more chunks than are listed: the rest are not read"},
    {"chunk-cut-short", Damaged, "a chunk claims more than the file holds; what it holds is read"},
    {"chunk-merged", Note, "several chunks of one kind are written as one"},
    {"chunk-moved", Note, "a chunk that no longer fits its place is written after the audio"},
    {"chunk-overrun", Damaged, "a chunk runs past its parent chunk"},
    {"content-type", Note, "the extension says one format, the content is another, which read the file"},
    {"cue-count-clamped", Damaged, "a cue count beyond what its chunk holds is taken as what it holds"},
    {"cue-count-limited", Damaged, "more cues than are read: the rest are skipped"},
    {"cue-field-lost", Note, "a cue's length, note or text is not stored: the format's markers hold a position and a name"},
    {"cue-text-ignored", Damaged, "a cue's text names no cue or is damaged"},
    {"cues-not-held", Note, "the file's format holds no cue points: the save does not write them"},
    {"data-size-clamped", Damaged, "the audio claims more bytes than the file holds; the bytes there count"},
    {"data-size-open", Note, "a streamed file left its audio size open; the file's length gives it"},
    {"ds64-missing", Refused, "a 64-bit RIFF form without its \"ds64\" sizes"},
    {"fact-ignored", Note, "the \"fact\" sample count is not taken: it claims more than the audio holds"},
    {"flac-length-unknown", Note, "STREAMINFO gives no sample count: the length is unknown"},
    {"flac-metadata-cut", Refused, "the file ends inside the FLAC metadata blocks, or a block runs past it"},
    {"flac-metadata-invalid", Refused, "the FLAC metadata blocks are damaged: the file is not read or written"},
    {"flac-no-frame-sync", Damaged, "no FLAC frame begins after the metadata blocks"},
    {"flac-picture-invalid", Damaged, "a FLAC PICTURE block's fields run past it: it is no picture, and a save keeps it as it is"},
    {"folder-too-deep", Refused, "the folder lies too deep to be walked"},
    {"folder-unreadable", Refused, "the folder can't be opened, examined or listed"},
    {"id3-chunk-ignored", Damaged, "an id3 chunk the file cuts short, or too large for a tag, is not read"},
    {"id3-chunk-kept", Note, "the tag of an id3 chunk can't be rewritten: the chunk keeps its old values"},
    {"id3-chunk-not-added", Note, "the new ID3 chunk for what the text chunks can't hold would be too large: it is not added"},
    {"id3-chunk-too-large", Refused, "an ID3 chunk larger than 64 MiB is not read, and the file's tags are not saved"},
    {"id3v1-field-lost", Note, "a text does not fit ID3v1's field and is cut or left out there"},
    {"id3v2-added", Note, "an ID3v2 tag is added beside an ID3v1 tag that can't hold a changed text whole"},
    {"id3v2-frame-cut", Damaged,
     "an ID3v2 frame runs past the tag's end; what the tag holds of it is read, and a save keeps those bytes as its body"},
    {"id3v2-frame-dropped", Note, "an ID3v2 frame that can't be carried into the new tag is left out"},
    {"id3v2-frame-skipped", Damaged, "an ID3v2 frame is compressed, encrypted, empty or damaged and is not read"},
    {"id3v2-frames-end", Damaged, "the ID3v2 frames end before the tag does (padding or damage)"},
    {"id3v2-key-not-written", Note, "a tag key no ID3v2 frame can hold is not written"},
    {"id3v2-overrun", Damaged, "an ID3v2 tag runs past the file"},
    {"id3v2-picture-lost", Note, "a picture of the read that can't be found or loaded any more is not written"},
    {"id3v2-plain-frame-sizes", Note, "an ID3v2.4 tag with frame sizes written as plain numbers is read so"},
    {"id3v2-skipped", Damaged, "an ID3v2 tag of an unknown version or damaged header is skipped"},
    {"id3v2-stacked-tag", Note, "another ID3v2 tag follows the first one"},
    {"id3v2-tag-not-read", Damaged, "an ID3v2 tag could not be read"},
    {"info-item-dropped", Damaged, "an INFO item that runs past its list is left out of a list written anew"},
    {"info-items-limited", Damaged, "a file has more INFO items than the tag map takes (4096): the rest are no tag entries"},
    {"info-key-not-written", Note, "a tag key no INFO item can have (not four printable characters) is not written"},
    {"link-loop", Note, "a link leads back to a folder that holds it and is not followed"},
    {"marker-name-cut", Note, "an AIFF marker's name holds 255 bytes; the rest is cut"},
    {"markers-cut", Damaged, "the MARK chunk holds fewer markers than it counts; the whole ones are read"},
    {"mp4-chapters-damaged", Damaged, "the MP4 chapters are damaged and give no cue points"},
    {"mp4-cues-not-written", Note, "part of the changed cue list is not in the file's chapters (what, and why)"},
    {"mp4-not-audio", Refused, "the MP4 file has no audio track this component reads"},
    {"mpc-header-crc", Damaged, "the Musepack stream header's CRC does not match its bytes"},
    {"mpc-no-stream-header", Refused, "the Musepack SV8 stream has no stream header"},
    {"mpc-not-taken", Refused, "no Musepack stream of a version this component takes"},
    {"mpc-packet-damaged", Damaged, "no Musepack packet header where one should begin"},
    {"mpc-packet-overrun", Damaged, "a Musepack packet runs past the file"},
    {"mpeg-frames-end", Damaged, "no frame follows the last one before the end of the audio"},
    {"mpeg-resync", Damaged, "the MPEG frames lose their chain and are found again further on"},
    {"mpeg-vbr-count-ignored", Note, "a Xing or VBRI frame count is not taken: the frames say otherwise"},
    {"no-aiff-common", Refused, "the AIFF file has no whole COMM chunk naming channels and a rate"},
    {"no-aiff-sound", Refused, "the AIFF file counts sample frames but has no whole SSND chunk header"},
    {"no-ape-header", Refused, "no Monkey's Audio header of a version this component takes"},
    {"no-decoded-format", Refused, "no codec decodes the audio's format"},
    {"no-flac-marker", Refused, "the file does not begin with \"fLaC\" (after any ID3v2 tags)"},
    {"no-mpeg-frame", Refused, "no MPEG frame found: the file holds no Layer II or III stream"},
    {"no-riff-wave", Refused, "no RIFF WAVE chunk in the file"},
    {"no-vorbis-stream", Refused, "the first link has no Vorbis stream information"},
    {"no-wavpack-block", Refused, "no WavPack block header where the stream should begin"},
    {"not-aiff", Refused, "the file does not begin with an AIFF or AIFF-C FORM"},
    {"ogg-damage-copied", Damaged, "damaged Ogg pages are copied as they are"},
    {"ogg-headers-unreadable", Refused, "the header packets of the first Ogg stream can't be read"},
    {"ogg-leading-bytes-kept", Note, "bytes before the first Ogg page (an ID3v2 tag) are kept"},
    {"ogg-length-unknown", Damaged, "no page of the Ogg stream gives its length"},
    {"ogg-multiplexed", Refused, "the first link is interleaved with other streams: it is not written"},
    {"ogg-other-codec", Refused, "the Ogg stream holds another codec than the reader's, named in the finding"},
    {"ogg-repaged", Note, "audio shares the setup header's page: the first link is paged anew"},
    {"open-failed", Refused, "the file can't be opened for reading"},
    {"opus-tags-unreadable", Refused, "the OpusTags header is damaged"},
    {"out-of-memory", Refused, "the file's tags did not fit in memory"},
    {"pad-byte-missing", Damaged, "an odd-sized chunk without its pad byte: the next chunk is read where it starts"},
    {"picture-field-lost", Note, "a picture's type, description or MIME type is not stored: the format's cover item holds the image and its format"},
    {"probe-refuses", Refused, "the MPEG frames found are no stream: another format's container, or stray frames that don't chain to the end"},
    {"read-error", Refused, "a part of the file could not be read whole"},
    {"read-failed", Refused, "a read of the file failed; nothing of it is kept"},
    {"riff-size-open", Note, "a streamed file left its RIFF size open; the file's length gives it"},
    {"root-missing", Refused, "a folder or file named for the scan can't be scanned"},
    {"save-unchanged", Note, "nothing changed since the read: the file is not written"},
    {"sub-chunk-dropped", Damaged, "a damaged sub-chunk of a list is left out"},
    {"tag-text-not-utf8", Note, "a tag text that should be UTF-8 is not, and is read in the code page"},
    {"text-cut", Note, "a text longer than its field holds is cut"},
    {"too-many-chunks", Refused, "more chunks than an AIFF file is read for"},
    {"too-many-markers", Damaged, "more AIFF markers than are read: the rest are skipped"},
    {"trailing-bytes-dropped", Note, "bytes after the RIFF form are not kept by a save"},
    {"unknown-type", Refused, "the name's extension is not one of a known format"},
    {"vorbis-comments-overrun", Damaged, "the Vorbis comments run past their packet"},
    {"vorbis-headers-unreadable", Refused, "the Vorbis headers can't be read: the file is not written"},
    {"wavpack-block-cut", Refused, "the first WavPack block runs past the end of the file"},
    {"wavpack-no-rate", Refused, "the WavPack stream names no sample rate"},
    {"write-refused", Refused, "the save was refused, with the reason"},
};

}  // namespace

// The span takes its length from the array, so a row added to the table is in it with no other
// change. Callers get the rows in the table's own order, from "ape-header-cut" to "write-refused";
// nothing here sorts them or checks the order, so a new row has to be put in its place by hand.
// The hyphen sorts before the letters: "cue-text-ignored" stands before "cues-not-held", and
// "id3v2-frame-skipped" before "id3v2-frames-end". The span refers to the table and copies
// nothing, so it may be kept, and its rows can't be changed through it.
std::span<const FindingKind> FindingCatalogue() { return kCatalogue; }

// Looks at the rows one after another from the top and returns the address of the table's own row,
// which the caller must not free. The search makes no use of the sorted order, so a row out of its
// place is still found; a change to a binary search would make that order a condition for right
// answers. The time grows with the number of rows, and a code that is not there costs a pass over
// the whole table. Callers have to test for null before they read the severity or the meaning.
const FindingKind* FindingKindOf(std::string_view code) {
  // The loop variable has to be a reference. A copy would end with its turn of the loop, and the
  // address returned below would then point at a row that no longer exists.
  for (const FindingKind& kind : kCatalogue) {
    // The whole code must match, byte for byte and in the same case: "Read-Error" finds nothing,
    // and neither does "id3-chunk", though four codes begin with it. If a code stood in two rows,
    // the first would answer and the second could not be reached from here, so codes have to stay
    // unique.
    if (kind.code == code) return &kind;
  }
  // An empty code ends here too, since no row has one. Null keeps an unknown code apart from a
  // known one of severity Note, which a made-up default row would not.
  return nullptr;
}

// Gives the severity as a lower-case word, for example "refused" for the row of "read-error". The
// words are string literals, so the view stays valid after the call. They are written out here
// apart from the enumerators' names: renaming an enumerator leaves the text that callers receive
// unchanged, while editing a word here changes it for each of them.
std::string_view SeverityName(FindingSeverity severity) {
  // There is no default label, so a compiler that warns of unhandled enumerators can point here
  // when FindingSeverity gains a value; a default would silence that warning. The labels need no
  // FindingSeverity:: before them because of the using enum at the top of the namespace.
  switch (severity) {
    case Refused: return "refused";
    case Damaged: return "damaged";
    case Note: return "note";
  }
  // Reached only with a value that is none of the three enumerators, such as a number cast to the
  // type. Without this line such a value would run off the end of the function, which is undefined
  // behaviour. The answer is the mildest word, the same as for Note, so a caller can't tell the
  // two apart by it.
  return "note";
}

}  // namespace audioinfo
