/*
 * Finds a movie's first sound track and gathers its codec, rate, channels, length and coded bytes,
 * adding the fragments' share when totals are wanted. ReadMp4AudioTrack drives the work: the fixed
 * fields of the sample entry fill an Mp4AudioTrack first, then the esds or the ALAC cookie
 * overwrites them where it says more. Lengths come from the mdhd in the track's own timescale,
 * while edit list segments come in the movie's and are converted. Damage inside the codec boxes
 * leaves the earlier values standing; a missing track, media header or sample entry ends the read
 * with an error.
 */
#include "formats/mp4/mp4_audio_track.h"

#include <cstring>

#include "formats/mp4/mp4_fragments.h"
#include "formats/mp4/mp4_sample_table.h"

namespace audioinfo {
namespace {

constexpr BoxType kMp4a = MakeBoxType("mp4a");
constexpr BoxType kAlac = MakeBoxType("alac");
constexpr BoxType kEsds = MakeBoxType("esds");

// The AAC sampling frequency indexes.
constexpr std::uint32_t kAacRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                       22050, 16000, 12000, 11025, 8000,  7350};

// Takes the most significant bit first, so fields may cross byte borders. Past the end it yields
// zero bits and clears ok_ for good, which lets a caller read a run of fields and test ok() once
// afterwards.
class BitReader {
 public:
  explicit BitReader(ByteSpan bytes) : bytes_(bytes) {}
  std::uint32_t Bits(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      std::size_t byte = at_ / 8;
      int bit = byte < bytes_.size() ? (bytes_[byte] >> (7 - at_ % 8)) & 1 : 0;
      if (byte >= bytes_.size()) ok_ = false;
      value = value << 1 | static_cast<std::uint32_t>(bit);
      ++at_;
    }
    return value;
  }
  bool ok() const { return ok_; }

