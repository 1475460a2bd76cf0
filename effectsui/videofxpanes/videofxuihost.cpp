/*
 * Starts the effects UI through a runtime object and gives its controller access to the program's
 * colours, fonts and toolbar images. VideoEffectsUIHost_Start builds one host, which creates the
 * controller and initialises it with a CGeneralImplementor as its way back into the program. The
 * two refer to each other: the implementor counts a reference on the controller, and the
 * controller may keep one on the implementor. The global host is published only after a successful
 * start and is deleted by VideoEffectsUIHost_Stop. Main controls and parameter interfaces are then
 * created through it.
 */
#include "effectsui/videofxpanes/videofxuihost.h"

#include "kernel/ui/qzuifont.h"
#include "ui/skinlook.h"
#include "ui/toolbars/toolbarhelpers.h"

namespace {

CVideoEffectsUIHost* g_host = nullptr;
// Set only when a host was made but failed to initialise; a failed allocation leaves it FALSE.
// Each new start clears it.
BOOL g_startFailed = FALSE;

bool HighContrast() {
  // The structure's size field must be set before the call. If the query fails, high contrast
  // counts as off.
  HIGHCONTRASTW contrast{sizeof(contrast)};
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
         (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

}  // namespace

// ---- The program's services ----

CGeneralImplementor::~CGeneralImplementor() {
  if (controller_) controller_->Release();
}

STDMETHODIMP CGeneralImplementor::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IVfxGeneralHost)) return E_NOINTERFACE;
  *out = static_cast<IVfxGeneralHost*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CGeneralImplementor::Release() {
  const LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

void CGeneralImplementor::KeepController(IVfxController* controller) {
  // AddRef comes before Release, so passing the controller already held cannot destroy it in
  // between. Null just drops the current one.
  if (controller) controller->AddRef();
  if (controller_) controller_->Release();
  controller_ = controller;
}

STDMETHODIMP CGeneralImplementor::UseCustomColours(BOOL* use) {
  // High contrast wins over the skin, so the user's system colours stay in use.
  if (!use) return E_POINTER;
  *use = Skin_IsOn(QZSKIN_ON) && !HighContrast() ? TRUE : FALSE;
  return S_OK;
}

STDMETHODIMP CGeneralImplementor::GetColour(int32_t id, uint32_t* argb) {
  if (!argb) return E_POINTER;
  // Ids from kVfxColourKeyframeHold to kVfxColourKeyframeSharp index the fixed keyframe table, the
  // first at entry 0; all others are looked up in the skin.
  const COLORREF colour = id >= kVfxColourKeyframeHold && id <= kVfxColourKeyframeSharp
                              ? kVfxKeyframeColours[id - kVfxColourKeyframeHold]
                              : Skin_GetColor(id);
  *argb = Vfx_ColourToArgb(colour);
  return S_OK;
}

STDMETHODIMP CGeneralImplementor::GetToolbarImageLists(HIMAGELIST* normal, HIMAGELIST* hot, HIMAGELIST* disabled) {
  // One shared list serves all three states, and outputs passed as null are skipped.
  HIMAGELIST shared = Toolbar_GetSharedImageList();
  if (normal) *normal = shared;
  if (hot) *hot = shared;
  if (disabled) *disabled = shared;
  return S_OK;
}

STDMETHODIMP CGeneralImplementor::GetFonts(HFONT* normal, HFONT* bold, HFONT* a, HFONT* b, HFONT* small) {
  if (normal) *normal = QzGetUIFont(100);
  if (bold) *bold = QzGetUIFont(104);
  if (a) *a = QzGetUIFont(130);
  if (b) *b = QzGetUIFont(134);
  if (small) *small = QzGetUIFont(110);
  return S_OK;
}

// ---- The host ----

CVideoEffectsUIHost::CVideoEffectsUIHost(IVideoEffectsUIRuntime* r, LCID language, DWORD thread, const wchar_t* folder)
    : runtime(r), lcid(language), guiThread(thread) {
  // Cuts the path to MAX_PATH - 1 characters and always terminates it.
  if (folder) lstrcpynW(settingsFolder, folder, MAX_PATH);
}

CVideoEffectsUIHost::~CVideoEffectsUIHost() {
  if (controller) {
    // Shutdown comes before Release because the implementor may still hold a reference, in which
    // case Release alone would not end the controller.
    controller->Shutdown();
    controller->Release();
    controller = nullptr;
  }
  initialised = 0;
  runtime = nullptr;
}

// Creates and initialises the controller; controller and initialised are set only if both steps
// succeed, and on failure the new controller is released again.
HRESULT CVideoEffectsUIHost::Initialize() {
  if (!runtime) return E_NOINTERFACE;
  auto* general = new (std::nothrow) CGeneralImplementor(guiThread);
  if (!general) return E_OUTOFMEMORY;
  IVfxController* made = nullptr;
  HRESULT hr = runtime->CreateInstance(kVideoEffectsUIAssembly, kVideoEffectsUIController, IID_IVfxController,
                                       reinterpret_cast<void**>(&made));
  // A creation that reports success but returns no object is treated as a failure, so made is
  // valid in the next block.
  if (SUCCEEDED(hr) && !made) hr = E_NOINTERFACE;
  if (SUCCEEDED(hr)) {
    hr = made->Initialize(settingsFolder, lcid, general);
    if (SUCCEEDED(hr)) {
      // Adds the implementor's own reference; the one from creation passes to the host and is
      // released in its destructor.
      general->KeepController(made);
      controller = made;
      initialised = 1;
    } else {
      made->Release();
    }
  }
  general->Release();  // the controller keeps its own reference when it took one
  return hr;
}

void CVideoEffectsUIHost::SetMainWindow(HWND frame) {
  if (controller) controller->SetMainWindow(frame);
}

// Each call asks the runtime for a main control and hands the resulting reference to the caller;
// the host keeps none.
HRESULT CVideoEffectsUIHost::CreateMainUIControl(IVfxMainUI** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!runtime) return E_NOINTERFACE;
  return runtime->CreateInstance(kVideoEffectsUIAssembly, kVideoEffectsUIMainControl, IID_IVfxMainUI,
                                 reinterpret_cast<void**>(out));
}

