/*
 * Drives an application object through Init, its getters and Exit, and checks what it creates, in
 * which order, and what it gives back. TestApp overrides the factory methods so that Init receives
 * recording doubles, which append short strings to one global log that the tests compare with an
 * expected sequence. A Failures value passed to TestApp picks the step that goes wrong. Other
 * tests run a plain CQzApp with the installed skin and window class services, and BoxRecord
 * catches error boxes. The log, the class registrations and the installed services outlive a
 * single test, so a test that reads the log clears it first, and each test has to undo what it
 * installs.
 */
#include "framework/application.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "framework/drawdibmanager.h"
#include "framework/skinservice.h"
#include "framework/windowclassservice.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "skins/frameworkskinmanager.h"
#include "skins/wskynservice.h"
#include "ui/toolkitclasses.h"
#include "ui/wnd.h"

namespace {

// One log for all doubles, so that the order between different objects can be checked and not just
// the calls on each. Entries stay until a test clears them.
std::vector<std::string> gLog;

// Serves as both preference sets: a RecordingPrefs pointer also converts to IQzAppPrefSet*, and
// the name ("fw" or "app") prefixes each entry to tell the two apart.
struct RecordingPrefs : IQzFrameworkPrefSet {
  RecordingPrefs(const char* name, HRESULT initResult, HRESULT loadResult)
      : name(name), initResult(initResult), loadResult(loadResult) {}
  // Logged apart from Free, so a test sees both that the set was deleted and that Free came first.
  ~RecordingPrefs() override { gLog.push_back(name + ".delete"); }
  // Leaves no log entry; a test learns of the call by reading save.
  void SetSaveFlag(bool s) override { save = s; }
  bool GetSaveFlag() const override { return save; }
  HRESULT Init() override {
    gLog.push_back(name + ".init");
    return initResult;
  }
  HRESULT Load() override {
    gLog.push_back(name + ".load");
    return loadResult;
  }
  HRESULT Save() override {
    gLog.push_back(name + ".save");
    return S_OK;
  }
  void Free() override { gLog.push_back(name + ".free"); }
  BOOL PassOnException() const override { return TRUE; }
  BOOL EnableXPThemes() const override { return FALSE; }
  BOOL ShowSkynLoadErrors() const override { return FALSE; }
  const wchar_t* CurrentSkin() const override { return skin; }
  // Just a pointer, so the text assigned must outlive the set; NamedSkinApp assigns a literal.
  const wchar_t* skin = L"";
  std::string name;
  HRESULT initResult, loadResult;
  // Starts true so that finding it false after Init proves that Init switched it off.
  bool save = true;
};

// Derives from the real framework manager, so starting and loading run the real code and the
// overrides only add log entries and an optional failure.
struct RecordingSkin : CQzWSkynManagerFramework {
  explicit RecordingSkin(bool fail) : fail(fail) {}
  // The base part still exists in this destructor body, so IsStarted can be asked. A manager
  // deleted while still running logs a different string, which makes the log comparisons fail.
  ~RecordingSkin() override { gLog.push_back(IsStarted() ? "skin.delete-while-started" : "skin.delete"); }
  // Reached while the manager starts; returning an error here is how skinStartFails makes that
  // start fail.
  HRESULT AddAppElements(IQzWSkynManagerAdd*) override {
    gLog.push_back("skin.start");
    return fail ? E_ACCESSDENIED : S_OK;
  }
  // Narrows the name one character at a time, which suits the ASCII names used here. The "+log"
  // suffix shows whether an error log was passed, so an expected entry without it also checks for
  // a null log. The real load then runs and its result is returned.
  HRESULT LoadSkin(const wchar_t* name, CQzErrorLog* log) override {
    std::string text = "skin.load:";
    for (const wchar_t* c = name; *c; ++c) text += static_cast<char>(*c);
    gLog.push_back(log ? text + "+log" : text);
    return CQzWSkynManagerFramework::LoadSkin(name, log);
  }
  bool fail;
};

// A working pool underneath, so the test can acquire a DrawDib handle from it.
struct RecordingPool : CQzDrawDibManager {
  RecordingPool() { gLog.push_back("pool.create"); }
  ~RecordingPool() override { gLog.push_back("pool.delete"); }
};

// Each service of the application object can be made to fail.
struct Failures {
  // The defaults describe a run in which everything succeeds; a test changes just the field for
  // the step it wants to fail.
  HRESULT frameworkInit = S_OK, frameworkLoad = S_OK, appInit = S_OK, appLoad = S_OK, appCreate = S_OK;
  bool noAppPrefs = false, noPool = false, skinStartFails = false, powerFails = false;
  // Line status 1 becomes power status 0. The object holds 2 before Init, and the default run ends
  // with a "power.change" entry.
  BYTE acLine = 1;
};

class TestApp : public CQzApp {
 public:
  explicit TestApp(Failures f = {}) : f_(f) {}
  // Borrowed pointers to the sets handed to Init. Exit deletes the sets and nothing resets these,
  // so use them only between Init and Exit.
  RecordingPrefs* framework = nullptr;
  RecordingPrefs* app = nullptr;