 private:
  ByteSpan bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// An MPEG-4 descriptor's tag and its payload, whose length takes 1 to 4
// bytes of 7 bits each.
bool ReadDescriptor(ByteCursor& c, std::uint8_t& tag, ByteCursor& payload) {
  tag = c.U8();
  std::uint32_t length = 0;
  // A set high bit says that another length byte follows: 0x81 0x05 gives 1 << 7 | 5 = 133. The
  // loop ends after four bytes even if the fourth has its high bit set.
  for (int i = 0; i < 4; ++i) {
    std::uint8_t b = c.U8();
    length = length << 7 | (b & 0x7F);
    if (!(b & 0x80)) break;
  }
  if (c.failed() || length > c.left()) return false;
  payload = c.Child(length);
  return payload.ok();
}

std::string AacObjectName(std::uint32_t objectType) {
  switch (objectType) {
    case 1: return "AAC Main";
    case 2: return "AAC LC";
    case 3: return "AAC SSR";
    case 4: return "AAC LTP";
    case 5: return "HE-AAC";
    case 6: return "AAC Scalable";
    case 23: return "AAC LD";
    case 29: return "HE-AACv2";
    case 39: return "AAC ELD";
    case 42: return "xHE-AAC";
    default: return "AAC (object type " + std::to_string(objectType) + ")";
  }
}

std::uint32_t ObjectType(BitReader& bits) {
  std::uint32_t type = bits.Bits(5);
  // 31 is an escape to six more bits: 31 followed by 10 gives object type 42.
  return type == 31 ? 32 + bits.Bits(6) : type;
}

std::uint32_t SamplingRate(BitReader& bits) {
  std::uint32_t index = bits.Bits(4);
  // Index 15 is followed by the rate itself in 24 bits. Indexes 13 and 14 have no entry in the
  // table and give 0, which the caller takes as "keep the rate already known".
  if (index == 15) return bits.Bits(24);
  return index < std::size(kAacRates) ? kAacRates[index] : 0;
}

// The AudioSpecificConfig: object type, rate and channels, with the
// explicitly signalled SBR and PS extensions of HE-AAC.
void ReadAudioSpecificConfig(ByteSpan config, Mp4AudioTrack& track) {
  // The bytes 0x12 0x10 split into 00010, 0100 and 0010: object type 2 (AAC LC), rate index 4
  // (44100 Hz) and channel configuration 2.
  BitReader bits(config);
  std::uint32_t objectType = ObjectType(bits);
  std::uint32_t rate = SamplingRate(bits);
  std::uint32_t channelConfig = bits.Bits(4);
  // With SBR the first rate is that of the core coder and the second the one decoders play, so a
  // core of 22050 with an extension of 44100 is reported as 44100.
  if (objectType == 5 || objectType == 29) {
    std::uint32_t extensionRate = SamplingRate(bits);
    if (bits.ok() && extensionRate != 0) rate = extensionRate;
  }
  // Nothing has been stored yet, so a config that is cut short leaves the sample entry's rate and
  // channels and the plain "AAC" name in place.
  if (!bits.ok()) return;
  track.codecName = AacObjectName(objectType);
  if (rate != 0) track.rate = rate;
  // Configurations 1 to 6 equal their channel count, but 7 stands for eight channels. Other
  // values, 0 among them, leave the sample entry's count alone.
  if (channelConfig >= 1 && channelConfig <= 6) track.channels = channelConfig;
  if (channelConfig == 7) track.channels = 8;
  if (objectType == 29 && track.channels == 1) track.channels = 2;  // parametric stereo plays as two
}

void ReadEsds(ByteSpan payload, Mp4AudioTrack& track) {
  auto box = ReadFullBox(payload);
  if (!box) return;
  std::uint8_t tag = 0;
  ByteCursor es;
  if (!ReadDescriptor(box->body, tag, es) || tag != 0x03) return;
  es.Skip(2);  // ES_ID
  std::uint8_t flags = es.U8();
  // The flag bits announce optional fields in this order: a 2-byte stream dependency, a URL with a
  // length byte, and a 2-byte clock reference. Each must be stepped over to reach the nested
  // descriptors.
  if (flags & 0x80) es.Skip(2);
  if (flags & 0x40) es.Skip(es.U8());
  if (flags & 0x20) es.Skip(2);
  ByteCursor config;
  // Descriptors ahead of the decoder config (tag 0x04) are passed over. If the loop never runs,
  // tag still holds 0x03 and the check below it returns.
  while (es.ok() && es.left() >= 2) {
    if (!ReadDescriptor(es, tag, config)) return;
    if (tag == 0x04) break;
  }
  if (tag != 0x04) return;
  std::uint8_t objectIndication = config.U8();
  config.Skip(1 + 3 + 4);  // stream type, buffer size, maximum bit rate
  std::uint32_t average = config.Be32();
  if (config.failed()) return;
  track.averageBitrate = average;
  // These two object types are MPEG audio layers carried in MP4; they have no AudioSpecificConfig
  // to look for, so the bit rate and name are all that is taken.
  if (objectIndication == 0x6B || objectIndication == 0x69) {
    track.codecName = objectIndication == 0x6B ? "MPEG-1 Audio" : "MPEG-2 Audio";
    return;
  }
  track.codecName = "AAC";
  ByteCursor specific;
  // The same cursor goes on behind the 13 fixed bytes, where the decoder-specific descriptor (tag
  // 0x05) holds the AudioSpecificConfig.
  while (config.ok() && config.left() >= 2) {
    if (!ReadDescriptor(config, tag, specific)) return;
    if (tag == 0x05) return ReadAudioSpecificConfig(specific.Rest(), track);
  }
}

// ALAC's magic cookie: frame length, version, bit depth, three tuning
// bytes, channels, maximum run, maximum frame bytes, average bit rate, rate.
void ReadAlacCookie(ByteSpan payload, Mp4AudioTrack& track) {
  auto box = ReadFullBox(payload);
  // The fields read below add up to exactly 24 bytes: 5 skipped, 1, 3 skipped, 1, 6 skipped, 4 and
  // 4.
  if (!box || box->body.left() < 24) return;
  ByteCursor& c = box->body;
  c.Skip(4 + 1);
  std::uint8_t bits = c.U8();
  c.Skip(3);
  std::uint8_t channels = c.U8();
  c.Skip(2 + 4);
  std::uint32_t average = c.Be32();
  std::uint32_t rate = c.Be32();
  if (c.failed()) return;
  track.bits = bits;
  // A zero in the cookie does not erase the channels or rate of the sample entry. A rate set here
  // also replaces one that the entry's 16 whole-number bits can't hold, such as 96000.
  if (channels) track.channels = channels;
  if (rate) track.rate = rate;
  track.averageBitrate = average;
}

// The first entry of the stsd: an audio sample entry (version 0, or
// QuickTime's 1 and 2) and the boxes after its fixed part.
bool ReadSampleEntry(const Mp4Tree& moov, int stbl, Mp4AudioTrack& track, std::string& error) {
  auto stsd = ReadFullBox(moov.Payload(moov.Child(stbl, MakeBoxType("stsd"))));
  std::uint32_t count = stsd ? stsd->body.Be32() : 0;
  if (!stsd || count == 0 || stsd->body.left() < 8) {
    error = "the audio track has no sample description";
    return false;
  }
  ByteSpan rest = stsd->body.Rest();
  // The range starts at offset 0 of rest, so the entry's size is checked against the stsd and
  // can't reach beyond it.
  auto entry = ParseBoxHeader(rest, 0, static_cast<std::int64_t>(rest.size()), error);
  if (!entry) return false;
  ByteCursor c(rest.subspan(static_cast<std::size_t>(entry->headerSize),
                            static_cast<std::size_t>(entry->payloadSize())));
  track.codec = entry->type;
  c.Skip(6 + 2);  // reserved, data reference index
  std::uint16_t version = c.Be16();
  c.Skip(2 + 4);
  track.channels = c.Be16();
  track.bits = c.Be16();
  c.Skip(2 + 2);
  // The rate is 16.16 fixed point: 0xAC440000 >> 16 is 44100.
  track.rate = c.Be32() >> 16;
  // Version 1 adds four 32-bit fields and version 2 a longer structure with its own rate, channels
  // and bits. Both must be consumed, as the child boxes start right after them.
  if (version == 1) c.Skip(16);
  if (version == 2) {
    c.Skip(4);  // size of the structure
    std::uint64_t rateBits = c.Be64();
    double rate = 0;
    static_assert(sizeof rate == sizeof rateBits);
    std::memcpy(&rate, &rateBits, sizeof rate);
    // The bounds reject NaN, infinity and values too large for 32 bits before the cast. The 0
    // stored instead fails the caller's rate check unless a codec box supplies a rate.
    track.rate = rate > 0 && rate < 4e9 ? static_cast<std::uint32_t>(RoundedCount(rate)) : 0;
    track.channels = c.Be32();
    c.Skip(4);
    track.bits = c.Be32();
    c.Skip(12);
  }
  if (c.failed()) {
    error = "the audio sample description is cut off";
    return false;
  }
  ByteSpan boxes = c.Rest();
  std::string ignored;
  // Box errors go to a separate string and are dropped, since the fixed fields above are enough to
  // describe the track.
  auto children = ChildBoxes(boxes, 0, 0, boxes.size(), ignored);
  if (track.codec == kMp4a) {
    track.codecName = "MPEG-4 audio";
    // The entry's sample size says nothing about lossy audio, so it becomes 0, the header's mark
    // for a codec without one.
    track.bits = 0;
    if (children) {
      if (const Mp4Box* esds = FindBox(*children, kEsds)) ReadEsds(PayloadOf(boxes, 0, *esds), track);
    }
    // QuickTime nests the esds in a wave box.
    if (children) {
      if (const Mp4Box* wave = FindBox(*children, MakeBoxType("wave"))) {
        ByteSpan inner = PayloadOf(boxes, 0, *wave);
        if (auto nested = ChildBoxes(inner, 0, 0, inner.size(), ignored)) {
          if (const Mp4Box* esds = FindBox(*nested, kEsds)) ReadEsds(PayloadOf(inner, 0, *esds), track);
        }
      }
    }
  } else if (track.codec == kAlac) {
    track.codecName = "ALAC";
    if (children) {
      // The cookie's box has the same type, alac, as the sample entry that contains it.
      if (const Mp4Box* cookie = FindBox(*children, kAlac)) ReadAlacCookie(PayloadOf(boxes, 0, *cookie), track);
    }
  } else {
    track.codecName = BoxTypeText(track.codec);
  }
  return true;
}

// The sum of the edit list's segments that show media, in the track's
// timescale; 0 when the list is missing, empty or shows none.
std::uint64_t EditedDuration(const Mp4Tree& moov, int trak, std::uint32_t mediaScale) {
  auto movie = ReadMovieTime(moov);
  auto elst = ReadFullBox(moov.Payload(moov.Find(trak, {MakeBoxType("edts"), MakeBoxType("elst")})));
  if (!movie || movie->timescale == 0 || !elst) return 0;
  std::uint32_t count = elst->body.Be32();
  // An entry is a segment length and a media time, 8 bytes each in version 1 and 4 in version 0,
  // plus a 4-byte rate. Dividing the bytes left by this size checks count without a product that
  // could overflow.
  const std::size_t entry = elst->version == 1 ? 20 : 12;
  if (elst->body.failed() || elst->body.left() / entry < count) return 0;
  std::uint64_t total = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint64_t segment = elst->version == 1 ? elst->body.Be64() : elst->body.Be32();
    std::int64_t mediaTime = elst->version == 1 ? static_cast<std::int64_t>(elst->body.Be64())
                                                : static_cast<std::int32_t>(elst->body.Be32());
    elst->body.Skip(4);
    // A media time of -1 marks an empty edit, which delays the track and shows no media. Segments
    // of 2^40 units or more are left out as implausible.
    if (mediaTime >= 0 && segment < (std::uint64_t{1} << 40)) total += segment;
  }
  // Segments are in movie units: a total of 5000 at timescale 1000 becomes 220500 for a track at
  // 44100.
  return RoundedCount(static_cast<double>(total) * mediaScale / movie->timescale);
}

