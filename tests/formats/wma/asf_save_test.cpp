// save: the rebuilt header keeps what it does not change, the data and index
// objects stay as they were, and a failed save leaves the file alone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "formats/wma/asf_bytes.h"
#include "formats/wma/asf_header.h"
#include "formats/wma/asf_tag_editor.h"
#include "platform/file.h"
#include "support/asf_builder.h"
#include "support/byte_builder.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

using test::Bytes;
using test::TempDir;
namespace g = test::asf_guid;

// The parser gets the whole file together with its size. The diagnostics are thrown away, so
// callers check the header's error field instead.
AsfHeader Parse(const Bytes& file) {
  Diagnostics quiet;
  return ParseAsfHeader(file, static_cast<std::int64_t>(file.size()), quiet);
}

// The first child object with this id, its own id and size included, cut out of the header by the
// parsed offset. Empty if the header has none.
Bytes ObjectBytes(const AsfHeader& h, const AsfGuid& id) {
  for (const AsfObject& o : h.children) {
    if (o.id == id) return Bytes(h.bytes.begin() + static_cast<std::ptrdiff_t>(o.offset),
                                 h.bytes.begin() + static_cast<std::ptrdiff_t>(o.offset + o.size));
  }
  return {};
}

std::size_t CountOf(const AsfHeader& h, const AsfGuid& id) {
  return static_cast<std::size_t>(std::count_if(h.children.begin(), h.children.end(), [&](auto& o) { return o.id == id; }));
}

// Turns a GUID's text into the 16 bytes as they are stored in a file, so it can be compared with
// parsed ids.
AsfGuid IdOf(const char* text) {
  Bytes b = test::GuidBytes(text);
  AsfGuid id;
  std::copy(b.begin(), b.end(), id.bytes.begin());
  return id;
}