 protected:
  IQzFrameworkPrefSet* CreateFrameworkPrefs() override {
    return framework = new RecordingPrefs("fw", f_.frameworkInit, f_.frameworkLoad);
  }
  // Has three outcomes: an error with a null set, S_OK with a null set (noAppPrefs), and S_OK with
  // a new set. Clearing the output first keeps it defined on each path.
  HRESULT CreateAppPrefs(IQzAppPrefSet** prefs) override {
    *prefs = nullptr;
    if (FAILED(f_.appCreate)) return f_.appCreate;
    if (!f_.noAppPrefs) *prefs = app = new RecordingPrefs("app", f_.appInit, f_.appLoad);
    return S_OK;
  }
  // Returning null stands for a failed allocation; Init is expected to answer it with
  // E_OUTOFMEMORY.
  CQzDrawDibManager* CreateDrawDibPool() override { return f_.noPool ? nullptr : new RecordingPool(); }
  CQzWSkynManager* CreateSkinManager() override { return new RecordingSkin(f_.skinStartFails); }
  // Logs before it decides, so a failing read leaves a "power" entry too. On success only
  // ACLineStatus is written; the other fields stay as the caller passed them.
  bool ReadPowerStatus(SYSTEM_POWER_STATUS* status) override {
    gLog.push_back("power");
    if (f_.powerFails) {
      // Init builds its result from the thread's last error, so the code set here comes back as
      // HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED).
      SetLastError(ERROR_NOT_SUPPORTED);
      return false;
    }
    status->ACLineStatus = f_.acLine;
    return true;
  }
  void OnPowerStatusChange() override { gLog.push_back("power.change"); }

