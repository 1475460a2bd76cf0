/*
 * Hands files dropped on the explorer pane to its control and lets a drop copy, move or make
 * shortcuts. ExplorerPane_DropFiles asks the control whether the point takes the files, settles
 * the action, stores it in g_dropAction and sends the drop. The storage wrapper then reads that
 * variable when the drop request comes through, so it must be set before the message is sent and
 * cleared after it.
 */
#include "mediapool/explorer/explorerdrop.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "kernel/ui/qzexplorerctl.h"
#include "mediapool/explorer/explorerpane.h"
#include "kernel/base/qzrefcounted.h"

namespace {

constexpr int kMoveIndex = 1;  // kExpOpDropFiles: index 0 copies, 1 moves

// The action the control's next file drop carries out (0: copy, as the control does).
UINT g_dropAction = 0;

// Without a separator the whole path is the name.
std::wstring NameOf(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// "name - Shortcut.lnk" in the folder, numbered when taken.
std::wstring ShortcutPath(const std::wstring& folder, const std::wstring& target) {
  // For folder "D:\Out" and target "C:\a\clip.mp4" this gives "D:\Out\clip.mp4 - Shortcut"; the
  // separator is added only where the folder lacks one.
  const std::wstring base = folder + (folder.empty() || folder.back() == L'\\' ? L"" : L"\\") + NameOf(target) +
                            L" - Shortcut";
  std::wstring path = base + L".lnk";
  // Numbers run from 2 to 999. The test after the loop tells a free name from running out of
  // numbers, which gives an empty string.
  for (int n = 2; Exists(path) && n < 1000; ++n) path = base + L" (" + std::to_wstring(n) + L").lnk";
  return Exists(path) ? std::wstring() : path;
}

// Needs COM initialised on the calling thread. The shortcut starts in the target's own folder.
HRESULT MakeShortcut(const std::wstring& target, const std::wstring& link) {
  IShellLinkW* shell = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shell));
  if (FAILED(hr)) return hr;
  hr = shell->SetPath(target.c_str());
  const size_t cut = target.find_last_of(L'\\');
  if (SUCCEEDED(hr) && cut != std::wstring::npos) hr = shell->SetWorkingDirectory(target.substr(0, cut).c_str());
  // Stays null unless the query succeeds, so the release below fits every path.
  IPersistFile* file = nullptr;
  if (SUCCEEDED(hr)) hr = shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(hr)) hr = file->Save(link.c_str(), TRUE);
  if (file) file->Release();
  shell->Release();
  return hr;
}

// Forwards every request to the program's storage; a file drop carries out
// the action chosen for it.
class DropActionStorage final : public QzComObject<IExpStorage, IID_IExpStorage> {
 public:
  // Holds its own reference, so the inner storage outlives the wrapper whatever the caller does
  // with theirs.
  explicit DropActionStorage(IExpStorage* inner) : inner_(inner) { inner_->AddRef(); }
  ~DropActionStorage() { inner_->Release(); }

  HRESULT STDMETHODCALLTYPE Request(ExpStorageRequest* r) override {
    // An action of 0 means the drop did not come through ExplorerPane_DropFiles; it is passed on
    // untouched, as is a plain copy.
    if (!r || r->op != kExpOpDropFiles || g_dropAction == 0 || g_dropAction == kExplorerDropCopy)
      return inner_->Request(r);
    if (g_dropAction == kExplorerDropMove) {
      // A copy is changed so that the caller's request keeps its index; only the result is carried
      // back.
      ExpStorageRequest move = *r;
      move.index = kMoveIndex;
      const HRESULT hr = inner_->Request(&move);
      r->result = move.result;
      return hr;
    }
    return Shortcuts(r);
  }

 private:
  // Shortcuts to the dropped files in the drop's folder.
  HRESULT Shortcuts(ExpStorageRequest* r) {
    // The item size is checked before the items are read as QzExplorerEntry, since a list of
    // another type would be misread.
    if (!r->files || !r->text1 || r->files->itemSize != static_cast<int>(sizeof(QzExplorerEntry))) return E_INVALIDARG;
    wchar_t folder[MAX_PATH] = {};
    // The inner storage is asked to write out the folder's text, so that the wrapper need not
    // interpret text1 itself.
    ExpStorageRequest path{};
    path.op = kExpOpCopyText;
    path.text1 = r->text1;
    path.text2 = folder;
    path.text2Chars = MAX_PATH;
    HRESULT hr = inner_->Request(&path);
    if (FAILED(hr)) return hr;
    if (!folder[0]) return E_INVALIDARG;
    int made = 0;
    // Stops at the first failure. If the second of three files fails, the first shortcut stays,
    // the result is 1 and the failure is returned.
    for (int i = 0; i < r->files->count && SUCCEEDED(hr); ++i) {
      const std::wstring target = QzList_Item<QzExplorerEntry>(r->files, i)->path;
      const std::wstring link = ShortcutPath(folder, target);
      hr = link.empty() ? HRESULT_FROM_WIN32(ERROR_FILE_EXISTS) : MakeShortcut(target, link);
      if (SUCCEEDED(hr)) ++made;
    }
    r->result = made;
    return hr;
  }

