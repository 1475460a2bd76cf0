// Searching media by field and condition, over items filled from real files.
#include <gtest/gtest.h>

#include "mediapool/binnode.h"
#include "mediapool/bintreemenu.h"
#include "mediapool/mediapoolcommands.h"
#include "mediapool/mediapoolwindow.h"
#include "mediapool/mediapoolitem.h"
#include "mediapool/mediasearch.h"
#include "mediapool/tests/poolfixture.h"

namespace {

// A bare number is taken as bytes, and unit letters match in either case. A KB is 1024 bytes, but
// the larger units step by 1000: 1.5 mb is 1.5 * 1000 * 1024 = 1536000, and 2 Gb is 2 * 1000 *
// 1000 * 1024 = 2048000000, which still fits a signed 32-bit integer.
TEST(MediaSearchSizes, SizeTextsCountInThousandsOfKilobytes) {
  EXPECT_EQ(MediaSearch_ParseSize(L"300"), 300);
  EXPECT_EQ(MediaSearch_ParseSize(L"12 KB"), 12 * 1024);
  EXPECT_EQ(MediaSearch_ParseSize(L"1.5 mb"), 1536000);
  EXPECT_EQ(MediaSearch_ParseSize(L"2 Gb"), 2048000000);
}

// Zero and negative rates give an empty text. The limit itself still reads in kilobits, 250000 * 8
// / 1000 = 2000; one byte more switches to millions of bytes, 250001 / 1000000, cut to three
// decimals.
TEST(MediaDataRates, KilobitsUpTo250000BytesASecondThenMegabytes) {
  EXPECT_EQ(MediaPool_FormatDataRate(0), L"");
  EXPECT_EQ(MediaPool_FormatDataRate(-5), L"");
  EXPECT_EQ(MediaPool_FormatDataRate(250000), L"2000 Kbps");
  EXPECT_EQ(MediaPool_FormatDataRate(250001), L"0.250 MB/s");
}

// Fills a project with three sounds and two stills that differ in name, length, rate, channels and
// size, so that a query can single out one of them. Found runs criteria straight against the media
// list, without the pool window; the later tests go through the pool's own search.
class SearchTest : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    Import(Wav(L"Interview One.wav", 48000, 2, 48000 * 3));  // 3 s stereo
    // The small initial, next to the capital in the name above, shows that name searches ignore
    // case.
    Import(Wav(L"interview two.wav", 22050, 1, 22050));      // 1 s mono
    Import(Wav(L"Ambience.wav", 44100, 2, 44100 * 10));      // 10 s
    Import(Png(L"Title Card.png", 320, 240));
    Import(Png(L"thumb.png", 16, 16));
    comment_ = nullptr;
    // One medium alone gets a comment and another alone a tape name, so a query on either field
    // has exactly one right answer.
    project->mediaList.ForEach(
        [](QZMEDIA* m, void* self) {
          if (std::wstring(m->path).find(L"Ambience") != std::wstring::npos) m->SetComment(L"room tone, hall B");
          if (std::wstring(m->path).find(L"thumb") != std::wstring::npos) m->SetTapeName(L"REEL 7");
          (void)self;
        },
        this);
  }
  // The names the criteria find, in the media list's order of names.
  std::wstring Found(const MediaSearchCriteria& c) {
    // The callback below captures nothing, so it reaches the criteria through this member. The
    // pointer is good only while the caller's criteria live, that is, during this call.
    criteria_ = &c;
    std::vector<std::wstring> names;
    project->mediaList.ForEach(
        [](QZMEDIA* m, void* context) {
          auto* self = static_cast<std::pair<SearchTest*, std::vector<std::wstring>*>*>(context);
          // A new item is filled for each medium, so no text of the previous one can leak into the
          // match.
          MediaPoolItem item;
          MediaPoolItem_Fill(&item, m, self->first->project);
          if (MediaSearch_Matches(item, *self->first->criteria_)) self->second->push_back(item.text[kColName]);
        },
        &(pair_ = {this, &names}));
    // The comparison goes by character code, with capitals before small letters: "Title Card.png"
    // comes before "thumb.png". Expected results must be written in that order.
    std::sort(names.begin(), names.end());
    std::wstring all;
    // A bar cannot occur in a Windows file name, so the joined text can be split again without
    // doubt. No match gives an empty text.
    for (const std::wstring& n : names) all += (all.empty() ? L"" : L"|") + n;
    return all;
  }
  const MediaSearchCriteria* criteria_ = nullptr;
  // A member because the callback needs the address of something that outlives the expression. Its
  // second pointer refers to a local of Found and is stale once Found returns.
  std::pair<SearchTest*, std::vector<std::wstring>*> pair_;
  const wchar_t* comment_ = nullptr;
};

