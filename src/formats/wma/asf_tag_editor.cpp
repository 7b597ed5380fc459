#include "formats/wma/asf_tag_editor.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <tuple>

#include "formats/wma/asf_attribute_writer.h"
#include "platform/file.h"
#include "platform/file_patch.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

constexpr std::uint64_t kTicksPerSecond = 10000000;  // ASF times count 100 ns

std::int32_t Clamp32(long double v) {
  // Written as a negated test so that NaN gives 0 along with zero and negatives. With the upper
  // bound below, the final cast stays in range; out of range it would be undefined behaviour.
  // Fractions are dropped: 1.9 gives 1.
  if (!(v > 0)) return 0;
  if (v >= static_cast<long double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(v);
}

// Widens char by char without decoding, so it suits ASCII input only; the callers here pass digits
// and hex.
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string CodecNameOfTag(std::uint16_t tag) {
  switch (tag) {
    case 0x0160: return u"Windows Media Audio V1";
    case 0x0161: return u"Windows Media Audio V2";
    case 0x0162: return u"Windows Media Audio Professional";
    case 0x0163: return u"Windows Media Audio Lossless";
    case 0x000A: return u"Windows Media Audio Voice";
    case 0x0001: return u"PCM";
    case 0x0055: return u"MPEG Layer-3";
    default: {
      // A 16-bit tag takes four digits and a terminator at most, so the buffer can't truncate it.
      // Tag 0x0092 gives "Format 0x0092".
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04X", tag);
      return u"Format 0x" + Ascii(hex);
    }
  }
}

// The media time of a marker: its presentation time less the preroll.
std::uint64_t MediaTime(const AsfHeader& header, const AsfMarker& marker) {
  std::uint64_t preroll = header.fileProperties ? header.fileProperties->prerollTicks() : 0;
  // A marker inside the preroll gives 0; the unsigned subtraction would otherwise wrap to a huge
  // time.
  return marker.presentationTime > preroll ? marker.presentationTime - preroll : 0;
}

// The bit rate when the stream's format gives none (MP3 in ASF may leave its
// byte rate 0): the file's maximum, unless it is unknown (all ones, as ffmpeg
// leaves it), else the data packets over the play time.
std::int32_t BitrateOfFile(const AsfFileProperties& fp) {
  if (fp.maxBitrate != 0 && fp.maxBitrate != 0xFFFFFFFFu) return Clamp32(fp.maxBitrate);
  const std::uint64_t preroll = fp.prerollTicks();
  // Packet count times packet size is the byte total only when all packets have one size. The last
  // test keeps the subtraction below from wrapping and the divisor above zero.
  if (fp.broadcast() || fp.minPacketSize == 0 || fp.minPacketSize != fp.maxPacketSize || fp.playDuration <= preroll) {
    return 0;
  }
  // Worked out in long double so the products can't overflow an integer. 1000 packets of 2000
  // bytes are 16,000,000 bits; over 100 s (1,000,000,000 ticks) that gives 160,000 bits per
  // second.
  const long double bits = static_cast<long double>(fp.dataPackets) * fp.minPacketSize * 8;
  return Clamp32(bits * kTicksPerSecond / static_cast<long double>(fp.playDuration - preroll));
}

// The same markers, each as often, in any order.
bool SameMarkers(std::vector<AsfMarkerEdit> a, std::vector<AsfMarkerEdit> b) {
  if (a.size() != b.size()) return false;
  static const AsfMarker kNone{};
  auto key = [](const AsfMarkerEdit& m) {
    const AsfMarker& o = m.original ? *m.original : kNone;
    return std::tie(m.mediaTime, m.name, o.presentationTime, o.offset, o.sendTime, o.flags, o.name);
  };
  auto before = [&](const AsfMarkerEdit& x, const AsfMarkerEdit& y) {
    if (key(x) != key(y)) return key(x) < key(y);
    // A marker without an original and one whose original holds only defaults have equal keys.
    // This tie-break gives both lists the same order, so the element by element comparison can't
    // fail on order alone.
    return x.original.has_value() < y.original.has_value();
  };
  std::sort(a.begin(), a.end(), before);
  std::sort(b.begin(), b.end(), before);
  return a == b;
}

std::u16string UpToZero(const AutomationString& value) {
  if (!value) return {};
  // Without a zero, find returns npos and substr takes the whole text. With one, "ab", zero, "cd"
  // gives "ab".
  return value->substr(0, value->find(u'\0'));
}

}  // namespace