  IExpStorage* inner_;
};

// The dropped paths as the control's entry list.
tQZLIST* EntriesOf(const std::vector<std::wstring>& paths) {
  tQZLIST* list = QzExp_CreateEntryList();
  if (!list) return nullptr;
  for (const std::wstring& p : paths) {
    // Zeroed for each path, so fields not set here hold nothing left from the one before. Paths
    // are cut to 259 characters.
    QzExplorerEntry entry{};
    lstrcpynW(entry.path, p.c_str(), MAX_PATH);
    entry.openType = 1;
    QzList_InsertList(list, list->count, &entry, 1);
  }
  return list;
}

// The point is passed by value, so the caller's stays in screen coordinates for the menu.
LPARAM ClientPoint(HWND control, POINT screen) {
  ScreenToClient(control, &screen);
  return MAKELPARAM(static_cast<short>(screen.x), static_cast<short>(screen.y));
}

// Gives 0 when the menu cannot be made or is dismissed, which the caller takes as no drop.
UINT AskDropAction(POINT screen) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return 0;
  AppendMenuW(menu, MF_STRING, kExplorerDropCopy, L"&Copy Here");
  AppendMenuW(menu, MF_STRING, kExplorerDropMove, L"&Move Here");
  AppendMenuW(menu, MF_STRING, kExplorerDropShortcut, L"Create &Shortcuts Here");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, IDCANCEL, L"Cancel");
  SetMenuDefaultItem(menu, kExplorerDropCopy, FALSE);
  const UINT chosen = ExplorerPane_TrackMenu(menu, screen);
  DestroyMenu(menu);
  return chosen >= kExplorerDropCopy && chosen <= kExplorerDropShortcut ? chosen : 0;
}

}  // namespace

HRESULT ExplorerDrop_WrapStorage(IExpStorage* storage, IExpStorage** wrapped) {
  if (!wrapped) return E_POINTER;
  *wrapped = nullptr;
  if (!storage) return E_INVALIDARG;
  *wrapped = new (std::nothrow) DropActionStorage(storage);
  return *wrapped ? S_OK : E_OUTOFMEMORY;
}

// Null paths send the message without files or point, which ends the feedback, and give false.
bool ExplorerPane_DropFeedback(const std::vector<std::wstring>* paths, POINT screen) {
  HWND control = ExplorerPane_Control();
  if (!control) return false;
  tQZLIST* files = paths ? EntriesOf(*paths) : nullptr;
  const LRESULT cursor = SendMessageW(control, QZEXP_DROPFEEDBACK, reinterpret_cast<WPARAM>(files),
                                      paths ? ClientPoint(control, screen) : 0);
  if (files) QzList_Destroy(files);
  return paths && cursor != 0 && cursor != kExpCursorNoDrop;
}

UINT ExplorerPane_DropFiles(const std::vector<std::wstring>& paths, POINT screen, bool rightButton) {
  HWND control = ExplorerPane_Control();
  if (!control || paths.empty()) return 0;
  tQZLIST* files = EntriesOf(paths);
  if (!files) return 0;
  UINT action = kExplorerDropCopy;
  // Only a folder that takes the files offers the menu.
  const LPARAM at = ClientPoint(control, screen);
  const LRESULT takes = SendMessageW(control, QZEXP_DROPFEEDBACK, reinterpret_cast<WPARAM>(files), at);
  if (takes == 0 || takes == kExpCursorNoDrop) action = 0;
  if (action && rightButton) action = AskDropAction(screen);
  // Sent for a refused or cancelled drop too, so the feedback begun by the query above does not
  // linger.
  SendMessageW(control, QZEXP_DROPFEEDBACK, 0, 0);
  if (action) {
    // SendMessage returns only after the control has handled the drop, so the action is in force
    // for just this one. Left set, it would also apply to later drops the control starts itself.
    g_dropAction = action;
    const LRESULT dropped = SendMessageW(control, QZEXP_DROPFILES, reinterpret_cast<WPARAM>(files), at);
    g_dropAction = 0;
    if (!dropped) action = 0;
  }
  QzList_Destroy(files);
  return action;
}
