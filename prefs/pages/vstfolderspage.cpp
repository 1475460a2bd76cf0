/*
 * Shows an editable list of VST folders as a COM property page drawn in its own child window.
 * Activate makes the window and controls and fills the list from the stored setting. Add and
 * Remove then edit the list box, which is the only copy of the edits, so the page must still be
 * active when Apply joins the rows and stores them. Each edit sets the dirty flag and notifies the
 * site, which is how the surrounding tab learns of it. A static host object at the end hands these
 * pages to that tab.
 */
#include "prefs/pages/vstfolderspage.h"

#include <new>
#include <string>

#include "effectsui/plugintree/pluginlists.h"
#include "kernel/audio/qzvstscan.h"
#include "midi/pluginlistentries.h"

const wchar_t kVstFoldersPageClass[] = L"TavroVstFoldersPage";

namespace {

constexpr wchar_t kVstFoldersTitle[] = L"VST";
constexpr wchar_t kVstFoldersLabel[] = L"VST plug-in folders:";
constexpr wchar_t kVstFolderLabel[] = L"Folder:";
constexpr wchar_t kVstAddText[] = L"Add";
constexpr wchar_t kVstRemoveText[] = L"Remove";
constexpr int kVstMargin = 8;
constexpr int kVstLineHeight = 16;
constexpr int kVstEditHeight = 22;
constexpr int kVstButtonWidth = 72;
constexpr int kVstListHeight = 140;
constexpr int kVstLabelWidth = 48;
// Counts the terminator, so the longest folder the page can read back is MAX_PATH - 1 = 259
// characters.
constexpr int kVstFolderChars = MAX_PATH;

// Lifetime follows the reference count: the destructor is private, so the object must be made with
// new and goes away through Release.
class VstFoldersPage final : public IPropertyPage {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IPropertyPage)) return E_NOINTERFACE;
    *out = static_cast<IPropertyPage*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  STDMETHODIMP SetPageSite(IPropertyPageSite* site) override {
    // The new site is referenced before the old one is released, so setting the same site again
    // cannot drop its last reference in between. Null just lets go of the current site.
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
  }
  // Needs a rectangle and no window yet; a second call without Deactivate between them is refused
  // with E_UNEXPECTED. The object itself travels as the creation parameter, from which WindowProc
  // ties window and page together.
  STDMETHODIMP Activate(HWND parent, LPCRECT rect, BOOL) override {
    if (window_ || !rect) return E_UNEXPECTED;
    RegisterClassOnce();
    window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kVstFoldersPageClass, L"", WS_CHILD | WS_CLIPCHILDREN, rect->left,
                              rect->top, rect->right - rect->left, rect->bottom - rect->top, parent, nullptr,
                              GetModuleHandleW(nullptr), this);
    if (!window_) return HRESULT_FROM_WIN32(GetLastError());
    MakeControls();
    Fill(PlugInLists_StoredVstFolders());
    // The list now equals the stored setting, so the page starts unmodified.
    dirty_ = false;
    return S_OK;
  }
  // Destroying the window takes the controls, and any edits not yet applied, with it. Repeated
  // calls do nothing, which lets the destructor call it unconditionally.
  STDMETHODIMP Deactivate() override {
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override {
    if (!info) return E_POINTER;
    info->cb = sizeof *info;
    // The array's size includes the terminator: "VST" takes 4 wide characters, 8 bytes. The caller
    // owns the copy and frees it with CoTaskMemFree, hence the COM allocator.
    const size_t bytes = sizeof kVstFoldersTitle;
    info->pszTitle = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!info->pszTitle) return E_OUTOFMEMORY;
    memcpy(info->pszTitle, kVstFoldersTitle, bytes);
    info->size = SIZE{kVstButtonWidth * 5, kVstListHeight + 4 * kVstEditHeight};
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    info->dwHelpContext = 0;
    return S_OK;
  }
  STDMETHODIMP SetObjects(ULONG, IUnknown**) override { return S_OK; }
  STDMETHODIMP Show(UINT command) override {
    if (window_) ShowWindow(window_, int(command));
    return S_OK;
  }
  STDMETHODIMP Move(LPCRECT rect) override {
    if (window_ && rect)
      MoveWindow(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
  }
  STDMETHODIMP IsPageDirty() override { return dirty_ ? S_OK : S_FALSE; }
  STDMETHODIMP Apply() override {
    if (!dirty_) return S_OK;
    const HRESULT hr = PlugInLists_StoreVstFolders(Joined().c_str());
    // A failed store keeps the page dirty, so the next Apply tries again.
    if (SUCCEEDED(hr)) dirty_ = false;
    return hr;
  }
  STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
  // The sheet's own dialog keys reach the controls (the page's window is a control parent).
  STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

  // The folders of the list, separated by ';'.
  std::wstring Joined() const {
    std::wstring joined;
    HWND list = GetDlgItem(window_, kVstFoldersList);
    const int count = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      wchar_t folder[kVstFolderChars] = L"";
      // LB_GETTEXTLEN leaves out the terminator: 259 characters just fit the buffer, while a row
      // of 260 is passed over because LB_GETTEXT does not check the buffer's size.
      if (SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0) >= kVstFolderChars) continue;
      SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(folder));
      if (!joined.empty()) joined += L';';
      joined += folder;
    }
    return joined;
  }

 private:
  // Reached from Release at zero references; it removes a window still open and gives back the
  // site.
  ~VstFoldersPage() {
    Deactivate();
    if (site_) site_->Release();
  }

  static void RegisterClassOnce() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // A class outlives the page that registered it, so a later page finds it here and stops. The
    // lookup may write to the structure, so its size is set again below.
    if (GetClassInfoExW(GetModuleHandleW(nullptr), kVstFoldersPageClass, &wc)) return;
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kVstFoldersPageClass;
    RegisterClassExW(&wc);
  }

  HWND Child(const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h, int id,
             DWORD exStyle = 0) {
    HWND child = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, window_,
                                 reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(child, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    return child;
  }

  // Lays out two rows that share a right-hand button column. In a client area 360 wide, width is
  // 344, the list spans 8 to 272 and the buttons start at 280. The list begins at y = 8 + 16 + 2 =
  // 26 and the edit row at 26 + 140 + 8 = 174. Positions are computed once; Move resizes the
  // window without moving the controls.
  void MakeControls() {
    RECT r{};
    GetClientRect(window_, &r);
    const int width = r.right - 2 * kVstMargin;
    int y = kVstMargin;
    Child(L"STATIC", kVstFoldersLabel, 0, kVstMargin, y, width, kVstLineHeight, -1);
    y += kVstLineHeight + 2;
    Child(L"LISTBOX", L"", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, kVstMargin, y,
          width - kVstButtonWidth - kVstMargin, kVstListHeight, kVstFoldersList, WS_EX_CLIENTEDGE);
    Child(L"BUTTON", kVstRemoveText, WS_TABSTOP | BS_PUSHBUTTON, r.right - kVstMargin - kVstButtonWidth, y,
          kVstButtonWidth, kVstEditHeight, kVstFolderRemove);
    y += kVstListHeight + kVstMargin;
    // Three pixels down centre the 16-pixel label against the 22-pixel edit.
    Child(L"STATIC", kVstFolderLabel, 0, kVstMargin, y + 3, kVstLabelWidth, kVstLineHeight, -1);
    Child(L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, kVstMargin + kVstLabelWidth, y,
          width - kVstLabelWidth - kVstButtonWidth - kVstMargin, kVstEditHeight, kVstFolderEdit, WS_EX_CLIENTEDGE);
    Child(L"BUTTON", kVstAddText, WS_TABSTOP | BS_PUSHBUTTON, r.right - kVstMargin - kVstButtonWidth, y,
          kVstButtonWidth, kVstEditHeight, kVstFolderAdd);
  }

  // Appends without clearing, so it expects the empty list of a new window. It bypasses Changed,
  // since loading the stored folders is no edit and must not light Apply.
  void Fill(const std::wstring& folders) {
    HWND list = GetDlgItem(window_, kVstFoldersList);
    for (const std::wstring& folder : QzVst_SplitFolders(folders.c_str()))
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(folder.c_str()));
  }

  void Changed() {
    dirty_ = true;
    // The site may be null; the dirty flag alone then records the edit.
    if (site_) site_->OnStatusChange(PROPPAGESTATUS_DIRTY);
  }

  // Takes the edit's text through the same splitter that reads the stored setting, so a row is a
  // folder as that splitter returns it.
  void OnAdd() {
    wchar_t folder[kVstFolderChars] = L"";
    GetDlgItemTextW(window_, kVstFolderEdit, folder, kVstFolderChars);
    const std::vector<std::wstring> parts = QzVst_SplitFolders(folder);
    if (parts.size() != 1) return;  // one folder at a time, no separator in it
    HWND list = GetDlgItem(window_, kVstFoldersList);
    // The search covers the whole list and ignores case: with C:\Vst listed, c:\vst is not added
    // again. The typed text then stays in the edit.
    if (SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(parts[0].c_str())) != LB_ERR)
      return;
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(parts[0].c_str()));
    SetDlgItemTextW(window_, kVstFolderEdit, L"");
    Changed();
  }

  void OnRemove() {
    HWND list = GetDlgItem(window_, kVstFoldersList);
    const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
    // With no row selected nothing changes, and the page is not marked dirty.
    if (at == LB_ERR) return;
    SendMessageW(list, LB_DELETESTRING, WPARAM(at), 0);
    Changed();
  }

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      // Set here because messages arrive while CreateWindowExW is still running, before its result
      // reaches Activate.
      static_cast<VstFoldersPage*>(create->lpCreateParams)->window_ = window;
    }
    auto* page = reinterpret_cast<VstFoldersPage*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages ahead of WM_NCCREATE find no page pointer and go to the default handling.
    if (page && message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
      if (LOWORD(wParam) == kVstFolderAdd) page->OnAdd();
      if (LOWORD(wParam) == kVstFolderRemove) page->OnRemove();
      return 0;
    }
    // From here the window no longer refers to the page object, which may be deleted before a late
    // message arrives.
    if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return DefWindowProcW(window, message, wParam, lParam);
  }

  ULONG refs_ = 1;
  IPropertyPageSite* site_ = nullptr;
  HWND window_ = nullptr;
  bool dirty_ = false;
};

class ProgramVstHost final : public IVstPageHost {
 public:
  HRESULT MakePage(IPropertyPageSite* site, IPropertyPage** page) override {
    return VstFoldersPage_Create(site, page);
  }
  // Through the program-wide entry point, which hands it to the explorer's lists.
  void RebuildPluginTree() override { PlugInTree_Rebuild(); }
};
// Static storage keeps the host valid for whoever holds the pointer from VstFoldersPage_Host.
ProgramVstHost g_programVstHost;

}  // namespace

HRESULT VstFoldersPage_Create(IPropertyPageSite* site, IPropertyPage** page) {
  if (!page) return E_POINTER;
  *page = nullptr;
  // The count starts at 1, and that reference passes to the caller, so there is no AddRef here.
  // The site gains a reference of its own in SetPageSite.
  auto* made = new (std::nothrow) VstFoldersPage();
  if (!made) return E_OUTOFMEMORY;
  made->SetPageSite(site);
  *page = made;
  return S_OK;
}

IVstPageHost* VstFoldersPage_Host() { return &g_programVstHost; }
