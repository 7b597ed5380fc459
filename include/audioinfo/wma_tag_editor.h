// The operations the object relies on from a WMA tag editor. The object holds
// at most one editor; its own ASF implementation lives with the WMA format.
#pragma once

#include <cstdint>
#include <memory>

#include "audioinfo/export.h"
#include "audioinfo/types.h"

namespace audioinfo {

class AUDIOINFO_API WmaTagEditor {
 public:
  virtual ~WmaTagEditor() = default;

  // 0 when the file was opened.
  virtual std::int32_t Open(const AutomationString& fileName) = 0;
  virtual void Save(const AutomationString& fileName) = 0;

  virtual std::int32_t GetFrequency() = 0;
  virtual std::int32_t GetBitrate() = 0;
  virtual std::int32_t GetDuration() = 0;
  virtual std::int32_t GetSize() = 0;
  virtual std::int32_t GetSamples() = 0;
  virtual std::int32_t GetChannels() = 0;
  virtual std::int32_t GetBitsPerSample() = 0;
  virtual AutomationString GetFormatText() = 0;
  // 0 when the file last opened is WMA.
  virtual std::int32_t GetErrorCode() = 0;

  virtual AutomationString GetAlbum() = 0;
  virtual void PutAlbum(const AutomationString& value) = 0;
  virtual AutomationString GetArtist() = 0;
  virtual void PutArtist(const AutomationString& value) = 0;
  virtual AutomationString GetComments() = 0;
  virtual void PutComments(const AutomationString& value) = 0;
  virtual AutomationString GetCopyright() = 0;
  virtual void PutCopyright(const AutomationString& value) = 0;
  virtual AutomationString GetGenre() = 0;
  virtual void PutGenre(const AutomationString& value) = 0;
  virtual AutomationString GetTitle() = 0;
  virtual void PutTitle(const AutomationString& value) = 0;
  virtual AutomationString GetYear() = 0;
  virtual void PutYear(const AutomationString& value) = 0;
  virtual AutomationString GetURL() = 0;
  virtual void PutURL(const AutomationString& value) = 0;
  virtual AutomationString GetTrack() = 0;
  virtual void PutTrack(const AutomationString& value) = 0;
  virtual AutomationString GetEncodedBy() = 0;
  virtual void PutEncodedBy(const AutomationString& value) = 0;
  virtual AutomationString GetComposer() = 0;
  virtual void PutComposer(const AutomationString& value) = 0;
  virtual AutomationString GetOriginalArtist() = 0;
  virtual void PutOriginalArtist(const AutomationString& value) = 0;

  virtual void AddMarker(const AutomationString& name, std::int32_t timeSeconds) = 0;
  virtual void RemoveMarker() = 0;
  virtual std::int32_t GetMarkerCount() = 0;
  virtual void SelectMarker(std::int32_t index) = 0;  // 1-based
  virtual AutomationString GetMarkerName() = 0;
  virtual std::int32_t GetMarkerTime() = 0;  // whole seconds
};

// The two editor classes: one made at construction, one when the host enables WMA.
enum class WmaTagEditorClass { Initial, OnEnable };

// Makes an editor of the class; null when creation fails.
AUDIOINFO_API std::unique_ptr<WmaTagEditor> CreateWmaTagEditor(WmaTagEditorClass editorClass);

}  // namespace audioinfo