 private:
  Failures f_;
};

// These texts reappear in the expected class names, settings path, data folder and product texts
// below, so a change here means changing those literals too. lstrcpyW does not check the size, so
// a text must fit its field.
CQzExecInfo ShellDescription() {
  CQzExecInfo d;
  lstrcpyW(d.productName, L"Tavro Raz");
  lstrcpyW(d.versionText, L"10.0c");
  lstrcpyW(d.makerName, L"Ulvo");
  d.version = 0x0A0001D5;
  return d;
}

// Looks the class up under this module's instance; only the success of the call matters, and the
// class data is dropped.
bool ClassRegistered(const wchar_t* name) {
  WNDCLASSW wc;
  return GetClassInfoW(GetModuleHandleW(nullptr), name, &wc) != FALSE;
}

using Log = std::vector<std::string>;

TEST(ApplicationObject, InitCreatesServicesInOrderAndExitReleasesInReverse) {
  gLog.clear();
  CQzExecInfo d = ShellDescription();
  TestApp app;
  EXPECT_EQ(&app, g_pQzApp);
  EXPECT_EQ(nullptr, app.GetMainWnd());
  // The value before Init; it turns to 0 below once the line status has been read.
  EXPECT_EQ(2u, app.PowerStatus());
  ASSERT_EQ(S_OK, app.Init(GetModuleHandleW(nullptr), nullptr, &d));
  EXPECT_EQ((Log{"fw.init", "fw.load", "app.init", "app.load", "pool.create", "skin.start", "power",
                 "power.change"}),
            gLog);
  EXPECT_FALSE(app.framework->save);  // saving is switched off at once
  EXPECT_TRUE(app.PassOnException());
  EXPECT_EQ(0u, app.PowerStatus());
  EXPECT_EQ(GetCurrentThreadId(), app.GuiThreadId());
  EXPECT_STREQ(L"Software\\Tavro Raz\\10.0\\Application", QzMetric_GetPath(app.SettingsKey()));
  EXPECT_EQ(L"Tavro Raz 10.0.Static.Class", app.PlainClassName());
  EXPECT_EQ(L"Tavro Raz 10.0.StaticHV.Class", app.RedrawClassName());
  EXPECT_TRUE(ClassRegistered(L"Tavro Raz 10.0.Static.Class"));
  WNDCLASSW wc{};
  ASSERT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), L"Tavro Raz 10.0.StaticHV.Class", &wc));
  // Compares the whole style word, so an extra or missing style bit fails as well.
  EXPECT_EQ(static_cast<UINT>(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW), wc.style);
  ASSERT_NE(nullptr, app.DrawDibPool());
  HDRAWDIB h = nullptr;
  EXPECT_EQ(S_OK, app.DrawDibPool()->Acquire(&h));
  ASSERT_NE(nullptr, app.SkinManager());
  EXPECT_EQ(gLog.end(), std::find_if(gLog.begin(), gLog.end(), [](const std::string& e) {
              return e.rfind("skin.load", 0) == 0;
            }));  // no skin named: none loaded

  gLog.clear();
  app.app->save = true;  // a set that asks to be saved is saved before it is freed
  EXPECT_EQ(S_OK, app.Exit());
  // The pool and skin manager go before the preference sets, and within each pair the one created
  // first is also released first. No "fw.save" appears because Init cleared that set's flag, while
  // the application set is saved because its flag was set again above.
  EXPECT_EQ((Log{"pool.delete", "skin.delete", "fw.free", "fw.delete", "app.save", "app.free", "app.delete"}), gLog);
  EXPECT_FALSE(ClassRegistered(L"Tavro Raz 10.0.Static.Class"));
  EXPECT_FALSE(ClassRegistered(L"Tavro Raz 10.0.StaticHV.Class"));
  EXPECT_EQ(nullptr, app.SettingsKey());
  EXPECT_EQ(nullptr, app.DrawDibPool());
  EXPECT_EQ(nullptr, app.FrameworkPrefs());
  EXPECT_TRUE(app.PlainClassName().empty());
}