int FirstSoundTrack(const Mp4Tree& moov) {
  for (int trak : moov.ChildrenOfType(0, kTrak)) {
    if (TrackHandler(moov, trak) == MakeBoxType("soun")) return trak;
  }
  return -1;
}

}  // namespace

std::optional<Mp4MovieTime> ReadMovieTime(const Mp4Tree& moov) {
  auto box = ReadFullBox(moov.Payload(moov.Child(0, MakeBoxType("mvhd"))));
  if (!box) return std::nullopt;
  Mp4MovieTime time;
  // Steps over the creation and modification times, 8 bytes each in version 1 and 4 in version 0.
  box->body.Skip(box->version == 1 ? 16 : 8);
  time.timescale = box->body.Be32();
  time.duration = box->version == 1 ? box->body.Be64() : box->body.Be32();
  if (box->body.failed()) return std::nullopt;
  return time;
}

std::optional<Mp4MovieTime> ReadMediaTime(const Mp4Tree& moov, int trak) {
  auto box = ReadFullBox(moov.Payload(moov.Find(trak, {MakeBoxType("mdia"), MakeBoxType("mdhd")})));
  if (!box) return std::nullopt;
  Mp4MovieTime time;
  box->body.Skip(box->version == 1 ? 16 : 8);
  time.timescale = box->body.Be32();
  time.duration = box->version == 1 ? box->body.Be64() : box->body.Be32();
  // All ones is "unknown".
  if (time.duration == 0xFFFFFFFFu || time.duration == ~std::uint64_t{0}) time.duration = 0;
  if (box->body.failed()) return std::nullopt;
  return time;
}

