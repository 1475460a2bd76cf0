/*
 * Shows an audio plug-in's parameters as rows of label, slider and value in a COM property page,
 * and writes slider moves straight back to the plug-in. SetObjects takes the plug-in and must
 * succeed before Activate, which makes the window and its rows. From then on scroll messages reach
 * OnScroll through PageProc, and ShowValue brings a row back in line with the plug-in. The page is
 * reference counted and is created through MakePage, which AudioParamPage_Register hands to the
 * plug-in class registry.
 */
#include "effectsui/chainwindow/audioparampage.h"

#include <commctrl.h>
#include <medparam.h>
#include <ocidl.h>

#include <cwchar>
#include <new>
#include <vector>

#include "kernel/audio/qzaudiofx.h"
#include "kernel/audio/qzparamtext.h"

namespace {

constexpr wchar_t kPageClass[] = L"Tavro.AudioParamPage";
constexpr int kRowHeight = 28;
constexpr int kLabelWidth = 120;
constexpr int kValueWidth = 72;
// Slider positions run from 0 to 1000 whatever the parameter's own range; ShowValue and OnScroll
// convert between the two.
constexpr int kSliderSteps = 1000;
constexpr int kPageWidth = 360;
const IID kIidMediaParams = {0x6d6cbb61, 0xa223, 0x44aa, {0x84, 0x2f, 0xa2, 0xf0, 0x67, 0x50, 0xbe, 0x6e}};
const IID kIidMediaParamInfo = {0x6d6cbb60, 0xa223, 0x44aa, {0x84, 0x2f, 0xa2, 0xf0, 0x67, 0x50, 0xbe, 0x6d}};

class ParamPage final : public IPropertyPage {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPropertyPage)) {
      *out = static_cast<IPropertyPage*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG count = InterlockedDecrement(&refs_);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }

  STDMETHODIMP SetPageSite(IPropertyPageSite* site) override {
    if (site_) site_->Release();
    site_ = site;
    if (site_) site_->AddRef();
    return S_OK;
  }
  STDMETHODIMP Activate(HWND parent, LPCRECT rect, BOOL) override {
    // Needs a plug-in from SetObjects first, and refuses a second window until Deactivate has run.
    if (!params_ || window_) return E_UNEXPECTED;
    Register();
    // Created without WS_VISIBLE, so nothing appears until Show is called. The last argument hands
    // this object to PageProc.
    window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kPageClass, L"", WS_CHILD | WS_CLIPCHILDREN, rect->left, rect->top,
                              rect->right - rect->left, rect->bottom - rect->top, parent, nullptr,
                              GetModuleHandleW(nullptr), this);
    if (!window_) return HRESULT_FROM_WIN32(GetLastError());
    MakeRows();
    return S_OK;
  }
  // May be called with no window, as the destructor does. Clearing rows_ with the window keeps the
  // count true to what is on screen.
  STDMETHODIMP Deactivate() override {
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    rows_ = 0;
    return S_OK;
  }
  STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override {
    if (!info) return E_POINTER;
    *info = PROPPAGEINFO{};
    info->cb = sizeof *info;
    static const wchar_t kTitle[] = L"Parameters";
    // The title goes out in COM task memory, which the caller frees.
    info->pszTitle = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof kTitle));
    if (info->pszTitle) memcpy(info->pszTitle, kTitle, sizeof kTitle);
    // The height follows the parameter count: three parameters give 8 + 28 * 3 = 92 pixels, and
    // none still gives one row's height, 36. It is right only after SetObjects has set count_.
    info->size = SIZE{kPageWidth, static_cast<LONG>(8 + kRowHeight * (count_ ? count_ : 1))};
    return S_OK;
  }
  STDMETHODIMP SetObjects(ULONG count, IUnknown** objects) override {
    // Kept across Drop just to compare addresses; it is not dereferenced, since the reference
    // behind it is given up there.
    const IMediaParams* shown = params_;
    Drop();
    // Zero objects is the normal way to let go of the plug-in. Rows may still be on screen then,
    // but OnScroll ignores them because params_ is null.
    if (count == 0) return S_OK;
    if (!objects || !objects[0]) return E_POINTER;
    HRESULT hr = objects[0]->QueryInterface(kIidMediaParams, reinterpret_cast<void**>(&params_));
    if (SUCCEEDED(hr)) hr = objects[0]->QueryInterface(kIidMediaParamInfo, reinterpret_cast<void**>(&info_));
    // Both interfaces are needed, so a plug-in offering just one is let go again and the page is
    // left empty.
    if (FAILED(hr)) {
      Drop();
      return hr;
    }
    DWORD n = 0;
    info_->GetParamCount(&n);
    // The same parameters again (the window refreshing after an edit): the
    // rows stay, so the slider the user is moving keeps the keyboard.
    const bool sameRows = window_ && params_ == shown && static_cast<int>(n) == rows_;
    count_ = static_cast<int>(n);
    if (sameRows) {
      // Sliders move too, because the values may have been changed elsewhere.
      for (int i = 0; i < count_; ++i) ShowValue(i, true);
    } else if (window_) {
      // Another plug-in or another parameter count needs new controls. Without a window nothing is
      // built here; Activate does it later.
      MakeRows();
    }
    return S_OK;
  }
  STDMETHODIMP Show(UINT show) override {
    if (window_) ShowWindow(window_, show);
    return S_OK;
  }
  STDMETHODIMP Move(LPCRECT rect) override {
    if (window_ && rect) MoveWindow(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
  }
  STDMETHODIMP IsPageDirty() override { return S_FALSE; }
  STDMETHODIMP Apply() override { return S_OK; }
  STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

 private:
  ~ParamPage() {
    Deactivate();
    Drop();
    SetPageSite(nullptr);
  }
  void Drop() {
    if (params_) params_->Release();
    if (info_) info_->Release();
    params_ = nullptr;
    info_ = nullptr;
    count_ = 0;
  }
  static void Register() {
    static bool done = false;
    if (done) return;
    WNDCLASSW wc{};
    wc.lpfnWndProc = &PageProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kPageClass;
    RegisterClassW(&wc);
    done = true;
  }
  // Replaces the window's controls with one row per parameter. Needs window_ and info_ to be set.
  void MakeRows() {
    rows_ = count_;
    // Asks for the first child again each time round, because a destroyed window can't lead to its
    // next sibling.
    for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(window_, GW_CHILD)) DestroyWindow(child);
    const HFONT font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HINSTANCE instance = GetModuleHandleW(nullptr);
    for (int i = 0; i < count_; ++i) {
      MP_PARAMINFO p{};
      info_->GetParamInfo(static_cast<DWORD>(i), &p);
      const int y = 4 + i * kRowHeight;
      HWND label = CreateWindowExW(0, L"STATIC", p.szLabel, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE, 6, y,
                                   kLabelWidth, kRowHeight - 4, window_, nullptr, instance, nullptr);
      SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      // The control id carries the row number, which OnScroll reads back. The value text uses the
      // same number 500 higher, so row 3 has ids 1003 and 1503.
      HWND slider = CreateWindowExW(0, TRACKBAR_CLASSW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_HORZ | TBS_NOTICKS,
                                    kLabelWidth + 10, y, kPageWidth - kLabelWidth - kValueWidth - 24, kRowHeight - 4,
                                    window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kParamPageFirstSlider + i)),
                                    instance, nullptr);
      SendMessageW(slider, TBM_SETRANGE, FALSE, MAKELPARAM(0, kSliderSteps));
      HWND value = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_CENTERIMAGE,
                                   kPageWidth - kValueWidth - 8, y, kValueWidth, kRowHeight - 4, window_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kParamPageFirstSlider + 500 + i)),
                                   instance, nullptr);
      SendMessageW(value, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      ShowValue(i, true);
    }
  }
  // The slider and value text of a row from the plug-in.
  void ShowValue(int i, bool moveSlider) {
    MP_PARAMINFO p{};
    MP_DATA v = 0;
    if (FAILED(info_->GetParamInfo(static_cast<DWORD>(i), &p)) || FAILED(params_->GetParam(static_cast<DWORD>(i), &v)))
      return;
    const float span = p.mpdMaxValue - p.mpdMinValue;
    // An empty range would divide by zero, so its slider stays put. Otherwise the value is scaled
    // and rounded: 0.25 in a range of 0 to 1 gives 250.5, cut to position 250.
    if (moveSlider && span > 0)
      SendDlgItemMessageW(window_, kParamPageFirstSlider + i, TBM_SETPOS, TRUE,
                          static_cast<LPARAM>((v - p.mpdMinValue) / span * kSliderSteps + 0.5f));
    // The plug-in keeps the value from 0 to 1; the user reads it in the plug-in's own units.
    wchar_t text[48] = L"";
    // When the plug-in can't word the value, the bare number is shown with three decimals.
    if (FAILED(QzPlugIn_FormatParamValue(params_, static_cast<DWORD>(i), v, text, 48))) swprintf(text, 48, L"%.3f", v);
    SetDlgItemTextW(window_, kParamPageFirstSlider + 500 + i, text);
  }
  void OnScroll(HWND slider, int code) {
    const int i = GetDlgCtrlID(slider) - kParamPageFirstSlider;
    // Guards against ids outside the rows and against a slider left over after the plug-in was let
    // go.
    if (i < 0 || i >= count_ || !params_) return;
    MP_PARAMINFO p{};
    if (FAILED(info_->GetParamInfo(static_cast<DWORD>(i), &p))) return;
    const LRESULT pos = SendMessageW(slider, TBM_GETPOS, 0, 0);
    // The reverse of ShowValue's scaling: position 250 in a range of -1 to 1 gives -1 + 2 * 250 /
    // 1000 = -0.5.
    const float value = p.mpdMinValue + (p.mpdMaxValue - p.mpdMinValue) * static_cast<float>(pos) / kSliderSteps;
    params_->SetParam(static_cast<DWORD>(i), value);
    // The text is read back from the plug-in, but the slider is left alone so that it isn't pulled
    // from under the user's drag.
    ShowValue(i, false);
    // A change is complete when the slider lets go: the site makes it one edit.
    if (code == TB_ENDTRACK && site_) site_->OnStatusChange(PROPPAGESTATUS_DIRTY);
  }
  static LRESULT CALLBACK PageProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    auto* page = reinterpret_cast<ParamPage*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
      // Stores the page before other messages need it, then falls through to DefWindowProcW, whose
      // result lets creation go on. Messages arriving earlier find a null page.
      SetWindowLongPtrW(w, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    } else if (message == WM_HSCROLL && page && lp) {
      page->OnScroll(reinterpret_cast<HWND>(lp), LOWORD(wp));
      return 0;
    }
    return DefWindowProcW(w, message, wp, lp);
  }

  // Starts at one for the creator; MakePage gives that reference up.
  volatile LONG refs_ = 1;
  IPropertyPageSite* site_ = nullptr;
  IMediaParams* params_ = nullptr;
  IMediaParamInfo* info_ = nullptr;
  int count_ = 0;
  int rows_ = 0;  // the rows the window holds
  HWND window_ = nullptr;
};

HRESULT MakePage(const IID& iid, void** out) {
  auto* page = new (std::nothrow) ParamPage();
  if (!page) return E_OUTOFMEMORY;
  // The query adds the caller's reference and the Release below drops the creator's. If the
  // interface is refused, that Release deletes the page.
  const HRESULT hr = page->QueryInterface(iid, out);
  page->Release();
  return hr;
}

}  // namespace

HRESULT AudioParamPage_Register() {
  // The static runs the registration on the first call; later calls return the same result, a
  // failure included.
  static HRESULT registered = QzPlugIn_RegisterObjectClass(CLSID_QzAudioParamPage, &MakePage);
  return registered;
}