// Makes one step of Init fail per case and expects that step's own error code, the release of
// whatever existed by then, and an object that looks as if Init had never run.
TEST(ApplicationObject, FailedStepUnwindsWhatCameBefore) {
  struct Case {
    const char* what;
    Failures failures;
    HRESULT expected;
    Log log;
  };
  Failures fwInit, fwLoad, appLoad, appCreate, noPool, power;
  fwInit.frameworkInit = E_ACCESSDENIED;
  fwLoad.frameworkLoad = QZ_E_MALFORMED;
  appLoad.appLoad = E_FAIL;
  appCreate.appCreate = E_OUTOFMEMORY;
  noPool.noPool = true;
  power.powerFails = true;
  // No expected log holds a save entry: a failed Init frees the sets without saving them. A set
  // whose own Init failed is still freed, as "fw.init", "fw.free", "fw.delete" shows. With no pool
  // the log goes straight from "app.load" to "fw.free", since nothing later was started.
  const Case cases[] = {
      {"framework Init", fwInit, E_ACCESSDENIED, {"fw.init", "fw.free", "fw.delete"}},
      {"framework Load", fwLoad, QZ_E_MALFORMED, {"fw.init", "fw.load", "fw.free", "fw.delete"}},
      {"app prefs Load", appLoad, E_FAIL,
       {"fw.init", "fw.load", "app.init", "app.load", "fw.free", "fw.delete", "app.free", "app.delete"}},
      {"app prefs creation", appCreate, E_OUTOFMEMORY, {"fw.init", "fw.load", "fw.free", "fw.delete"}},
      {"DrawDib pool", noPool, E_OUTOFMEMORY,
       {"fw.init", "fw.load", "app.init", "app.load", "fw.free", "fw.delete", "app.free", "app.delete"}},
      {"power status", power, HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED),
       {"fw.init", "fw.load", "app.init", "app.load", "pool.create", "skin.start", "power", "pool.delete",
        "skin.delete", "fw.free", "fw.delete", "app.free", "app.delete"}},
  };
  for (const Case& c : cases) {
    gLog.clear();
    CQzExecInfo d = ShellDescription();
    TestApp app(c.failures);
    EXPECT_EQ(c.expected, app.Init(GetModuleHandleW(nullptr), nullptr, &d)) << c.what;
    // Compares the complete sequence, so an unexpected extra call fails the case just as a missing
    // one does.
    EXPECT_EQ(c.log, gLog) << c.what;
    EXPECT_EQ(nullptr, app.SettingsKey()) << c.what;
    EXPECT_EQ(nullptr, app.DrawDibPool()) << c.what;
    EXPECT_EQ(nullptr, app.SkinManager()) << c.what;
    EXPECT_EQ(nullptr, app.FrameworkPrefs()) << c.what;
    EXPECT_EQ(nullptr, app.AppPrefs()) << c.what;
    // Both names must be free again here, or the next case could not register them.
    EXPECT_FALSE(ClassRegistered(L"Tavro Raz 10.0.Static.Class")) << c.what;
    EXPECT_FALSE(ClassRegistered(L"Tavro Raz 10.0.StaticHV.Class")) << c.what;
  }
}

TEST(ApplicationObject, RedrawingClassThatCannotBeRegisteredFailsInit) {
  WNDCLASSW taken{};
  taken.lpfnWndProc = DefWindowProcW;
  taken.hInstance = GetModuleHandleW(nullptr);
  taken.lpszClassName = L"Tavro Raz 10.0.StaticHV.Class";
  // Takes the name in advance, so that Init's own registration of the same class in this module
  // fails.
  ASSERT_TRUE(RegisterClassW(&taken));
  gLog.clear();
  CQzExecInfo d = ShellDescription();
  TestApp app;
  EXPECT_EQ(E_OUTOFMEMORY, app.Init(GetModuleHandleW(nullptr), nullptr, &d));
  // Classes are registered before any preference set is created, so a failure there leaves the log
  // untouched.
  EXPECT_TRUE(gLog.empty());
  // The plain class must not stay behind when its companion fails.
  EXPECT_FALSE(ClassRegistered(L"Tavro Raz 10.0.Static.Class"));
  EXPECT_EQ(nullptr, app.SettingsKey());
  // This registration belongs to the test, not to the application object; left in place it would
  // make Init fail in the tests that follow.
  UnregisterClassW(L"Tavro Raz 10.0.StaticHV.Class", GetModuleHandleW(nullptr));
}

