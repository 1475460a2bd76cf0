// The current plug-in's property page in the plug-in chain window: the page
// the plug-in names (ISpecifyPropertyPages), hosted in the page area with
// scroll bars when it is larger, and its site, which turns each completed
// change on the page into one undo step.
#include <ocidl.h>

#include <algorithm>

#include "effectsui/chainwindow/fxviewrecord.h"
#include "effectsui/chains/fxviewcontext.h"
#include "kernel/audio/qzaudiofx.h"
#include "effectsui/chainwindow/audioparampage.h"
#include "model/mixer/trackfx.h"

namespace {

constexpr int kScrollLine = 2;

class PageSite final : public IPropertyPageSite {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPropertyPageSite)) {
      *out = static_cast<IPropertyPageSite*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The window owns the site: counting never frees it.
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override { return refs_ > 0 ? --refs_ : 0; }
  STDMETHODIMP OnStatusChange(DWORD flags) override {
    FxViewRecord* v = FxView_Record();
    if (!(flags & PROPPAGESTATUS_DIRTY) || !v || v->current < 0) return S_FALSE;
    // The change becomes one undo step, and the next one starts from here.
    FxView_CommitPending(v);
    FxView_SnapshotAt(v, v->current);
    return S_OK;
  }
  STDMETHODIMP GetLocaleID(LCID* locale) override {
    if (!locale) return E_POINTER;
    *locale = LOCALE_USER_DEFAULT;
    return S_OK;
  }
  STDMETHODIMP GetPageContainer(IUnknown** container) override {
    if (container) *container = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

 private:
  ULONG refs_ = 0;
};

PageSite g_site;

IPropertyPage* CreatePage(const CLSID& id) {
  IPropertyPage* page = nullptr;
  if (SUCCEEDED(QzPlugIn_CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IPropertyPage,
                                          reinterpret_cast<void**>(&page))))
    return page;
  if (SUCCEEDED(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IPropertyPage,
                                 reinterpret_cast<void**>(&page))))
    return page;
  return nullptr;
}

void UpdateScroll(FxViewRecord* v) {
  RECT r{};
  GetClientRect(v->pageHost, &r);
  const int width = r.right, height = r.bottom;
  for (int bar : {SB_HORZ, SB_VERT}) {
    const int whole = bar == SB_HORZ ? v->pageSize.cx : v->pageSize.cy;
    const int visible = bar == SB_HORZ ? width : height;
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS};
    GetScrollInfo(v->pageHost, bar, &info);
    info.nMin = 0;
    info.nMax = v->page && whole > visible ? whole : 0;
    info.nPage = static_cast<UINT>(visible + 1);
    info.nPos = std::clamp(info.nPos, 0, std::max(0, whole - visible));
    SetScrollInfo(v->pageHost, bar, &info, TRUE);
    (bar == SB_HORZ ? v->pageScroll.x : v->pageScroll.y) = v->page && whole > visible ? info.nPos : 0;
  }
  if (v->page) {
    const RECT at{-v->pageScroll.x, -v->pageScroll.y, v->pageSize.cx - v->pageScroll.x, v->pageSize.cy - v->pageScroll.y};
    v->page->Move(&at);
  }
}

}  // namespace

void FxView_ReleasePage(FxViewRecord* v) {
  if (!v || !v->page) return;
  v->page->Deactivate();
  v->page->SetObjects(0, nullptr);
  v->page->SetPageSite(nullptr);
  v->page->Release();
  v->page = nullptr;
  if (v->pageObject) v->pageObject->Release();
  v->pageObject = nullptr;
  v->pageScroll = POINT{};
  if (v->pageHost) UpdateScroll(v);
}

void FxView_LoadPages(FxViewRecord* v) {
  FxView_ReleasePage(v);
  if (!v || v->closing || !v->graph || v->current < 0) return;
  AudioParamPage_Register();
  IQzAudioFilter* plugin = nullptr;
  if (FAILED(Graph_GetPlugIn(v->graph, &plugin, v->current)) || !plugin) return;
  ISpecifyPropertyPages* specify = nullptr;
  CAUUID pages{};
  if (SUCCEEDED(plugin->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify))) && specify) {
    if (FAILED(specify->GetPages(&pages))) pages = CAUUID{};
    specify->Release();
  }
  IPropertyPage* page = pages.cElems ? CreatePage(pages.pElems[0]) : nullptr;
  CoTaskMemFree(pages.pElems);
  if (!page) {
    plugin->Release();
    return;
  }
  IUnknown* object = plugin;
  page->SetPageSite(&g_site);
  if (FAILED(page->SetObjects(1, &object))) {
    page->SetPageSite(nullptr);
    page->Release();
    plugin->Release();
    return;
  }
  PROPPAGEINFO info{sizeof info};
  if (SUCCEEDED(page->GetPageInfo(&info))) {
    v->pageSize = info.size;
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszDocString);
    CoTaskMemFree(info.pszHelpFile);
  }
  const RECT at{0, 0, v->pageSize.cx, v->pageSize.cy};
  if (FAILED(page->Activate(v->pageHost, &at, FALSE))) {
    page->SetObjects(0, nullptr);
    page->SetPageSite(nullptr);
    page->Release();
    plugin->Release();
    return;
  }
  v->page = page;
  v->pageObject = plugin;  // the reference is the window's now
  page->Show(SW_SHOWNORMAL);
  UpdateScroll(v);
  InvalidateRect(v->pageHost, nullptr, TRUE);
}

LRESULT FxView_PageHostMessage(FxViewRecord* v, HWND host, UINT message, WPARAM wp, LPARAM) {
  switch (message) {
    case WM_SIZE:
      if (v) UpdateScroll(v);
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: {
      if (!v || !v->page) return 0;
      const int bar = message == WM_HSCROLL ? SB_HORZ : SB_VERT;
      SCROLLINFO info{sizeof info, SIF_ALL};
      GetScrollInfo(host, bar, &info);
      int pos = info.nPos;
      switch (LOWORD(wp)) {
        case SB_LINEUP: pos -= kScrollLine; break;
        case SB_LINEDOWN: pos += kScrollLine; break;
        case SB_PAGEUP: pos -= static_cast<int>(info.nPage) / 2; break;
        case SB_PAGEDOWN: pos += static_cast<int>(info.nPage) / 2; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: pos = info.nTrackPos; break;
        default: break;
      }
      info.fMask = SIF_POS;
      info.nPos = pos;
      SetScrollInfo(host, bar, &info, TRUE);
      UpdateScroll(v);
      return 0;
    }
    default:
      return -1;
  }
}