HRESULT CVideoEffectsUIHost::CreateParameterInterface(IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!runtime) return E_NOINTERFACE;
  return runtime->CreateInstance(kVideoEffectsUIAssembly, kVideoEffectsUIParameterInterface, IID_IVfxParameterInterface,
                                 reinterpret_cast<void**>(out));
}

HRESULT VideoEffectsUIHost_Start(IVideoEffectsUIRuntime* runtime, LCID lcid, const wchar_t* settingsFolder) {
  // An earlier host is shut down first, so two never exist together. The calling thread is
  // recorded as the GUI thread, so this has to be called from it.
  VideoEffectsUIHost_Stop();
  g_startFailed = FALSE;
  auto* host = new (std::nothrow) CVideoEffectsUIHost(runtime, lcid, GetCurrentThreadId(), settingsFolder);
  if (!host) return E_OUTOFMEMORY;
  const HRESULT hr = host->Initialize();
  if (FAILED(hr)) {
    g_startFailed = TRUE;
    delete host;
    return hr;
  }
  // Published last, so VideoEffectsUIHost_Get does not return a host that failed to initialise.
  g_host = host;
  return S_OK;
}

void VideoEffectsUIHost_Stop() {
  // With no host running this deletes null, which does nothing, so repeated calls are allowed.
  delete g_host;
  g_host = nullptr;
}

CVideoEffectsUIHost* VideoEffectsUIHost_Get() { return g_host; }
BOOL VideoEffectsUIHost_StartFailed() { return g_startFailed; }