// The first attribute with exactly this name, or null. The pointer goes into the list, so with a
// temporary header it is good only within the same expression.
const AsfAttribute* Find(const std::vector<AsfAttribute>& list, std::u16string_view name) {
  for (const AsfAttribute& a : list) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

std::size_t Occurrences(const std::vector<AsfAttribute>& list, std::u16string_view name) {
  return static_cast<std::size_t>(std::count_if(list.begin(), list.end(), [&](auto& a) { return a.name == name; }));
}

// A file with every kind of object the writer keeps or rebuilds, and an index after the data.
Bytes RichFile() {
  test::AsfFilePropertiesOptions fp;
  // Play duration is in units of 100 ns and includes the preroll, which is in milliseconds: 3.5 s
  // less 500 ms leaves the 3000 ms that the editor reports.
  fp.playDuration = 35000000;
  fp.preroll = 500;
  // The old values are spread out on purpose: genre in the Metadata object, composer in the
  // Metadata Library, and "title" and "date" as second copies beside the usual places. The
  // marker's time is the 0.5 s preroll plus 1 s. The data object has 4 packets of 256 bytes, and
  // 100 bytes of padding decide whether an edit fits in place.
  return test::AsfFile(
      {
          test::AsfFileProperties(fp),
          test::AsfHeaderExtension({test::AsfMetadataObject({test::TextAttribute(u"WM/Genre", u"Old genre"),
                                                             test::TextAttribute(u"Kept/Meta", u"m")}),
                                    test::AsfMetadataObject({test::TextAttribute(u"WM/Composer", u"Old")}, true)}),
          test::AsfStreamProperties({}),
          test::AsfContentDescription(u"Old title", u"Old artist", u"", u"", u"Rated"),
          test::AsfCodecList(u"Codec", u"64 kbps", 0x161),
          test::AsfExtendedContentDescription({
              test::TextAttribute(u"WM/AlbumTitle", u"Old album"),
              test::DwordAttribute(u"WM/TrackNumber", 3),
              test::TextAttribute(u"title", u"Old duplicate"),
              {u"WM/Picture", 1, {1, 2, 3, 4, 5}},
              test::TextAttribute(u"date", u"1990"),
              test::DwordAttribute(u"Unmapped/Number", 77),
          }),
          test::AsfMarkerObject({{5000000 + 10000000, u"Old marker", 256, 1500}}),
          test::AsfObject(g::kUnknownObject, {9, 8, 7, 6}),
          test::AsfObject(g::kPadding, Bytes(100, 0)),
      },
      test::AsfDataObject(4, 256), test::AsfObject("D6E229D3-35DA-11D1-9034-00A0C90349BE", {1, 2, 3, 4, 5, 6, 7, 8}));
}

// A file on disk with an editor opened on it. The directory is declared first because the path is
// built from it, and so it also outlives the editor.
struct SavedFile {
  TempDir dir;
  std::string path;
  Bytes before;
  WmaTagEditorInitial editor;

  explicit SavedFile(const Bytes& bytes) : path(dir.File("x.wma")), before(bytes) {
    test::WriteBytes(path, bytes);
    // EXPECT and not ASSERT, since a fatal assertion can't be used in a constructor.
    EXPECT_EQ(editor.Open(test::HostName(path)), 0);
    EXPECT_EQ(editor.GetErrorCode(), 0);
  }
  void Save() { editor.Save(test::HostName(path)); }
  // Reads the disk again on each call, so callers keep the result when they need one fixed state.
  Bytes after() const { return test::ReadBytes(path); }
};

TEST(AsfSave, WritesTheNewTextsAndMarkersAndKeepsTheRest) {
  SavedFile f(RichFile());
  WmaTagEditor& e = f.editor;
  e.PutTitle(u"New title");
  e.PutArtist(u"New artist");
  e.PutComments(u"New comments");
  e.PutCopyright(u"");
  e.PutAlbum(u"New album");
  e.PutGenre(u"New genre");
  e.PutYear(u"2024");
  e.PutURL(u"http://new");
  e.PutTrack(u"11");
  e.PutEncodedBy(u"Enc");
  e.PutComposer(u"New composer");
  e.PutOriginalArtist(u"Orig");
  // The old marker goes first, so that the two added next are the whole list.
  e.RemoveMarker();
  e.AddMarker(u"One", 1);
  e.AddMarker(u"Two", 2);
  f.Save();
  Bytes after = f.after();
  ASSERT_NE(after, f.before);
  // No temporary file may be left beside the target.
  EXPECT_EQ(f.dir.Entries(), std::vector<std::string>{"x.wma"});

  WmaTagEditorInitial check;
  ASSERT_EQ(check.Open(test::HostName(f.path)), 0);
  ASSERT_EQ(check.GetErrorCode(), 0);
  EXPECT_EQ(check.GetTitle(), u"New title");
  EXPECT_EQ(check.GetArtist(), u"New artist");
  EXPECT_EQ(check.GetComments(), u"New comments");
  EXPECT_EQ(check.GetCopyright(), u"");
  EXPECT_EQ(check.GetAlbum(), u"New album");
  EXPECT_EQ(check.GetGenre(), u"New genre");
  EXPECT_EQ(check.GetYear(), u"2024");
  EXPECT_EQ(check.GetURL(), u"http://new");
  EXPECT_EQ(check.GetTrack(), u"11");
  EXPECT_EQ(check.GetEncodedBy(), u"Enc");
  EXPECT_EQ(check.GetComposer(), u"New composer");
  EXPECT_EQ(check.GetOriginalArtist(), u"Orig");
  ASSERT_EQ(check.GetMarkerCount(), 2);
  // Markers are counted from 1, so 2 selects the last one.
  check.SelectMarker(2);
  EXPECT_EQ(check.GetMarkerName(), u"Two");
  EXPECT_EQ(check.GetMarkerTime(), 2);
  EXPECT_EQ(check.GetDuration(), 3000);

  AsfHeader old = Parse(f.before), now = Parse(after);
  ASSERT_EQ(now.error, AsfOk);
  // Objects the edit does not concern stay byte for byte.
  for (const AsfGuid& id : {kAsfStreamPropertiesObject, kAsfCodecListObject, IdOf(g::kUnknownObject)}) {
    EXPECT_EQ(ObjectBytes(now, id), ObjectBytes(old, id));
  }
  // The header's count and size, and the file size in File Properties.
  EXPECT_EQ(LoadLe32(now.bytes.data() + 24), now.children.size());
  // The size stored inside the file has to follow the new length, although the edit itself never
  // mentions it.
  EXPECT_EQ(now.fileProperties->fileSize, after.size());
  EXPECT_EQ(now.fileProperties->playDuration, old.fileProperties->playDuration);
  // Data and index objects untouched.
  EXPECT_TRUE(std::equal(f.before.begin() + static_cast<std::ptrdiff_t>(old.headerSize()), f.before.end(),
                         after.begin() + static_cast<std::ptrdiff_t>(now.headerSize()), after.end()));
  // The rating stays; the unmapped descriptors stay; no stale copies remain.
  EXPECT_EQ(now.content[AsfRating], u"Rated");
  ASSERT_NE(Find(now.descriptors, u"WM/Picture"), nullptr);
  EXPECT_EQ(Find(now.descriptors, u"WM/Picture")->type, AsfBytes);
  ASSERT_NE(Find(now.descriptors, u"Unmapped/Number"), nullptr);
  EXPECT_EQ(AttributeText(now, *Find(now.descriptors, u"Unmapped/Number")), u"77");
  // "title" and "date" are other spellings of edited fields. Left in place, they would still hold
  // the old values.
  EXPECT_EQ(Find(now.descriptors, u"title"), nullptr);
  EXPECT_EQ(Find(now.descriptors, u"date"), nullptr);
  EXPECT_EQ(Occurrences(now.descriptors, u"WM/AlbumTitle"), 1u);
  // The track stays a DWORD.
  EXPECT_EQ(Find(now.descriptors, u"WM/TrackNumber")->type, AsfDword);
  // The genre was put, so its old copy in the Metadata object goes while its neighbour stays; the
  // composer in the library is treated the same way.
  EXPECT_EQ(Find(now.metadata, u"WM/Genre"), nullptr);
  EXPECT_NE(Find(now.metadata, u"Kept/Meta"), nullptr);
  EXPECT_EQ(Find(now.metadataLibrary, u"WM/Composer"), nullptr);
  // New markers count the preroll and point into the packets.
  ASSERT_EQ(now.markers.size(), 2u);
  // The preroll of 500 ms is 5000000 units of 100 ns, and the marker's 1 s adds 10000000.
  EXPECT_EQ(now.markers[0].presentationTime, 5000000u + 10000000u);
  // The offset must fall on the start of a 256-byte packet, and the next line keeps it below the
  // 1024 bytes that the four packets take up.
  EXPECT_EQ(now.markers[0].offset % 256, 0u);
  EXPECT_LT(now.markers[1].offset, 4u * 256);
}

TEST(AsfSave, ChangesOnlyWhatWasPut) {
  SavedFile f(RichFile());
  f.editor.PutAlbum(u"Album only");
  f.Save();
  AsfHeader old = Parse(f.before), now = Parse(f.after());
  ASSERT_EQ(now.error, AsfOk);
  // The album lives in the Extended Content Description, so these three objects have nothing to
  // change and must not be rebuilt into something merely equivalent.
  for (const AsfGuid& id : {kAsfContentDescriptionObject, kAsfMarkerObject, kAsfHeaderExtensionObject}) {
    EXPECT_EQ(ObjectBytes(now, id), ObjectBytes(old, id));
  }
  WmaTagEditorInitial check;
  check.Open(test::HostName(f.path));
  EXPECT_EQ(check.GetAlbum(), u"Album only");
  EXPECT_EQ(check.GetTitle(), u"Old title");
  // The track is stored as a number and read as text.
  EXPECT_EQ(check.GetTrack(), u"3");
  EXPECT_EQ(check.GetGenre(), u"Old genre");
}

TEST(AsfSave, WithoutChangesTheFileStaysAsItWas) {
  SavedFile f(RichFile());
  // The editor was opened but nothing was put, so not even a rebuilt header of equal meaning is
  // acceptable.
  f.Save();
  EXPECT_EQ(f.after(), f.before);
}

TEST(AsfSave, SavingTwiceChangesNothingTheSecondTime) {
  SavedFile f(RichFile());
  f.editor.PutTitle(u"T");
  f.editor.PutTrack(u"x12");  // no longer a number: written as a string
  f.editor.AddMarker(u"M", 1);
  f.Save();
  Bytes first = f.after();
  // The same editor saves again after its values have reached the file; a marker added twice or a
  // text moved to another place would show up here.
  f.Save();
  EXPECT_EQ(f.after(), first);
  AsfHeader now = Parse(first);
  // A DWORD can't hold "x12", so the type has to change, whereas "11" in the first test keeps it.
  EXPECT_EQ(Find(now.descriptors, u"WM/TrackNumber")->type, AsfUnicode);
}

TEST(AsfSave, FurtherCopiesOfTheTextObjects) {
  // A second Content Description goes (its texts would hide the new ones); a
  // second Extended Content Description keeps all but the edited names.
  SavedFile f(test::SimpleWma({
      test::AsfContentDescription(u"First", u"", u"", u""),
      test::AsfExtendedContentDescription({test::TextAttribute(u"WM/AlbumTitle", u"First album")}),
      test::AsfContentDescription(u"Second", u"", u"", u""),
      test::AsfExtendedContentDescription({test::TextAttribute(u"WM/AlbumTitle", u"Second album"),
                                           test::TextAttribute(u"Other", u"kept")}),
  }));
  f.editor.PutTitle(u"New");
  f.editor.PutAlbum(u"New album");
  f.Save();
  AsfHeader now = Parse(f.after());
  ASSERT_EQ(now.error, AsfOk);
  EXPECT_EQ(CountOf(now, kAsfContentDescriptionObject), 1u);
  // Both extended objects remain: the parser lists the first one's attributes in descriptors and
  // the later one's in laterDescriptors, and the edited album is left in the first alone.
  EXPECT_EQ(CountOf(now, kAsfExtendedContentDescriptionObject), 2u);
  EXPECT_EQ(now.content[AsfTitle], u"New");
  EXPECT_EQ(Occurrences(now.descriptors, u"WM/AlbumTitle"), 1u);
  EXPECT_EQ(Occurrences(now.laterDescriptors, u"WM/AlbumTitle"), 0u);
  EXPECT_EQ(Occurrences(now.laterDescriptors, u"Other"), 1u);
  // The header starts with a 16-byte id and an 8-byte size, so the child count is at offset 24. It
  // must drop by one along with the removed object.
  EXPECT_EQ(LoadLe32(now.bytes.data() + 24), now.children.size());
}

TEST(AsfSave, EmptyTextsRemoveTheirValues) {
  SavedFile f(RichFile());
  f.editor.PutAlbum(u"");
  // No value at all has the same effect as an empty text: the attribute is removed, not stored
  // empty.
  f.editor.PutTrack(std::nullopt);
  f.Save();
  AsfHeader now = Parse(f.after());
  EXPECT_EQ(Find(now.descriptors, u"WM/AlbumTitle"), nullptr);
  EXPECT_EQ(Find(now.descriptors, u"WM/TrackNumber"), nullptr);
}

TEST(AsfSave, CreatesTheObjectsAFileLacks) {
  SavedFile f(test::SimpleWma());
  f.editor.PutTitle(u"T");
  // "0" is a text like others here and is written, not taken for a missing year.
  f.editor.PutYear(u"0");
  f.editor.AddMarker(u"M", 2);
  f.Save();
  AsfHeader now = Parse(f.after());
  ASSERT_EQ(now.error, AsfOk);
  // The file had none of these three objects, so each must be created exactly once and the
  // header's count and the stored file size must follow.
  EXPECT_EQ(CountOf(now, kAsfContentDescriptionObject), 1u);
  EXPECT_EQ(CountOf(now, kAsfExtendedContentDescriptionObject), 1u);
  EXPECT_EQ(CountOf(now, kAsfMarkerObject), 1u);
  EXPECT_EQ(now.content[AsfTitle], u"T");
  EXPECT_EQ(AttributeText(now, *Find(now.descriptors, u"WM/Year")), u"0");
  EXPECT_EQ(now.fileProperties->fileSize, f.after().size());
}

TEST(AsfSave, LongTextsAreCutToWhatTheFieldsHold) {
  SavedFile f(test::SimpleWma());
  // Lengths are stored as 16-bit byte counts: 32766 units and a terminator take 65534 bytes, the
  // most that fits in whole characters.
  f.editor.PutTitle(std::u16string(40000, u'x'));
  f.editor.PutAlbum(std::u16string(40000, u'y'));
  std::u16string emoji = u"a";
  // Each emoji is a surrogate pair, so the text is "a" plus 40000 units. The odd first unit makes
  // the limit of 32766 fall in the middle of a pair.
  for (int i = 0; i < 20000; ++i) emoji += u"\U0001F600";
  f.editor.PutArtist(emoji);
  f.editor.AddMarker(std::u16string(40000, u'z'), 1);
  f.Save();
  AsfHeader now = Parse(f.after());
  ASSERT_EQ(now.error, AsfOk);
  EXPECT_EQ(now.content[AsfTitle].size(), 32766u);
  EXPECT_EQ(AttributeText(now, *Find(now.descriptors, u"WM/AlbumTitle"))->size(), 32766u);
  EXPECT_EQ(now.markers.at(0).name.size(), 32760u);
  // A character outside the BMP is not split: one code unit less.
  EXPECT_EQ(now.content[AsfAuthor].size(), 32765u);
  // The low half of the last whole pair. 32765 units are "a" and 16382 complete emoji.
  EXPECT_EQ(now.content[AsfAuthor].back(), u'\xDE00');
  std::size_t cuts = 0;
  // Adds 1 for each matching finding. Four are expected: title, album, artist and marker name.
  for (const Finding& finding : f.editor.findings().findings()) cuts += finding.code == "text-cut";
  EXPECT_EQ(cuts, 4u);
}

TEST(AsfSave, SaveToAnotherFileAppliesThePendingValuesToItsHeader) {
  TempDir dir;
  std::string a = dir.File("a.wma"), b = dir.File("b.wma");
  Bytes aBytes = test::SimpleWma({test::AsfContentDescription(u"A title", u"", u"", u""),
                                  test::AsfExtendedContentDescription({test::TextAttribute(u"WM/AlbumTitle", u"A album")})});
  // This file has no Content Description, so the pending title also needs a new object in it.
  Bytes bBytes = test::SimpleWma({test::AsfExtendedContentDescription({test::TextAttribute(u"WM/AlbumTitle", u"B album"),
                                                                       test::TextAttribute(u"B/Own", u"own")}),
                                  test::AsfMarkerObject({{5000000, u"B marker", 0, 0}})});
  test::WriteBytes(a, aBytes);
  test::WriteBytes(b, bBytes);
  WmaTagEditorInitial e;
  e.Open(test::HostName(a));
  e.PutTitle(u"Pending title");
  // What travels to the other file is the values that were put, not those read from the opened
  // one: the title arrives, while the album and marker stay those of the target.
  e.Save(test::HostName(b));
  EXPECT_EQ(test::ReadBytes(a), aBytes);
  WmaTagEditorInitial check;
  check.Open(test::HostName(b));
  EXPECT_EQ(check.GetTitle(), u"Pending title");
  EXPECT_EQ(check.GetAlbum(), u"B album");
  EXPECT_EQ(check.GetMarkerCount(), 1);
  // The parsed header is a temporary that lives until the end of this statement, long enough for
  // the comparison with null.
  EXPECT_NE(Find(Parse(test::ReadBytes(b)).descriptors, u"B/Own"), nullptr);
}

TEST(AsfSave, SaveOfAFileThatIsNotThereOrNotAsfWritesNothing) {
  TempDir dir;
  WmaTagEditorInitial e;
  // Values can be put without opening a file first; they wait for a save.
  e.PutTitle(u"T");
  e.Save(test::HostName(dir.File("missing.wma")));
  e.Save(std::nullopt);
  std::string text = dir.File("text.wma");
  Bytes bytes = test::ByteBuilder().Text("just some text").Build();
  test::WriteBytes(text, bytes);
  e.Save(test::HostName(text));
  EXPECT_EQ(test::ReadBytes(text), bytes);
  // The failed saves must not create missing.wma or leave a temporary file behind.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"text.wma"});
}

// Holds a limit on written bytes for one scope. The limit is global, so the destructor lifts it
// again and the writes that follow are not affected. It always goes back to -1, not to the
// previous limit, so guards should not be nested.
class WriteLimit {
 public:
  explicit WriteLimit(std::int64_t bytes) { SetWriteLimitForTesting(bytes); }
  ~WriteLimit() { SetWriteLimitForTesting(-1); }
};

TEST(AsfSave, AFailedCopyLeavesTheTargetAsItWas) {
  Bytes file = RichFile();
  // The limits stop the copy at different depths, from the first byte to ten short of the old
  // length. The new file is longer than the old one, so each of them is reached.
  for (std::int64_t limit : std::vector<std::int64_t>{0, 1, 30, 200, 600, static_cast<std::int64_t>(file.size()) - 10}) {
    SCOPED_TRACE(limit);
    // Built before the limit is set, because its constructor writes the starting file.
    SavedFile f(file);
    // Longer than the padding holds: the header grows, the file is rewritten.
    f.editor.PutTitle(std::u16string(200, u'N'));
    f.editor.AddMarker(u"M", 1);
    {
      // The inner block ends the limit right after the save, before the checks.
      WriteLimit guard(limit);
      f.Save();
    }
    EXPECT_FALSE(f.editor.lastSaveOutcome().ok());
    EXPECT_NE(f.editor.lastSaveOutcome().systemError, 0);
    EXPECT_EQ(f.after(), file);
    // The half-written copy must be gone as well, not just the target unharmed.
    EXPECT_EQ(f.dir.Entries(), std::vector<std::string>{"x.wma"});
  }
}

TEST(AsfSave, AFailedSaveInPlaceLeavesTheFileAsItWas) {
  Bytes file = RichFile();
  SavedFile f(file);
  // Shorter than the old title, so the header keeps its size and the save writes into the file
  // itself instead of making a copy.
  f.editor.PutTitle(u"Fits");
  {
    WriteLimit guard(0);
    f.Save();
  }
  EXPECT_FALSE(f.editor.lastSaveOutcome().ok());
  // The reason has to name the step that failed.
  EXPECT_NE(f.editor.lastSaveOutcome().reason.find("writing"), std::string::npos) << f.editor.lastSaveOutcome().reason;
  EXPECT_EQ(f.after(), file);
}

TEST(AsfSave, AHeaderThatFitsWithItsPaddingIsRewrittenInPlace) {
  SavedFile f(RichFile());
  // The inode number is noted before the save. A copy renamed over the file would bring a new one.
  struct stat before {};
  ASSERT_EQ(::stat(f.path.c_str(), &before), 0);
  // 32 characters replace 9, so the title needs 46 bytes more. The padding's 100 bytes cover that,
  // and clearing the album frees some too.
  f.editor.PutTitle(u"A new title, longer than the old");
  f.editor.PutAlbum(u"");
  f.Save();
  ASSERT_TRUE(f.editor.lastSaveOutcome().ok()) << f.editor.lastSaveOutcome().reason;
  struct stat after {};
  ASSERT_EQ(::stat(f.path.c_str(), &after), 0);
  // The same file, not a copy renamed over it, of the same length.
  EXPECT_EQ(after.st_ino, before.st_ino);
  const Bytes bytes = f.after();
  ASSERT_EQ(bytes.size(), f.before.size());
  AsfHeader old = Parse(f.before), now = Parse(bytes);
  ASSERT_EQ(now.error, AsfOk);
  // Equal header sizes mean the data object has not moved: the padding takes up the difference.
  EXPECT_EQ(now.headerSize(), old.headerSize());
  EXPECT_EQ(CountOf(now, kAsfPaddingObject), 1u);
  EXPECT_EQ(LoadLe32(now.bytes.data() + 24), now.children.size());
  EXPECT_EQ(now.fileProperties->fileSize, bytes.size());
  EXPECT_TRUE(std::equal(f.before.begin() + static_cast<std::ptrdiff_t>(old.headerSize()), f.before.end(),
                         bytes.begin() + static_cast<std::ptrdiff_t>(now.headerSize())));
  // It reads as a full rewrite would: the same texts, markers and values.
  WmaTagEditorInitial check;
  check.Open(test::HostName(f.path));
  EXPECT_EQ(check.GetTitle(), u"A new title, longer than the old");
  EXPECT_EQ(check.GetAlbum(), u"");
  EXPECT_EQ(check.GetTrack(), u"3");
  EXPECT_EQ(check.GetMarkerCount(), 1);
  // Again, and the second save changes nothing.
  f.Save();
  EXPECT_EQ(f.after(), bytes);
}

TEST(AsfSave, WithoutPaddingASmallerHeaderGetsOne) {
  // There is no padding to adjust here. Going from 22 characters to 1 frees 42 bytes, enough for a
  // new padding object, whose id and size alone take 24.
  SavedFile f(test::SimpleWma({test::AsfContentDescription(u"A title of some length", u"", u"", u"")}));
  f.editor.PutTitle(u"T");
  f.Save();
  AsfHeader now = Parse(f.after());
  ASSERT_EQ(now.error, AsfOk);
  EXPECT_EQ(f.after().size(), f.before.size());
  EXPECT_EQ(CountOf(now, kAsfPaddingObject), 1u);
  EXPECT_EQ(now.content[AsfTitle], u"T");
}

TEST(AsfSave, RefusalsSayWhy) {
  TempDir dir;
  WmaTagEditorInitial e;
  // The title stays pending through the refused saves below, so each of them has something to
  // write.
  e.PutTitle(u"T");
  std::string text = dir.File("text.wma");
  test::WriteBytes(text, test::ByteBuilder().Text("just some text").Build());
  e.Save(test::HostName(text));
  EXPECT_EQ(e.lastSaveOutcome().reason, "no ASF header in this file");
  Bytes damaged = RichFile();
  damaged[30 + 16] = 0xFF;  // the first child's size runs past the header
  std::string bad = dir.File("bad.wma");
  test::WriteBytes(bad, damaged);
  e.Save(test::HostName(bad));
  EXPECT_EQ(e.lastSaveOutcome().reason, "the ASF header is damaged");
  EXPECT_EQ(test::ReadBytes(bad), damaged);
  bool noted = false;
  // The refusal is also kept as a finding, looked up by its code because the editor may hold
  // others.
  for (const Finding& finding : e.findings().findings()) noted = noted || finding.code == "asf-header-damaged";
  EXPECT_TRUE(noted);
  e.Save(test::HostName(dir.File("missing.wma")));
  // For a missing file the system's error code is kept, so a caller can tell it from a refusal
  // over the contents.
  EXPECT_EQ(e.lastSaveOutcome().systemError, ENOENT);
  // A save that changes nothing still says the file can't be written.
  WmaTagEditorInitial unchanged;
  unchanged.Save(test::HostName(bad));
  EXPECT_EQ(unchanged.lastSaveOutcome().reason, "the ASF header is damaged");
  unchanged.Save(test::HostName(text));
  EXPECT_EQ(unchanged.lastSaveOutcome().reason, "no ASF header in this file");
  EXPECT_EQ(test::ReadBytes(bad), damaged);
}

TEST(AsfSave, AMarkerWhoseTimeThePrerollLeavesNoRoomForIsRefused) {
  // The new marker's presentation time, 3 s plus the preroll, would pass 64 bits.
  test::AsfFilePropertiesOptions fp;
  fp.playDuration = 35000000;
  // In units of 100 ns this preroll itself still fits in 64 bits, with room for about 100 ms more.
  // Three seconds, or 30000000 units, go past the end.
  fp.preroll = std::numeric_limits<std::uint64_t>::max() / 10000 - 100;
  SavedFile f(test::AsfFile({test::AsfFileProperties(fp), test::AsfStreamProperties({})}, test::AsfDataObject(4, 256)));
  f.editor.AddMarker(u"M", 3);
  f.Save();
  EXPECT_EQ(f.editor.lastSaveOutcome().reason, "the file's preroll leaves no room for a new marker's time");
  EXPECT_EQ(f.after(), f.before);
  // Its texts are saved as ever.
  WmaTagEditorInitial texts;
  // A new editor, because the first one still holds the marker that can't be written.
  ASSERT_EQ(texts.Open(test::HostName(f.path)), 0);
  texts.PutTitle(u"T");
  texts.Save(test::HostName(f.path));
  EXPECT_TRUE(texts.lastSaveOutcome().ok()) << texts.lastSaveOutcome().reason;
}

TEST(AsfSave, KeepsThePermissionBits) {
  SavedFile f(RichFile());
  // 0640 differs from the 0644 that a new file gets under the common umask of 022, so lost bits
  // would show.
  ASSERT_EQ(::chmod(f.path.c_str(), 0640), 0);
  f.editor.PutTitle(u"T");
  f.Save();
  struct stat st {};
  ASSERT_EQ(::stat(f.path.c_str(), &st), 0);
  // The mask leaves out the file type, which st_mode holds as well.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A Content Description whose author is stored as a lone terminator and
// whose copyright has no bytes at all, as different writers leave them.
Bytes ContentWithEmptyFields() {
  Bytes payload;
  const Bytes title = test::Utf16(u"Old title"), author = test::Utf16(u""), description = test::Utf16(u"d");
  for (std::size_t length : {title.size(), author.size(), std::size_t{0}, description.size(), std::size_t{0}}) {
    payload.push_back(static_cast<std::uint8_t>(length));
    payload.push_back(static_cast<std::uint8_t>(length >> 8));
  }
  for (const Bytes* b : {&title, &author, &description}) payload.insert(payload.end(), b->begin(), b->end());
  return test::AsfObject(g::kContentDescription, payload);
}

TEST(AsfSave, UnchangedEmptyFieldsAndDuplicateAttributesStay) {
  // One put on the same file, with what it may and may not disturb.
  struct Case {
    const char* name;
    void (*put)(WmaTagEditorInitial&);
    bool contentKept;     // the Content Description keeps its bytes
    std::size_t titles;   // "title" attributes after the save
  };
  // Putting the value that is already there counts as no change, so even the duplicate "title"
  // stays. A title that really differs rebuilds the object and removes the duplicate.
  const Case cases[] = {
      {"another field", [](WmaTagEditorInitial& e) { e.PutAlbum(u"New album"); }, true, 1},
      {"a value put back as it was", [](WmaTagEditorInitial& e) { e.PutTitle(u"Old title"); }, true, 1},
      {"the title", [](WmaTagEditorInitial& e) { e.PutTitle(u"New title"); }, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SavedFile f(test::AsfFile({test::AsfFileProperties({}), test::AsfStreamProperties({}), ContentWithEmptyFields(),
                               test::AsfExtendedContentDescription({test::TextAttribute(u"WM/AlbumTitle", u"Old album"),
                                                                    test::TextAttribute(u"title", u"Old duplicate"),
                                                                    test::TextAttribute(u"Empty/One", u"")}),
                               test::AsfObject(g::kPadding, Bytes(200, 0))},
                              test::AsfDataObject(4, 256)));
    c.put(f.editor);
    f.Save();
    AsfHeader old = Parse(f.before), now = Parse(f.after());
    ASSERT_EQ(now.error, AsfOk);
    // Taken as raw bytes, since parsed texts would not show a lone terminator apart from no bytes
    // at all.
    const Bytes content = ObjectBytes(now, kAsfContentDescriptionObject);
    if (c.contentKept) {
      EXPECT_EQ(content, ObjectBytes(old, kAsfContentDescriptionObject));
    } else {
      // The new title, and the empty fields as they were stored.
      ASSERT_GE(content.size(), 34u);
      EXPECT_EQ(LoadLe16(content.data() + 26), 2u) << "author: a lone terminator";
      EXPECT_EQ(LoadLe16(content.data() + 28), 0u) << "copyright: no bytes";
    }
    EXPECT_EQ(Occurrences(now.descriptors, u"title"), c.titles);
    // An empty attribute is removed when an empty text is put for its field, not because it is
    // found empty.
    EXPECT_EQ(Occurrences(now.descriptors, u"Empty/One"), 1u);
  }
}

}  // namespace
}  // namespace audioinfo
