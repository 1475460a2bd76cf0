// The skin manager's registry and life cycle: dense ids from 1000, lookups by
// id and name, the skin's elements set by name and kind, skin loads before
// Init and of names that are neither file nor folder, and the refreshes the
// system's change messages start.
#include "skins/wskynmanager.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/errorlog.h"
#include "kernel/vocabulary/results.h"

namespace {

int gDeleted = 0;

// An element that counts its deletions and, when asked, sends a settings
// change to the manager from inside a refresh.
class Probe : public CQzWSkynElement {
 public:
  explicit Probe(int32_t kind = WSKYN_KIND_FILL, CQzWSkynManager* reenter = nullptr)
      : CQzWSkynElement(kind), reenter_(reenter) {}
  ~Probe() override { ++gDeleted; }
  void Invalidate(DWORD flags) override {
    ++invalidations;
    lastFlags = flags;
    if (reenter_) reenter_->HandleMessage(nullptr, WM_SETTINGCHANGE, 0, 0, nullptr);
  }
  int invalidations = 0;
  DWORD lastFlags = 0;

 private:
  CQzWSkynManager* reenter_;
};

WSKYN_START Config() {
  WSKYN_START start{};
  start.instance = GetModuleHandleW(nullptr);
  return start;
}

// A manager whose system reports dialog base units of 0.
class ZeroUnitsManager : public CQzWSkynManager {
 public:
  BOOL OverrideSystemMetric(int32_t id, int32_t* value) override {
    if (id != 1048 && id != 1049) return FALSE;
    *value = 0;
    return TRUE;
  }
};

TEST(SkinRegistry, IdsAreDenseFrom1000AndAnyOtherIdIsRefusedWithTheElementDeleted) {
  CQzWSkynManager manager;
  WSKYN_START start = Config();
  ASSERT_EQ(S_OK, manager.Init(&start));
  int32_t first = 0, last = 0;
  manager.GetIdRange(&first, &last);
  EXPECT_EQ(1000, first);
  EXPECT_EQ(999 + manager.ElementRowCount(), last);
  const int32_t next = last + 1;
  struct Case {
    const char* what;
    int32_t id;
  } refused[] = {{"a gap", next + 1}, {"a repeat", next - 1}, {"below 1000", 999}, {"far below", -1}};
  for (const Case& c : refused) {
    gDeleted = 0;
    EXPECT_EQ(E_INVALIDARG, manager.AddElement(c.id, L"Test.Refused", new Probe())) << c.what;
    EXPECT_EQ(1, gDeleted) << c.what;
  }
  EXPECT_EQ(next - 1, last);  // nothing was added
  EXPECT_EQ(S_OK, manager.AddElement(next, L"Test.Twice", new Probe(WSKYN_KIND_FILL)));
  EXPECT_EQ(S_OK, manager.AddColor(next + 1, L"Test.Twice", WSKYN_COLORVALUE{1, 2, 3, 255}));
  EXPECT_EQ(next, manager.FindElementId(L"Test.Twice"));  // the first registered wins
  EXPECT_EQ(-1, manager.FindElementId(L"Test.Twice", WSKYN_KIND_COLOR));  // the first is not a colour
  EXPECT_EQ(-1, manager.FindElementId(L"test.twice"));
  for (int32_t id : {999, next + 2}) {
    EXPECT_EQ(nullptr, manager.FindElement(id)) << id;
    EXPECT_EQ(nullptr, manager.GetBuiltInElement(id)) << id;
    int32_t kind = 0;
    std::wstring name = L"x";
    int overridden = 7;
    manager.DescribeElement(id, &kind, &name, &overridden);
    EXPECT_EQ(-1, kind);
    EXPECT_EQ(L"", name);
    EXPECT_EQ(0, overridden);
  }
  manager.Cleanup();
  manager.GetIdRange(&first, &last);
  EXPECT_EQ(-1, first);
  EXPECT_EQ(-1, last);
}

TEST(SkinRegistry, BuiltInsCoverTheSystemColoursFontsAndMetricsUnderTheirNames) {
  CQzWSkynManager manager;
  WSKYN_START start = Config();
  ASSERT_EQ(S_OK, manager.Init(&start));
  struct Case {
    const wchar_t* name;
    int32_t id;
    int32_t kind;
  } cases[] = {{L"System.Color.ScrollBar", 1001, WSKYN_KIND_COLOR},
               {L"System.Color.Window", 1006, WSKYN_KIND_COLOR},
               {L"System.Color.HotLight", 1026, WSKYN_KIND_COLOR},
               {L"System.Color.MenuBar", 1030, WSKYN_KIND_COLOR},
               {L"System.Font.Default.Font", 1031, WSKYN_KIND_FONT},
               {L"System.Font.Message.Font", 1045, WSKYN_KIND_FONT},
               {L"System.Dialog.Base.UnitX.Metric", 1048, WSKYN_KIND_METRIC},
               {L"Dezu.ToolBar.Button.Control", 1131, WSKYN_KIND_CONTROL},
               {L"System.VScroll.Height.Metric", 1180, WSKYN_KIND_METRIC}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.id, manager.FindElementId(c.name, c.kind));
    ASSERT_NE(nullptr, manager.FindElement(c.id));
    EXPECT_EQ(c.kind, manager.FindElement(c.id)->Kind());
  }
  // System colours follow the system.
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  const WSKYN_COLORVALUE value = manager.GetColorValue(WSkyn_ColourIdOfIndex(COLOR_WINDOW));
  EXPECT_EQ(GetRValue(window), value.red);
  EXPECT_EQ(GetBValue(window), value.blue);
  EXPECT_EQ(255, value.alpha);
  EXPECT_EQ(1026, WSkyn_ColourIdOfIndex(26));
  EXPECT_EQ(0, WSkyn_ColourIdOfIndex(25));  // no colour element for index 25
}

