/*
 * Checks the plug-in list against two small sources: a table of two filters and a catalog of five
 * plug-ins. The fixture creates and fills a fresh list before each of its tests, so the tests can
 * name descriptors by index: 0 and 1 are the filters, 2 to 6 the plug-ins. Look-ups are compared
 * by pointer with At(), which shows that a search hands out the list's own descriptor. The
 * program-wide list and the table of APIs are checked apart from that list.
 */
#include "plumeengine/videopluginlist.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/vocabulary/results.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "plumeengine/tests/plugintables.h"

namespace {

using plume_test::FilterTable;
using plume_test::PlumeCatalog;
using plume_test::TestClsid;

// {0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}: the CLSID of an old filter a plug-in takes over.
constexpr GUID kOldFilter = {0x0f1e2d3c, 0x4b5a, 0x6978, {0x87, 0x96, 0xa5, 0xb4, 0xc3, 0xd2, 0xe1, 0xf0}};

class VideoPlugInListTest : public ::testing::Test {
 protected:
  // Two entries share the id glow1 but differ in context, so a search by id has to use the kind to
  // tell them apart.
  VideoPlugInListTest()
      : catalog({{L"glow1", kPlumeContextFilter, {}},
                 {L"glow1", kPlumeContextTransition, {}},
                 {L"abc", kPlumeContextGenerator, {kOldFilter}},
                 {L"Comp", kPlumeContextCompositor, {}},
                 {L"paint", kPlumeContextPaint, {kOldFilter}}}) {
    filters.Add(TestClsid(1), 2, kQzVideoFilterFloatPixels, L"Sharpen");
    filters.Add(TestClsid(2), 5, 0, L"Iris Wipe");
    // These slots hold no plug-in. Fill must skip them, or the list would not come to 2 + 5 = 7
    // entries and the indexes used in the tests would not hold.
    catalog.nullSlots = 2;
  }
  // The ASSERT macros return from the enclosing function, which does not work in a constructor, so
  // the list is built here. When one fails, gtest skips the test body, and no test runs on a
  // half-built list.
  void SetUp() override {
    ASSERT_EQ(list.Create(), S_OK);
    ASSERT_EQ(list.Fill(filters.Table(), &catalog), S_OK);
  }
  // Uses EXPECT because ASSERT needs a function that returns void. The buffer starts zeroed, so
  // there is a terminated string to return even if nothing gets written.
  std::wstring Id(const VideoPlugInDescriptor* d) {
    wchar_t text[kVideoPlugInIdChars] = {};
    EXPECT_EQ(d->GetIdString(text, kVideoPlugInIdChars), S_OK);
    return text;
  }
  FilterTable filters;
  PlumeCatalog catalog;
  // Declared last and therefore destroyed first, while the table and the catalog it was filled
  // from still exist.
  VideoPlugInList list;
};

TEST_F(VideoPlugInListTest, FiltersComeFirstThenTheOwnPlugInsAndNullPlugInsAreLeftOut) {
  // Stops the test on a wrong count, since the rows below are matched by index.
  ASSERT_EQ(list.Count(), 7);
  const VideoPlugInApi* dxt = &kVideoPlugInApiDXTransform;
  const VideoPlugInApi* plume = &kVideoPlugInApiPlume;
  // The rows stand in the order of filling: the filters in table order, then the plug-ins in
  // catalog order. A plug-in of kind 0, such as paint, is listed like the others.
  const struct {
    const VideoPlugInApi* api;
    int32_t kind;
    const wchar_t* id;
  } rows[] = {{dxt, 2, L"{5E6F7A8B-0002-4C3D-9E1F-000000000001}"},
              {dxt, 5, L"{5E6F7A8B-0002-4C3D-9E1F-000000000002}"},
              {plume, 2, L"{Plume:glow1}"},
              {plume, 5, L"{Plume:glow1}"},
              {plume, 11, L"{Plume:abc}"},
              {plume, 3, L"{Plume:Comp}"},
              {plume, 0, L"{Plume:paint}"}};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const VideoPlugInDescriptor* d = list.At(i);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(&d->Api(), rows[i].api);
    EXPECT_EQ(d->GetKind(), rows[i].kind);
    EXPECT_EQ(Id(d), rows[i].id);
    // Exactly one of the two source pointers is set, and the descriptor's API decides which.
    EXPECT_EQ(d->Filter() != nullptr, rows[i].api == dxt);
    EXPECT_EQ(d->PlumePlugIn() != nullptr, rows[i].api == plume);
  }
  // With seven entries the valid indexes are 0 to 6, so 7 is the first one past the end. Both
  // sides of the range answer null.
  EXPECT_EQ(list.At(7), nullptr);
  EXPECT_EQ(list.At(-1), nullptr);
}

