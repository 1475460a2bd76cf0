/*
 * Starts, updates and stops the components that depend on the hosted runtime, and records their
 * handles and failure flags in one state structure. The start page, the explorers and the
 * video-effects interface all ask for their objects through ScriptingHost_CreateObject, which
 * needs a started runtime host from App_GetClrHost. An explorer that fails to initialise only sets
 * its flag, while the video-effects start returns its failure to the caller. HostedComponents_Stop
 * releases everything and resets the state.
 */
#include "shell/startup/hostedcomponents.h"

#include <shlobj.h>

#include <new>

#include "effectsui/videofxpanes/videofxuihost.h"
#include "framework/appprefs.h"
#include "shell/app/appservices.h"
#include "shell/startup/clrhost.h"
#include "shell/app/programstate.h"
#include "shell/app/splashscreen.h"

namespace {

constexpr wchar_t kStartPageAssembly[] = L"Ulvo.Tavro.StartPage";
constexpr wchar_t kStartPageType[] = L"Ulvo.Tavro.StartPage.RunStartPage";
constexpr wchar_t kOrvikAssembly[] = L"Ulvo.Ketrion.ORVIKExp";
constexpr wchar_t kOrvikType[] = L"Ulvo.Ketrion.ORVIKExp.Controller";
constexpr wchar_t kDeviceAssembly[] = L"Ulvo.Ketrion.DeviceExp";
constexpr wchar_t kDeviceType[] = L"Ulvo.Ketrion.DeviceExp.Controller";

// The start page's interface: its first own method runs it with an LCID.
const IID kStartPageIid = {0xCD28985A, 0x433B, 0x4163, {0xA8, 0x61, 0x5D, 0xFB, 0x79, 0x7D, 0x13, 0x10}};
// The method's place is part of the binary contract: IUnknown fills slots 0 to 2, so Run must stay
// first here to be slot 3.
struct IStartPage : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Run(LCID lcid) = 0;
};

// Changed only by the functions below; other code sees it through HostedComponents_State as a
// const reference.
HostedComponentState g_state{};

// The video-effects interface's types come from the hosted runtime.
class HostedRuntime final : public IVideoEffectsUIRuntime {
 public:
  // The caller ends up with a reference to the requested interface alone: the IUnknown from the
  // creation is released whether or not the query succeeds. On failure of the creation, out stays
  // null.
  HRESULT CreateInstance(const wchar_t* assembly, const wchar_t* type, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    IUnknown* object = nullptr;
    const HRESULT hr = ScriptingHost_CreateObject(assembly, type, &object);
    if (FAILED(hr)) return hr;
    const HRESULT asked = object->QueryInterface(iid, out);
    object->Release();
    return asked;
  }
} g_hostedRuntime;

// Takes the pointer by reference so that the caller's own slot is nulled, not a copy; a slot that
// is already null passes through harmlessly.
template <class Host>
void DestroyHost(Host*& host) {
  delete host;
  host = nullptr;
}

// The explorers' common start: splash status, both folders, the host, its
// initialisation. An initialisation failure leaves the explorer out.
template <class Host>
HRESULT StartExplorer(UINT status, BOOL reset, Host*& slot, BOOL& failed) {
  Splash_SetStatusText(status);
  wchar_t local[MAX_PATH], common[MAX_PATH];
  App_VersionedFolder(CSIDL_LOCAL_APPDATA, local);
  App_VersionedFolder(CSIDL_COMMON_APPDATA, common);
  // The folder buffers are locals, which works because the host's constructor copies them. The
  // calling thread is recorded as the GUI thread, so this has to run on that thread.
  Host* host = new (std::nothrow) Host(App_GetClrHost(), QzLang_GetCurrent(), GetCurrentThreadId(), local, common);
  if (!host) return E_OUTOFMEMORY;
  // Failure here still returns S_OK, with the flag set and the slot left null. As the callers test
  // only the slot, a later start tries again. Running out of memory is returned instead and sets
  // no flag.
  if (FAILED(host->Init(reset))) {
    failed = TRUE;
    delete host;
    return S_OK;
  }
  slot = host;
  return S_OK;
}

}  // namespace

HRESULT ScriptingHost_CreateObject(const wchar_t* assembly, const wchar_t* type, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!assembly || !type) return E_INVALIDARG;
  CCLRHost* clr = App_GetClrHost();
  if (!clr || !clr->Started()) return E_UNEXPECTED;
  return E_NOTIMPL;
}

// The two names are kept as pointers, so they must outlive the host; the derived classes pass
// constants. The folders are copied, cut to 259 characters plus the terminator, and a null folder
// leaves an empty string.
CManagedComponentHost::CManagedComponentHost(const wchar_t* assembly, const wchar_t* type, CCLRHost* clr,
                                             HQZLANG language, DWORD guiThread, const wchar_t* localFolder,
                                             const wchar_t* commonFolder)
    : assembly_(assembly), type_(type), clr_(clr), language_(language), guiThread_(guiThread) {
  if (localFolder) lstrcpynW(localFolder_, localFolder, MAX_PATH);
  if (commonFolder) lstrcpynW(commonFolder_, commonFolder, MAX_PATH);
}

CManagedComponentHost::~CManagedComponentHost() {
  if (controller_) controller_->Release();
}