BoxType TrackHandler(const Mp4Tree& moov, int trak) {
  auto box = ReadFullBox(moov.Payload(moov.Find(trak, {MakeBoxType("mdia"), kHdlr})));
  if (!box) return 0;
  // The four bytes before the handler type are a predefined field.
  box->body.Skip(4);
  BoxType type = box->body.Be32();
  return box->body.ok() ? type : 0;
}

std::uint32_t TrackId(const Mp4Tree& moov, int trak) {
  auto box = ReadFullBox(moov.Payload(moov.Child(trak, MakeBoxType("tkhd"))));
  if (!box) return 0;
  box->body.Skip(box->version == 1 ? 16 : 8);
  std::uint32_t id = box->body.Be32();
  return box->body.ok() ? id : 0;
}

std::optional<Mp4AudioTrack> ReadMp4AudioTrack(const Mp4File& file, const ByteSource& source, std::string& error,
                                               Mp4Totals totals) {
  const Mp4Tree& moov = file.moov;
  Mp4AudioTrack track;
  track.trak = FirstSoundTrack(moov);
  if (track.trak < 0) {
    error = "the file has no sound track";
    return std::nullopt;
  }
  track.trackId = TrackId(moov, track.trak);
  int stbl = moov.Find(track.trak, {MakeBoxType("mdia"), MakeBoxType("minf"), MakeBoxType("stbl")});
  auto media = ReadMediaTime(moov, track.trak);
  if (stbl < 0 || !media || media->timescale == 0) {
    error = "the sound track's media header or sample table is missing";
    return std::nullopt;
  }
  if (!ReadSampleEntry(moov, stbl, track, error)) return std::nullopt;
  // Checked only after the codec boxes were read, because they may fill in what the sample entry
  // left at 0.
  if (track.rate == 0 || track.channels == 0) {
    error = "the sound track's sample description gives no rate or channels";
    return std::nullopt;
  }
  track.timescale = media->timescale;
  track.duration = media->duration;
  // Returns before the sample sizes, the fragments and the edit list are looked at, so presented
  // is simply the mdhd's duration here.
  if (totals == Mp4Totals::Skip) {
    track.presented = track.duration;
    return track;
  }
  track.sampleBytes = TotalSampleBytes(moov, stbl).value_or(0);
  // In a fragmented file the moov's tables cover only the samples outside the fragments, so both
  // sums are added to them.
  if (file.fragmented()) {
    Mp4FragmentTotals fragments = SumFragments(file, source, track.trackId);
    track.duration += fragments.duration;
    track.sampleBytes += fragments.bytes;
  }
  std::uint64_t edited = EditedDuration(moov, track.trak, track.timescale);
  // An edit list that claims more than the media holds is ignored. With a duration of 445440, an
  // edited 441000 is presented as it is, while 450000 falls back to 445440.
  track.presented = edited > 0 && edited <= track.duration ? edited : track.duration;
  return track;
}

}  // namespace audioinfo
