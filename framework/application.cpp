#include "framework/application.h"

#include <commctrl.h>
#include <omp.h>
#include <shlobj.h>

#include <new>

#include "framework/drawdibmanager.h"
#include "framework/fwprefs.h"
#include "framework/prefsfilewatch.h"
#include "framework/skinservice.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/text/qzexception.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/results.h"
#include "framework/draghandler.h"
#include "framework/windowclassservice.h"

CQzExec* g_pQzApp = nullptr;

namespace {

constexpr HRESULT kCommonControlsFailed = QZ_E_COMMONCONTROLS;
constexpr HRESULT kBufferTooSmall = QZ_E_BUFFERTOOSMALL;

// The framework preference set "QZFWPrefs.xml" as the application object drives it.
class FileFrameworkPrefs : public IQzFrameworkPrefSet {
 public:
  void SetSaveFlag(bool save) override { prefs_.saveEnabled = save ? TRUE : FALSE; }
  bool GetSaveFlag() const override { return prefs_.saveEnabled != FALSE; }
  HRESULT Init() override { return prefs_.Init(); }
  HRESULT Load() override { return prefs_.Load(); }
  HRESULT Save() override { return prefs_.Save(); }
  void Free() override { prefs_.Free(); }
  BOOL PassOnException() const override { return Value(QZFWPREFS_LAYOUT::fPassOnException); }
  BOOL EnableXPThemes() const override { return Value(QZFWPREFS_LAYOUT::fEnableXPThemes); }
  BOOL ShowSkynLoadErrors() const override { return Value(QZFWPREFS_LAYOUT::fShowSkynLoadErrors); }
  const wchar_t* CurrentSkin() const override {
    return prefs_.Block() ? prefs_.GetText(QZFWPREFS_LAYOUT::szCurrentSkyn) : L"";
  }
  HRESULT Reload() override { return prefs_.Reload(); }

 private:
  BOOL Value(uint32_t offset) const { return prefs_.Block() ? prefs_.GetInt(offset) : FALSE; }
  CQzFRMWRKPrefs prefs_;
};

// What the preference store asks of the application object.
class AppPrefsHost final : public IQzPrefsHost {
 public:
  HRESULT GetSettingsFolder(wchar_t* folder, int capacity) override {
    return g_pQzApp ? g_pQzApp->GetAppDataFolder(folder, capacity) : E_UNEXPECTED;
  }
  BOOL IsResetRequested() override { return g_pQzApp && (g_pQzApp->StateFlags() & 1); }
  HWND GetMainWindow() override {
    HWND main = g_pQzApp ? g_pQzApp->GetMainWnd() : nullptr;
    return main == reinterpret_cast<HWND>(-1) ? nullptr : main;
  }
};
AppPrefsHost g_appPrefsHost;

void ReleasePrefSet(IQzAppPrefSet*& set) {
  if (!set) return;
  if (set->GetSaveFlag()) set->Save();
  set->Free();
  delete set;
  set = nullptr;
}

}  // namespace

// ---- CQzExec ----

CQzExec::CQzExec() {
  g_pQzApp = this;
  QzPrefs_InstallHost(&g_appPrefsHost);
}

CQzExec::~CQzExec() {
  prefsWatch_.reset();
  // A later object never finds a destroyed application through the global.
  if (g_pQzApp == this) g_pQzApp = nullptr;
  plainClassName_.clear();
  redrawClassName_.clear();
}

void CQzExec::PlainHook() {}
CQzDragHandler* CQzExec::GetMouseHandler() { return nullptr; }
void CQzExec::SetMouseHandler(CQzDragHandler*, LONG_PTR) {}
void CQzExec::ClearMouseHandler() { SetMouseHandler(nullptr, 0); }
void CQzExec::OnPowerStatusChange() {}
HWND CQzExec::GetMainWnd() { return reinterpret_cast<HWND>(-1); }

HRESULT CQzExec::CreateAppPrefs(IQzAppPrefSet** prefs) {
  if (prefs) *prefs = nullptr;
  return S_OK;
}

IQzSkinManager* CQzExec::CreateSkinManager() {
  IQzSkinService* service = QzSkinService_Get();
  return service ? service->CreateSkinManager(QZSKINMANAGER_ENGINE) : nullptr;
}