TEST(ApplicationObject, SkinManagerThatFailsToStartIsDroppedAndPowerStatesMap) {
  // Line status 255 and the unknown value 7 both give 2, the status held before Init, yet only 255
  // brings a notification. So the notification does not simply follow from a changed status.
  struct Case {
    BYTE acLine;
    uint32_t status;
    bool notified;
  } cases[] = {{0, 1, true}, {1, 0, true}, {255, 2, true}, {7, 2, false}};
  for (const Case& c : cases) {
    gLog.clear();
    Failures f;
    // Unlike a missing pool, a skin manager that cannot start does not fail Init; the program goes
    // on without one.
    f.skinStartFails = true;
    f.acLine = c.acLine;
    CQzExecInfo d = ShellDescription();
    TestApp app(f);
    ASSERT_EQ(S_OK, app.Init(GetModuleHandleW(nullptr), nullptr, &d));
    EXPECT_EQ(nullptr, app.SkinManager());
    EXPECT_EQ(c.status, app.PowerStatus()) << int(c.acLine);
    // ReadPowerStatus logs "power" first and a notification comes after it. For 7 the last entry
    // is therefore still "power". This works as long as Init logs nothing later, which holds here
    // because the manager is gone and no skin is loaded.
    const bool notified = gLog.back() == "power.change";
    EXPECT_EQ(c.notified, notified);
    // Checked before Exit, so the manager must have been deleted during Init, and not while
    // started.
    EXPECT_NE(gLog.end(), std::find(gLog.begin(), gLog.end(), "skin.delete"));
    app.Exit();
  }
}

TEST(ApplicationObject, DefaultServicesWithTheShellsFlags) {
  // Declared before the application objects, so both services are still installed when those
  // objects are destroyed.
  CQzScopedWindowClassService classes(Toolkit_WindowClassService());
  CQzScopedSkinService skins(WSkyn_SkinService());
  CQzExecInfo d = ShellDescription();
  CQzApp app;
  ASSERT_EQ(S_OK, app.Init(GetModuleHandleW(nullptr), nullptr, &d));
  ASSERT_NE(nullptr, app.FrameworkPrefs());
  EXPECT_FALSE(app.FrameworkPrefs()->GetSaveFlag());
  EXPECT_NE(nullptr, dynamic_cast<CQzWSkynManagerFramework*>(app.SkinManager()));
  EXPECT_NE(nullptr, app.DrawDibPool());
  app.Exit();

  CQzExecInfo none = ShellDescription();
  // With no flags Init still succeeds but makes neither pool nor skin manager, although the skin
  // service is still installed.
  none.frameworkFlags = 0;
  CQzApp bare;
  ASSERT_EQ(S_OK, bare.Init(GetModuleHandleW(nullptr), nullptr, &none));
  EXPECT_EQ(nullptr, bare.DrawDibPool());
  EXPECT_EQ(nullptr, bare.SkinManager());
  bare.Exit();
}

// Without a skin engine the application object runs without a skin manager;
// with one, each object kind asks for its own kind of manager.
TEST(ApplicationObject, SkinManagerComesFromTheInstalledSkinService) {
  struct Case {
    const char* what;
    bool installed;
    bool framework;
  } cases[] = {{"no skin engine", false, false}, {"skin engine", true, true}};
  for (const Case& c : cases) {
    // Null means that no skin service is installed for this round; the scope ends with the loop
    // body, so rounds do not affect each other.
    CQzScopedSkinService skins(c.installed ? WSkyn_SkinService() : nullptr);
    CQzExecInfo d = ShellDescription();
    CQzApp app;
    ASSERT_EQ(S_OK, app.Init(GetModuleHandleW(nullptr), nullptr, &d)) << c.what;
    EXPECT_EQ(c.installed, app.SkinManager() != nullptr) << c.what;
    EXPECT_EQ(c.framework, dynamic_cast<CQzWSkynManagerFramework*>(app.SkinManager()) != nullptr) << c.what;
    // A dynamic_cast of a null pointer gives null, so the round without an engine skips this
    // check.
    if (auto* manager = dynamic_cast<CQzWSkynManager*>(app.SkinManager())) {
      EXPECT_TRUE(manager->IsStarted()) << c.what;
    }
    app.Exit();
  }
  CQzScopedSkinService skins(WSkyn_SkinService());
  CQzApp app;
  // The qualified name bypasses virtual dispatch, so the base class's factory runs on a CQzApp
  // object. The result is a skin manager but not the framework kind. The object was never
  // initialised and does not hold this manager, so the test deletes it.
  IQzSkinManager* engine = static_cast<CQzExec&>(app).CQzExec::CreateSkinManager();
  ASSERT_NE(nullptr, engine);
  EXPECT_NE(nullptr, dynamic_cast<CQzWSkynManager*>(engine));
  EXPECT_EQ(nullptr, dynamic_cast<CQzWSkynManagerFramework*>(engine));
  delete engine;
}