TEST(SkinRegistry, SkinElementsAreSetByNameAndKindAndAnEmptySkinTakesThemAllAway) {
  CQzWSkynManager manager;
  WSKYN_START start = Config();
  ASSERT_EQ(S_OK, manager.Init(&start));
  auto* first = new CQzWSkynElementColor(WSKYN_COLORVALUE{1, 2, 3, 255});
  EXPECT_EQ(S_OK, manager.SetElement(L"System.Color.Window", WSKYN_KIND_COLOR, first));
  EXPECT_EQ(3, manager.GetColorValue(1006).red);
  gDeleted = 0;
  auto* second = new Probe(WSKYN_KIND_COLOR);
  EXPECT_EQ(S_OK, manager.SetSkinElement(1006, second));  // the first skin element is deleted
  int32_t kind = 0;
  std::wstring name;
  int overridden = 0;
  manager.DescribeElement(1006, &kind, &name, &overridden);
  EXPECT_EQ(L"System.Color.Window", name);
  EXPECT_EQ(1, overridden);
  // The wrong kind for the name: refused, the caller keeps the element, nothing changes.
  Probe stray(WSKYN_KIND_FILL);
  EXPECT_EQ(QZSKYN_E_NOELEMENT, manager.SetElement(L"System.Font.Default.Font", WSKYN_KIND_FILL, &stray));
  EXPECT_EQ(QZSKYN_E_NOELEMENT, manager.SetElement(L"No.Such.Element", WSKYN_KIND_COLOR, &stray));
  EXPECT_EQ(WSKYN_KIND_FONT, manager.FindElement(1031)->Kind());
  EXPECT_EQ(S_OK, manager.LoadSkin(L"", nullptr));
  EXPECT_EQ(1, gDeleted);  // the second skin element went with the skin
  manager.DescribeElement(1006, &kind, &name, &overridden);
  EXPECT_EQ(0, overridden);
  EXPECT_EQ(GetRValue(GetSysColor(COLOR_WINDOW)), manager.GetColorValue(1006).red);
  EXPECT_EQ(L"", manager.CurrentSkinName());
}

