// The application object: product texts, the framework's window classes and
// services (preferences, DrawDib pool, skin manager) and the modal loop.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "kernel/base/qzmetric.h"
#include "kernel/text/qzlang.h"

class CQzDrawDibManager;
class CQzAppSkinManager;
class CQzDragHandler;
class IQzSkinManager;
class CQzPrefsFileWatch;

// What the shell tells the framework about the product.
class CQzExecInfo {
 public:
  virtual ~CQzExecInfo() = default;
  wchar_t productName[260] = {};
  wchar_t versionText[260] = {};
  wchar_t makerName[260] = {};
  uint32_t version = 0;          // major << 24 | minor << 16 | build
  uint32_t frameworkFlags = 0x21;  // bit 0 DrawDib pool, bit 5 skin manager
};

class CQzAppInfo : public CQzExecInfo {
 public:
  std::wstring productNameText;
  uint32_t appFlags = 0;
};

enum : uint32_t {
  QZEXEC_F_DRAWDIB = 0x01,
  QZEXEC_F_SKINMANAGER = 0x20,
};

// A preference set as the application object drives it: created with saving
// off, initialised, loaded, saved at exit when asked to, freed.
class IQzAppPrefSet {
 public:
  virtual ~IQzAppPrefSet() = default;
  virtual void SetSaveFlag(bool save) = 0;
  virtual bool GetSaveFlag() const = 0;
  virtual HRESULT Init() = 0;
  virtual HRESULT Load() = 0;
  virtual HRESULT Save() = 0;
  virtual void Free() = 0;
};

// The framework preference values the application object and its services read.
class IQzFrameworkPrefSet : public IQzAppPrefSet {
 public:
  virtual BOOL PassOnException() const = 0;
  virtual BOOL EnableXPThemes() const = 0;
  virtual BOOL ShowSkynLoadErrors() const = 0;
  // The skin the program loads at start-up ("szCurrentSkyn"; empty: none).
  virtual const wchar_t* CurrentSkin() const { return L""; }
  // Reads the stored values again after the file changed: S_OK when any
  // value changed (the change is notified), S_FALSE when none did.
  virtual HRESULT Reload() { return S_FALSE; }
};

class CQzExec {
 public:
  static constexpr int kAppStringCount = 13;
  static constexpr int kAppStringLength = 260;

  CQzExec();
  virtual ~CQzExec();
  CQzExec(const CQzExec&) = delete;
  CQzExec& operator=(const CQzExec&) = delete;

  // A hook without arguments for the application class; does nothing here.
  virtual void PlainHook();
  virtual CQzDragHandler* GetMouseHandler();
  virtual void SetMouseHandler(CQzDragHandler* handler, LONG_PTR value);
  virtual void ClearMouseHandler();
  virtual void OnPowerStatusChange();
  // "<AppData>\<maker>\<product>\", created when missing.
  virtual HRESULT GetAppDataFolder(wchar_t* buffer, int capacity);
  virtual HWND GetMainWnd();
  virtual HRESULT CreateAppPrefs(IQzAppPrefSet** prefs);
  // The skin engine's own manager, from the installed skin service; null
  // without one or when out of memory.
  virtual IQzSkinManager* CreateSkinManager();

  const wchar_t* GetAppString(int index) const;
  // The second line of a resource string (the text between the first and the next line feed).
  void LoadStringLine(UINT id, wchar_t* buffer, int capacity) const;
  // The exception filter of every framework thread: reports and asks to handle,
  // except for 0x80000002.
  static LONG ReportException(CQzExec* app, EXCEPTION_POINTERS* pointers, const char* threadName);

  HINSTANCE Instance() const { return instance_; }
  HQZLANG Language() const { return language_; }
  DWORD GuiThreadId() const { return guiThreadId_; }
  HQZMETRIC SettingsKey() const { return settingsKey_; }
  const CQzExecInfo* Description() const { return description_; }
  const std::wstring& PlainClassName() const { return plainClassName_; }
  const std::wstring& RedrawClassName() const { return redrawClassName_; }
  IQzFrameworkPrefSet* FrameworkPrefs() const { return frameworkPrefs_; }
  IQzAppPrefSet* AppPrefs() const { return appPrefs_; }
  IQzSkinManager* SkinManager() const { return skinManager_; }
  CQzDrawDibManager* DrawDibPool() const { return drawDibPool_; }
  CQzAppSkinManager* AppSkinManager() const { return appSkinManager_; }
  void SetAppSkinManager(CQzAppSkinManager* manager) { appSkinManager_ = manager; }
  uint32_t PowerStatus() const { return powerStatus_; }
  uint32_t StateFlags() const { return stateFlags_; }
  BOOL PassOnException() const { return passOnException_; }