// A toolkit window object made with the application's plain class receives its
// messages when the toolkit registered the class; the plain registration makes
// a class all the same. Either way Exit takes the classes back.
TEST(ApplicationObject, WindowClassesComeFromTheInstalledRegistration) {
  // Counts WM_APP to show whether messages for the window reach the C++ object, then passes
  // everything on to the base class.
  struct Probe : CQzWnd {
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_APP) ++seen;
      return CQzWnd::WindowProc(window, message, wParam, lParam);
    }
    int seen = 0;
  };
  struct Case {
    const char* what;
    bool toolkit;
  } cases[] = {{"plain classes", false}, {"toolkit classes", true}};
  for (const Case& c : cases) {
    CQzScopedWindowClassService classes(c.toolkit ? Toolkit_WindowClassService() : nullptr);
    CQzExecInfo d = ShellDescription();
    // Leaves pool and skin manager out, so that only the window classes differ between the rounds.
    d.frameworkFlags = 0;
    CQzApp app;
    ASSERT_EQ(S_OK, app.Init(GetModuleHandleW(nullptr), nullptr, &d)) << c.what;
    EXPECT_TRUE(ClassRegistered(app.PlainClassName().c_str())) << c.what;
    Probe probe;
    ASSERT_EQ(S_OK, probe.Create(0, app.PlainClassName().c_str(), L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr))
        << c.what;
    // SendMessageW returns only after the window procedure has handled the message, so the count
    // can be read at once.
    SendMessageW(probe.Window(), WM_APP, 0, 0);
    EXPECT_EQ(c.toolkit ? 1 : 0, probe.seen) << c.what;
    // Must come before Exit: Windows refuses to unregister a class while a window of that class
    // still exists.
    probe.Destroy();
    app.Exit();
    EXPECT_FALSE(ClassRegistered(L"Tavro Raz 10.0.Static.Class")) << c.what;
  }
}

TEST(ApplicationObject, ProductTexts) {
  CQzExecInfo d = ShellDescription();
  CQzApp app;
  ASSERT_EQ(S_OK, app.Init(GetModuleHandleW(nullptr), nullptr, &d));
  EXPECT_STREQ(L"Tavro Raz", app.GetAppString(0));
  EXPECT_STREQ(L"Tavro Raz 10.0", app.GetAppString(1));
  EXPECT_STREQ(L"Tavro Raz", app.GetAppString(2));
  EXPECT_STREQ(L"Tavro Raz 10.0", app.GetAppString(3));
  EXPECT_STREQ(L"Ulvo", app.GetAppString(4));
  EXPECT_STREQ(L"Ulvo", app.GetAppString(5));
  EXPECT_STREQ(L"10.0c", app.GetAppString(6));
  // Only the length and first character are checked, so this text may differ in its other three
  // characters.
  EXPECT_EQ(4, lstrlenW(app.GetAppString(7)));
  EXPECT_EQ(L'2', app.GetAppString(7)[0]);
  // Indices without a text, and negative ones, give an empty string and not null; EXPECT_STREQ
  // would fail on null.
  for (int i = 8; i <= 13; ++i) EXPECT_STREQ(L"", app.GetAppString(i)) << i;
  EXPECT_STREQ(L"", app.GetAppString(-1));

  wchar_t line[64];
  app.LoadStringLine(3001, line, 64);
  EXPECT_STREQ(L"Cut the selection", line);
  app.LoadStringLine(3003, line, 64);
  EXPECT_STREQ(L"Only second", line);
  app.LoadStringLine(3002, line, 64);
  EXPECT_STREQ(L"No second line", line);
  // The size counts the terminator: with 4, three characters fit and the text is cut to "Cut".
  app.LoadStringLine(3001, line, 4);
  EXPECT_STREQ(L"Cut", line);
  // The buffer still holds "Cut" from the call above, so this shows that an id without text
  // empties it.
  app.LoadStringLine(0, line, 64);
  EXPECT_STREQ(L"", line);
  app.Exit();
}