TEST(SkinRegistry, LoadBeforeInitAndNamesThatAreNeitherFileNorFolderChangeNothing) {
  CQzWSkynManager early;
  CQzErrorLog log;
  ASSERT_EQ(S_OK, log.Init());
  EXPECT_EQ(QZSKYN_E_NOSKIN, early.LoadSkin(L"anything", &log));
  EXPECT_EQ(0, early.ElementRowCount());
  EXPECT_EQ(0, log.Count(QZERRORLOG_ALL));  // not a bad name: the manager was never set up

  CQzWSkynManager manager;
  WSKYN_START start = Config();
  ASSERT_EQ(S_OK, manager.Init(&start));
  ASSERT_NE(L'\0', manager.SkinsFolder()[0]);
  CreateDirectoryW(manager.SkinsFolder(), nullptr);
  const std::wstring folder = std::wstring(manager.SkinsFolder()) + L"registry-test-skin";
  CreateDirectoryW(folder.c_str(), nullptr);
  {
    // A skin whose description sets nothing.
    HANDLE f = CreateFileW((folder + L"\\Skyns.xml").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    DWORD written = 0;
    WriteFile(f, "<Skyns/>", 8, &written, nullptr);
    CloseHandle(f);
  }
  ASSERT_EQ(S_OK, manager.LoadSkin(L"registry-test-skin", nullptr));
  ASSERT_EQ(S_OK, manager.SetSkinElement(1006, new CQzWSkynElementColor(WSKYN_COLORVALUE{7, 7, 7, 255})));
  EXPECT_EQ(QZSKYN_E_NOSKIN, manager.LoadSkin(L"no such skin", &log));
  ASSERT_EQ(1, log.Count(QZERRORLOG_ALL));
  const wchar_t* text = log.begin(QZERRORLOG_ALL)->text;
  EXPECT_STREQ(L"Specified skin file or folder is invalid", text);
  EXPECT_EQ(L"registry-test-skin", manager.CurrentSkinName());  // the skin in use stays in use
  EXPECT_EQ(7, manager.GetColorValue(1006).red);
  log.Term();
  manager.Cleanup();
  DeleteFileW((folder + L"\\Skyns.xml").c_str());
  RemoveDirectoryW(folder.c_str());
}

TEST(SkinRegistry, SystemChangesRefreshOnceWithTheirFlagsAndNeverNest) {
  ZeroUnitsManager manager;
  WSKYN_START start = Config();
  ASSERT_EQ(S_OK, manager.Init(&start));
  int32_t x = 0, y = 0;
  WSkyn_GetDialogBaseUnits(&x, &y);
  EXPECT_EQ(8, x);  // base units of 0 from the system
  EXPECT_EQ(16, y);
  const int32_t id = manager.ElementRowCount() + 1000;
  auto* probe = new Probe(WSKYN_KIND_FILL, &manager);
  ASSERT_EQ(S_OK, manager.AddElement(id, L"Test.Probe", probe));
  struct Case {
    UINT message;
    DWORD flags;
  } cases[] = {{WM_SYSCOLORCHANGE, 0x11}, {WM_SETTINGCHANGE, 0x32}, {WM_DISPLAYCHANGE, 0x34}};
  for (const Case& c : cases) {
    const int before = manager.RefreshCount();
    const int seen = probe->invalidations;
    LRESULT result = 99;
    EXPECT_EQ(0, manager.HandleMessage(nullptr, c.message, 0, 0, &result));
    EXPECT_EQ(0, result);
    // The probe asks for another refresh from inside this one: none starts.
    EXPECT_EQ(before + 1, manager.RefreshCount()) << std::hex << c.message;
    EXPECT_EQ(seen + 1, probe->invalidations);
    EXPECT_EQ(c.flags, probe->lastFlags);
  }
  const int before = manager.RefreshCount();
  manager.HandleMessage(nullptr, WM_MOUSEMOVE, 0, 0, nullptr);
  EXPECT_EQ(before, manager.RefreshCount());
  // A system colour element reads the system again only after a colour change.
  auto* colour = static_cast<CQzWSkynElementColor*>(manager.FindElement(1006));
  EXPECT_TRUE(colour->IsSystem());
  EXPECT_EQ(GetRValue(GetSysColor(COLOR_WINDOW)), colour->Value().red);
}

}  // namespace