std::u16string AsfFormatText(const AsfHeader& header) {
  if (header.haveCodecList && !header.codecName.empty()) {
    if (header.codecDescription.empty()) return header.codecName;
    return header.codecName + u", " + header.codecDescription;
  }
  if (!header.audio) return {};
  const AsfAudioStream& a = *header.audio;
  std::u16string text = CodecNameOfTag(a.formatTag);
  if (a.averageBytesPerSecond > 0) {
    // Adding 500 rounds to the nearest thousand: 2450 bytes per second are 19,600 bits, shown as
    // 20 kbps where plain division would give 19. The 64-bit operand keeps the multiplication from
    // overflowing.
    text += u", " + Ascii(std::to_string((std::uint64_t{a.averageBytesPerSecond} * 8 + 500) / 1000)) + u" kbps";
  }
  text += u", " + Ascii(std::to_string(a.samplesPerSecond)) + u" Hz";
  if (a.channels == 1) {
    text += u", mono";
  } else if (a.channels == 2) {
    text += u", stereo";
  } else {
    text += u", " + Ascii(std::to_string(a.channels)) + u" channels";
  }
  return text;
}

AsfTagEditor::AsfTagEditor() { findings_.Enable(true); }

void AsfTagEditor::Clear() {
  findings_.Clear();
  openedPath_.clear();
  error_ = AsfErrNotOpened;
  frequency_ = bitrate_ = duration_ = size_ = samples_ = channels_ = bitsPerSample_ = 0;
  formatText_.clear();
  for (auto& t : texts_) t.clear();
  edited_.fill(false);
  markers_.clear();
  openedMarkers_.clear();
  removed_.clear();
  markersEdited_ = false;
  selected_ = 0;
  tagModel_ = {};
  attributeEdits_.clear();
}

std::int32_t AsfTagEditor::Open(const AutomationString& fileName) {
  Clear();
  try {
    Path path = ToPath(fileName);
    auto file = path.empty() ? std::nullopt : File::Open(path, File::Access::Read);
    if (!file) {
      // A file the read already opened that can't be opened again failed as a read.
      NoteThreadReadError(errno);
      error_ = AsfErrFileAccess;
      return -1;
    }
    return OpenSource(*file, path);
  } catch (const std::bad_alloc&) {
    error_ = AsfErrOutOfMemory;
    return -1;
  }
}

std::int32_t AsfTagEditor::OpenSource(const ByteSource& source, const Path& path) {
  try {
    Clear();
    AsfHeader header = ReadAsfHeader(source, findings_);
    openedPath_ = path;
    error_ = header.error;
    if (header.error == AsfErrFileAccess) return -1;
    if (header.error != AsfOk && header.error != AsfErrNoAudioStream) return 0;

    // A file of 2 GiB or more gives the largest size the property holds, not a wrapped one.
    size_ = Clamp32(static_cast<long double>(header.fileLength));
    if (header.audio) {
      const AsfAudioStream& a = *header.audio;
      frequency_ = Clamp32(a.samplesPerSecond);
      channels_ = a.channels;
      bitsPerSample_ = a.bitsPerSample;
      bitrate_ = Clamp32(static_cast<long double>(a.averageBytesPerSecond) * 8);
    }
    if (header.fileProperties) {
      const AsfFileProperties& fp = *header.fileProperties;
      if (bitrate_ == 0) bitrate_ = BitrateOfFile(fp);
      std::uint64_t preroll = fp.prerollTicks();
      if (!fp.broadcast() && fp.playDuration > preroll) {
        std::uint64_t ticks = fp.playDuration - preroll;
        duration_ = Clamp32(static_cast<long double>(ticks) / 10000);
        samples_ = Clamp32(static_cast<long double>(ticks) * frequency_ / kTicksPerSecond);
      }
    }
    formatText_ = AsfFormatText(header);
    texts_ = ReadTagTexts(header);
    tagModel_ = ReadAsfTagModel(header);
    markers_.reserve(header.markers.size());
    for (const AsfMarker& m : header.markers) markers_.push_back({MediaTime(header, m), m.name, m});
    openedMarkers_ = markers_;
    return 0;
  } catch (const std::bad_alloc&) {
    Clear();
    error_ = AsfErrOutOfMemory;
    return -1;
  }
}