TEST(ApplicationObject, AppDataFolderIsMadeAndCapacityChecked) {
  CQzExecInfo d = ShellDescription();
  CQzApp app;
  ASSERT_EQ(S_OK, app.Init(GetModuleHandleW(nullptr), nullptr, &d));
  wchar_t path[MAX_PATH];
  ASSERT_EQ(S_OK, app.GetAppDataFolder(path, MAX_PATH));
  const std::wstring folder = path;
  // Guards the subtraction below. The expected ending has 16 characters: three backslashes, 4 for
  // the maker and 9 for the product.
  ASSERT_GE(folder.size(), 16u);
  EXPECT_EQ(L"\\Ulvo\\Tavro Raz\\", folder.substr(folder.size() - 16));
  const DWORD attributes = GetFileAttributesW(path);
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);

  wchar_t small[MAX_PATH];
  // A marker, so that the empty string below proves the failing call cleared the buffer.
  small[0] = L'x';
  // A capacity equal to the length leaves no room for the terminator and is refused; one more is
  // an exact fit.
  EXPECT_EQ(QZ_E_BUFFERTOOSMALL, app.GetAppDataFolder(small, static_cast<int>(folder.size())));
  EXPECT_STREQ(L"", small);
  EXPECT_EQ(S_OK, app.GetAppDataFolder(small, static_cast<int>(folder.size()) + 1));
  EXPECT_EQ(E_INVALIDARG, app.GetAppDataFolder(nullptr, 10));
  EXPECT_EQ(E_INVALIDARG, app.GetAppDataFolder(small, 0));
  app.Exit();
}

// Counts the boxes and keeps the last one's owner and text.
struct BoxRecord final : IQzErrorBox {
  // Answers OK at once without showing anything, so the test never waits for a user. The text is
  // copied, since the pointer need not stay valid after the call.
  int Show(HWND shownOwner, const wchar_t*, const wchar_t* shownText, UINT) override {
    ++count;
    owner = shownOwner;
    text = shownText;
    return IDOK;
  }
  int count = 0;
  HWND owner = nullptr;
  std::wstring text;
};

// An address in the program's own code, for the fault's report.
void FaultingCode() {}

TEST(ApplicationObject, ExceptionReportShowsOneBoxWithTheDetails) {
  CQzExecInfo d = ShellDescription();
  CQzApp app;
  ASSERT_EQ(S_OK, app.Init(GetModuleHandleW(nullptr), nullptr, &d));
  HWND main = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  app.SetMainWnd(main);
  EXPECT_EQ(main, app.GetMainWnd());
  BoxRecord box;
  // The handler now points at a local object, so it must be uninstalled before this function ends.
  QzErrorHandler_InstallBox(&box);

  EXCEPTION_RECORD record{};
  record.ExceptionCode = 0x80000002;
  CONTEXT context{};
  EXCEPTION_POINTERS pointers{&record, &context};
  // This exception code is handed on to the next handler, and no box appears.
  EXPECT_EQ(EXCEPTION_CONTINUE_SEARCH, CQzExec::ReportException(&app, &pointers, "Dezu EventThread"));
  EXPECT_EQ(0, box.count);

  record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  record.ExceptionAddress = reinterpret_cast<void*>(&FaultingCode);
  EXPECT_EQ(EXCEPTION_EXECUTE_HANDLER, CQzExec::ReportException(&app, &pointers, "Dezu EventThread"));
  EXPECT_EQ(1, box.count);
  EXPECT_EQ(main, box.owner);
  EXPECT_NE(std::wstring::npos, box.text.find(L"Tavro Raz"));
  EXPECT_NE(std::wstring::npos, box.text.find(L"10.0c"));
  EXPECT_NE(std::wstring::npos, box.text.find(L"Dezu EventThread"));
  // The exception code appears in hexadecimal; C0000005 is EXCEPTION_ACCESS_VIOLATION.
  EXPECT_NE(std::wstring::npos, box.text.find(L"C0000005"));

  // From another thread the box has no owner window.
  std::thread([&] { CQzExec::ReportException(&app, &pointers, "Dezu SplashThread"); }).join();
  // The join above has finished, so the other thread's writes to the record can be read without a
  // lock.
  EXPECT_EQ(2, box.count);
  EXPECT_EQ(reinterpret_cast<HWND>(-1), box.owner);
  QzErrorHandler_InstallBox(nullptr);
  DestroyWindow(main);
  app.Exit();
}