IQzFrameworkPrefSet* CQzExec::CreateFrameworkPrefs() { return new (std::nothrow) FileFrameworkPrefs(); }

CQzDrawDibManager* CQzExec::CreateDrawDibPool() { return new (std::nothrow) CQzDrawDibManager(); }

bool CQzExec::ReadPowerStatus(SYSTEM_POWER_STATUS* status) { return GetSystemPowerStatus(status) != FALSE; }

const wchar_t* CQzExec::GetAppString(int index) const {
  if (index < 0 || index >= kAppStringCount) return L"";
  return strings_ + index * kAppStringLength;
}

void CQzExec::FillAppStrings() {
  guiThreadId_ = GetCurrentThreadId();
  omp_set_dynamic(1);
  auto entry = [this](int index) { return strings_ + index * kAppStringLength; };
  const CQzExecInfo& d = *description_;
  lstrcpynW(entry(6), d.versionText, kAppStringLength);
  // The build year: the date text reads "Mmm dd yyyy".
  static const char kDate[] = __DATE__;
  MultiByteToWideChar(CP_ACP, 0, kDate + 7, -1, entry(7), kAppStringLength);
  lstrcpynW(entry(2), d.productName, kAppStringLength);
  lstrcpynW(entry(4), d.makerName, kAppStringLength);
  lstrcpynW(entry(5), d.makerName, kAppStringLength);
  QzCchPrintF(entry(1), kAppStringLength, 0, L"%s %d.%d", d.productName, static_cast<int>(d.version >> 24),
              static_cast<int>((d.version >> 16) & 0xFF));
  lstrcpynW(entry(3), entry(1), kAppStringLength);
  lstrcpynW(entry(0), d.productName, kAppStringLength);
}

void CQzExec::EnsureLanguage() {
  const LCID lcid = QzLang_GetLCID(language_);
  if (lcid) SetThreadLocale(lcid);
}

HRESULT CQzExec::CreateServices() {
  const CQzExecInfo& d = *description_;
  // Settings: "<product>\<version>\Application".
  HQZMETRIC root = nullptr;
  HRESULT hr = QzMetric_Open(d.productName, d.version, L"", &root);
  if (FAILED(hr)) return hr;
  hr = QzMetric_OpenSubKey(root, L"Application", &settingsKey_);
  QzMetric_Close(root);
  if (FAILED(hr)) return hr;

  INITCOMMONCONTROLSEX controls{8, 0x16FF};
  if (!InitCommonControlsEx(&controls)) return kCommonControlsFailed;

  const int major = static_cast<int>(d.version >> 24);
  const int minor = static_cast<int>((d.version >> 16) & 0xFF);
  auto registerClass = [&](const wchar_t* kind, UINT style, std::wstring& kept) {
    const std::wstring name = QzFormat(L"%s %d.%d.%s.Class", d.productName, major, minor, kind);
    WNDCLASSW wc{};
    wc.style = style;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hInstance = instance_;
    wc.lpszClassName = name.c_str();
    HRESULT result = QzWindowClassService_Get().RegisterWindowClass(&wc);
    if (SUCCEEDED(result)) kept = name;
    return result;
  };
  registerClass(L"Static", CS_DBLCLKS, plainClassName_);  // a failure here is not fatal
  hr = registerClass(L"StaticHV", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, redrawClassName_);
  if (FAILED(hr)) return hr;

  frameworkPrefs_ = CreateFrameworkPrefs();
  if (!frameworkPrefs_) return E_OUTOFMEMORY;
  frameworkPrefs_->SetSaveFlag(false);
  hr = frameworkPrefs_->Init();
  if (SUCCEEDED(hr)) hr = frameworkPrefs_->Load();
  if (FAILED(hr)) return hr;

  hr = CreateAppPrefs(&appPrefs_);
  if (FAILED(hr)) return hr;
  if (appPrefs_) {
    appPrefs_->SetSaveFlag(false);
    hr = appPrefs_->Init();
    if (SUCCEEDED(hr)) hr = appPrefs_->Load();
    if (FAILED(hr)) return hr;
  }

  if (frameworkPrefs_) passOnException_ = frameworkPrefs_->PassOnException();

  if (d.frameworkFlags & QZEXEC_F_DRAWDIB) {
    drawDibPool_ = CreateDrawDibPool();
    if (!drawDibPool_) return E_OUTOFMEMORY;
    hr = drawDibPool_->Init();
    if (FAILED(hr)) return hr;
  }

  if (d.frameworkFlags & QZEXEC_F_SKINMANAGER) {
    skinManager_ = CreateSkinManager();
    // Without a skin engine in the program there is no manager to make.
    if (!skinManager_ && QzSkinService_Get()) return E_OUTOFMEMORY;
  }
  if (skinManager_) {
    WSKYN_START start{};
    start.instance = instance_;
    start.language = language_;
    start.themed = frameworkPrefs_->EnableXPThemes();
    lstrcpynW(start.skinFolder, L"skins", 260);
    if (FAILED(skinManager_->Init(&start))) {
      // The application runs without a skin manager.
      delete skinManager_;
      skinManager_ = nullptr;
    }
  }
  if (skinManager_) {
    // The skin the preferences name; a skin that does not load leaves the built-in look.
    const wchar_t* skin = frameworkPrefs_->CurrentSkin();
    if (skin && *skin) skinManager_->LoadSkin(skin, nullptr);
  }
  StartFrameworkPrefsWatch();

  SYSTEM_POWER_STATUS power{};
  if (!ReadPowerStatus(&power)) {
    hr = HRESULT_FROM_WIN32(GetLastError());
    return FAILED(hr) ? hr : E_FAIL;
  }
  switch (power.ACLineStatus) {
    case 0: powerStatus_ = 1; OnPowerStatusChange(); break;
    case 1: powerStatus_ = 0; OnPowerStatusChange(); break;
    case 255: powerStatus_ = 2; OnPowerStatusChange(); break;
    default: break;
  }
  return S_OK;
}