HRESULT CManagedComponentHost::Init(BOOL) {
  // A second call keeps the existing controller and answers S_FALSE, which still counts as success
  // for FAILED.
  if (controller_) return S_FALSE;
  if (!clr_) return E_UNEXPECTED;
  return ScriptingHost_CreateObject(assembly_, type_, &controller_);
}

CORVIKExpHost::CORVIKExpHost(CCLRHost* clr, HQZLANG language, DWORD guiThread, const wchar_t* localFolder,
                             const wchar_t* commonFolder)
    : CManagedComponentHost(kOrvikAssembly, kOrvikType, clr, language, guiThread, localFolder, commonFolder) {}

CDeviceExpHost::CDeviceExpHost(CCLRHost* clr, HQZLANG language, DWORD guiThread, const wchar_t* localFolder,
                               const wchar_t* commonFolder)
    : CManagedComponentHost(kDeviceAssembly, kDeviceType, clr, language, guiThread, localFolder, commonFolder) {}


const HostedComponentState& HostedComponents_State() { return g_state; }

BOOL MediaDb_IsAvailable() { return FALSE; }

HRESULT MediaDbHost_Init(BOOL, DWORD) { return MediaDb_IsAvailable() ? E_NOTIMPL : E_UNEXPECTED; }

void StartPage_Run() {
  if (g_state.startPage) return;
  IUnknown* object = nullptr;
  if (FAILED(ScriptingHost_CreateObject(kStartPageAssembly, kStartPageType, &object)) || !object) return;
  IStartPage* page = nullptr;
  if (SUCCEEDED(object->QueryInterface(kStartPageIid, reinterpret_cast<void**>(&page))) && page) {
    if (SUCCEEDED(page->Run(QzLang_GetLCID(QzLang_GetCurrent())))) {
      // The reference moves into the state, and nulling the local keeps the release at the end
      // from dropping it. When the query or Run fails, that release frees the object and a later
      // call can try again.
      g_state.startPage = object;
      object = nullptr;
    }
    page->Release();
  }
  if (object) object->Release();
}

HRESULT MediaDbHost_Start(BOOL reset) {
  // Recorded before the preference is looked at, so the state tells availability even when the
  // user has the database switched off.
  g_state.mediaDbAvailable = MediaDb_IsAvailable();
  if (!g_appPrefs.startup.useMediaDatabase || !g_state.mediaDbAvailable) return S_OK;
  Splash_SetStatusText(IDS_STARTUP_MEDIA_DATABASE);
  if (FAILED(MediaDbHost_Init(reset, 0))) {
    g_state.mediaDbStartFailed = TRUE;
    return S_OK;
  }
  g_state.mediaDbStarted = TRUE;
  return S_OK;
}

HRESULT OrvikExplorer_Start(BOOL reset) {
  // A disabled or already running explorer returns here, before the splash text changes.
  if (!g_appPrefs.startup.enableOrvikExplorer || g_state.orvikExplorer) return S_OK;
  return StartExplorer(IDS_STARTUP_DISC_CAMERA, reset, g_state.orvikExplorer, g_state.orvikStartFailed);
}

HRESULT DeviceExplorer_Start(BOOL reset) {
  if (!g_appPrefs.startup.enableDeviceExplorer || g_state.deviceExplorer) return S_OK;
  return StartExplorer(IDS_STARTUP_DEVICE_EXPLORER, reset, g_state.deviceExplorer, g_state.deviceStartFailed);
}

HRESULT VideoEffectsUi_Start(BOOL) {
  if (g_state.videoEffectsUi) return S_OK;
  wchar_t local[MAX_PATH];
  App_VersionedFolder(CSIDL_LOCAL_APPDATA, local);
  const HRESULT hr = VideoEffectsUIHost_Start(&g_hostedRuntime, QzLang_GetLCID(QzLang_GetCurrent()), local);
  // Flag and handle are read back whatever hr says, so the state matches the video-effects host
  // after a failure too.
  g_state.videoEffectsUiStartFailed = VideoEffectsUIHost_StartFailed();
  g_state.videoEffectsUi = VideoEffectsUIHost_Get();
  return hr;
}

// Reaches only explorers already started; one started later keeps its default of FALSE until this
// is called again. The frame window below follows the same rule.
void HostedComponents_SetVisualStyles(BOOL active) {
  if (g_state.orvikExplorer) g_state.orvikExplorer->SetVisualStyles(active);
  if (g_state.deviceExplorer) g_state.deviceExplorer->SetVisualStyles(active);
}

void HostedComponents_SetFrame(HWND frame) {
  if (g_state.orvikExplorer) g_state.orvikExplorer->SetFrame(frame);
  if (g_state.deviceExplorer) g_state.deviceExplorer->SetFrame(frame);
  if (g_state.videoEffectsUi) g_state.videoEffectsUi->SetMainWindow(frame);
}

void HostedComponents_Stop() {
  if (g_state.startPage) g_state.startPage->Release();
  DestroyHost(g_state.orvikExplorer);
  DestroyHost(g_state.deviceExplorer);
  // The video-effects host is stopped through its own module, not deleted here; the state only
  // borrowed the pointer from VideoEffectsUIHost_Get.
  VideoEffectsUIHost_Stop();
  // Clears the handles and the failure flags together, so no released start page or stopped host
  // stays reachable and each component can be started afresh.
  g_state = HostedComponentState{};
}