TEST(ApplicationObject, ActivateAppIsForwarded) {
  HWND w = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  Window_ForwardActivateApp(w, WM_ACTIVATEAPP, 1, 42);
  // A different message, which must not be forwarded; the second PeekMessageW below proves that
  // nothing was posted for it.
  Window_ForwardActivateApp(w, WM_ACTIVATE, 1, 43);
  MSG msg;
  // The message is posted, not sent, so it waits in this thread's queue. PM_REMOVE takes it out,
  // otherwise the second look would find it again. The assertion stops the test before msg is read
  // unfilled.
  ASSERT_TRUE(PeekMessageW(&msg, w, QZWM_POSTED_ACTIVATEAPP, QZWM_POSTED_ACTIVATEAPP, PM_REMOVE));
  EXPECT_EQ(42, msg.lParam);
  EXPECT_FALSE(PeekMessageW(&msg, w, QZWM_POSTED_ACTIVATEAPP, QZWM_POSTED_ACTIVATEAPP, PM_REMOVE));
  DestroyWindow(w);
}

// The skin the framework preferences name is loaded once Init has the
// preferences and the manager; a name that does not load leaves the program
// running with the built-in look.
TEST(ApplicationObject, InitLoadsTheSkinThePreferencesNameAndASkinThatDoesNotLoadSaysWhy) {
  gLog.clear();
  CQzExecInfo d = ShellDescription();
  struct NamedSkinApp : TestApp {
    IQzFrameworkPrefSet* CreateFrameworkPrefs() override {
      IQzFrameworkPrefSet* prefs = TestApp::CreateFrameworkPrefs();
      // The cast is valid because TestApp's factory makes a RecordingPrefs. The name has to be set
      // here, since Init reads it before returning.
      static_cast<RecordingPrefs*>(prefs)->skin = L"no such skin";
      return prefs;
    }
  };
  // Declared before the application object, so it is still alive when that object is destroyed.
  BoxRecord box;
  QzErrorHandler_InstallBox(&box);
  NamedSkinApp named;
  ASSERT_EQ(S_OK, named.Init(GetModuleHandleW(nullptr), nullptr, &d));
  const auto start = std::find(gLog.begin(), gLog.end(), "skin.start");
  const auto load = std::find(gLog.begin(), gLog.end(), "skin.load:no such skin");
  ASSERT_NE(gLog.end(), load);
  // Both are iterators into the same vector, so this compares positions. Had "skin.start" been
  // missing, start would be the end and the check would fail.
  EXPECT_LT(start, load);  // after the manager's Init, without an error log
  // A failed skin load does not drop the manager, unlike a failed start.
  ASSERT_NE(nullptr, named.SkinManager());
  // The load errors are not asked for, but a skin that does not load at all is named in a box.
  EXPECT_EQ(1, box.count);
  EXPECT_NE(std::wstring::npos, box.text.find(L"Specified skin file or folder is invalid")) << box.count;
  EXPECT_EQ(S_OK, named.Exit());
  QzErrorHandler_InstallBox(nullptr);
}

}  // namespace
