// The WMA tag editor over our own ASF header reader and writer. open reads a
// file's header; the getters answer from it; the puts and marker changes are
// held until save, which applies them to the header of the file it is given.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "audioinfo/diagnostics.h"
#include "audioinfo/wma_tag_editor.h"
#include "formats/wma/asf_header.h"
#include "formats/wma/asf_header_writer.h"
#include "formats/wma/asf_tag_model.h"
#include "formats/wma/asf_tags.h"
#include "platform/byte_source.h"
#include "platform/write_outcome.h"

namespace audioinfo {

class AsfTagEditor : public WmaTagEditor {
 public:
  AsfTagEditor();

  std::int32_t Open(const AutomationString& fileName) override;
  void Save(const AutomationString& fileName) override;

  // Opens bytes at hand as Open opens a file; path names the file they came
  // from (saving to another file drops the markers' places in this one).
  std::int32_t OpenSource(const ByteSource& source, const Path& path);
  // The edits made since the last open, as a save to the path applies them.
  AsfEdits PendingEdits(const Path& path) const;
  // The tag model of the last open: entries and pictures.
  const AsfTagModel& tagModel() const { return tagModel_; }
  // The tag model's edits for the next save (asf_tag_model.h).
  void SetAttributeEdits(std::vector<AsfAttributeEdit> edits) { attributeEdits_ = std::move(edits); }
  // What the last save did: nothing, in place, a rewritten copy, or why not.
  const WriteOutcome& lastSaveOutcome() const { return lastSaveOutcome_; }
  // What the last open or save found damaged, skipped or refused.
  const Diagnostics& findings() const { return findings_; }

  std::int32_t GetFrequency() override { return frequency_; }
  std::int32_t GetBitrate() override { return bitrate_; }
  std::int32_t GetDuration() override { return duration_; }
  std::int32_t GetSize() override { return size_; }
  std::int32_t GetSamples() override { return samples_; }
  std::int32_t GetChannels() override { return channels_; }
  std::int32_t GetBitsPerSample() override { return bitsPerSample_; }
  AutomationString GetFormatText() override { return formatText_; }
  std::int32_t GetErrorCode() override { return error_; }

  AutomationString GetAlbum() override { return Get(TagAlbum); }
  void PutAlbum(const AutomationString& v) override { Put(TagAlbum, v); }
  AutomationString GetArtist() override { return Get(TagArtist); }
  void PutArtist(const AutomationString& v) override { Put(TagArtist, v); }
  AutomationString GetComments() override { return Get(TagComments); }
  void PutComments(const AutomationString& v) override { Put(TagComments, v); }
  AutomationString GetCopyright() override { return Get(TagCopyright); }
  void PutCopyright(const AutomationString& v) override { Put(TagCopyright, v); }
  AutomationString GetGenre() override { return Get(TagGenre); }
  void PutGenre(const AutomationString& v) override { Put(TagGenre, v); }
  AutomationString GetTitle() override { return Get(TagTitle); }
  void PutTitle(const AutomationString& v) override { Put(TagTitle, v); }
  AutomationString GetYear() override { return Get(TagYear); }
  void PutYear(const AutomationString& v) override { Put(TagYear, v); }
  AutomationString GetURL() override { return Get(TagURL); }
  void PutURL(const AutomationString& v) override { Put(TagURL, v); }
  AutomationString GetTrack() override { return Get(TagTrack); }
  void PutTrack(const AutomationString& v) override { Put(TagTrack, v); }
  AutomationString GetEncodedBy() override { return Get(TagEncodedBy); }
  void PutEncodedBy(const AutomationString& v) override { Put(TagEncodedBy, v); }
  AutomationString GetComposer() override { return Get(TagComposer); }
  void PutComposer(const AutomationString& v) override { Put(TagComposer, v); }
  AutomationString GetOriginalArtist() override { return Get(TagOriginalArtist); }
  void PutOriginalArtist(const AutomationString& v) override { Put(TagOriginalArtist, v); }

  // Markers are kept in time order; a new one goes after those of equal time.
  // A marker removed since the open that comes back with its name and whole
  // seconds is the old one again, with its exact time and place.
  void AddMarker(const AutomationString& name, std::int32_t timeSeconds) override;
  // Removes the selected marker, or the last one when none is selected.
  void RemoveMarker() override;
  std::int32_t GetMarkerCount() override { return static_cast<std::int32_t>(markers_.size()); }
  void SelectMarker(std::int32_t index) override;
  AutomationString GetMarkerName() override;
  std::int32_t GetMarkerTime() override;

 private:
  void Clear();
  AutomationString Get(TagField field) const { return texts_[static_cast<std::size_t>(field)]; }
  // A value equal to what the field holds changes nothing, so attributes the
  // user did not touch (several values of one name among them) stay whole.
  void Put(TagField field, const AutomationString& value);
  const AsfMarkerEdit* Selected() const;
  // A name of one value that a text put since the open writes already: the
  // text's rules (a year 0 as "0", a number kept a number) decide.
  bool WrittenAsText(const AsfAttributeEdit& edit) const;
  WriteOutcome SaveTo(const Path& path);

  Path openedPath_;
  std::int32_t error_ = AsfErrNotOpened;
  std::int32_t frequency_ = 0, bitrate_ = 0, duration_ = 0, size_ = 0, samples_ = 0, channels_ = 0,
               bitsPerSample_ = 0;
  std::u16string formatText_;
  TagTexts texts_;
  std::array<bool, kTagFieldCount> edited_{};
  std::vector<AsfMarkerEdit> markers_;
  std::vector<AsfMarkerEdit> openedMarkers_;  // as the open found them
  std::vector<AsfMarkerEdit> removed_;        // taken away since the open
  bool markersEdited_ = false;
  std::int32_t selected_ = 0;  // 1-based, 0 when none
  AsfTagModel tagModel_;
  std::vector<AsfAttributeEdit> attributeEdits_;
  WriteOutcome lastSaveOutcome_;
  Diagnostics findings_;
};

// The editor made at construction of the object and the one made when the
// host enables WMA; they behave alike.
class WmaTagEditorInitial final : public AsfTagEditor {};
class WmaTagEditorOnEnable final : public AsfTagEditor {};

// A codec's own wording of the stream: the Codec List's name and description,
// or a name from the format tag with the rate, frequency and channels.
std::u16string AsfFormatText(const AsfHeader& header);

}  // namespace audioinfo
