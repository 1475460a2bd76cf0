// The current plug-in's property pages in the plug-in chain window: the pages
// the plug-in names (ISpecifyPropertyPages), one shown at a time in the page
// area, with tabs when there are several and scroll bars when the area is
// larger than the window; the site, which turns each completed change on a
// page into one undo step and lets a page ask for a larger area; and the
// pages' help.
#include <ocidl.h>

#include <algorithm>
#include <cwchar>
#include <string>

#include "effectsui/chainwindow/audioparampage.h"
#include "effectsui/chainwindow/fxviewrecord.h"
#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/controls/fxviewstrip.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/audio/qzpropertypagesite.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/mixer/trackfx.h"
#include "effectsui/controls/fxhelpviewer.h"

namespace {

// Turns the current plug-in's list of page classes into tabs and hosts one live page at a time.
// FxView_LoadPages creates each page briefly to read its title, size and help, then selects the
// first; FxView_SelectPage releases the page shown, creates the new one and connects it to the
// shared site and the plug-in. UpdateScroll works out the scroll bars and moves the page, and runs
// whenever the page, its offset or the host's size changes. Changes reported by a page return
// through the site into the snapshot functions of the chain window.
constexpr int kScrollLine = 2;
constexpr UINT IDS_FX_NO_HELP = 16091;
// Help commands: HTML help shows the context or else its first topic; WinHelp the context or else its contents.
constexpr UINT kHtmlHelpContext = 15, kHtmlHelpTopic = 0;
constexpr UINT kWinHelpContext = 1, kWinHelpFinder = 11;


class PageSite final : public IPropertyPageSite, public IQzPropertyPageSiteEx {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    // Both bases derive from IUnknown, so a cast has to choose one. IUnknown is answered through
    // IPropertyPageSite, which gives the same pointer each time, as COM's identity rule demands.
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPropertyPageSite)) {
      *out = static_cast<IPropertyPageSite*>(this);
    } else if (IsEqualIID(iid, IID_IQzPropertyPageSiteEx)) {
      *out = static_cast<IQzPropertyPageSiteEx*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  // The window owns the site: counting never frees it.
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override { return refs_ > 0 ? --refs_ : 0; }
  STDMETHODIMP OnStatusChange(DWORD flags) override {
    FxViewRecord* v = FxView_Record();
    // Only a report that values have changed counts, and only while a plug-in is selected;
    // otherwise there is nothing to commit.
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
  // A page asking for more room gets it; a smaller request changes nothing.
  STDMETHODIMP RequestPageSize(LONG width, LONG height) override {
    FxViewRecord* v = FxView_Record();
    if (!v || v->pageIndex < 0 || v->pageIndex >= static_cast<int>(v->pages.size())) return S_FALSE;
    // One larger dimension is enough. With an area of 400 by 150, a request for 300 by 200 is
    // stored as the page's size and the area becomes 400 by 200.
    if (width <= v->pageSize.cx && height <= v->pageSize.cy) return S_FALSE;
    v->pages[static_cast<size_t>(v->pageIndex)].size = SIZE{width, height};
    v->pageSize.cx = std::max(v->pageSize.cx, width);
    v->pageSize.cy = std::max(v->pageSize.cy, height);
    // Posted and not sent, so the window reacts after the page's own call has returned.
    PostMessageW(v->frame, kMsgFxPageResized, 0, 0);
    return S_OK;
  }

 private:
  ULONG refs_ = 0;
};

PageSite g_site;

IPropertyPage* CreatePage(const CLSID& id) {
  IPropertyPage* page = nullptr;
  // The plug-in system's own creation call comes first, and plain COM is the second attempt. The
  // caller owns the page returned.
  if (SUCCEEDED(QzPlugIn_CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IPropertyPage,
                                          reinterpret_cast<void**>(&page))))
    return page;
  if (SUCCEEDED(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IPropertyPage,
                                 reinterpret_cast<void**>(&page))))
    return page;
  return nullptr;
}

// What a page says of itself; false when it cannot be made.
bool DescribePage(const CLSID& id, FxViewPage* out) {
  // This instance serves only to be questioned and is released again; the page shown is made
  // separately. If GetPageInfo fails, the page is still listed, with only its id filled in.
  IPropertyPage* page = CreatePage(id);
  if (!page) return false;
  out->id = id;
  PROPPAGEINFO info{sizeof info};
  if (SUCCEEDED(page->GetPageInfo(&info))) {
    out->size = info.size;
    if (info.pszTitle) lstrcpynW(out->name, info.pszTitle, 64);
    out->hasHelpFile = info.pszHelpFile != nullptr;
    if (info.pszHelpFile) out->helpFile = info.pszHelpFile;
    out->helpContext = info.dwHelpContext;
    // The strings were allocated by the page and belong to the caller, so they are freed after
    // copying. CoTaskMemFree accepts null for those not supplied.
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszDocString);
    CoTaskMemFree(info.pszHelpFile);
  }
  page->Release();
  return true;
}