 protected:
  void FillAppStrings();
  void EnsureLanguage();
  HRESULT CreateServices();
  void ReleaseServices();
  // The framework preference set (the built-in one unless a subclass supplies its own).
  virtual IQzFrameworkPrefSet* CreateFrameworkPrefs();
  virtual CQzDrawDibManager* CreateDrawDibPool();
  // The system power status; false when it cannot be read.
  virtual bool ReadPowerStatus(SYSTEM_POWER_STATUS* status);
  // Watches the framework preference file; a change of the skin it names
  // loads that skin while the program runs.
  void StartFrameworkPrefsWatch();
  static void OnFrameworkPrefsFileChanged(void* self);

  CQzExecInfo* description_ = nullptr;
  HINSTANCE instance_ = nullptr;
  DWORD guiThreadId_ = 0;
  HQZLANG language_ = nullptr;
  HQZMETRIC settingsKey_ = nullptr;
  wchar_t strings_[kAppStringCount * kAppStringLength] = {};
  std::wstring plainClassName_;
  std::wstring redrawClassName_;
  IQzFrameworkPrefSet* frameworkPrefs_ = nullptr;
  IQzAppPrefSet* appPrefs_ = nullptr;
  uint32_t stateFlags_ = 0;
  IQzSkinManager* skinManager_ = nullptr;
  CQzAppSkinManager* appSkinManager_ = nullptr;
  CQzDrawDibManager* drawDibPool_ = nullptr;
  uint32_t powerStatus_ = 2;
  BOOL passOnException_ = FALSE;
  std::unique_ptr<CQzPrefsFileWatch> prefsWatch_;
};

// Results of the modal loop's callback codes.
enum : int {
  QZMODAL_DIALOGMESSAGE = 2,
  QZMODAL_DISPATCH = 4,
  QZMODAL_IDLE = 5,
  QZMODAL_PEEK = 6,
};
typedef int (*ModalLoopCallback)(MSG* msg, int code, void* user);

class CQzApp : public CQzExec {
 public:
  CQzApp();
  ~CQzApp() override;

  HRESULT Init(HINSTANCE instance, HQZLANG language, CQzExecInfo* description);
  HRESULT Exit();

  CQzDragHandler* GetMouseHandler() override;
  void SetMouseHandler(CQzDragHandler* handler, LONG_PTR value) override;
  HWND GetMainWnd() override;
  // The framework's skin manager, from the installed skin service.
  IQzSkinManager* CreateSkinManager() override;
  void SetMainWnd(HWND window) { mainWindow_ = window; }

  // Hooks the application class may override; nothing in the framework calls
  // them. Three take one argument and answer 0, one takes an argument and
  // answers E_NOTIMPL (nothing behind it here), two take none and answer 0.
  virtual int FirstArgumentHook(void*);
  virtual int SecondArgumentHook(void*);
  virtual int ThirdArgumentHook(void*);
  virtual HRESULT ResultHook(void*);
  virtual int FirstPlainHook();
  virtual int SecondPlainHook();
  virtual BOOL PreTranslateMessage(MSG* msg);
  // 0 idle work done, 1 more to do (count goes up), 2 more to do (count kept).
  virtual int OnIdle(int count, BOOL flag);

  // The nested message loop of modal phases; returns 0 when it ends.
  int RunModalLoop(BOOL idleFlag, ModalLoopCallback callback, void* user, DWORD loopFlags);
  // One message: 1 to go on, 0 to end the loop.
  int FilterMessage(MSG* msg, DWORD loopFlags, ModalLoopCallback callback, void* user);
  void SetHidingDialog(HWND dialog, HWND second = nullptr);
  HWND HidingDialog() const { return hidingDialog_; }

 private:
  HWND mainWindow_ = nullptr;
  CQzDragHandler* mouseHandler_ = nullptr;
  HWND hidingDialog_ = nullptr;
};

// The one application object; set by its construction and never cleared.
extern CQzExec* g_pQzApp;

// The activation message the main window posts to itself, so that it handles
// the change after the system's activation sequence is over.
constexpr UINT QZWM_POSTED_ACTIVATEAPP = 0x060C;
// Posts QZWM_POSTED_ACTIVATEAPP with the same parameters when the message is WM_ACTIVATEAPP.
void Window_ForwardActivateApp(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
