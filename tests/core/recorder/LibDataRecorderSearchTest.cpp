// labels: core
// The recorder search: conditions and their relations over the buffer, the result ranges, the
// result iterator and the stepping through results with its beeps and messages.

#include "RecorderRig.h"

#include "FakePlatform.h"
#include "Lib.Common.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace {

constexpr int KRpm = 3;  // column of RealRPM in the rig's default list
// A NaN reading, used to show which relations a missing value satisfies.
constexpr double KNaN = std::numeric_limits<double>::quiet_NaN();

// Records the RPM values, one block per list, in one set.
void RecordBlocks(TRecorderRig& Rig, std::initializer_list<std::initializer_list<double>> Blocks) {
    // Each inner list becomes one block between a start and a stop, so two lists give two adjacent
    // blocks in one set, as the layout "[0+3 3+3]" below shows.
    for (const auto& block : Blocks) {
        Rig.Recorder->StartRecording(false);
        for (double v : block) {
            Rig.Record(v);
        }
        Rig.Recorder->StopRecording();
    }
}

// ValueText stays empty so only the numeric Value is compared; VarIndex defaults to the RPM
// column.
TConditionData Condition(TRelationType Relation, double Value, int VarIndex = KRpm) {
    return {.VarIndex = VarIndex, .Relation = Relation, .ValueText = QString(), .Value = Value};
}

// The placeholder, then the conditions.
TConditionDataArray Conditions(std::initializer_list<TConditionData> List) {
    // The first entry is skipped by the search: no sample equals 12345, yet a list holding only
    // this entry matches every sample when all must hold and none when any may.
    TConditionDataArray all{Condition(RELATION_EQUAL, 12345)};
    all.insert(all.end(), List.begin(), List.end());
    return all;
}

// Each result becomes "First..Last" in result order, space separated, so no results give an empty
// string.
QString Ranges(const TSearchResultHolder& Holder) {
    QStringList ranges;
    for (const TRecSearch& r : Holder.SearchResults()) {
        ranges << QStringLiteral("%1..%2").arg(r.First).arg(r.Last);
    }
    return ranges.join(' ');
}

// A fresh holder per call keeps earlier results out of the answer and leaves the recorder's own
// buffer results untouched.
QString Search(TRecorderRig& Rig, const TConditionDataArray& List, bool CheckAll) {
    TSearchResultHolder holder;
    Rig.Recorder->PerformSearch(List, CheckAll, false, &holder);
    return Ranges(holder);
}

TEST(RecorderSearch, ConditionsAndTheirRanges) {
    TRecorderRig rig;
    //                 0  1  2  3   4   5   6  7  8   9
    RecordBlocks(rig, {{1, 1, 1, 10, 11, 12, 1, 1, 13, 1}});
    struct TCase {
        const char* Name;
        TConditionDataArray List;
        bool CheckAll;
        const char* Expected;
    };
    // Trends compare a sample with both neighbours and need both, so the block's last sample,
    // index 9, never qualifies. For example, ascending holds at 3 because 1 < 10 < 11 and stops at
    // 5 because 12 is followed by 1. A tolerance of 1 makes the step 10 to 11 no change, so index
    // 4 becomes constant and index 3 no longer rises.
    const TCase cases[] = {
        {"greater: two runs", Conditions({Condition(RELATION_GREATER_THAN, 5)}), true, "3..5 8..8"},
        {"less: a run ending at the last sample", Conditions({Condition(RELATION_LESS_THAN, 5)}), true,
         "0..2 6..7 9..9"},
        {"equal compares exactly", Conditions({Condition(RELATION_EQUAL, 1)}), true, "0..2 6..7 9..9"},
        {"equal without tolerance", Conditions({Condition(RELATION_EQUAL, 1 + 1e-13)}), true, ""},
        {"differs", Conditions({Condition(RELATION_DIFFERS, 1)}), true, "3..5 8..8"},
        {"placeholder only, all", Conditions({}), true, "0..9"},
        {"placeholder only, any", Conditions({}), false, ""},
        {"all of two", Conditions({Condition(RELATION_GREATER_THAN, 5), Condition(RELATION_LESS_THAN, 12)}),
         true, "3..4"},
        {"any of two", Conditions({Condition(RELATION_GREATER_THAN, 12), Condition(RELATION_EQUAL, 10)}),
         false, "3..3 8..8"},
        {"constant needs both neighbours", Conditions({Condition(RELATION_CONSTANT, 0)}), true, "1..1"},
        {"not constant", Conditions({Condition(RELATION_NOT_CONSTANT, 0)}), true, "2..8"},
        {"ascending is rising", Conditions({Condition(RELATION_ASCENDING, 0)}), true, "3..4"},
        {"descending is falling", Conditions({Condition(RELATION_DESCENDING, 0)}), true, ""},
        {"not ascending", Conditions({Condition(RELATION_NOT_ASCENDING, 0)}), true, "1..2 5..8"},
        {"not descending", Conditions({Condition(RELATION_NOT_DESCENDING, 0)}), true, "1..8"},
        {"a tolerance makes steps of 1 constant", Conditions({Condition(RELATION_CONSTANT, 1)}), true,
         "1..1 4..4"},
        {"and no longer rising", Conditions({Condition(RELATION_ASCENDING, 1)}), true, ""},
    };
    // The streamed name labels a failing case, since all cases share one recording.
    for (const TCase& c : cases) {
        EXPECT_EQ(Search(rig, c.List, c.CheckAll), QString::fromLatin1(c.Expected)) << c.Name;
    }
}