void FillTabs(FxViewRecord* v) {
  if (!v->pageTabs) return;
  FxStripEntries entries{};
  entries.size = sizeof entries;
  const int count = std::min<int>(static_cast<int>(v->pages.size()), kFxStripMaxEntries + 1);
  for (int i = 0; i < count; ++i) {
    lstrcpynW(entries.entries[i].name, v->pages[static_cast<size_t>(i)].name, 32);
    entries.entries[i].index = i;
  }
  entries.count = count;
  entries.flags = count > 1 ? 1u : 0u;
  SendMessageW(v->pageTabs, kFxStripSetEntries, 0, reinterpret_cast<LPARAM>(&entries));
}

void UpdateScroll(FxViewRecord* v) {
  // The area without the bars shown now, then less each bar the other needs.
  RECT r{};
  // The client area excludes bars now showing, so their thickness is added back below. The outcome
  // then does not depend on which bars happened to be visible, and a WM_SIZE caused by a bar
  // appearing reaches the same answer.
  GetClientRect(v->pageHost, &r);
  SCROLLBARINFO bars[2] = {{sizeof(SCROLLBARINFO)}, {sizeof(SCROLLBARINFO)}};
  const bool horzShown = GetScrollBarInfo(v->pageHost, OBJID_HSCROLL, &bars[0]) && !(bars[0].rgstate[0] & STATE_SYSTEM_INVISIBLE);
  const bool vertShown = GetScrollBarInfo(v->pageHost, OBJID_VSCROLL, &bars[1]) && !(bars[1].rgstate[0] & STATE_SYSTEM_INVISIBLE);
  const int barWidth = GetSystemMetrics(SM_CXVSCROLL), barHeight = GetSystemMetrics(SM_CYHSCROLL);
  int width = r.right + (vertShown ? barWidth : 0), height = r.bottom + (horzShown ? barHeight : 0);
  bool horz = v->page && v->pageSize.cx > width, vert = v->page && v->pageSize.cy > height;
  // One bar takes room from the other direction. With a 300 by 200 area, bars of 17 and a page of
  // 290 by 260, only the vertical bar is needed at first; it leaves 283 of width, less than 290,
  // so the horizontal one follows.
  if (horz && !vert) vert = v->page && v->pageSize.cy > height - barHeight;
  if (vert && !horz) horz = v->page && v->pageSize.cx > width - barWidth;
  if (horz) height -= barHeight;
  if (vert) width -= barWidth;
  for (int bar : {SB_HORZ, SB_VERT}) {
    const bool needed = bar == SB_HORZ ? horz : vert;
    const int whole = bar == SB_HORZ ? v->pageSize.cx : v->pageSize.cy;
    const int visible = bar == SB_HORZ ? width : height;
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS};
    GetScrollInfo(v->pageHost, bar, &info);
    info.nMin = 0;
    info.nMax = needed ? whole : 0;
    // The last reachable position is nMax - nPage + 1, so with nMax set to the whole size the
    // extra 1 makes it whole - visible. For 260 in 183 that is 77. An nMax of 0 hides the bar.
    info.nPage = static_cast<UINT>(visible + 1);
    info.nPos = needed ? std::clamp(info.nPos, 0, std::max(0, whole - visible)) : 0;
    SetScrollInfo(v->pageHost, bar, &info, TRUE);
    (bar == SB_HORZ ? v->pageScroll.x : v->pageScroll.y) = info.nPos;
  }
  if (v->page) {
    // The page keeps its full size and is shifted left and up by the scroll offset; the host
    // window clips the rest.
    const RECT at{-v->pageScroll.x, -v->pageScroll.y, v->pageSize.cx - v->pageScroll.x, v->pageSize.cy - v->pageScroll.y};
    v->page->Move(&at);
  }
}

void ShowPageArea(FxViewRecord* v) {
  // Tabs appear only when there is a choice of pages and one of them is showing.
  if (v->pageTabs) ShowWindow(v->pageTabs, v->page && v->pages.size() > 1 ? SW_SHOWNA : SW_HIDE);
  // Help is the shown page's.
  if (v->help) EnableWindow(v->help, v->page != nullptr);
  InvalidateRect(v->client, nullptr, TRUE);
}