TEST_F(SearchTest, QueriesFindTheRightMedia) {
  // The between condition takes its bounds from start and end and leaves text empty; the other
  // conditions use text alone.
  struct Query {
    int field;
    int condition;
    const wchar_t* text;
    const wchar_t* start;
    const wchar_t* end;
    const wchar_t* found;
  };
  // The length rows rest on sounds of 1, 3 and 10 s: between 2 and 11 s keeps the last two, and
  // less than 2 s keeps the first.
  const Query queries[] = {
      {0, kSearchContains, L"interview", L"", L"", L"Interview One.wav|interview two.wav"},
      {0, kSearchNotContains, L"interview", L"", L"", L"Ambience.wav|Title Card.png|thumb.png"},
      {kMediaSearchAllFields, kSearchContains, L"hall b", L"", L"", L"Ambience.wav"},
      {8, kSearchContains, L"reel", L"", L"", L"thumb.png"},
      {1, kSearchContains, L"", L"", L"", L"Ambience.wav"},  // a comment that is set
      {7, kSearchGreater, L"0:00:02", L"", L"", L"Ambience.wav|Interview One.wav"},
      {7, kSearchLess, L"2", L"", L"", L"interview two.wav"},  // stills have no length worth keeping
      {7, kSearchEqual, L"0:00:01.000", L"", L"", L"interview two.wav"},
      {7, kSearchBetween, L"", L"0:00:02", L"0:00:11", L"Ambience.wav|Interview One.wav"},
      {15, kSearchEqual, L"22050", L"", L"", L"interview two.wav"},
      {15, kSearchGreater, L"40000", L"", L"", L"Ambience.wav|Interview One.wav"},
      {17, kSearchEqual, L"1", L"", L"", L"interview two.wav"},
      {22, kSearchContains, L"320x240", L"", L"", L"Title Card.png"},
      {9, kSearchLess, L"1 KB", L"", L"", L"thumb.png"},
      {9, kSearchGreater, L"1000 KB", L"", L"", L"Ambience.wav"},
      {15, kSearchEqual, L"abc", L"", L"", L""},  // no digit: nothing matches
      {3, kSearchContains, L"PNG", L"", L"", L"Title Card.png|thumb.png"},
  };
  for (const Query& q : queries) {
    const MediaSearchCriteria c = MediaSearch_Make(q.field, q.condition, q.text, q.start, q.end);
    std::wstring found = Found(c);
    // Lengths of stills are whatever the reader says; leave them out of the length queries.
    if (q.field == 7) {
      std::wstring kept;
      size_t at = 0;
      // With "Ambience.wav|thumb.png" the first bar is at 12, so the first name is kept, at moves
      // to 13, and the still is dropped as the last name. An empty text passes once with an empty
      // name and stops.
      while (at <= found.size()) {
        const size_t bar = found.find(L'|', at);
        const std::wstring name = found.substr(at, bar == std::wstring::npos ? std::wstring::npos : bar - at);
        if (!name.empty() && name.find(L".png") == std::wstring::npos) kept += (kept.empty() ? L"" : L"|") + name;
        if (bar == std::wstring::npos) break;
        at = bar + 1;
      }
      found = kept;
    }
    // The query texts are plain ASCII, so narrowing them character by character loses nothing.
    EXPECT_EQ(found, q.found) << "field " << q.field << " condition " << q.condition << " text '"
                              << std::string(q.text, q.text + wcslen(q.text)) << "'";
  }
}

TEST_F(SearchTest, ASearchMakesAResultsNodeThatSavesAsABin) {
  ClickTreeItem(TreeItemNamed(L"All Media"));
  // Taken before the search, to show later that the results node hangs in the pool's tree only and
  // not among the project's bins.
  const std::string bins = TreeText(Root());
  const MediaSearchCriteria c = MediaSearch_Make(0, kSearchContains, L"interview");
  EXPECT_EQ(MediaPool_Search(pool, c, L"interview"), 2);
  MediaBinNode* node = MediaPool_SelectedNode(pool);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->kind, kBinNodeSearch);
  EXPECT_STREQ(node->name, L"Search Results: interview");
  MediaPool_SetViewMode(pool, kPoolViewDetails);
  EXPECT_EQ(Rows(), 2);
  EXPECT_EQ(TreeText(Root()), bins) << "results stay out of the bins";
  ASSERT_NE(BinNode_SaveSearchAsBin(project, node), nullptr);
  // Saving appends the new bin, so it is the last child of the root.
  const MediaBinEntry* saved = MediaBins_ChildAt(Root(), MediaBins_ChildCount(Root()) - 1);
  ASSERT_EQ(saved->kind, kMediaBinKindBin);
  EXPECT_EQ(MediaBins_ChildCount(saved), 2);
}

TEST_F(SearchTest, ASearchThatFindsNothingAddsNoResultsNode) {
  ClickTreeItem(TreeItemNamed(L"All Media"));
  const size_t before = pool->nodes->children.size();
  EXPECT_EQ(MediaPool_Search(pool, MediaSearch_Make(0, kSearchContains, L"no such clip"), L"no such clip"), 0);
  EXPECT_EQ(pool->nodes->children.size(), before) << "no results node";
  EXPECT_EQ(TreeItemNamed(L"Search Results: no such clip"), nullptr);
}

