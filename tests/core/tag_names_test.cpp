// The tag name table and the conversions between native keys and unified
// names, on lists built in code.
#include <gtest/gtest.h>

#include <set>

#include "model/tag_names.h"

namespace audioinfo {
namespace {

// A name that stood in two rows would have two sets of native keys, and a lookup could not tell
// which is meant.
TEST(TagNameTable, EveryUnifiedNameIsOnceAndUppercase) {
  std::set<std::string> seen;
  for (const TagNameRow& row : TagNameTable()) {
    // The second member of insert's result is false when the name was already there.
    EXPECT_TRUE(seen.insert(std::string(row.unified)).second) << row.unified;
    // This bars the letters a to z and nothing else, so digits, spaces and underscores may stand
    // in a name.
    for (char c : row.unified) EXPECT_FALSE(c >= 'a' && c <= 'z') << row.unified;
  }
}

struct UnifiedCase {
  // This becomes the end of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  TagFamily family;
  TagList native;
  TagList unified;
};

class UnifiedView : public testing::TestWithParam<UnifiedCase> {};

TEST_P(UnifiedView, NativeEntriesGiveTheirUnifiedNames) {
  EXPECT_EQ(UnifiedTagsOf(GetParam().family, GetParam().native), GetParam().unified);
}

// A list filled again (a scan's record of the file before) ends as a new one.
TEST_P(UnifiedView, AListFilledAgainHoldsOnlyTheNewNames) {
  // Eight old entries are more than any case gives, the largest giving five. They differ in how
  // many values they have, and one has none, so a name or value left over would show.
  TagList unified = {{"STALE", {"a", "b"}}, {"TITLE", {"old"}}, {"X", {}}, {"Y", {"1"}}, {"Z", {"2"}},
                     {"W", {"3"}}, {"V", {"4"}}, {"U", {"5"}}};
  UnifiedTagsInto(GetParam().family, GetParam().native, unified);
  EXPECT_EQ(unified, GetParam().unified);
  // With a spare list: the entries not needed wait there, and come back.
  TagList again = {{"STALE", {"a", "b", "c"}}, {"TITLE", {"old"}}, {"X", {}}, {"Y", {"1"}}, {"Z", {"2"}},
                   {"W", {"3"}}, {"V", {"4"}}, {"U", {"5"}}};
  // The spare list lets a caller that fills the same list many times keep the entries it does not
  // need at the moment.
  TagList spare;
  UnifiedTagsInto(GetParam().family, GetParam().native, again, &spare);
  EXPECT_EQ(again, GetParam().unified);
  // Entries move between the two lists and none is lost or added: a case with five names leaves
  // three in the spare list.
  EXPECT_EQ(again.size() + spare.size(), 8u);
  // With no native entries the list must end empty, and its entries all wait in the spare list.
  // The fill after it takes them back and must not bring old values along.
  UnifiedTagsInto(GetParam().family, {}, again, &spare);
  EXPECT_TRUE(again.empty());
  UnifiedTagsInto(GetParam().family, GetParam().native, again, &spare);
  EXPECT_EQ(again, GetParam().unified);
}

// Native entries without a unified name, such as PRIV, a COMM with a description or an unknown
// INFO key, are left out of the view. "3/12" gives a number and a total in that order, but a
// Vorbis total with its own key wins: "2/9" beside a total of 12 gives 2 and 12. Text that is not
// a number of that form, such as "A1", stays whole.
INSTANTIATE_TEST_SUITE_P(
    Families, UnifiedView,
    testing::Values(
        UnifiedCase{"id3_text_and_txxx", TagFamily::Id3v2,
                    {{"TIT2", {"Song"}}, {"TPE1", {"A", "B"}}, {"TXXX:MusicBrainz Album Id", {"x-1"}},
                     {"TXXX:MY OWN", {"v"}}, {"PRIV:owner", {"p"}}},
                    {{"TITLE", {"Song"}}, {"ARTIST", {"A", "B"}}, {"MUSICBRAINZ_ALBUMID", {"x-1"}},
                     {"MY OWN", {"v"}}}},
        UnifiedCase{"id3_track_and_comment", TagFamily::Id3v2,
                    {{"TRCK", {"3/12"}}, {"COMM::eng", {"c"}}, {"COMM:iTunNORM:eng", {"n"}}, {"TYER", {"2001"}}},
                    {{"TRACKNUMBER", {"3"}}, {"TRACKTOTAL", {"12"}}, {"COMMENT", {"c"}}, {"DATE", {"2001"}}}},
        UnifiedCase{"vorbis_any_case", TagFamily::Vorbis,
                    {{"title", {"t"}}, {"Album Artist", {"aa"}}, {"CUSTOM", {"1", "2"}}},
                    {{"TITLE", {"t"}}, {"ALBUMARTIST", {"aa"}}, {"CUSTOM", {"1", "2"}}}},
        UnifiedCase{"mp4_atoms_and_freeform", TagFamily::Mp4,
                    {{"\xC2\xA9nam", {"t"}}, {"trkn", {"5/9"}}, {"----:com.apple.iTunes:MusicBrainz Track Id", {"id"}},
                     {"----:org.example:THING", {"z"}}},
                    {{"TITLE", {"t"}}, {"TRACKNUMBER", {"5"}}, {"TRACKTOTAL", {"9"}}, {"MUSICBRAINZ_TRACKID", {"id"}},
                     {"THING", {"z"}}}},
        UnifiedCase{"vorbis_track_n_of_t", TagFamily::Vorbis, {{"TRACKNUMBER", {"2/9"}}, {"DISCNUMBER", {"1/2"}}},
                    {{"TRACKNUMBER", {"2"}}, {"TRACKTOTAL", {"9"}}, {"DISCNUMBER", {"1"}}, {"DISCTOTAL", {"2"}}}},
        UnifiedCase{"vorbis_own_total_wins", TagFamily::Vorbis,
                    {{"TOTALTRACKS", {"12"}}, {"TRACKNUMBER", {"2/9"}}, {"DISCNUMBER", {"1/2"}}, {"DiscTotal", {"3"}}},
                    {{"TRACKTOTAL", {"12"}}, {"TRACKNUMBER", {"2"}}, {"DISCNUMBER", {"1"}}, {"DISCTOTAL", {"3"}}}},
        UnifiedCase{"vorbis_plain_number", TagFamily::Vorbis, {{"TRACKNUMBER", {"A1"}}}, {{"TRACKNUMBER", {"A1"}}}},
        UnifiedCase{"riff_info_ids_only", TagFamily::RiffInfo, {{"INAM", {"t"}}, {"IXYZ", {"?"}}},
                    {{"ALBUM", {"t"}}}},
        // Keys match the table as the family compares them: an ID3v2 frame ID
        // exactly and its description in any case; an MP4 atom exactly, a
        // "----" name in any case; APE and ASF keys in any case.
        UnifiedCase{"id3_case_of_frame_and_description", TagFamily::Id3v2,
                    {{"TXXX:musicbrainz album id", {"x"}}, {"tit2", {"lower"}}, {"TPE1", {"a"}}},
                    {{"MUSICBRAINZ_ALBUMID", {"x"}}, {"ARTIST", {"a"}}}},
        UnifiedCase{"mp4_case_of_atoms_and_names", TagFamily::Mp4,
                    {{"----:com.apple.itunes:barcode", {"b"}}, {"TRKN", {"1/2"}}, {"gnre", {"Jazz"}}},
                    {{"BARCODE", {"b"}}, {"GENRE", {"Jazz"}}}},
        UnifiedCase{"ape_and_asf_any_case", TagFamily::Ape, {{"album artist", {"aa"}}, {"TRACK", {"4/7"}}},
                    {{"ALBUMARTIST", {"aa"}}, {"TRACKNUMBER", {"4"}}, {"TRACKTOTAL", {"7"}}}},
        UnifiedCase{"asf_a_part_of_a_set", TagFamily::Asf, {{"wm/partofset", {"1/2"}}, {"title", {"t"}}},
                    {{"DISCNUMBER", {"1"}}, {"DISCTOTAL", {"2"}}, {"TITLE", {"t"}}}}),
    [](const auto& test) { return std::string(test.param.name); });

// A native list, the unified names set (no values: removed), the native list after.
struct PairCase {
  const char* name;
  TagList native;
  TagList set;
  TagList expected;
};

// A Vorbis comment can hold a track as "2/9" in one key or as two keys, and the cases cover files
// of both kinds.
class VorbisNumberAndTotal : public testing::TestWithParam<PairCase> {};

// Turns the native list into unified names, applies the change and turns the result back. It then
// reads the result once more, since a change that does not survive the next read would be lost to
// the user.
TEST_P(VorbisNumberAndTotal, AreWrittenTheFilesWay) {
  TagList unified = UnifiedTagsOf(TagFamily::Vorbis, GetParam().native);
  for (const TagEntry& set : GetParam().set) {
    // The old entry is taken out and the new one goes to the end, so the expected lists also show
    // that native entries keep their places when the unified order changes.
    std::erase_if(unified, [&](const TagEntry& e) { return SameUnifiedName(e.key, set.key); });
    // An entry without values is not put back, which makes it a removal.
    if (!set.values.empty()) unified.push_back(set);
  }
  const TagList after = NativeTagsWithUnified(TagFamily::Vorbis, GetParam().native, unified).native;
  EXPECT_EQ(after, GetParam().expected);
  TagList seen = UnifiedTagsOf(TagFamily::Vorbis, after);
  for (const TagEntry& set : GetParam().set) {
    const std::vector<std::string>* values = TagValuesOf(seen, set.key);
    // A removed name is not found and gives null. It is compared as an empty list, which is what
    // the case holds for a removal.
    EXPECT_EQ(values ? *values : std::vector<std::string>(), set.values) << set.key;
  }
}

// A change keeps the form the file has: a number of 3 put into "2/9" gives "3/9", and with
// separate keys only the number's key changes. Where the file has both forms, a new total goes
// into both, so that they can't contradict one another. Names new to the file get separate keys,
// and removing a number leaves a total that has its own key.
INSTANTIATE_TEST_SUITE_P(
    Cases, VorbisNumberAndTotal,
    testing::Values(
        PairCase{"number_keeps_n_of_t", {{"TRACKNUMBER", {"2/9"}}}, {{"TRACKNUMBER", {"3"}}}, {{"TRACKNUMBER", {"3/9"}}}},
        PairCase{"total_into_n_of_t", {{"TRACKNUMBER", {"2/9"}}}, {{"TRACKTOTAL", {"10"}}}, {{"TRACKNUMBER", {"2/10"}}}},
        PairCase{"total_removed_from_n_of_t", {{"TRACKNUMBER", {"2/9"}}}, {{"TRACKTOTAL", {}}}, {{"TRACKNUMBER", {"2"}}}},
        PairCase{"separate_number", {{"TRACKNUMBER", {"2"}}, {"TRACKTOTAL", {"9"}}}, {{"TRACKNUMBER", {"3"}}},
                 {{"TRACKNUMBER", {"3"}}, {"TRACKTOTAL", {"9"}}}},
        PairCase{"separate_total", {{"TRACKNUMBER", {"2"}}, {"TRACKTOTAL", {"9"}}}, {{"TRACKTOTAL", {"10"}}},
                 {{"TRACKNUMBER", {"2"}}, {"TRACKTOTAL", {"10"}}}},
        PairCase{"new_ones_apart", {{"TITLE", {"t"}}}, {{"TRACKNUMBER", {"3"}}, {"TRACKTOTAL", {"12"}}},
                 {{"TITLE", {"t"}}, {"TRACKNUMBER", {"3"}}, {"TRACKTOTAL", {"12"}}}},
        PairCase{"both_forms_follow_the_total", {{"TRACKNUMBER", {"2/9"}}, {"totaltracks", {"12"}}},
                 {{"TRACKTOTAL", {"10"}}}, {{"TRACKNUMBER", {"2/10"}}, {"totaltracks", {"10"}}}},
        PairCase{"number_removed_keeps_own_total", {{"TRACKNUMBER", {"2"}}, {"TRACKTOTAL", {"9"}}},
                 {{"TRACKNUMBER", {}}}, {{"TRACKTOTAL", {"9"}}}},
        PairCase{"disc_number", {{"discnumber", {"1/2"}}, {"TITLE", {"t"}}}, {{"DISCNUMBER", {"2"}}},
                 {{"discnumber", {"2/2"}}, {"TITLE", {"t"}}}},
        PairCase{"unchanged", {{"TRACKNUMBER", {"2/9"}}, {"TITLE", {"t"}}}, {{"TITLE", {"t"}}},
                 {{"TRACKNUMBER", {"2/9"}}, {"TITLE", {"t"}}}}),
    [](const auto& test) { return std::string(test.param.name); });

// The update is worked out against the old native list, so entries whose names did not change keep
// their text and their place.
TEST(NativeFromUnified, OnlyChangedNamesAreRewrittenInPlace) {
  const TagList native = {{"TIT2", {"Old"}}, {"TPE1", {"A"}}, {"PRIV:x", {"keep"}}, {"TRCK", {"3/12"}}};
  TagList unified = UnifiedTagsOf(TagFamily::Id3v2, native);
  // Unified names come in the order of the native list, so index 0 is TITLE and index 1 is ARTIST.
  unified[1].values = {"A", "B"};                      // ARTIST gets a second value
  unified.push_back({"REPLAYGAIN_TRACK_GAIN", {"-6.5 dB"}});  // a new mapped TXXX
  // The number is looked up by key, as its place depends on which entries before it have a unified
  // name; PRIV has none.
  for (TagEntry& e : unified) {
    if (e.key == "TRACKNUMBER") e.values = {"7"};
  }
  const NativeUpdate update = NativeTagsWithUnified(TagFamily::Id3v2, native, unified);
  // PRIV has no unified name and so can't be seen as removed; it stays. The number 7 goes into
  // "3/12" and keeps the total, and the new name is added at the end.
  const TagList expected = {{"TIT2", {"Old"}},
                            {"TPE1", {"A", "B"}},
                            {"PRIV:x", {"keep"}},
                            {"TRCK", {"7/12"}},
                            {"TXXX:REPLAYGAIN_TRACK_GAIN", {"-6.5 dB"}}};
  EXPECT_EQ(update.native, expected);
  EXPECT_TRUE(update.notHeld.empty());
}

// Vorbis keys match in any case, so a changed value goes under the key as the file spells it.
// Writing the table's spelling would change more than was asked for.
TEST(NativeFromUnified, AFileKeepsItsSpellingOfAKey) {
  const TagList native = {{"Year", {"1999"}}, {"totaltracks", {"9"}}};
  TagList unified = UnifiedTagsOf(TagFamily::Vorbis, native);
  // Entry 0 comes from "Year" and entry 1 from "totaltracks", in the order of the native list.
  unified[0].values = {"2001"};
  unified[1].values = {"10"};
  const TagList expected = {{"Year", {"2001"}}, {"totaltracks", {"10"}}};
  EXPECT_EQ(NativeTagsWithUnified(TagFamily::Vorbis, native, unified).native, expected);
}

// The unified list is complete, so the missing ARTIST means that IART is to go. BARCODE has no
// place in an INFO list, and its name is handed back so that the caller can tell the user or move
// to another tag.
TEST(NativeFromUnified, RemovedNamesGoAndWhatAFamilyCantHoldIsNamed) {
  const TagList native = {{"INAM", {"t"}}, {"IART", {"a"}}};
  const NativeUpdate update =
      NativeTagsWithUnified(TagFamily::RiffInfo, native, {{"ALBUM", {"t"}}, {"BARCODE", {"123"}}});
  EXPECT_EQ(update.native, (TagList{{"INAM", {"t"}}}));
  EXPECT_EQ(update.notHeld, std::vector<std::string>{"BARCODE"});
}

// These two families hold one text per name. A change to several values is turned down as a whole:
// the old "a" stays and the name is reported, instead of keeping the first value without a word.
TEST(NativeFromUnified, SeveralValuesAreNotHeldByOneTextPerName) {
  // The first pair is spelled out to give the list its element type, and the others are converted
  // to it.
  for (auto [family, key] : {std::pair{TagFamily::RiffInfo, "IART"}, {TagFamily::Aiff, "AUTH"}}) {
    const TagList native = {{key, {"a"}}};
    const NativeUpdate update = NativeTagsWithUnified(family, native, {{"ARTIST", {"a", "b"}}});
    EXPECT_EQ(update.native, native) << TagFamilyName(family);
    EXPECT_EQ(update.notHeld, std::vector<std::string>{"ARTIST"}) << TagFamilyName(family);
    // Values the tag already had are no change, several or not.
    const TagList two = {{key, {"a", "b"}}};
    // The comparison comes before the question of what fits. A file that already has two such
    // entries can therefore be saved without a complaint about them.
    EXPECT_TRUE(NativeTagsWithUnified(family, two, {{"ARTIST", {"a", "b"}}}).notHeld.empty());
  }
}

// A name the table does not know is still kept by these families. Starting from an empty tag shows
// the key that is made for it, with the prefix the family needs.
TEST(NativeFromUnified, FreeFormNamesGoUnderTheFamilysFreeFormKey) {
  for (auto [family, key] : {std::pair{TagFamily::Id3v2, "TXXX:MY KEY"}, {TagFamily::Mp4, "----:com.apple.iTunes:MY KEY"},
                             {TagFamily::Vorbis, "MY KEY"}, {TagFamily::Ape, "MY KEY"}, {TagFamily::Asf, "MY KEY"}}) {
    const TagList expected = {{key, {"v"}}};
    EXPECT_EQ(NativeTagsWithUnified(family, {}, {{"MY KEY", {"v"}}}).native, expected) << TagFamilyName(family);
  }
}

// TRCK holds the number and the total in one text, so removing one must leave the other readable.
TEST(NativeFromUnified, ANumberAndATotalGoInTurn) {
  TagList native = {{"TRCK", {"3/4"}}};
  // TRACKNUMBER is not in the list and so is removed. The total can't stand without a number
  // before the slash, and "3/4" becomes "0/4".
  native = NativeTagsWithUnified(TagFamily::Id3v2, native, {{"TRACKTOTAL", {"4"}}}).native;
  EXPECT_EQ(native, (TagList{{"TRCK", {"0/4"}}}));
  // A number of 0 is read as none, so the filler does not come back as a track number.
  EXPECT_EQ(UnifiedTagsOf(TagFamily::Id3v2, native), (TagList{{"TRACKTOTAL", {"4"}}}));
  // With the total gone as well, nothing is left to hold and the whole entry goes, filler
  // included.
  EXPECT_TRUE(NativeTagsWithUnified(TagFamily::Id3v2, native, {}).native.empty());
}

// Two native keys can give the same unified name, here TMOO and TXXX:MOOD, and their values are
// joined in file order. Both must go on removal, or the name would be back at the next read.
TEST(NativeFromUnified, ANameRemovedGoesFromEveryKeyItWasReadFrom) {
  const TagList native = {{"TMOO", {"a"}}, {"TXXX:MOOD", {"b"}}, {"TIT2", {"t"}}};
  EXPECT_EQ(UnifiedTagsOf(TagFamily::Id3v2, native), (TagList{{"MOOD", {"a", "b"}}, {"TITLE", {"t"}}}));
  EXPECT_EQ(NativeTagsWithUnified(TagFamily::Id3v2, native, {{"TITLE", {"t"}}}).native, (TagList{{"TIT2", {"t"}}}));
}

// There is no old entry to take a number from here, so the total of 2 gets the same 0 in front and
// is written as "0/2".
TEST(NativeFromUnified, ATotalAloneStillNeedsANumber) {
  const NativeUpdate update = NativeTagsWithUnified(TagFamily::Id3v2, {}, {{"DISCTOTAL", {"2"}}});
  EXPECT_EQ(update.native, (TagList{{"TPOS", {"0/2"}}}));
}

}  // namespace
}  // namespace audioinfo