void AsfTagEditor::Put(TagField field, const AutomationString& value) {
  try {
    std::u16string text = UpToZero(value);
    std::u16string& held = texts_[static_cast<std::size_t>(field)];
    if (text == held) return;
    // The one step that can run out of memory, making the new text, is done by now, so a failed
    // put leaves both the field and its flag as they were.
    held = std::move(text);
    edited_[static_cast<std::size_t>(field)] = true;
  } catch (const std::bad_alloc&) {
  }
}

void AsfTagEditor::AddMarker(const AutomationString& name, std::int32_t timeSeconds) {
  try {
    if (markers_.size() >= kAsfMaxMarkers) return;
    AsfMarkerEdit marker;
    // Negative times count as 0. Widening comes before the multiplication because 300 s already
    // make 3,000,000,000 ticks, more than 32 signed bits hold.
    marker.mediaTime = static_cast<std::uint64_t>(std::max(timeSeconds, 0)) * kTicksPerSecond;
    marker.name = UpToZero(name);
    // Hosts see whole seconds: a marker at 1.25 s read and put back as 1 s
    // must keep its 1.25 s.
    auto back = std::find_if(removed_.begin(), removed_.end(), [&](const AsfMarkerEdit& m) {
      return m.name == marker.name && m.mediaTime / kTicksPerSecond == marker.mediaTime / kTicksPerSecond;
    });
    if (back != removed_.end()) {
      marker = std::move(*back);
      // Taken off the list so that one removal brings back one marker, even when several share a
      // name and second.
      removed_.erase(back);
    }
    // Searched only now because a restored marker has brought back its exact time. Among times 1,
    // 2, 2 and 5, a new 2 goes in before the 5.
    auto at = std::upper_bound(markers_.begin(), markers_.end(), marker.mediaTime,
                               [](std::uint64_t t, const AsfMarkerEdit& m) { return t < m.mediaTime; });
    markers_.insert(at, std::move(marker));
    markersEdited_ = true;
  } catch (const std::bad_alloc&) {
  }
}

void AsfTagEditor::RemoveMarker() {
  if (markers_.empty()) return;
  std::size_t index = selected_ >= 1 && static_cast<std::size_t>(selected_) <= markers_.size()
                          ? static_cast<std::size_t>(selected_ - 1)
                          : markers_.size() - 1;
  try {
    // The copy may throw, so it has a try of its own and the erase below runs either way. The cap
    // keeps repeated adding and removing from growing the list without limit.
    if (removed_.size() < kAsfMaxMarkers) removed_.push_back(markers_[index]);
  } catch (const std::bad_alloc&) {
    // It can't come back as it was; it goes all the same.
  }
  markers_.erase(markers_.begin() + static_cast<std::ptrdiff_t>(index));
  markersEdited_ = true;
  // The selection keeps its number and so passes to the marker that moved up: with 2 of 3
  // selected, the old third is next. Removing the third of 3 selects the second, and removing the
  // only one leaves none.
  if (static_cast<std::size_t>(selected_) > markers_.size()) selected_ = static_cast<std::int32_t>(markers_.size());
}

void AsfTagEditor::SelectMarker(std::int32_t index) {
  selected_ = index >= 1 && static_cast<std::size_t>(index) <= markers_.size() ? index : 0;
}

// The pointer goes into markers_, so it is good only until a marker is added or removed or a file
// is opened.
const AsfMarkerEdit* AsfTagEditor::Selected() const {
  if (selected_ < 1 || static_cast<std::size_t>(selected_) > markers_.size()) return nullptr;
  return &markers_[static_cast<std::size_t>(selected_ - 1)];
}

AutomationString AsfTagEditor::GetMarkerName() {
  const AsfMarkerEdit* m = Selected();
  return m ? m->name : std::u16string();
}

std::int32_t AsfTagEditor::GetMarkerTime() {
  const AsfMarkerEdit* m = Selected();
  // Divided as integers first, so 1.25 s reads as 1, the same whole second AddMarker matches on.
  return m ? Clamp32(static_cast<long double>(m->mediaTime / kTicksPerSecond)) : 0;
}

bool AsfTagEditor::WrittenAsText(const AsfAttributeEdit& edit) const {
  if (edit.values.size() > 1) return false;
  for (std::size_t i = 0; i < kTagFieldCount; ++i) {
    if (edited_[i] && NameBelongsTo(edit.name, static_cast<TagField>(i))) return true;
  }
  return false;
}