void CQzExec::StartFrameworkPrefsWatch() {
  wchar_t folder[MAX_PATH] = {};
  if (!frameworkPrefs_ || prefsWatch_ || FAILED(GetAppDataFolder(folder, MAX_PATH))) return;
  prefsWatch_ = std::make_unique<CQzPrefsFileWatch>();
  // Without a watch a changed file is read at the next start.
  if (FAILED(prefsWatch_->Start(folder, CQzFRMWRKPrefs::kFileName, &OnFrameworkPrefsFileChanged, this)))
    prefsWatch_.reset();
}

void CQzExec::OnFrameworkPrefsFileChanged(void* self) {
  auto* app = static_cast<CQzExec*>(self);
  if (!app->frameworkPrefs_) return;
  const std::wstring before = app->frameworkPrefs_->CurrentSkin();
  if (app->frameworkPrefs_->Reload() != S_OK) return;
  const wchar_t* after = app->frameworkPrefs_->CurrentSkin();
  // Skin names are file names: a change of case names the same skin.
  if (app->skinManager_ && lstrcmpiW(before.c_str(), after) != 0) app->skinManager_->LoadSkin(after, nullptr);
}

void CQzExec::ReleaseServices() {
  prefsWatch_.reset();
  if (drawDibPool_) {
    drawDibPool_->CloseAll();
    delete drawDibPool_;
    drawDibPool_ = nullptr;
  }
  if (skinManager_) {
    skinManager_->Cleanup();
    delete skinManager_;
    skinManager_ = nullptr;
  }
  IQzAppPrefSet* framework = frameworkPrefs_;
  ReleasePrefSet(framework);
  frameworkPrefs_ = nullptr;
  ReleasePrefSet(appPrefs_);
  for (std::wstring* name : {&plainClassName_, &redrawClassName_}) {
    if (!name->empty()) {
      QzWindowClassService_Get().UnregisterWindowClass(name->c_str());
      name->clear();
    }
  }
  language_ = nullptr;
  if (settingsKey_) {
    QzMetric_Close(settingsKey_);
    settingsKey_ = nullptr;
  }
}

HRESULT CQzExec::GetAppDataFolder(wchar_t* buffer, int capacity) {
  if (!buffer || capacity <= 0) return E_INVALIDARG;
  buffer[0] = 0;
  wchar_t base[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, base, CSIDL_APPDATA, TRUE) || !base[0]) return E_UNEXPECTED;
  std::wstring path = base;
  if (path.back() != L'\\') path += L'\\';
  path += GetAppString(4);
  path += L'\\';
  path += GetAppString(0);
  path += L'\\';
  if (static_cast<int>(path.size()) >= capacity) return kBufferTooSmall;
  lstrcpynW(buffer, path.c_str(), capacity);
  // Make sure the folder exists and can be written; a failure is no error.
  SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  return S_OK;
}