// A bare file name is found in the class's help folder.
std::wstring HelpPath(const FxViewPage& page, const wchar_t* folder) {
  std::wstring path = page.helpFile;
  // A name containing a backslash, slash or colon counts as a path and is used as it is. The bare
  // name "verb.chm" with the folder "C:\Fx" becomes "C:\Fx\verb.chm", unless the result would
  // reach MAX_PATH.
  const bool bare = path.find_first_of(L"\\/:") == std::wstring::npos;
  if (bare && folder[0]) {
    std::wstring joined = folder;
    if (joined.back() != L'\\' && joined.back() != L'/') joined += L'\\';
    joined += path;
    if (joined.size() < MAX_PATH) path = joined;
  }
  return path;
}

bool EndsWithChm(const std::wstring& path) {
  // The length test comes first, because a shorter name would put the pointer before the start of
  // the string.
  return path.size() >= 4 && _wcsicmp(path.c_str() + path.size() - 4, L".chm") == 0;
}

}  // namespace

void FxView_ReleasePage(FxViewRecord* v) {
  if (!v || !v->page) return;
  // The page is taken down in the reverse of its setup: window, objects, site, then the reference.
  // The plug-in's reference goes last, after the page has let go of it.
  v->page->Deactivate();
  v->page->SetObjects(0, nullptr);
  v->page->SetPageSite(nullptr);
  v->page->Release();
  v->page = nullptr;
  if (v->pageObject) v->pageObject->Release();
  v->pageObject = nullptr;
  v->pageScroll = POINT{};
  // With v->page now null, this removes the scroll bars and sets the offsets to zero.
  if (v->pageHost) UpdateScroll(v);
}

void FxView_SelectPage(FxViewRecord* v, int index) {
  // Happens before the index is checked, so an invalid index such as -1 serves to empty the page
  // area.
  FxView_ReleasePage(v);
  if (!v || v->closing || !v->graph || v->current < 0 || index < 0 || index >= static_cast<int>(v->pages.size())) {
    if (v) ShowPageArea(v);
    return;
  }
  v->pageIndex = index;
  IQzAudioFilter* plugin = nullptr;
  IPropertyPage* page = nullptr;
  if (SUCCEEDED(Graph_GetPlugIn(v->graph, &plugin, v->current)) && plugin)
    page = CreatePage(v->pages[static_cast<size_t>(index)].id);
  if (!page) {
    if (plugin) plugin->Release();
    ShowPageArea(v);
    return;
  }
  IUnknown* object = plugin;
  // The site is set before the objects and the activation, so the page can already reach it during
  // both.
  page->SetPageSite(&g_site);
  const RECT at{0, 0, v->pageSize.cx, v->pageSize.cy};
  // If either call fails, what was set is undone and both references are dropped. v->page stays
  // null and the area is shown empty.
  if (FAILED(page->SetObjects(1, &object)) || FAILED(page->Activate(v->pageHost, &at, FALSE))) {
    page->SetObjects(0, nullptr);
    page->SetPageSite(nullptr);
    page->Release();
    plugin->Release();
    ShowPageArea(v);
    return;
  }
  v->page = page;
  v->pageObject = plugin;  // the reference is the window's now
  page->Show(SW_SHOWNORMAL);
  if (v->pageTabs) SendMessageW(v->pageTabs, kFxStripSelect, static_cast<WPARAM>(index), 0);
  UpdateScroll(v);
  ShowPageArea(v);
  InvalidateRect(v->pageHost, nullptr, TRUE);
}

void FxView_LoadPages(FxViewRecord* v) {
  FxView_ReleasePage(v);
  if (!v) return;
  v->pages.clear();
  v->pageIndex = -1;
  v->pageSize = SIZE{};
  if (!v->closing && v->graph && v->current >= 0) {
    AudioParamPage_Register();
    IQzAudioFilter* plugin = nullptr;
    if (SUCCEEDED(Graph_GetPlugIn(v->graph, &plugin, v->current)) && plugin) {
      ISpecifyPropertyPages* specify = nullptr;
      CAUUID ids{};
      if (SUCCEEDED(plugin->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify))) && specify) {
        // A failed call may leave the structure undefined, so it is emptied; the loop then does
        // nothing and freeing a null pointer is harmless.
        if (FAILED(specify->GetPages(&ids))) ids = CAUUID{};
        specify->Release();
      }
      for (ULONG i = 0; i < ids.cElems; ++i) {
        FxViewPage page;
        // A page that cannot be created gets no tab, so tab indexes refer to v->pages and not to
        // the plug-in's own list.
        if (!DescribePage(ids.pElems[i], &page)) continue;
        // All pages share one area as large as the largest in each direction: 300 by 100 and 200
        // by 250 give 300 by 250.
        v->pageSize.cx = std::max(v->pageSize.cx, page.size.cx);
        v->pageSize.cy = std::max(v->pageSize.cy, page.size.cy);
        v->pages.push_back(std::move(page));
      }
      CoTaskMemFree(ids.pElems);
      plugin->Release();
    }
  }
  FillTabs(v);
  FxView_SelectPage(v, v->pages.empty() ? -1 : 0);
}

