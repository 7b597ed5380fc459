/*
 * Builds small MP4 audio files from nested boxes, innermost first, because each box starts with
 * the size of its finished content. BuildMp4 puts ftyp, moov, mdat and optional free space in the
 * order the layout asks for. Moov gathers the track, with its sample tables, and the user data,
 * with its tags and chapters. The chunk offset ties the parts together: it is an absolute file
 * position, so the order and size of everything before the audio decide it.
 */
#include "support/mp4_builder.h"

#include <algorithm>

namespace audioinfo::test {
namespace {

void Be16(Mp4Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
void Be32(Mp4Bytes& out, std::uint32_t v) {
  Be16(out, v >> 16);
  Be16(out, v & 0xFFFF);
}
void Be64(Mp4Bytes& out, std::uint64_t v) {
  Be32(out, static_cast<std::uint32_t>(v >> 32));
  Be32(out, static_cast<std::uint32_t>(v));
}
void Append(Mp4Bytes& out, const Mp4Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
void Append(Mp4Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// The first byte of the 32-bit word is the version and the other three are flags, so 0x01000000 is
// version 1 without flags.
Mp4Bytes FullBox(const std::string& type, std::uint32_t versionAndFlags, const Mp4Bytes& body) {
  Mp4Bytes payload;
  Be32(payload, versionAndFlags);
  Append(payload, body);
  return Mp4BoxOf(type, payload);
}

// The kind sits in the flags and tells how to read the value: 1 for text, 0 for plain binary such
// as track numbers, 13 for a JPEG picture. Four zero bytes of locale come before the value.
Mp4Bytes Data(std::uint32_t kind, const Mp4Bytes& value) {
  Mp4Bytes body;
  Be32(body, 0);
  Append(body, value);
  return FullBox("data", kind, body);
}

Mp4Bytes Esds(std::uint32_t rate, std::uint16_t channels) {
  // AudioSpecificConfig: AAC LC (2), the rate's index, the channels.
  const std::uint32_t rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000};
  // A rate missing from the table keeps index 4, that of 44100.
  std::uint32_t index = 4;
  for (std::uint32_t i = 0; i < 9; ++i) {
    if (rates[i] == rate) index = i;
  }
  // Five bits of object type, four of rate index and four of channels, from the top. 44100 Hz in
  // stereo gives 0x1000 + 0x200 + 0x10 = 0x1210.
  std::uint16_t config = static_cast<std::uint16_t>(2 << 11 | index << 7 | channels << 3);
  Mp4Bytes specific = {0x05, 0x02, static_cast<std::uint8_t>(config >> 8), static_cast<std::uint8_t>(config)};
  // Descriptor lengths count what follows them. Here that is five bytes, two 32-bit bit rates and
  // the specific part: 13 + 4 = 17. One length byte is enough while the total stays below 128.
  Mp4Bytes decoder = {0x04, static_cast<std::uint8_t>(13 + specific.size()), 0x40, 0x15, 0, 0, 0};
  Be32(decoder, 128000);
  Be32(decoder, 128000);
  Append(decoder, specific);
  // The 3 before the decoder's size is for the three bytes below, the 3 after it for the closing
  // descriptor appended last.
  Mp4Bytes es = {0x03, static_cast<std::uint8_t>(3 + decoder.size() + 3), 0, 1, 0};
  Append(es, decoder);
  Append(es, Mp4Bytes{0x06, 0x01, 0x02});
  return FullBox("esds", 0, es);
}

Mp4Bytes SampleEntry(const Mp4Layout& l) {
  Mp4Bytes entry(6, 0);
  Be16(entry, 1);
  Be16(entry, 0);
  Be16(entry, 0);
  Be32(entry, 0);
  Be16(entry, l.channels);
  Be16(entry, 16);
  Be32(entry, 0);
  // The rate is 16.16 fixed point, so 44100 is stored as 0xAC440000.
  Be32(entry, l.rate << 16);
  if (l.alac) {
    Mp4Bytes cookie;
    Be32(cookie, 4096);
    Append(cookie, Mp4Bytes{0, 16, 40, 10, 14, static_cast<std::uint8_t>(l.channels)});
    Be16(cookie, 255);
    Be32(cookie, 0);
    Be32(cookie, 0);
    Be32(cookie, l.rate);
    Append(entry, FullBox("alac", 0, cookie));
    return Mp4BoxOf("alac", entry);
  }
  Append(entry, Esds(l.rate, l.channels));
  return Mp4BoxOf("mp4a", entry);
}

Mp4Bytes Trak(const Mp4Layout& l, std::uint32_t chunkOffset) {
  // Samples per packet; the media duration and the stts table both use it and must agree.
  const std::uint32_t frameLength = l.alac ? 4096 : 1024;
  Mp4Bytes tkhd(8, 0);
  Be32(tkhd, 1);
  // Pads to the fixed length of a version 0 track header: 80 bytes here and 4 of version and
  // flags. The track's number is the only field set.
  tkhd.resize(80, 0);
  Mp4Bytes mdhd(8, 0);
  Be32(mdhd, l.rate);
  Be32(mdhd, l.frames * frameLength);
  Be32(mdhd, 0x55C40000);
  Mp4Bytes hdlr(4, 0);
  Append(hdlr, std::string("soun"));
  hdlr.resize(hdlr.size() + 12 + 1, 0);
  Mp4Bytes stsd;
  Be32(stsd, 1);
  Append(stsd, SampleEntry(l));
  Mp4Bytes stts;
  Be32(stts, 1);
  Be32(stts, l.frames);
  Be32(stts, frameLength);
  // One run, starting at chunk 1, with all frames in each chunk and sample description 1. Together
  // with the single stco entry this makes the whole audio one chunk.
  Mp4Bytes stsc;
  Be32(stsc, 1);
  Be32(stsc, 1);
  Be32(stsc, l.frames);
  Be32(stsc, 1);
  Mp4Bytes stsz;
  // A size other than zero applies to every sample, so no table of sizes follows the count.
  Be32(stsz, l.sampleSize);
  Be32(stsz, l.frames);
  Mp4Bytes stco;
  Be32(stco, 1);
  Be32(stco, chunkOffset);
  Mp4Bytes stbl;
  Append(stbl, FullBox("stsd", 0, stsd));
  Append(stbl, FullBox("stts", 0, stts));
  Append(stbl, FullBox("stsc", 0, stsc));
  Append(stbl, FullBox("stsz", 0, stsz));
  Append(stbl, FullBox("stco", 0, stco));
  Mp4Bytes minf = FullBox("smhd", 0, Mp4Bytes(4, 0));
  Append(minf, Mp4BoxOf("stbl", stbl));
  Mp4Bytes mdia = FullBox("mdhd", 0, mdhd);
  Append(mdia, FullBox("hdlr", 0, hdlr));
  Append(mdia, Mp4BoxOf("minf", minf));
  Mp4Bytes trak = FullBox("tkhd", 3, tkhd);
  Append(trak, Mp4BoxOf("mdia", mdia));
  return Mp4BoxOf("trak", trak);
}

Mp4Bytes Udta(const Mp4Layout& l) {
  Mp4Bytes udta;
  if (l.withIlst) {
    Mp4Bytes hdlr(4, 0);
    Append(hdlr, std::string("mdirappl"));
    hdlr.resize(hdlr.size() + 9, 0);
    Mp4Bytes meta = FullBox("hdlr", 0, hdlr);
    Mp4Bytes ilst;
    for (const Mp4Bytes& item : l.items) Append(ilst, item);
    Append(meta, Mp4BoxOf("ilst", ilst));
    // freeInMeta is the whole box with its 8-byte header: 100 gives 92 zeros, and a value below 8
    // adds no box.
    if (l.freeInMeta >= 8) Append(meta, Mp4BoxOf("free", Mp4Bytes(l.freeInMeta - 8, 0)));
    Append(udta, FullBox("meta", 0, meta));
  }
  if (!l.neroChapters.empty()) {
    Mp4Bytes chpl;
    Be32(chpl, 0);
    // The count and each title's length take one byte, so a layout can hold at most 255 chapters
    // with titles of at most 255 bytes.
    chpl.push_back(static_cast<std::uint8_t>(l.neroChapters.size()));
    for (const auto& [seconds, title] : l.neroChapters) {
      // Chapter starts are in units of 100 nanoseconds: 1.5 seconds is stored as 15000000.
      Be64(chpl, static_cast<std::uint64_t>(seconds * 1e7));
      chpl.push_back(static_cast<std::uint8_t>(title.size()));
      Append(chpl, title);
    }
    Append(udta, FullBox("chpl", 0x01000000, chpl));
  }
  // With neither tags nor chapters the result has no bytes at all, so moov gets no empty udta box.
  return udta.empty() ? udta : Mp4BoxOf("udta", udta);
}

Mp4Bytes Moov(const Mp4Layout& l, std::uint32_t chunkOffset) {
  Mp4Bytes mvhd(8, 0);
  Be32(mvhd, 1000);
  // Duration in milliseconds, the timescale of 1000 set above. The product is taken in 64 bits
  // because it can outgrow 32. 44 AAC frames at 44100 Hz give 45056000 / 44100 = 1021. The rate
  // must not be 0.
  Be32(mvhd, static_cast<std::uint32_t>(std::uint64_t{l.frames} * (l.alac ? 4096 : 1024) * 1000 / l.rate));
  mvhd.resize(96, 0);
  Mp4Bytes moov = FullBox("mvhd", 0, mvhd);
  Append(moov, Trak(l, chunkOffset));
  Append(moov, Udta(l));
  return Mp4BoxOf("moov", moov);
}

}  // namespace

Mp4Bytes Mp4BoxOf(const std::string& type, const Mp4Bytes& payload) {
  Mp4Bytes box;
  // The size counts its own four bytes and the type, so an empty box has size 8. The type must be
  // four bytes long for that to hold.
  Be32(box, static_cast<std::uint32_t>(8 + payload.size()));
  Append(box, type);
  Append(box, payload);
  return box;
}

Mp4Bytes Mp4TextItem(const std::string& type, const std::string& text) {
  return Mp4BoxOf(type, Data(1, Mp4Bytes(text.begin(), text.end())));
}

Mp4Bytes Mp4TrackItem(std::uint16_t track, std::uint16_t total) {
  Mp4Bytes value;
  Be16(value, 0);
  Be16(value, track);
  Be16(value, total);
  Be16(value, 0);
  return Mp4BoxOf("trkn", Data(0, value));
}

Mp4Bytes Mp4FreeformItem(const std::string& mean, const std::string& name, const std::string& text) {
  // The three boxes go in the order mean, name, data; the first two name the field and the third
  // holds its text.
  Mp4Bytes item = FullBox("mean", 0, Mp4Bytes(mean.begin(), mean.end()));
  Append(item, FullBox("name", 0, Mp4Bytes(name.begin(), name.end())));
  Append(item, Data(1, Mp4Bytes(text.begin(), text.end())));
  return Mp4BoxOf("----", item);
}

Mp4Bytes Mp4CoverItem(const Mp4Bytes& picture) { return Mp4BoxOf("covr", Data(13, picture)); }

Mp4Bytes BuildMp4(const Mp4Layout& l) {
  Mp4Bytes ftyp;
  Append(ftyp, std::string("M4A "));
  Be32(ftyp, 0);
  Append(ftyp, std::string("M4A isommp42"));
  Mp4Bytes file = Mp4BoxOf("ftyp", ftyp);
  Mp4Bytes audio(static_cast<std::size_t>(l.frames) * l.sampleSize);
  for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<std::uint8_t>(i * 7 + 3);
  Mp4Bytes mdat = Mp4BoxOf("mdat", audio);
  if (l.largeMdat) {
    Mp4Bytes large;
    // A 32-bit size of 1 says that the real size follows the type as 64 bits. That header has 16
    // bytes, which the size includes.
    Be32(large, 1);
    Append(large, std::string("mdat"));
    Be64(large, 16 + audio.size());
    Append(large, audio);
    mdat = large;
  }
  const std::uint32_t mdatHeader = l.largeMdat ? 16 : 8;
  Mp4Bytes freeAfter = l.freeAfterMoov >= 8 ? Mp4BoxOf("free", Mp4Bytes(l.freeAfterMoov - 8, 0)) : Mp4Bytes();
  if (l.moovFirst) {
    // The moov's size does not depend on the offset it holds.
    const std::size_t moovSize = Moov(l, 0).size();
    // The audio starts after ftyp, moov, the free box and mdat's header. With a 28-byte ftyp, a
    // moov of 600, no free box and a plain mdat the offset is 28 + 600 + 0 + 8 = 636.
    Append(file, Moov(l, static_cast<std::uint32_t>(file.size() + moovSize + freeAfter.size() + mdatHeader)));
    Append(file, freeAfter);
    Append(file, mdat);
  } else {
    const auto offset = static_cast<std::uint32_t>(file.size() + mdatHeader);
    Append(file, mdat);
    const std::size_t moovAt = file.size();
    Append(file, Moov(l, offset));
    // A box size of 0 means that the box runs to the end of the file, so a free box appended below
    // counts as part of the moov.
    if (l.moovToEnd) std::fill(file.begin() + static_cast<long>(moovAt), file.begin() + static_cast<long>(moovAt) + 4, 0);
    Append(file, freeAfter);
  }
  return file;
}

}  // namespace audioinfo::test