TEST(RecorderSearch, TheDefaultToleranceIsRelative) {
    TRecorderRig rig;
    const double big = 1e6;
    // Sample 1 lies between values a relative 5e-13 apart and counts as constant; sample 2 sees a
    // relative step of 5e-12 and does not. Near zero, the step of 1e-13 around sample 6 counts as
    // none.
    RecordBlocks(rig, {{big, big * (1 + 5e-13), big, big * (1 + 5e-12), big, 0, 1e-13, 0}});
    EXPECT_EQ(Search(rig, Conditions({Condition(RELATION_CONSTANT, 0)}), true), "1..1 6..6");
    // Falling from big * (1 + 5E-12) to big is beyond the tolerance.
    EXPECT_EQ(Search(rig, Conditions({Condition(RELATION_NOT_CONSTANT, 0)}), true), "2..5");
}

TEST(RecorderSearch, NotANumberCountsAsUnordered) {
    TRecorderRig rig;
    // The NaN at index 1 satisfies less, greater and differs alike, while equal matches only the
    // two ordinary samples.
    RecordBlocks(rig, {{1, KNaN, 1}});
    EXPECT_EQ(Search(rig, Conditions({Condition(RELATION_LESS_THAN, 0)}), true), "1..1");
    EXPECT_EQ(Search(rig, Conditions({Condition(RELATION_GREATER_THAN, 5)}), true), "1..1");
    EXPECT_EQ(Search(rig, Conditions({Condition(RELATION_DIFFERS, 1)}), true), "1..1");
    EXPECT_EQ(Search(rig, Conditions({Condition(RELATION_EQUAL, 1)}), true), "0..0 2..2");
}

TEST(RecorderSearch, TrendsNeverAtTheStartOrABlocksEndAndRunsCrossBlocks) {
    TRecorderRig rig;
    RecordBlocks(rig, {{1, 2, 3}, {4, 5, 6}});
    ASSERT_EQ(RecorderLayout(*rig.Recorder), "[0+3 3+3]");
    // The last sample of a block has no next one; the first of the next block has the previous
    // block's last sample before it.
    EXPECT_EQ(Search(rig, Conditions({Condition(RELATION_ASCENDING, 0)}), true), "1..1 3..4");
    // Block ends qualify neither for a trend nor for its negation, so this is empty although no
    // sample falls.
    EXPECT_EQ(Search(rig, Conditions({Condition(RELATION_NOT_ASCENDING, 0)}), true), "");
    // One range spans both blocks when the condition holds on each side of the boundary.
    EXPECT_EQ(Search(rig, Conditions({Condition(RELATION_GREATER_THAN, 0)}), true), "0..5");

    // Across sets too.
    rig.Recorder->CurrentVariables()->SetChanged(true);
    // Marking the variables changed makes this block open a second set; the values 3 to 8 still
    // form the single range 2..7.
    RecordBlocks(rig, {{7, 8}});
    ASSERT_EQ(rig.Recorder->Buffer()->SetsCount(), 2);
    EXPECT_EQ(Search(rig, Conditions({Condition(RELATION_GREATER_THAN, 2)}), true), "2..7");
}

