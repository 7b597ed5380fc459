// The chunk ids and form types of RIFF WAVE files.
#pragma once

#include "formats/riff/riff_io.h"

namespace audioinfo {

// MakeFourCC puts the first character in the lowest byte, so "WAVE" is 0x45564157, the same number
// LoadLe32 gives for those four bytes in the file.
inline constexpr FourCC kIdWave = MakeFourCC("WAVE");
inline constexpr FourCC kIdFmt = MakeFourCC("fmt ");
inline constexpr FourCC kIdData = MakeFourCC("data");
inline constexpr FourCC kIdFact = MakeFourCC("fact");
inline constexpr FourCC kIdDs64 = MakeFourCC("ds64");
// The trailing blank belongs to the id: comparisons are exact over all four bytes.
inline constexpr FourCC kIdCue = MakeFourCC("cue ");
inline constexpr FourCC kIdDisp = MakeFourCC("DISP");
// A form type, as "adtl" is: it follows the size of a "LIST" chunk and is passed to BeginList, not
// BeginChunk.
inline constexpr FourCC kIdInfo = MakeFourCC("INFO");
inline constexpr FourCC kIdAdtl = MakeFourCC("adtl");
inline constexpr FourCC kIdLabl = MakeFourCC("labl");
inline constexpr FourCC kIdNote = MakeFourCC("note");
inline constexpr FourCC kIdLtxt = MakeFourCC("ltxt");
// Not a chunk id here: WriteAdtlList stores it as a field inside each "ltxt" chunk.
inline constexpr FourCC kIdRgn = MakeFourCC("rgn ");
inline constexpr FourCC kIdIart = MakeFourCC("IART");
inline constexpr FourCC kIdIcmt = MakeFourCC("ICMT");
inline constexpr FourCC kIdIcop = MakeFourCC("ICOP");
inline constexpr FourCC kIdInam = MakeFourCC("INAM");
inline constexpr FourCC kIdIgnr = MakeFourCC("IGNR");
inline constexpr FourCC kIdIsft = MakeFourCC("ISFT");
inline constexpr FourCC kIdIcms = MakeFourCC("ICMS");
inline constexpr FourCC kIdIurl = MakeFourCC("IURL");
inline constexpr FourCC kIdIoar = MakeFourCC("IOAR");
inline constexpr FourCC kIdItrk = MakeFourCC("ITRK");
inline constexpr FourCC kIdIcrd = MakeFourCC("ICRD");
// An ID3v2 tag in a chunk of its own, under either spelling.
inline constexpr FourCC kIdId3 = MakeFourCC("id3 ");
// Upper and lower case give different codes, so a lookup for one spelling does not find the other.
inline constexpr FourCC kIdId3Upper = MakeFourCC("ID3 ");

}  // namespace audioinfo