AsfEdits AsfTagEditor::PendingEdits(const Path& path) const {
  AsfEdits edits;
  for (std::size_t i = 0; i < kTagFieldCount; ++i) {
    if (edited_[i]) edits.texts[i] = texts_[i];
  }
  // A Content Description name's first value is its field's text; further
  // values are attributes of the name.
  for (const AsfAttributeEdit& edit : attributeEdits_) {
    if (WrittenAsText(edit)) continue;
    AsfAttributeEdit rest = edit;
    for (std::size_t i = 0; i < kTagFieldCount; ++i) {
      const TagFieldMapping& mapping = MappingOf(static_cast<TagField>(i));
      if (mapping.contentField < 0 || !SameAttributeName(edit.name, mapping.names[0])) continue;
      edits.texts[i] = edit.values.empty() ? std::u16string() : edit.values.front().text;
      if (!rest.values.empty()) rest.values.erase(rest.values.begin());
    }
    edits.attributes.push_back(std::move(rest));
  }
  // Markers taken away and put back as they were change nothing, in
  // whatever order they came back (hosts can't tell markers of one time apart).
  if (markersEdited_ && !SameMarkers(markers_, openedMarkers_)) {
    edits.markers = markers_;
    // Entries read from another file say nothing about this one's packets.
    if (path != openedPath_) {
      for (auto& m : *edits.markers) m.original.reset();
    }
  }
  return edits;
}

void AsfTagEditor::Save(const AutomationString& fileName) {
  findings_.Clear();
  try {
    lastSaveOutcome_ = SaveTo(ToPath(fileName));
    attributeEdits_.clear();
  } catch (const std::bad_alloc&) {
    lastSaveOutcome_ = WriteOutcome::Refused("out of memory while laying out the new header", ErrOutOfMemory);
  }
}

namespace {

bool AnyText(const AsfEdits& edits) {
  return std::any_of(edits.texts.begin(), edits.texts.end(), [](const auto& t) { return t.has_value(); });
}

WriteOutcome SystemFailure(const char* operation) {
  // Callers set errno to 0 before the operation, or an older error would be reported as its cause.
  // EIO stands in when the failing call set none.
  return WriteOutcome::SystemError(errno != 0 ? errno : EIO, operation);
}

// Why a header that did not read soundly is not written.
WriteOutcome RefusalFor(AsfError error) {
  switch (error) {
    case AsfErrNotAsf: return WriteOutcome::Refused("no ASF header in this file");
    case AsfErrTooLarge: return WriteOutcome::Refused("the ASF header is too large to rewrite");
    case AsfErrNoAudioStream: return WriteOutcome::Refused("the ASF file has no audio stream");
    case AsfErrOutOfMemory: return WriteOutcome::Refused("out of memory while reading the ASF header", ErrOutOfMemory);
    default: return WriteOutcome::Refused("the ASF header is damaged");
  }
}

// A new header of another size: a copy of the file with it, in the file's place.
WriteOutcome ReplaceWithCopy(const Path& path, File& source, const AsfHeader& header,
                             const std::vector<std::uint8_t>& newHeader) {
  errno = 0;
  auto replacement = ReplacementFile::CreateBeside(path);
  if (!replacement) return SystemFailure("creating the temporary file");
  const auto oldHeaderSize = static_cast<std::int64_t>(header.headerSize());
  const std::int64_t tail = header.fileLength - oldHeaderSize;
  errno = 0;
  if (!replacement->file().WriteAt(0, newHeader.data(), newHeader.size())) {
    return SystemFailure("writing the new header");
  }
  errno = 0;
  if (!CopyFileRange(source, oldHeaderSize, replacement->file(), static_cast<std::int64_t>(newHeader.size()), tail)) {
    return SystemFailure("copying the audio");
  }
  // The source is closed before its name is taken over.
  errno = 0;
  if (!source.Close()) return SystemFailure("closing the file");
  return replacement->Commit();
}

// What the header's fields can't hold is cut; the host hears of it.
void NoteCutTexts(const AsfEdits& edits, Diagnostics& findings) {
  for (std::size_t i = 0; i < kTagFieldCount; ++i) {
    // Only reports; the texts in edits keep their full length here.
    if (edits.texts[i] && edits.texts[i]->size() > kAsfMaxTextLength) {
      findings.Note("text-cut", -1, [&] {
        return "a text of " + std::to_string(edits.texts[i]->size()) + " characters is cut to the " +
               std::to_string(kAsfMaxTextLength) + " an ASF attribute holds";
      });
    }
  }
  if (!edits.markers) return;
  for (const AsfMarkerEdit& m : *edits.markers) {
    if (m.name.size() > kAsfMaxMarkerNameLength) {
      findings.Note("text-cut", -1, [&] {
        return "a marker name of " + std::to_string(m.name.size()) + " characters is cut to the " +
               std::to_string(kAsfMaxMarkerNameLength) + " a marker holds";
      });
    }
  }
}

// Bytes of a header laid out anew, read as a header of the same file (the
// bytes after it unchanged); none when it reads no more as one.
std::optional<AsfHeader> Reread(std::vector<std::uint8_t> bytes, const AsfHeader& old) {
  Diagnostics ignored;
  const std::int64_t tail = old.fileLength - static_cast<std::int64_t>(old.headerSize());
  const auto length = static_cast<std::int64_t>(bytes.size()) + tail;
  AsfHeader header = ParseAsfHeader(std::move(bytes), length, ignored);
  if (header.error != AsfOk) return std::nullopt;
  return header;
}

// The header with the texts and markers, then the attributes, applied; its
// Padding Objects as they were.
std::optional<AsfHeader> WithAttributeEdits(const AsfHeader& header, const AsfEdits& edits) {
  std::optional<AsfHeader> base;
  if (AnyText(edits) || edits.markers) {
    AsfEdits first = edits;
    first.attributes.clear();
    base = Reread(BuildAsfHeader(header, first), header);
    if (!base) return std::nullopt;
  }
  return Reread(ApplyAsfAttributeEdits(base ? *base : header, edits.attributes), header);
}

}  // namespace