// The bin tree's menu: which commands each kind of item takes.
TEST_F(SearchTest, TheTreeMenuOffersEachKindOfItemItsCommands) {
  ASSERT_EQ(MediaPool_Search(pool, MediaSearch_Make(0, kSearchContains, L"interview"), L"interview"), 2);
  struct Case {
    const MediaBinNode* node;
    const char* kind;
    bool newBin, saveAsBin, remove, rename;
  };
  // A search that finds something selects its results node, which is how the test gets hold of it.
  const MediaBinNode* results = MediaPool_SelectedNode(pool);
  MediaBinNode* binsRoot = BinNode_FindBinsRoot(pool->nodes);
  const Case cases[] = {
      {binsRoot, "the bins", true, false, false, false},
      {results, "search results", false, true, true, false},
      {pool->nodes->children.front(), "all media", false, false, false, false},
      {nullptr, "no item", false, false, false, false},
  };
  for (const Case& c : cases) {
    // Even a null node yields a menu. The caller owns it, so each round destroys its own.
    HMENU menu = MediaPoolTree_BuildMenu(c.node);
    ASSERT_NE(menu, nullptr);
    // For a command the menu lacks, GetMenuState returns -1, which has the grayed bit set; a
    // missing command therefore counts as not enabled.
    auto enabled = [&](UINT command) { return (GetMenuState(menu, command, MF_BYCOMMAND) & MF_GRAYED) == 0; };
    EXPECT_EQ(enabled(kPoolCmdNewBin), c.newBin) << c.kind;
    EXPECT_EQ(enabled(kPoolCmdSaveSearchAsBin), c.saveAsBin) << c.kind;
    EXPECT_EQ(enabled(kPoolCmdDeleteBin), c.remove) << c.kind;
    EXPECT_EQ(enabled(kPoolCmdRenameBin), c.rename) << c.kind;
    EXPECT_TRUE(enabled(kPoolCmdSearch)) << c.kind << ": searching is always offered";
    DestroyMenu(menu);
  }
}

TEST_F(SearchTest, SaveAsBinTurnsTheSelectedResultsIntoABinAndTheResultsGo) {
  ASSERT_EQ(MediaPool_Search(pool, MediaSearch_Make(0, kSearchContains, L"interview"), L"interview"), 2);
  // The count before saving is also the index the appended bin will have.
  const int bins = MediaBins_ChildCount(Root());
  EXPECT_EQ(MediaPool_RunCommand(pool, kPoolCmdSaveSearchAsBin), S_OK);
  EXPECT_EQ(TreeItemNamed(L"Search Results: interview"), nullptr) << "the results node went";
  ASSERT_EQ(MediaBins_ChildCount(Root()), bins + 1);
  const MediaBinEntry* saved = MediaBins_ChildAt(Root(), bins);
  EXPECT_EQ(MediaBins_ChildCount(saved), 2);
  const MediaBinNode* selected = MediaPool_SelectedNode(pool);
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->data, saved) << "the new bin is selected";
  EXPECT_EQ(MediaPool_RunCommand(pool, kPoolCmdSaveSearchAsBin), S_FALSE) << "a bin is no search results";
}

}  // namespace

// A time typed into a search is read in the program's time format; text that
// format does not read is still taken as hours, minutes and seconds.
TEST_F(SearchTest, TimesAreReadInTheProgramTimeFormat) {
  // At 48000 samples a second, 96000 samples are 2 s, which the 3 s and 10 s sounds exceed.
  const struct {
    int32_t format;
    int condition;
    const wchar_t* text;
    const wchar_t* found;
  } cases[] = {
      {kTimeFormatSamples, kSearchEqual, L"48000", L"interview two.wav"},  // 1 s at the format's rate
      {kTimeFormatSamples, kSearchGreater, L"96000", L"Ambience.wav|Interview One.wav"},
      {kTimeFormatTimeAndFrames, kSearchEqual, L"00:00:03:00", L"Interview One.wav"},
      {kTimeFormatTimeAndFrames, kSearchLess, L"00:00:02:15", L"interview two.wav"},
      {kTimeFormatTimeAndFrames, kSearchGreater, L"0:00:05.000", L"Ambience.wav"},  // the old form
  };
  // Typed sample counts go by this rate and not the file's own: 48000 finds the 1 s sound recorded
  // at 22050 Hz.
  g_appPrefs.defaultTime.sampleRate = 48000;
  for (const auto& c : cases) {
    g_appPrefs.defaultTime.timeFormat = c.format;
    // The format is set before the criteria are made and matched. The temporary criteria live
    // until this statement ends, long enough for Found.
    std::wstring found = Found(MediaSearch_Make(7, c.condition, c.text, L"", L""));
    // Stills' lengths are whatever the reader says; leave them out.
    std::wstring kept;
    for (size_t at = 0; at <= found.size();) {
      const size_t bar = found.find(L'|', at);
      const std::wstring name = found.substr(at, bar == std::wstring::npos ? std::wstring::npos : bar - at);
      if (!name.empty() && name.find(L".png") == std::wstring::npos) kept += (kept.empty() ? L"" : L"|") + name;
      if (bar == std::wstring::npos) break;
      at = bar + 1;
    }
    found = kept;
    EXPECT_EQ(found, c.found) << "format " << c.format << ", '" << std::string(c.text, c.text + wcslen(c.text)) << "'";
  }
}