TEST(RecorderSearch, EmptyBufferAndBrokenConditions) {
    TFakePlatform platform;
    // A TCommon is made only when no global one exists, and is freed when the test ends.
    std::unique_ptr<TCommon> common = Common ? nullptr : std::make_unique<TCommon>();
    TRecorderRig rig;
    TDataRecorder& r = *rig.Recorder;
    // Searching an empty buffer with the last flag set yields no results and one warning beep.
    r.PerformSearch(Conditions({}), true, true);
    EXPECT_TRUE(r.Buffer()->SearchResults().empty());
    ASSERT_EQ(platform.WarningBeeps.size(), 1u);

    RecordBlocks(rig, {{1, 2}});
    // Relation 10 raises a programming error; a column of 7 or -1 raises out_of_range.
    EXPECT_THROW(r.PerformSearch(Conditions({Condition(static_cast<TRelationType>(10), 0)}), true, false),
                 EProgrammingError);
    EXPECT_THROW(r.PerformSearch(Conditions({Condition(RELATION_EQUAL, 1, 7)}), false, false),
                 std::out_of_range);
    EXPECT_THROW(r.PerformSearch(Conditions({Condition(RELATION_EQUAL, 1, -1)}), false, false),
                 std::out_of_range);
    // Every condition is evaluated, also once the result is settled.
    EXPECT_THROW(r.PerformSearch(Conditions({Condition(RELATION_EQUAL, 1), Condition(RELATION_EQUAL, 1, 7)}),
                                 false, false),
                 std::out_of_range);
}

TEST(RecorderSearch, IteratorPlacement) {
    TSearchResultHolder holder;
    EXPECT_EQ(holder.SearchAt(5).SearchIndex, -1);
    EXPECT_EQ(holder.SearchAt(5).Found.First, -1);
    holder.AddSearch({.First = 3, .Last = 5});
    holder.AddSearch({.First = 8, .Last = 8});
    holder.AddSearch({.First = 12, .Last = 20});
    const struct {
        int Position;
        int Index;
    } cases[] = {{0, 0}, {3, 0}, {5, 0}, {6, 0}, {8, 1}, {10, 1}, {12, 2}, {25, 2}};
    for (const auto& c : cases) {
        const TRecSearchIterator it = holder.SearchAt(c.Position);
        EXPECT_EQ(it.SearchIndex, c.Index) << c.Position;
        EXPECT_EQ(it.Found.First, holder.SearchResults()[static_cast<std::size_t>(c.Index)].First)
            << c.Position;
    }

    TRecSearchIterator it = holder.SearchAt(0);
    // The flag decides what a failed step does: false leaves the iterator as it was, true resets
    // it to index -1 with Found -1..-1, as the steps past the end show.
    EXPECT_FALSE(holder.SearchPrevious(it, false));
    EXPECT_EQ(it.SearchIndex, 0);
    EXPECT_TRUE(holder.SearchNext(it, true));
    EXPECT_TRUE(holder.SearchNext(it, true));
    EXPECT_EQ(it.Found.First, 12);
    EXPECT_FALSE(holder.SearchNext(it, false));
    EXPECT_EQ(it.SearchIndex, 2);
    EXPECT_FALSE(holder.SearchNext(it, true));
    EXPECT_EQ(it.SearchIndex, -1);
    EXPECT_EQ(it.Found.First, -1);
    EXPECT_EQ(it.Found.Last, -1);
    EXPECT_FALSE(holder.SearchNext(it, false));
    EXPECT_TRUE(holder.SearchResult(1, it, true));
    EXPECT_EQ(it.Found.Last, 8);
    EXPECT_FALSE(holder.SearchResult(3, it, false));
    EXPECT_EQ(it.SearchIndex, 1);
    // A negative index fails too and, with the flag set, resets the iterator.
    EXPECT_FALSE(holder.SearchResult(-1, it, true));
    EXPECT_EQ(it.SearchIndex, -1);
}