void FxView_RefreshPage(FxViewRecord* v) {
  if (!v || !v->page || !v->pageObject) return;
  IUnknown* object = v->pageObject;
  // Handing over the same plug-in again makes the page take up its present values without being
  // recreated.
  v->page->SetObjects(1, &object);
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
      // SIF_ALL includes nTrackPos, the full 32-bit thumb position; the message itself carries
      // only 16 bits of it.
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
      // The position may have run past either end. SetScrollInfo limits it to the range, and
      // UpdateScroll reads it back, limits it again and moves the page.
      SetScrollInfo(host, bar, &info, TRUE);
      UpdateScroll(v);
      return 0;
    }
    default:
      // Tells the caller that the message was not handled here.
      return -1;
  }
}

HRESULT Plugin_GetHelpDir(const CLSID& id, wchar_t* buffer, int size) {
  if (!buffer || size <= 0) return E_POINTER;
  // Cleared at the start, so that S_FALSE comes with an empty string. The class's HelpDir key is
  // tried first, then the folder of its in-process server.
  buffer[0] = 0;
  wchar_t clsid[40] = {};
  if (!StringFromGUID2(id, clsid, 40)) return E_UNEXPECTED;
  const std::wstring key = std::wstring(L"CLSID\\") + clsid;
  wchar_t value[MAX_PATH] = {};
  LONG bytes = sizeof value;
  if (RegQueryValueW(HKEY_CLASSES_ROOT, (key + L"\\HelpDir").c_str(), value, &bytes) == ERROR_SUCCESS && value[0]) {
    lstrcpynW(buffer, value, size);
    return S_OK;
  }
  // The first query overwrote the size with its own result, so the full buffer size is set again.
  bytes = sizeof value;
  value[0] = 0;
  if (RegQueryValueW(HKEY_CLASSES_ROOT, (key + L"\\InprocServer32").c_str(), value, &bytes) == ERROR_SUCCESS &&
      value[0]) {
    // Takes the later of the two kinds of separator and cuts there: "C:\Fx/bin\verb.dll" gives
    // "C:\Fx/bin".
    wchar_t* slash = std::max(wcsrchr(value, L'\\'), wcsrchr(value, L'/'));
    if (slash) {
      *slash = 0;
      lstrcpynW(buffer, value, size);
      return S_OK;
    }
  }
  return S_FALSE;
}

void FxView_ShowHelp(FxViewRecord* v) {
  if (!v || !v->page || v->pageIndex < 0 || v->pageIndex >= static_cast<int>(v->pages.size())) return;
  const FxViewPage& page = v->pages[static_cast<size_t>(v->pageIndex)];
  wchar_t folder[MAX_PATH] = {};
  // The result can be ignored, because an empty folder is a valid answer: HelpPath then leaves the
  // file name as it is.
  Plugin_GetHelpDir(page.id, folder, MAX_PATH);
  // A page that shows its own help is asked first.
  if (SUCCEEDED(v->page->Help(folder))) return;
  const std::wstring path = page.hasHelpFile && !page.helpFile.empty() ? HelpPath(page, folder) : std::wstring();
  if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    // No help named, or the named file is not there: the warning box, nothing else.
    wchar_t text[400];
    swprintf(text, 400, FxText(IDS_FX_NO_HELP, L"%ls contains no help information."), page.name);
    QzErrorHandler_ShowText(v->frame, nullptr, text, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The root owner is passed as the help's parent, so help belongs to the main window and not to
  // this one alone.
  HWND owner = GetAncestor(v->frame, GA_ROOTOWNER);
  if (EndsWithChm(path)) {
    // A context the help file does not know makes the first call fail, and the file is then opened
    // at its general starting point. The other format below follows the same pattern.
    if (FAILED(FxHelp_Open(owner, path.c_str(), TRUE, kHtmlHelpContext, page.helpContext)))
      FxHelp_Open(owner, path.c_str(), TRUE, kHtmlHelpTopic, 0);
  } else if (FAILED(FxHelp_Open(owner, path.c_str(), FALSE, kWinHelpContext, page.helpContext))) {
    FxHelp_Open(owner, path.c_str(), FALSE, kWinHelpFinder, 0);
  }
}