void CQzExec::LoadStringLine(UINT id, wchar_t* buffer, int capacity) const {
  if (!buffer || capacity <= 0) return;
  buffer[0] = 0;
  if (id == 0) return;
  const wchar_t* text = QzGetString(language_, id);
  const wchar_t* start = text;
  const wchar_t* end = text + lstrlenW(text);
  if (const wchar_t* lf = wcschr(text, L'\n')) {
    start = lf + 1;
    if (const wchar_t* next = wcschr(start, L'\n')) end = next;
  }
  int count = static_cast<int>(end - start);
  if (count > capacity - 1) count = capacity - 1;
  CopyMemory(buffer, start, count * sizeof(wchar_t));
  buffer[count] = 0;
}

LONG CQzExec::ReportException(CQzExec* app, EXCEPTION_POINTERS* pointers, const char* threadName) {
  if (pointers && pointers->ExceptionRecord && pointers->ExceptionRecord->ExceptionCode == 0x80000002)
    return EXCEPTION_CONTINUE_SEARCH;
  char record[4096];
  QzErrorHandler_FormatException(pointers, threadName, record, sizeof(record));
  wchar_t wide[4096];
  if (!MultiByteToWideChar(CP_ACP, 0, record, -1, wide, 4096)) wide[0] = 0;
  wide[4095] = 0;
  QzErrorHandler_DetailsInit();
  if (app) {
    QzErrorHandler_DetailsAddString(QZ_E_THREADEXCEPTION, app->GetAppString(2));
    QzErrorHandler_DetailsAddString(QZ_E_THREADEXCEPTION, app->GetAppString(6));
  }
  QzErrorHandler_DetailsAddString(QZ_E_THREADEXCEPTION, wide);
  HWND owner = reinterpret_cast<HWND>(-1);
  if (app && GetCurrentThreadId() == app->GuiThreadId()) owner = app->GetMainWnd();
  QzErrorHandler_MsgBox(owner, 48, 0, QZ_E_THREADEXCEPTION, nullptr, 0);
  return EXCEPTION_EXECUTE_HANDLER;
}

// ---- CQzApp ----

CQzApp::CQzApp() = default;
CQzApp::~CQzApp() = default;

HRESULT CQzApp::Init(HINSTANCE instance, HQZLANG language, CQzExecInfo* description) {
  if (!description) return E_POINTER;
  instance_ = instance;
  description_ = description;
  language_ = language;
  FillAppStrings();
  EnsureLanguage();
  HRESULT hr = CreateServices();
  if (FAILED(hr)) ReleaseServices();
  return hr;
}

HRESULT CQzApp::Exit() {
  ReleaseServices();
  return S_OK;
}

CQzDragHandler* CQzApp::GetMouseHandler() { return mouseHandler_; }

void CQzApp::SetMouseHandler(CQzDragHandler* handler, LONG_PTR value) {
  mouseHandler_ = handler;
  if (handler) handler->value = value;
}

HWND CQzApp::GetMainWnd() { return mainWindow_; }

IQzSkinManager* CQzApp::CreateSkinManager() {
  IQzSkinService* service = QzSkinService_Get();
  return service ? service->CreateSkinManager(QZSKINMANAGER_FRAMEWORK) : nullptr;
}

int CQzApp::FirstArgumentHook(void*) { return 0; }
int CQzApp::SecondArgumentHook(void*) { return 0; }
int CQzApp::ThirdArgumentHook(void*) { return 0; }
HRESULT CQzApp::ResultHook(void*) { return E_NOTIMPL; }
int CQzApp::FirstPlainHook() { return 0; }
int CQzApp::SecondPlainHook() { return 0; }
BOOL CQzApp::PreTranslateMessage(MSG*) { return FALSE; }
int CQzApp::OnIdle(int, BOOL) { return 0; }

void Window_ForwardActivateApp(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ACTIVATEAPP) PostMessageW(window, QZWM_POSTED_ACTIVATEAPP, wParam, lParam);
}
