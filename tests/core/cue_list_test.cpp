// Ordering and cursor rules of the cue list, through the object's cue members.
#include <gtest/gtest.h>

#include <vector>

#include "audioinfo/audio_information.h"

namespace audioinfo {
namespace {

std::vector<std::uint32_t> Positions(const AudioInformation2& o) {
  std::vector<std::uint32_t> out;
  for (const CuePoint& cue : o.Cues()) out.push_back(cue.position);
  return out;
}

// A null label is shown as \"<null>\", so that a comparison tells it from an empty one.
std::vector<std::u16string> Labels(const AudioInformation2& o) {
  std::vector<std::u16string> out;
  for (const CuePoint& cue : o.Cues()) out.push_back(cue.label.value_or(u"<null>"));
  return out;
}

TEST(InsertCue, KeepsPositionOrderAndMakesTheNewCueCurrent) {
  AudioInformation2 o;
  o.InsertCue(300, 0, std::u16string(u"c"));
  o.InsertCue(100, 0, std::u16string(u"a"));
  o.InsertCue(200, 0, std::u16string(u"b"));
  EXPECT_EQ(Positions(o), (std::vector<std::uint32_t>{100, 200, 300}));
  // Cue numbers count from 1. The cue inserted last sorts into the middle of 100, 200, 300, so the
  // current number is 2, not 3.
  EXPECT_EQ(o.cueNum(), 2);
  EXPECT_EQ(o.cuePosition(), 200);
  EXPECT_EQ(o.cueCount(), 3);
}

// Where a cue goes among cues of equal position.
TEST(InsertCue, GoesBeforeEqualPositionsButNeverBeforeAnEqualFirstCue) {
  struct Case {
    std::vector<std::uint32_t> existing;
    std::vector<std::u16string> expectedLabels;
    std::int32_t expectedNum;
  };
  // In {3, 5} the new 5 goes before the old 5. In {5, 7} the equal cue is the first, so the new
  // one goes behind it and gets number 2. {5, 5} shows both rules: behind the first 5, before the
  // second.
  const Case cases[] = {
      {{3, 5}, {u"0", u"new", u"1"}, 2},
      {{5, 7}, {u"0", u"new", u"1"}, 2},
      {{5, 5}, {u"0", u"new", u"1"}, 2},
      {{6, 7}, {u"new", u"0", u"1"}, 1},
      {{1, 2}, {u"0", u"1", u"new"}, 3},
      {{}, {u"new"}, 1},
  };
  for (const Case& c : cases) {
    AudioInformation2 o;
    int i = 0;
    // Labels are digits in the order of insertion. The positions are given in ascending order, and
    // an equal second one goes behind the first, so label \"0\" starts out in front of \"1\".
    for (std::uint32_t p : c.existing) o.InsertCue(static_cast<std::int32_t>(p), 0, std::u16string(1, u'0' + i++));
    o.InsertCue(5, 0, std::u16string(u"new"));
    EXPECT_EQ(Labels(o), c.expectedLabels);
    EXPECT_EQ(o.cueNum(), c.expectedNum);
  }
}

// A signed comparison would put -1 before 10 and leave \"big\" in front.
TEST(InsertCue, ComparesPositionsUnsigned) {
  AudioInformation2 o;
  o.InsertCue(-1, 0, std::u16string(u"big"));  // 0xFFFFFFFF
  o.InsertCue(10, 0, std::u16string(u"small"));
  EXPECT_EQ(Labels(o), (std::vector<std::u16string>{u"small", u"big"}));
  EXPECT_EQ(o.cuePosition(), 10);
}

// An omitted note or text becomes an empty string, while one passed as null stays null. The label
// has no such default here: null is passed and null comes back.
TEST(InsertCue, DefaultsAndNullTexts) {
  AudioInformation2 o;
  o.InsertCue(1, 2, std::nullopt);
  EXPECT_EQ(o.cueLabel(), std::nullopt);
  EXPECT_EQ(o.cueNote(), AutomationString(u""));
  EXPECT_EQ(o.cueText(), AutomationString(u""));
  EXPECT_EQ(o.cueLanguage(), 0);
  // The four numbers after the texts are language, country, dialect and code page, in that order;
  // the getters below tell them apart by their different values.
  o.InsertCue(2, 3, std::u16string(u"l"), std::nullopt, std::nullopt, 1, 2, 3, 4);
  EXPECT_EQ(o.cueNote(), std::nullopt);
  EXPECT_EQ(o.cueText(), std::nullopt);
  EXPECT_EQ(o.cueLength(), 3);
  EXPECT_EQ(o.cueLanguage(), 1);
  EXPECT_EQ(o.cueCountry(), 2);
  EXPECT_EQ(o.cueDialect(), 3);
  EXPECT_EQ(o.cueCodePage(), 4);
}

// The number is held between 1 and the count, so 0 and -7 give 1 and 99 gives 3 in a list of
// three. Only an empty list has the number 0, whatever is put.
TEST(CueNum, ClampsToTheList) {
  AudioInformation2 o;
  o.put_cueNum(2);
  EXPECT_EQ(o.cueNum(), 0);
  for (int p : {10, 20, 30}) o.InsertCue(p, 0, std::u16string(u"x"));
  o.put_cueNum(0);
  EXPECT_EQ(o.cueNum(), 1);
  o.put_cueNum(99);
  EXPECT_EQ(o.cueNum(), 3);
  o.put_cueNum(-7);
  EXPECT_EQ(o.cueNum(), 1);
  o.put_cueNum(2);
  EXPECT_EQ(o.cuePosition(), 20);
}

TEST(CuePosition, PutSortsAndKeepsThePlaceOfTheCurrentCue) {
  AudioInformation2 o;
  o.InsertCue(10, 1, std::u16string(u"a"), std::u16string(u"na"), std::u16string(u"ta"), 1, 2, 3, 4);
  o.InsertCue(20, 2, std::u16string(u"b"), std::u16string(u"nb"), std::u16string(u"tb"), 5, 6, 7, 8);
  o.InsertCue(30, 3, std::u16string(u"c"));
  o.put_cueNum(1);
  // Moving cue \"a\" from 10 to 100 sorts it to the end, but the cursor stays on place 1, which
  // now holds \"b\". Code that sets the position first and then other fields of the same cue would
  // therefore write those to another cue.
  o.put_cuePosition(100);
  EXPECT_EQ(Positions(o), (std::vector<std::uint32_t>{20, 30, 100}));
  EXPECT_EQ(o.cueNum(), 1);
  // The first place now holds what was the second cue, every field together.
  EXPECT_EQ(o.cuePosition(), 20);
  EXPECT_EQ(o.cueLabel(), AutomationString(u"b"));
  EXPECT_EQ(o.cueNote(), AutomationString(u"nb"));
  EXPECT_EQ(o.cueText(), AutomationString(u"tb"));
  EXPECT_EQ(o.cueLength(), 2);
  EXPECT_EQ(o.cueLanguage(), 5);
  EXPECT_EQ(o.cueCountry(), 6);
  EXPECT_EQ(o.cueDialect(), 7);
  EXPECT_EQ(o.cueCodePage(), 8);
  o.put_cueNum(3);
  EXPECT_EQ(o.cueLabel(), AutomationString(u"a"));
  EXPECT_EQ(o.cueLength(), 1);
  EXPECT_EQ(o.cueCodePage(), 4);
}

TEST(CuePosition, NegativeCountsAsZero) {
  AudioInformation2 o;
  o.InsertCue(10, 5, std::u16string(u"a"));
  // The put turns a negative position into 0 before it is stored. InsertCue differs: it takes -1
  // as 0xFFFFFFFF.
  o.put_cuePosition(-4);
  EXPECT_EQ(o.cuePosition(), 0);
  o.put_cueLength(-9);
  EXPECT_EQ(o.cueLength(), 0);
}

TEST(SortCues, KeepsEqualPositionsInTheirOrder) {
  CueList list;
  const std::uint32_t positions[] = {5, 3, 5, 1, 3, 5};
  int i = 0;
  for (std::uint32_t p : positions) {
    CuePoint cue;
    cue.position = p;
    cue.label = std::u16string(1, u'a' + i++);
    // Adds without sorting. Each cue lands behind the one before, so the list reads a to f with
    // positions 5, 3, 5, 1, 3, 5 until SortCues runs.
    list.InsertCueAfterCurrent(cue);
  }
  list.SelectCue(2);
  list.SortCues();
  std::u16string order;
  for (const CuePoint& c : list.cues()) order += *c.label;
  // Position 1 gives d, the 3s give b and e, the 5s give a, c and f. An unstable sort could swap
  // cues within a group.
  EXPECT_EQ(order, u"dbeacf");
  EXPECT_EQ(list.cueNum(), 2);
}

TEST(DeleteCue, MovesToTheNextOrThePreviousCue) {
  AudioInformation2 o;
  // Deleting from an empty list is allowed and changes nothing.
  o.DeleteCue();
  EXPECT_EQ(o.cueCount(), 0);
  for (int p : {10, 20, 30}) o.InsertCue(p, 0, std::u16string(u"x"));
  o.put_cueNum(3);
  // The last cue has no next one, so the cursor falls back from 3 to 2.
  o.DeleteCue();
  EXPECT_EQ(o.cueCount(), 2);
  EXPECT_EQ(o.cueNum(), 2);
  EXPECT_EQ(o.cuePosition(), 20);
  o.put_cueNum(1);
  // The cue at 20 moves up into the deleted one's place, so the number stays 1 while the position
  // changes.
  o.DeleteCue();
  EXPECT_EQ(o.cueNum(), 1);
  EXPECT_EQ(o.cuePosition(), 20);
  o.DeleteCue();
  EXPECT_EQ(o.cueCount(), 0);
  EXPECT_EQ(o.cueNum(), 0);
}

// Three states must stay apart: no current cue reads as an empty string, a null text as null, an
// empty text as empty. Puts return S_OK even without a current cue, so the result doesn't tell a
// caller whether anything was stored.
TEST(CueTexts, NullEmptyAndNoCurrentCue) {
  AudioInformation2 o;
  EXPECT_EQ(o.cueLabel(), AutomationString(u"")) << "no cue: a new empty string, not null";
  EXPECT_EQ(o.cueNote(), AutomationString(u""));
  EXPECT_EQ(o.cueText(), AutomationString(u""));
  EXPECT_EQ(o.cuePosition(), 0);
  EXPECT_EQ(o.cueLanguage(), 0);
  // Puts without a current cue change nothing.
  EXPECT_EQ(o.put_cueLabel(std::u16string(u"x")), S_OK);
  EXPECT_EQ(o.put_cuePosition(5), S_OK);
  EXPECT_EQ(o.cueCount(), 0);

  o.InsertCue(1, 0, std::u16string(u"label"));
  // On an existing cue null is stored as null; it is not turned into an empty string.
  o.put_cueLabel(std::nullopt);
  EXPECT_EQ(o.cueLabel(), std::nullopt);
  o.put_cueNote(std::u16string(u""));
  EXPECT_EQ(o.cueNote(), AutomationString(u""));
  o.put_cueText(std::u16string(u"text"));
  EXPECT_EQ(o.cueText(), AutomationString(u"text"));
}

TEST(ClearCues, EmptiesTheList) {
  CueList list;
  list.InsertCueSorted(CuePoint{});
  list.InsertCueSorted(CuePoint{});
  list.ClearCues();
  EXPECT_EQ(list.cueCount(), 0);
  EXPECT_EQ(list.cueNum(), 0);
  // An empty list has no current cue to point to, so callers of current() must test for null
  // first.
  EXPECT_EQ(list.current(), nullptr);
}

}  // namespace
}  // namespace audioinfo