TEST(RecorderSearch, SteppingMovesTheViewsOrBeeps) {
    TFakePlatform platform;
    std::unique_ptr<TCommon> common = Common ? nullptr : std::make_unique<TCommon>();
    TRecorderRig rig;
    TDataRecorder& r = *rig.Recorder;
    QStringList heard;
    int token = 0;
    // The handler only records the message name, so the test can check which messages were posted.
    for (const char* name : {"REC_SEARCH_CLEAR", "REC_SEARCH_POS_CHANGE"}) {
        rig.Queue.Subscribe(
            QString::fromLatin1(name), false,
            TMessageHandler(&token, name, [&heard](const TMessageParams& p) { heard << p.MessageName(); }));
    }
    // Runs the queue timer once to deliver pending messages, then returns and clears what was
    // heard.
    const auto delivered = [&] {
        rig.Queue.TimerMessagesTimer();
        QStringList taken = heard;
        heard.clear();
        return taken;
    };
    RecordBlocks(rig, {{1, 9, 9, 1, 1, 9, 1, 1, 1, 9}});

    // Stepping before any search: the iterator is reset.
    EXPECT_FALSE(r.GoToSearchNextResult());
    // The beep carries the name of the method that failed.
    EXPECT_EQ(platform.WarningBeeps.size(), 1u);
    EXPECT_EQ(platform.WarningBeeps.back().first, QStringLiteral("GoToSearchNextResult"));

    // With the last flag set the search moves to the first result: index 0, the tracker on its
    // First sample 1, and one position message.
    r.PerformSearch(Conditions({Condition(RELATION_GREATER_THAN, 5)}), true, true);
    EXPECT_EQ(Ranges(*r.Buffer()), "1..2 5..5 9..9");
    EXPECT_EQ(r.CurrentSearchIdx(), 0);
    EXPECT_EQ(r.TrackerPosition(), 1);
    EXPECT_EQ(delivered(), QStringList{"REC_SEARCH_POS_CHANGE"});

    // Stepping back from the first result fails with a beep and posts nothing.
    EXPECT_FALSE(r.GoToSearchPreviousResult());
    EXPECT_EQ(platform.WarningBeeps.size(), 2u);
    EXPECT_EQ(r.CurrentSearchIdx(), 0);
    EXPECT_TRUE(delivered().isEmpty());

    EXPECT_TRUE(r.GoToSearchNextResult());
    EXPECT_EQ(r.TrackerPosition(), 5);
    EXPECT_EQ(delivered(), QStringList{"REC_SEARCH_POS_CHANGE"});
    EXPECT_TRUE(r.GoToSearchNextResult());
    EXPECT_EQ(r.TrackerPosition(), 9);
    EXPECT_FALSE(r.GoToSearchNextResult());
    EXPECT_EQ(r.CurrentSearchIdx(), 2);
    EXPECT_TRUE(r.GoToSearchPreviousResult());
    EXPECT_EQ(r.TrackerPosition(), 5);
    // Index 3 is past the three results; the failure keeps index 1 and is the fourth beep, after
    // stepping before any search, back at the start and forward at the end.
    EXPECT_FALSE(r.GoToSearchResult(3));
    EXPECT_EQ(r.CurrentSearchIdx(), 1);
    EXPECT_EQ(platform.WarningBeeps.size(), 4u);
    // The two successful moves since the last delivery arrive as a single position message.
    EXPECT_EQ(delivered(), QStringList{"REC_SEARCH_POS_CHANGE"});
    // The first step reaches index 2 and the second fails and beeps, so the expression is false.
    EXPECT_FALSE(r.GoToSearchNextResult() && r.GoToSearchNextResult());
    EXPECT_EQ(platform.WarningBeeps.size(), 5u);
    EXPECT_EQ(r.CurrentSearchIdx(), 2);
    EXPECT_EQ(delivered(), QStringList{"REC_SEARCH_POS_CHANGE"});

    // The iterator the views walk with.
    TRecSearchIterator it = r.SearchIteratorAt(6);
    // Position 6 lies in the gap after 5..5, so the iterator takes that result; stepping past 9..9
    // resets it.
    EXPECT_EQ(it.SearchIndex, 1);
    r.SearchIteratorNext(it);
    EXPECT_EQ(it.Found.First, 9);
    r.SearchIteratorNext(it);
    EXPECT_EQ(it.SearchIndex, -1);

    // A second search without clearing adds to the results.
    r.PerformSearch(Conditions({Condition(RELATION_LESS_THAN, 0)}), false, false);
    // No RPM value is negative, so nothing is added and the three earlier results remain.
    EXPECT_EQ(r.Buffer()->SearchResults().size(), 3u);
    r.ClearSearchResults(true);
    // Clearing also resets the current index to -1 and posts one clear message.
    EXPECT_TRUE(r.Buffer()->SearchResults().empty());
    EXPECT_EQ(r.CurrentSearchIdx(), -1);
    EXPECT_EQ(delivered(), QStringList{"REC_SEARCH_CLEAR"});
}

}  // namespace