WriteOutcome AsfTagEditor::SaveTo(const Path& path) {
  if (path.empty()) return WriteOutcome::Refused("the file name can't be spelled", ErrFileAccess);
  const AsfEdits edits = PendingEdits(path);
  if (!AsfEditsChangeAnything(edits)) {
    // Nothing is written; a file that could not be written is still refused.
    errno = 0;
    auto file = File::Open(path, File::Access::Read);
    if (!file) return SystemFailure("opening the WMA file");
    AsfHeader header = ReadAsfHeader(*file, findings_);
    if (header.error == AsfErrFileAccess) {
      return WriteOutcome::SystemError(file->ioError() != 0 ? file->ioError() : EIO, "reading the ASF header");
    }
    return header.error == AsfOk ? WriteOutcome::Success() : RefusalFor(header.error);
  }
  NoteCutTexts(edits, findings_);
  errno = 0;
  auto file = File::Open(path, File::Access::ReadWrite);
  if (!file) return SystemFailure("opening the WMA file for writing");
  AsfHeader header = ReadAsfHeader(*file, findings_);
  if (header.error == AsfErrFileAccess) {
    return WriteOutcome::SystemError(file->ioError() != 0 ? file->ioError() : EIO, "reading the ASF header");
  }
  // Nothing is written into a file we can't read whole.
  if (header.error != AsfOk) return RefusalFor(header.error);
  if (!AsfMarkersFit(header, edits)) {
    return WriteOutcome::Refused("the file's preroll leaves no room for a new marker's time");
  }

  // The tag model's attributes go over what the texts and markers made.
  std::optional<AsfHeader> withAttributes;
  if (!edits.attributes.empty()) {
    withAttributes = WithAttributeEdits(header, edits);
    if (!withAttributes) return WriteOutcome::Refused("the tags make the ASF header too large");
  }
  const AsfHeader& planned = withAttributes ? *withAttributes : header;
  const AsfEdits none;
  const AsfEdits& rest = withAttributes ? none : edits;

  // When the new header fits the old one's room with a Padding Object, only
  // the header is rewritten.
  if (std::optional<std::vector<std::uint8_t>> fitted = BuildAsfHeaderOfSize(planned, rest, header.headerSize())) {
    if (*fitted == header.bytes) return WriteOutcome::Success();
    WriteOutcome outcome = ApplyFilePatches(*file, PatchPlan{{FilePatch{0, std::move(*fitted)}}, -1});
    if (!outcome.ok()) return outcome;
    // Past the commit point: a failed close leaves the new header in place.
    errno = 0;
    if (!file->Close()) return WriteOutcome::SavedNotSynced(errno != 0 ? errno : EIO, "closing the file");
    return outcome;
  }
  return ReplaceWithCopy(path, *file, header, BuildAsfHeader(planned, rest));
}

}  // namespace audioinfo
