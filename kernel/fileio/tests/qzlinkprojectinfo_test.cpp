/*
 * Checks the link record CQzLinkProjectInfo in memory and on its way through streams. Setters fill
 * the record, getters return its blocks with sizes in bytes, and assignment shares the blocks
 * while the original keeps the duty of releasing them. For the transfer,
 * ProjectLink_WriteItemToStream writes one item to a stream, LinkSource serves stored bytes as
 * fresh streams, and ProjectLinkReadMeta_LoadInfo rebuilds a record from them. A load clears what
 * the record held before, and one bad item makes the whole load fail.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <objbase.h>

#include "kernel/fileio/qzlinkprojectinfo.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/vocabulary/results.h"

namespace {

const GUID kRenderer = {0x1234ABCD, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

TEST(LinkProjectInfoTest, FieldsGoInAndComeBack) {
  CQzLinkProjectInfo info;
  ASSERT_EQ(info.SetVersion(3), S_OK);
  ASSERT_EQ(info.SetProjectPath(L"C:\\Songs\\m\u00e9lange.tav"), S_OK);
  ASSERT_EQ(info.SetCommandLine(L"-render"), S_OK);
  ASSERT_EQ(info.SetRendererGuid(kRenderer), S_OK);
  ASSERT_EQ(info.SetTemplateName(L"1080p"), S_OK);
  // The zero in the middle would cut the block short if it were handled as text, so the size given
  // must decide its length.
  const BYTE blob[] = {1, 2, 3, 0, 5};
  ASSERT_EQ(info.SetTemplateData(blob, sizeof(blob)), S_OK);
  ASSERT_EQ(info.SetProjectData(blob, 3), S_OK);
  EXPECT_EQ(info.GetVersion(), 3u);
  EXPECT_STREQ(info.GetCommandLineW(), L"-render");
  // Text sizes are in bytes and include the terminator: seven characters and one more make 8.
  EXPECT_EQ(info.GetCommandLineSize(), 8 * sizeof(wchar_t));
  EXPECT_EQ(*info.GetRendererGuid(), kRenderer);
  EXPECT_EQ(info.GetTemplateDataSize(), sizeof(blob));
  EXPECT_EQ(std::memcmp(info.GetTemplateData(), blob, sizeof(blob)), 0);
  EXPECT_EQ(info.GetProjectDataSize(), 3u);
  EXPECT_EQ(info.GetAppTemplateData(), nullptr);
  EXPECT_EQ(info.GetAppTemplateDataSize(), 0u);

  wchar_t path[MAX_PATH];
  EXPECT_EQ(info.GetProjectPath(path, MAX_PATH), S_OK);
  EXPECT_STREQ(path, L"C:\\Songs\\m\u00e9lange.tav");
  // Room for six characters holds five and the terminator. The path is cut but still terminated,
  // and the error result tells the caller about the cut.
  wchar_t small[6];
  EXPECT_EQ(info.GetProjectPath(small, 6), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_STREQ(small, L"C:\\So");
  EXPECT_EQ(info.GetProjectPath(nullptr, 6), E_POINTER);
  EXPECT_EQ(info.GetProjectPath(path, 0), E_INVALIDARG);

  // Setting null clears an item: its pointer becomes null and its size 0.
  ASSERT_EQ(info.SetTemplateName(nullptr), S_OK);
  EXPECT_EQ(info.GetTemplateName(), nullptr);
  EXPECT_EQ(info.GetTemplateNameSize(), 0u);
  // After Init() the missing path gives S_FALSE, a success code, so a caller that tests only for
  // failure would not notice that there is no path.
  ASSERT_EQ(info.Init(), S_OK);
  EXPECT_EQ(info.GetProjectPath(path, MAX_PATH), S_FALSE);
  EXPECT_EQ(info.GetVersion(), 0u);
}

TEST(LinkProjectInfoTest, ACopySharesTheBlocksAndOnlyTheOriginalReleasesThem) {
  // Allocated with new so that the test decides when the original is destroyed, which has to be
  // after the copy is gone.
  auto* original = new CQzLinkProjectInfo;
  ASSERT_EQ(original->SetProjectPath(L"D:\\a.tav"), S_OK);
  ASSERT_EQ(original->SetCreatorAppInfo(L"Tavro"), S_OK);
  {
    // The inner scope ends the copy's life, destructor included, before the original's blocks are
    // read again below.
    CQzLinkProjectInfo copy;
    copy = *original;
    EXPECT_EQ(copy.GetProjectPath(), original->GetProjectPath()) << "shared, not duplicated";
    EXPECT_EQ(copy.GetCreatorAppInfo(), original->GetCreatorAppInfo());
    copy.FreeMemory();  // the copy releases nothing
    EXPECT_EQ(copy.GetProjectPath(), nullptr);
  }
  EXPECT_STREQ(original->GetProjectPath(), L"D:\\a.tav");
  delete original;  // the one release; a heap check would catch a second
}

// A metadata source whose items are memory streams; an item may be absent or fail.
class LinkSource : public IQzReadProjectLinkMeta {
 public:
  std::vector<std::vector<BYTE>> items = std::vector<std::vector<BYTE>>(PROJECTLINK_ITEM_COUNT);
  // Kept apart from items so that an item set with no bytes differs from one that is absent.
  std::vector<bool> present = std::vector<bool>(PROJECTLINK_ITEM_COUNT, false);
  int failing = -1;  // this item's getter fails with E_ACCESSDENIED

  void Set(int item, const void* data, size_t size) {
    items[item].assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
    present[item] = true;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The source lives on the test's stack, so the counts are constant and Release() must not delete
  // it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
// The getters differ only in their item, so each one the macro makes passes its index on to Get().
#define LINK_GETTER(Name, item) \
  HRESULT STDMETHODCALLTYPE Name(IStream** stream) override { return Get(item, stream); }
  LINK_GETTER(GetProjectPathStream, PROJECTLINK_PROJECT_PATH)
  LINK_GETTER(GetCommandLineStream, PROJECTLINK_COMMAND_LINE)
  LINK_GETTER(GetRendererGuidStream, PROJECTLINK_RENDERER_GUID)
  LINK_GETTER(GetTemplateNameStream, PROJECTLINK_TEMPLATE_NAME)
  LINK_GETTER(GetTemplateDataStream, PROJECTLINK_TEMPLATE_DATA)
  LINK_GETTER(GetAppTemplateDataStream, PROJECTLINK_APP_TEMPLATE_DATA)
  LINK_GETTER(GetProjectDataStream, PROJECTLINK_PROJECT_DATA)
  LINK_GETTER(GetCreatorAppInfoStream, PROJECTLINK_CREATOR_APP_INFO)
  LINK_GETTER(GetCreatorAppWindowClassNameStream, PROJECTLINK_CREATOR_APP_WINDOW_CLASS)
#undef LINK_GETTER

 private:
  HRESULT Get(int item, IStream** stream) {
    *stream = nullptr;
    // Tested before presence, so an item can fail without being set, as the template name does in
    // the last test.
    if (item == failing) return E_ACCESSDENIED;
    if (!present[item]) return QZ_E_NOTFOUND;
    // TRUE ties the memory block to the stream: the last Release() frees it. The caller receives
    // the only reference.
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream);
    if (FAILED(hr)) return hr;
    ULONG written = 0;
    if (!items[item].empty()) (*stream)->Write(items[item].data(), static_cast<ULONG>(items[item].size()), &written);
    // Writing left the position behind the last byte; without going back to the start a reader
    // would get nothing.
    LARGE_INTEGER zero{};
    (*stream)->Seek(zero, STREAM_SEEK_SET, nullptr);
    return S_OK;
  }
};

TEST(LinkProjectInfoTest, TheItemsTravelThroughTheirStreamsAndComeBackWhole) {
  CQzLinkProjectInfo original;
  ASSERT_EQ(original.SetProjectPath(L"C:\\Songs\\take 2.tav"), S_OK);
  ASSERT_EQ(original.SetCommandLine(L"/render out.avi"), S_OK);
  ASSERT_EQ(original.SetRendererGuid(kRenderer), S_OK);
  ASSERT_EQ(original.SetTemplateName(L"HD 1080-50i"), S_OK);
  // The last byte is zero too, so trimming trailing zeros would show up in the size.
  const BYTE blob[] = {9, 0, 0, 7, 0};
  ASSERT_EQ(original.SetProjectData(blob, sizeof(blob)), S_OK);
  ASSERT_EQ(original.SetCreatorAppWindowClassName(L"Tavro.Class.Frame"), S_OK);
  LinkSource source;
  for (int item = 0; item < PROJECTLINK_ITEM_COUNT; ++item) {
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    // S_OK means that the item was written and S_FALSE that it has no data. Only written items are
    // marked present in the source, so the load meets both kinds.
    const HRESULT hr = ProjectLink_WriteItemToStream(&original, item, stream);
    if (hr == S_OK) {
      HGLOBAL memory = nullptr;
      GetHGlobalFromStream(stream, &memory);
      // The length comes from Stat() because the memory block behind the stream can be larger than
      // what was written.
      STATSTG stat{};
      stream->Stat(&stat, STATFLAG_NONAME);
      // Set() copies the bytes while the block is locked. The copy is needed because Release()
      // below frees the block.
      source.Set(item, GlobalLock(memory), static_cast<size_t>(stat.cbSize.QuadPart));
      GlobalUnlock(memory);
    } else {
      EXPECT_EQ(hr, S_FALSE) << "item " << item;
    }
    stream->Release();
  }
  EXPECT_FALSE(source.present[PROJECTLINK_TEMPLATE_DATA]) << "an empty item is not written";
  CQzLinkProjectInfo read;
  ASSERT_EQ(ProjectLinkReadMeta_LoadInfo(&source, &read), S_OK);
  EXPECT_STREQ(read.GetProjectPath(), L"C:\\Songs\\take 2.tav");
  EXPECT_STREQ(read.GetCommandLineW(), L"/render out.avi");
  EXPECT_EQ(*read.GetRendererGuid(), kRenderer);
  EXPECT_STREQ(read.GetTemplateName(), L"HD 1080-50i");
  ASSERT_EQ(read.GetProjectDataSize(), sizeof(blob));
  EXPECT_EQ(std::memcmp(read.GetProjectData(), blob, sizeof(blob)), 0);
  EXPECT_STREQ(read.GetCreatorAppWindowClassName(), L"Tavro.Class.Frame");
  EXPECT_EQ(read.GetTemplateData(), nullptr);
  EXPECT_EQ(read.GetCreatorAppInfo(), nullptr);
}

TEST(LinkProjectInfoTest, ASourceWithoutALinkOrWithABadItemLeavesTheRecordEmpty) {
  const wchar_t path[] = L"D:\\x.tav";
  const BYTE shortGuid[] = {1, 2, 3};
  // The last two cases also hold a good path, so the null path after them shows that a bad item
  // discards the good ones with it.
  struct Case {
    const char* name;
    bool badGuid;
    int failing;
    bool withPath;
    HRESULT expected;
  } cases[] = {
      {"no link", false, -1, false, QZ_E_NOTFOUND},
      {"renderer of 3 bytes", true, -1, true, QZ_E_MALFORMED},
      {"a getter fails", false, PROJECTLINK_TEMPLATE_NAME, true, E_ACCESSDENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkSource source;
    if (c.withPath) source.Set(PROJECTLINK_PROJECT_PATH, path, sizeof(path));
    if (c.badGuid) source.Set(PROJECTLINK_RENDERER_GUID, shortGuid, sizeof(shortGuid));
    source.failing = c.failing;
    CQzLinkProjectInfo info;
    ASSERT_EQ(info.SetCommandLine(L"left over"), S_OK);
    EXPECT_EQ(ProjectLinkReadMeta_LoadInfo(&source, &info), c.expected);
    EXPECT_EQ(info.GetProjectPath(), nullptr);
    EXPECT_EQ(info.GetCommandLineW(), nullptr) << "the record was emptied first";
  }
}

}  // namespace
