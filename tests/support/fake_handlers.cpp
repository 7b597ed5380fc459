/*
 * Supplies WMA tag editors that hold no data, and a scope that installs a factory for them. While
 * the scope lives, a call to the installed factory either yields nullptr or counts one creation
 * and returns an idle editor. Creations are counted by the factory and live editors by the editors
 * themselves, through counters that scope, factory and editors share by shared_ptr.
 */
#include "support/fake_handlers.h"

namespace audioinfo::test {
namespace {

class IdleEditor : public WmaTagEditor {
 public:
  // The counter must not be null, because it is raised here without a check. The destructor lowers
  // it again, so the count is that of editors currently alive.
  explicit IdleEditor(std::shared_ptr<int> live) : live_(std::move(live)) { ++*live_; }
  ~IdleEditor() override { --*live_; }

  // Open and GetErrorCode answer 1, while the other numeric calls answer 0. Nothing is stored, so
  // a text that was put reads back empty.
  std::int32_t Open(const AutomationString&) override { return 1; }
  void Save(const AutomationString&) override {}
  std::int32_t GetFrequency() override { return 0; }
  std::int32_t GetBitrate() override { return 0; }
  std::int32_t GetDuration() override { return 0; }
  std::int32_t GetSize() override { return 0; }
  std::int32_t GetSamples() override { return 0; }
  std::int32_t GetChannels() override { return 0; }
  std::int32_t GetBitsPerSample() override { return 0; }
  AutomationString GetFormatText() override { return std::u16string(); }
  std::int32_t GetErrorCode() override { return 1; }
  AutomationString GetAlbum() override { return std::u16string(); }
  void PutAlbum(const AutomationString&) override {}
  AutomationString GetArtist() override { return std::u16string(); }
  void PutArtist(const AutomationString&) override {}
  AutomationString GetComments() override { return std::u16string(); }
  void PutComments(const AutomationString&) override {}
  AutomationString GetCopyright() override { return std::u16string(); }
  void PutCopyright(const AutomationString&) override {}
  AutomationString GetGenre() override { return std::u16string(); }
  void PutGenre(const AutomationString&) override {}
  AutomationString GetTitle() override { return std::u16string(); }
  void PutTitle(const AutomationString&) override {}
  AutomationString GetYear() override { return std::u16string(); }
  void PutYear(const AutomationString&) override {}
  AutomationString GetURL() override { return std::u16string(); }
  void PutURL(const AutomationString&) override {}
  AutomationString GetTrack() override { return std::u16string(); }
  void PutTrack(const AutomationString&) override {}
  AutomationString GetEncodedBy() override { return std::u16string(); }
  void PutEncodedBy(const AutomationString&) override {}
  AutomationString GetComposer() override { return std::u16string(); }
  void PutComposer(const AutomationString&) override {}
  AutomationString GetOriginalArtist() override { return std::u16string(); }
  void PutOriginalArtist(const AutomationString&) override {}
  void AddMarker(const AutomationString&, std::int32_t) override {}
  void RemoveMarker() override {}
  std::int32_t GetMarkerCount() override { return 0; }
  void SelectMarker(std::int32_t) override {}
  AutomationString GetMarkerName() override { return std::u16string(); }
  std::int32_t GetMarkerTime() override { return 0; }

 private:
  std::shared_ptr<int> live_;
};

}  // namespace

std::unique_ptr<WmaTagEditor> MakeIdleWmaTagEditor(std::shared_ptr<int> live) {
  return std::make_unique<IdleEditor>(std::move(live));
}

ScopedWmaEditorFactory::ScopedWmaEditorFactory(bool succeeds) {
  // The lambda captures the counters' shared pointers and a copy of succeeds, not the scope
  // itself, so neither it nor an editor that outlives the scope is left with a dangling counter.
  SetWmaTagEditorFactoryForTesting(
      [succeeds, created = created_, live = live_](WmaTagEditorClass) -> std::unique_ptr<WmaTagEditor> {
        // Refusal comes before the count, so created() stays 0 in a scope that does not succeed.
        if (!succeeds) return nullptr;
        ++*created;
        return MakeIdleWmaTagEditor(live);
      });
}

// No earlier factory is remembered, so ending a nested scope does not put the outer one back.
ScopedWmaEditorFactory::~ScopedWmaEditorFactory() { SetWmaTagEditorFactoryForTesting(nullptr); }

}  // namespace audioinfo::test