// Four contexts have a kind of their own and the other four share 0, so kind 0 does not tell which
// context a plug-in has.
TEST_F(VideoPlugInListTest, ContextsGiveTheKinds) {
  const struct {
    PlumeContext context;
    int32_t kind;
  } cases[] = {{kPlumeContextFilter, 2},  {kPlumeContextCompositor, 3}, {kPlumeContextTransition, 5},
               {kPlumeContextGenerator, 11}, {kPlumeContextGeneral, 0},  {kPlumeContextRetimer, 0},
               {kPlumeContextPaint, 0},   {kPlumeContextMultiple, 0}};
  for (const auto& c : cases) EXPECT_EQ(VideoPlugIn_KindOfContext(c.context), c.kind) << c.context;
}

TEST_F(VideoPlugInListTest, FindByIdAnswersEachFormOfId) {
  const struct {
    const wchar_t* id;
    int32_t kind;
    int expected;  // index in the list, -1 for nothing
  } cases[] = {
      {L"{Plume:glow1}", 2, 2},   // the filter context of glow1
      {L"{Plume:glow1}", 5, 3},   // its transition context
      {L"{Plume:glow1}", 11, -1}, // no generator context
      {L"{Plume:Glow1}", 2, -1},  // identifiers count case
      {L"{Plume:glow}", 2, -1},   // no prefix matches
      {L"{Plume:glow12}", 2, -1},
      {L"{Plume:abc}", 11, 4},
      {L"{Plume:}", 2, -1},       // nothing after the prefix
      {L"{Plume:", 2, -1},
      {L"{5E6F7A8B-0002-4C3D-9E1F-000000000002}", 2, 1},  // CLSIDs do not compare the kind
      {L"{5e6f7a8b-0002-4c3d-9e1f-000000000001}", 0, 0},  // lower case is a CLSID too
      {L"{5E6F7A8B-0002-4C3D-9E1F-000000000009}", 2, -1}, // a CLSID no filter has
      {L"Iris Wipe", 5, 1},       // a filter's display name
      {L"iris wipe", 5, -1},      // in another case
      {L"Iris", 5, -1},
      {L"", 2, -1},
  };
  for (const auto& c : cases) {
    const VideoPlugInDescriptor* found = list.FindById(c.id, c.kind);
    // An expected index of -1 stands for null. For example, {Plume:glow1} with kind 5 must give
    // the descriptor at index 3, not the one at index 2 with the same id.
    EXPECT_EQ(found, c.expected < 0 ? nullptr : list.At(c.expected)) << c.id << " kind " << c.kind;
  }
  EXPECT_EQ(list.FindById(nullptr, 2), nullptr);
}

TEST_F(VideoPlugInListTest, ClsidAndUpliftLookUpsFindTheFirstMatchOfTheirApi) {
  EXPECT_EQ(list.FindByClsid(TestClsid(2)), list.At(1));
  EXPECT_EQ(list.FindByClsid(TestClsid(3)), nullptr);
  // abc and paint both take over the old filter: the first one answers.
  EXPECT_EQ(list.FindByUpliftGuid(kOldFilter), list.At(4));
  // A filter's own CLSID is not an uplift GUID.
  EXPECT_EQ(list.FindByUpliftGuid(TestClsid(1)), nullptr);
}

