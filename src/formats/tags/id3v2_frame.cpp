/*
 * Interprets stored frames without changing them: FrameFormatOf brings each version's flag bits
 * into one shape, FrameExtrasSize derives from it how many bytes precede the content, and Content
 * uses both to cut the content out of the body. Separately, Id3v23IdOf maps identifiers through a
 * fixed table, so that callers can compare ID3v2.3 names only.
 */
#include "formats/tags/id3v2_frame.h"

#include <array>
#include <utility>

namespace audioinfo {
namespace {

// ID3v2.2 identifiers and their ID3v2.3 frames, with the ones iTunes added.
constexpr std::array<std::pair<std::string_view, std::string_view>, 70> kId22To23 = {{
    {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"}, {"CRA", "AENC"}, {"ETC", "ETCO"}, {"EQU", "EQUA"},
    {"GEO", "GEOB"}, {"IPL", "IPLS"}, {"MCI", "MCDI"}, {"MLL", "MLLT"}, {"PIC", "APIC"}, {"POP", "POPM"},
    {"REV", "RVRB"}, {"RVA", "RVAD"}, {"SLT", "SYLT"}, {"STC", "SYTC"}, {"TAL", "TALB"}, {"TBP", "TBPM"},
    {"TCM", "TCOM"}, {"TCO", "TCON"}, {"TCR", "TCOP"}, {"TDA", "TDAT"}, {"TDY", "TDLY"}, {"TEN", "TENC"},
    {"TFT", "TFLT"}, {"TIM", "TIME"}, {"TKE", "TKEY"}, {"TLA", "TLAN"}, {"TLE", "TLEN"}, {"TMT", "TMED"},
    {"TOA", "TOPE"}, {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOR", "TORY"}, {"TOT", "TOAL"}, {"TP1", "TPE1"},
    {"TP2", "TPE2"}, {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"}, {"TPB", "TPUB"}, {"TRC", "TSRC"},
    {"TRD", "TRDA"}, {"TRK", "TRCK"}, {"TSI", "TSIZ"}, {"TSS", "TSSE"}, {"TT1", "TIT1"}, {"TT2", "TIT2"},
    {"TT3", "TIT3"}, {"TXT", "TEXT"}, {"TXX", "TXXX"}, {"TYE", "TYER"}, {"UFI", "UFID"}, {"ULT", "USLT"},
    {"WAF", "WOAF"}, {"WAR", "WOAR"}, {"WAS", "WOAS"}, {"WCM", "WCOM"}, {"WCP", "WCOP"}, {"WPB", "WPUB"},
    {"WXX", "WXXX"}, {"TCP", "TCMP"}, {"TST", "TSOT"}, {"TSP", "TSOP"}, {"TSA", "TSOA"}, {"TS2", "TSO2"},
    {"TSC", "TSOC"}, {"GP1", "GRP1"}, {"MVN", "MVNM"}, {"MVI", "MVIN"},
}};

}  // namespace

// The same bit differs by version: 0x40 in the low byte means encrypted in ID3v2.3 but grouped in
// ID3v2.4. For other versions all flags stay false, so an ID3v2.2 frame has no extra fields.
Id3v2FrameFormat FrameFormatOf(int majorVersion, std::uint16_t flags) {
  Id3v2FrameFormat f;
  const unsigned status = flags >> 8, format = flags & 0xFF;
  if (majorVersion == 3) {
    f.tagAlterDiscard = status & 0x80;
    f.fileAlterDiscard = status & 0x40;
    f.readOnly = status & 0x20;
    f.compressed = format & 0x80;
    f.encrypted = format & 0x40;
    f.grouped = format & 0x20;
    // ID3v2.3 has no bit of its own for this: a compressed frame carries its decompressed size in
    // four bytes.
    f.dataLength = f.compressed;
  } else if (majorVersion == 4) {
    f.tagAlterDiscard = status & 0x40;
    f.fileAlterDiscard = status & 0x20;
    f.readOnly = status & 0x10;
    f.grouped = format & 0x40;
    f.compressed = format & 0x08;
    f.encrypted = format & 0x04;
    f.unsynchronised = format & 0x02;
    f.dataLength = format & 0x01;
  }
  return f;
}

std::size_t FrameExtrasSize(int majorVersion, std::uint16_t flags) {
  const Id3v2FrameFormat f = FrameFormatOf(majorVersion, flags);
  // ID3v2.4 flags of 0x0041 (grouped, with a data length) give 1 + 4 = 5 bytes.
  return (f.grouped ? 1 : 0) + (f.encrypted ? 1 : 0) + (f.dataLength ? 4 : 0);
}

// The result views this frame's body, so it must not outlive the frame or a change to the body. A
// body that holds exactly the extra fields gives an empty content, not nullopt, so callers must
// check for that before reading a first byte.
std::optional<ByteSpan> Id3v2Frame::Content(int majorVersion) const {
  if (!loaded) return std::nullopt;
  const Id3v2FrameFormat f = FrameFormatOf(majorVersion, flags);
  if (f.compressed || f.encrypted) return std::nullopt;
  const std::size_t extras = FrameExtrasSize(majorVersion, flags);
  if (extras > body.size()) return std::nullopt;
  return ByteSpan(body).subspan(extras);
}

// The result views either the static table or the characters passed in, so the caller's identifier
// must outlive it. "TP1" in an ID3v2.2 tag and "TP1" with a closing zero in a later one both give
// "TPE1".
std::string_view Id3v23IdOf(int majorVersion, std::string_view id) {
  // Some taggers write ID3v2.2's three letters into a later tag, ended by a
  // zero or a blank.
  if (majorVersion != 2 && !IsId3v22IdInLaterTag(id)) return id;
  id = id.substr(0, 3);
  for (const auto& [old, now] : kId22To23) {
    if (old == id) return now;
  }
  return {};
}

// The table lookup matters: a four-byte identifier that merely ends in a blank isn't taken for an
// old one unless its first three letters are known, and Id3v23IdOf then returns it unchanged.
bool IsId3v22IdInLaterTag(std::string_view id) {
  if (id.size() != 4 || (id[3] != '\0' && id[3] != ' ')) return false;
  for (const auto& entry : kId22To23) {
    if (entry.first == id.substr(0, 3)) return true;
  }
  return false;
}

}  // namespace audioinfo