// A size of zero or less comes back as the return value itself. Size 0 therefore reads as S_OK
// although no text was written, while -3 is negative and counts as a failure.
TEST_F(VideoPlugInListTest, IdStringsHonourTheBufferSize) {
  const VideoPlugInDescriptor* abc = list.At(4);
  wchar_t text[8] = {L'x', 0};
  EXPECT_EQ(abc->GetIdString(text, 0), 0);
  EXPECT_EQ(abc->GetIdString(text, -3), -3);
  EXPECT_EQ(text[0], L'x');  // nothing written
  // Eight characters hold the seven of the prefix and the terminator. The text is cut there but
  // still terminated, and the error code is what tells the caller so.
  EXPECT_EQ(abc->GetIdString(text, 8), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_STREQ(text, L"{Plume:");
  // The id has 11 characters, so 12 with the terminator is the smallest size that succeeds.
  wchar_t exact[12] = {};
  EXPECT_EQ(abc->GetIdString(exact, 12), S_OK);
  EXPECT_STREQ(exact, L"{Plume:abc}");
}

TEST_F(VideoPlugInListTest, AnEmptyOrMissingSourceGivesOnlyTheOtherOnes) {
  VideoPlugInList onlyFilters;
  ASSERT_EQ(onlyFilters.Create(), S_OK);
  // A null catalog is accepted and adds nothing, which leaves the two filters.
  ASSERT_EQ(onlyFilters.Fill(filters.Table(), nullptr), S_OK);
  EXPECT_EQ(onlyFilters.Count(), 2);
  EXPECT_EQ(onlyFilters.FindById(L"{Plume:abc}", 11), nullptr);
  // Fill needs Create first and reports its absence with an error. A search on such a list simply
  // finds nothing.
  VideoPlugInList notCreated;
  EXPECT_EQ(notCreated.Fill(filters.Table(), &catalog), QZ_E_NOLIST);
  EXPECT_EQ(notCreated.FindById(L"Iris Wipe", 5), nullptr);
}

TEST_F(VideoPlugInListTest, TheProgramWideListLivesFromStartupToShutdown) {
  // This state belongs to the process, not to the fixture, so the check also relies on no earlier
  // test having left a list behind.
  EXPECT_EQ(VideoPlugInList_Get(), nullptr);
  ASSERT_EQ(VideoPlugInList_Startup(filters.Table(), &catalog), S_OK);
  ASSERT_NE(VideoPlugInList_Get(), nullptr);
  EXPECT_EQ(VideoPlugInList_Get()->Count(), 7);
  // S_FALSE is a success code, so a caller that tests with SUCCEEDED accepts a second startup. The
  // count of 7 shows that the entries were not added twice.
  EXPECT_EQ(VideoPlugInList_Startup(filters.Table(), &catalog), S_FALSE);  // built once
  EXPECT_EQ(VideoPlugInList_Get()->Count(), 7);
  VideoPlugInList_Shutdown();
  EXPECT_EQ(VideoPlugInList_Get(), nullptr);
}

TEST(VideoPlugInApiTable, EachApiIsOneCompleteRowAndIdsAndRecordsFindTheirApi) {
  ASSERT_EQ(VideoPlugInApi_Count(), 2);
  EXPECT_EQ(VideoPlugInApi_At(0), &kVideoPlugInApiDXTransform);  // the order the list is filled in
  EXPECT_EQ(VideoPlugInApi_At(1), &kVideoPlugInApiPlume);
  EXPECT_EQ(VideoPlugInApi_At(2), nullptr);
  EXPECT_EQ(VideoPlugInApi_At(-1), nullptr);
  for (int i = 0; i < VideoPlugInApi_Count(); ++i) {
    const VideoPlugInApi& api = *VideoPlugInApi_At(i);
    SCOPED_TRACE(i);
    ASSERT_NE(api.name, nullptr);
    // These operations are required of each row, so callers may use them without a null check. The
    // optional ones are tied to capability bits below.
    EXPECT_TRUE(api.classCount && api.newDescriptor && api.kind && api.idString && api.displayName &&
                api.classFlags && api.findById && api.createInstance && api.readRecord);
    // A capability comes with its operations.
    EXPECT_EQ(api.readTakenOver != nullptr, (api.capabilities & kVideoPlugInApiTakesOverRecords) != 0);
    EXPECT_EQ(api.takesOver != nullptr, (api.capabilities & kVideoPlugInApiTakesOverRecords) != 0);
    // The API that reads other records has no claim function, because it takes what no other row
    // claims. In the same way, the API with CLSID ids has no prefix.
    EXPECT_EQ(api.claimsRecord == nullptr, (api.capabilities & kVideoPlugInApiReadsOtherRecords) != 0);
    EXPECT_EQ(api.idPrefix == nullptr, (api.capabilities & kVideoPlugInApiClsidIds) != 0);
  }
  EXPECT_STREQ(kVideoPlugInApiDXTransform.name, L"DirectX Transform");
  EXPECT_STREQ(kVideoPlugInApiPlume.name, L"Plume");
  // The prefix picks the API before any CLSID or display-name reading.
  EXPECT_EQ(VideoPlugInApi_ForId(L"{Plume:glow1}"), &kVideoPlugInApiPlume);
  // The bare prefix is enough to choose the API, even though no plug-in has such an id. Without
  // the colon, the text falls to the filters' API.
  EXPECT_EQ(VideoPlugInApi_ForId(L"{Plume:"), &kVideoPlugInApiPlume);
  EXPECT_EQ(VideoPlugInApi_ForId(L"{Plume"), &kVideoPlugInApiDXTransform);
  EXPECT_EQ(VideoPlugInApi_ForId(L"{5E6F7A8B-0002-4C3D-9E1F-000000000001}"), &kVideoPlugInApiDXTransform);
  EXPECT_EQ(VideoPlugInApi_ForId(L"Iris Wipe"), &kVideoPlugInApiDXTransform);
  EXPECT_EQ(VideoPlugInApi_ForId(nullptr), nullptr);
  // Records: the Plume head by its size and GUID together; any other to the filters' reader.
  EXPECT_EQ(VideoPlugInApi_ForRecord(kPlumeInstanceRecordSize, kPlumeInstanceRecordGuid), &kVideoPlugInApiPlume);
  EXPECT_EQ(VideoPlugInApi_ForRecord(kPlumeInstanceRecordSize + 4, kPlumeInstanceRecordGuid),
            &kVideoPlugInApiDXTransform);
  EXPECT_EQ(VideoPlugInApi_ForRecord(kPlumeInstanceRecordSize, TestClsid(1)), &kVideoPlugInApiDXTransform);
}

TEST_F(VideoPlugInListTest, AFiltersNameAndClassFlagsComeFromItsRecord) {
  filters.Add(TestClsid(3), 2, 0x400, L"{Plume:glow1}");  // a thread-safe filter named like a plug-in's id
  // The fixture's list was filled before the third filter was added, so a new one is needed. The
  // extra filter moves each plug-in up by one: glow1 with kind 2 goes from index 2 to 3.
  VideoPlugInList more;
  ASSERT_EQ(more.Create(), S_OK);
  ASSERT_EQ(more.Fill(filters.Table(), &catalog), S_OK);
  EXPECT_STREQ(more.At(0)->GetName(), L"Sharpen");
  EXPECT_EQ(more.At(0)->ClassFlags(), kVideoPlugInClassSerialRender | kVideoPlugInClassFloatPixels);
  // A record with flags 0 still gives serial rendering. That is the default, and 0x400 in the next
  // record removes it.
  EXPECT_EQ(more.At(1)->ClassFlags(), kVideoPlugInClassSerialRender);
  EXPECT_EQ(more.At(2)->ClassFlags(), 0u);
  // The id names the plug-in, not the filter of that display name.
  EXPECT_EQ(more.FindById(L"{Plume:glow1}", 2), more.At(3));
}

}  // namespace
