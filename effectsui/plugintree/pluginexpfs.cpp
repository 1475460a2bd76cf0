/*
 * Answers the explorer control's storage requests from the plug-in tree, and does the renaming,
 * deleting, moving and folder making behind them. Items handed to the control carry a pointer to
 * their tree node, and later requests find the node through it. Changes to a package go to the
 * package store first and reach the tree only if the store accepts them. Changes mark the window
 * modified; renames, moves and package deletions also post their refresh, so the control rereads
 * after the current call has returned.
 */
#include "effectsui/plugintree/pluginexpfs.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/plugintree/fxpackageinfo.h"
#include "effectsui/plugintree/pluginexplorer.h"
#include "effectsui/plugintree/pluginnames.h"
#include "effectsui/plugintree/plugintree.h"
#include "kernel/ui/qzerrorbox.h"
#include "plumeengine/fxpackages.h"

namespace {

constexpr int kIconSize = 16;
constexpr int kMaxPathChars = 520;

// One 16x16 image of the strip: a rounded tile in the kind's colour with a letter.
struct Glyph {
  COLORREF colour;
  const wchar_t* letter;
  bool crossed;  // missing entries
};
// The position in this table is the image number added to iconBase, so entries must stay in the
// order of the kIcon constants. The grey tiles without a letter keep the later numbers in place.
const Glyph kGlyphs[kStripImageCount] = {
    {RGB(128, 128, 128), L"", false}, {RGB(128, 128, 128), L"", false}, {RGB(128, 128, 128), L"", false},
    {RGB(128, 128, 128), L"", false}, {RGB(176, 80, 160), L"V", false},  {RGB(176, 80, 160), L"V", true},
    {RGB(40, 150, 90), L"A", false},  {RGB(128, 128, 128), L"", false}, {RGB(128, 128, 128), L"", false},
    {RGB(128, 128, 128), L"", false}, {RGB(128, 128, 128), L"", false}, {RGB(128, 128, 128), L"", false},
    {RGB(50, 100, 200), L"a", false}, {RGB(50, 100, 200), L"a", true},  {RGB(128, 128, 128), L"", false},
    {RGB(128, 128, 128), L"", false}, {RGB(200, 140, 40), L"P", false}, {RGB(200, 140, 40), L"P", true},
    {RGB(200, 60, 60), L"S", false},  {RGB(140, 60, 180), L"V", false}, {RGB(120, 120, 170), L"v", false},
};

HBITMAP DrawGlyph(HDC screen, const Glyph& g, COLORREF mask) {
  HDC dc = CreateCompatibleDC(screen);
  // Made compatible with the screen and not with the memory DC, which starts out with a monochrome
  // bitmap and would give a tile without colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kIconSize, kIconSize);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, kIconSize, kIconSize};
  // The whole square is first filled with the mask colour; what the rounded tile leaves uncovered
  // becomes transparent in ImageList_AddMasked. A tile colour equal to the mask would vanish too.
  HBRUSH back = CreateSolidBrush(mask);
  FillRect(dc, &all, back);
  DeleteObject(back);
  HBRUSH fill = CreateSolidBrush(g.colour);
  HGDIOBJ oldBrush = SelectObject(dc, fill);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  RoundRect(dc, 1, 1, kIconSize - 1, kIconSize - 1, 5, 5);
  SelectObject(dc, oldBrush);
  DeleteObject(fill);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  DrawTextW(dc, g.letter, -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, oldFont);
  if (g.crossed) {
    HPEN red = CreatePen(PS_SOLID, 2, RGB(230, 0, 0));
    SelectObject(dc, red);
    MoveToEx(dc, 3, 3, nullptr);
    LineTo(dc, kIconSize - 3, kIconSize - 3);
    MoveToEx(dc, kIconSize - 3, 3, nullptr);
    LineTo(dc, 3, kIconSize - 3);
    // The red pen has to leave the DC before it is deleted, since GDI objects must not be deleted
    // while selected.
    SelectObject(dc, oldPen);
    DeleteObject(red);
  } else {
    SelectObject(dc, oldPen);
  }
  // The bitmap outlives this DC and goes into the image list, which cannot take a bitmap that is
  // still selected into a DC.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

// The folder icons the shell shows for the Windows folder, closed and open.
void AddFolderIcons(HIMAGELIST images) {
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  // Closed first, then open: the open icon must follow directly, because PlugInExplorer_MakeItem
  // uses the folder image plus 1 for a selected folder.
  for (UINT open : {0u, static_cast<UINT>(SHGFI_OPENICON)}) {
    SHFILEINFOW info{};
    HICON icon = nullptr;
    if (SHGetFileInfoW(windows, 0, &info, sizeof info, SHGFI_ICON | SHGFI_SMALLICON | open)) icon = info.hIcon;
    if (!icon) icon = LoadIconW(nullptr, IDI_APPLICATION);
    ImageList_AddIcon(images, icon);
    // Only the shell's icon belongs to us. The one from LoadIconW is shared and must not be
    // destroyed, which is why info.hIcon is tested and not icon.
    if (info.hIcon) DestroyIcon(info.hIcon);
  }
}

bool IsFolder(const PlugInNodeDesc& d) { return (d.flags & kPlugInNodeFolder) != 0; }
bool IsPackage(const PlugInNodeDesc& d) { return (d.flags & kPlugInNodePackage) != 0; }
bool IsVideo(const PlugInNodeDesc& d) { return (d.flags & kPlugInNodeVideo) != 0; }

PlugInTreeNode* NodeOf(const ExplorerItem* item) { return item ? static_cast<PlugInTreeNode*>(item->node) : nullptr; }

HRESULT AppendItem(tQZLIST* list, ExplorerItem* item, bool front) {
  // Takes over the item: it is in the list on success and freed on failure, so callers have
  // nothing to clean up. A null item, from a failed PlugInExplorer_MakeItem, is reported as out of
  // memory.
  if (!item) return E_OUTOFMEMORY;
  const HRESULT hr = QzList_InsertList(list, front ? 0 : list->count, &item, 1);
  if (FAILED(hr)) QzExp_FreeItem(item);
  return hr;
}

int CompareForSort(void*, const void* a, const void* b) {
  // The list holds pointers, so the sort passes pointers to pointers.
  return PlugInExplorer_CompareItems(*static_cast<ExplorerItem* const*>(a), *static_cast<ExplorerItem* const*>(b));
}

HRESULT ListFolder(PlugInExplorer* window, ExpStorageRequest* request) {
  if (!request->items) return E_INVALIDARG;
  PlugInTreeNode* folder = request->parent ? NodeOf(request->parent) : nullptr;
  // Without a parent the request is for the top level, which has one item: the root of the view.
  if (!folder) {
    PlugInTreeNode* root = PlugInExplorer_GetViewRoot(window);
    return root ? AppendItem(request->items, PlugInExplorer_MakeItem(window, root), false) : E_FAIL;
  }
  // The list may already hold items. The children go in at the front, so afterwards they fill the
  // first count - before places: with 3 items before and 5 after, places 0 and 1 are this
  // folder's.
  const int before = request->items->count;
  for (int i = 0, n = PlugInTreeNode_GetChildCount(folder); i < n; ++i) {
    ExplorerItem* item = PlugInExplorer_MakeItem(window, PlugInTreeNode_GetChild(folder, i));
    if (!item) continue;
    const HRESULT hr = AppendItem(request->items, item, true);
    if (FAILED(hr)) return E_OUTOFMEMORY;
  }
  // Folders flagged kPlugInNodeStoredOrder are not sorted by name, and a single new item needs no
  // sorting.
  if (!(folder->desc.flags & kPlugInNodeStoredOrder) && request->items->count - before > 1) {
    // Only the folder's own items are sorted; they were inserted at the front.
    tQZLIST* sorted = nullptr;
    if (FAILED(QzList_CreateEx(&sorted, sizeof(ExplorerItem*), request->items->count, 8, 0))) return E_OUTOFMEMORY;
    const int mine = request->items->count - before;
    // Just the leading block is copied out, sorted and written back over the same places. The
    // pointers change order but not owner, so destroying the temporary list leaves the items to
    // the request.
    QzList_InsertList(sorted, 0, request->items->items, mine);
    QzList_Sort(sorted, nullptr, CompareForSort);
    memcpy(request->items->items, sorted->items, sizeof(ExplorerItem*) * static_cast<size_t>(mine));
    QzList_Destroy(sorted);
  }
  return S_OK;
}

HRESULT DeleteRequest(PlugInExplorer* window, ExpStorageRequest* request) {
  if (!request->items) return E_INVALIDARG;
  std::vector<PlugInTreeNode*> nodes;
  // An index of 0 or more names one item; a negative one means the selection. A bad single index
  // fails the request, while bad indices within a selection are skipped.
  if (request->index >= 0) {
    if (request->index >= request->items->count) return E_INVALIDARG;
    nodes.push_back(NodeOf(*QzList_Item<ExplorerItem*>(request->items, request->index)));
  } else if (request->selection) {
    for (int i = 0; i < request->selection->count; ++i) {
      const int index = *QzList_Item<int32_t>(request->selection, i);
      if (index >= 0 && index < request->items->count) nodes.push_back(NodeOf(*QzList_Item<ExplorerItem*>(request->items, index)));
    }
  }
  // A package removes every entry of its id: later nodes of the list may be gone, so check each.
  HRESULT first = S_OK;
  for (PlugInTreeNode* node : nodes) {
    // Two package entries of the same id may both be selected: deleting the first takes the second
    // out of the tree, and it is passed over here.
    if (!node || !PlugInTreeNode_FindParent(window->tree, node)) continue;
    const HRESULT hr = PlugInExplorer_DeleteNode(window, node);
    // The remaining nodes are still tried after a failure; the first error is the one reported.
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  return first;
}

HRESULT MoveRequest(PlugInExplorer* window, ExpStorageRequest* request) {
  PlugInTreeNode* folder = NodeOf(request->parent);
  if (!folder || !request->items) return E_INVALIDARG;
  std::vector<PlugInTreeNode*> nodes;
  for (int i = 0; i < request->items->count; ++i) nodes.push_back(NodeOf(*QzList_Item<ExplorerItem*>(request->items, i)));
  return PlugInExplorer_MoveNodes(window, folder, nodes.data(), static_cast<int>(nodes.size()), IDS_EXP_NAMES_EXIST);
}

int CanMoveRequest(PlugInExplorer* window, const ExpStorageRequest* request) {
  PlugInTreeNode* folder = NodeOf(request->parent);
  // An empty list cannot be moved. Beyond that one refused item is enough to refuse them all, as
  // in PlugInExplorer_MoveNodes.
  if (!folder || !request->items || request->items->count == 0) return 0;
  for (int i = 0; i < request->items->count; ++i)
    if (!PlugInTreeNode_CanMove(window->tree, folder, NodeOf(*QzList_Item<ExplorerItem*>(request->items, i)))) return 0;
  return 1;
}

// Renames in the package store (the package keeps its id).
HRESULT RenamePackageInStore(const PlugInNodeDesc& d, const wchar_t* name) {
  CFXPackageManager** manager = FXPackageManager_Global();
  if (!manager || !*manager) return E_UNEXPECTED;
  FxPackageInfo info{};
  // The store renames by name, so the current name is looked up by id first; the text in the tree
  // is not relied on.
  if (!FxPackage_FindById(d.classId, &info)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  QZFXPACKAGE package{};
  lstrcpynW(package.name, info.name, kQzFxPackagePathChars);
  lstrcpynW(package.newName, name, kQzFxPackagePathChars);
  return (*manager)->RenamePackage(&package);
}

// After a package rename every entry of the old id takes the renamed package's id.
void RekeyPackage(PlugInTreeNode* node, const GUID& from, const GUID& to) {
  // Walks the whole subtree, since the same package can be listed in several folders. from must
  // not refer to the id of a node in the tree, or it would change during the walk.
  if (!node) return;
  if ((node->desc.flags & kPlugInNodePackage) && IsEqualGUID(node->desc.classId, from)) node->desc.classId = to;
  for (int i = 0, n = PlugInTreeNode_GetChildCount(node); i < n; ++i) RekeyPackage(PlugInTreeNode_GetChild(node, i), from, to);
}

// A child of the folder named the name (case-insensitive) that is not the node itself.
bool NamedSiblingOtherThan(PlugInTreeNode* folder, const PlugInTreeNode* node, const wchar_t* name) {
  for (int i = 0, n = PlugInTreeNode_GetChildCount(folder); i < n; ++i) {
    const PlugInTreeNode* child = PlugInTreeNode_GetChild(folder, i);
    // Compares nodes by address, so a folder may be renamed to its own name in other letter case.
    if (child != node && _wcsicmp(child->desc.name, name) == 0) return true;
  }
  return false;
}

}  // namespace

CPlugInExpFS::CPlugInExpFS(PlugInExplorer* window) : window_(window) {
  images_ = ImageList_Create(kIconSize, kIconSize, ILC_COLOR24 | ILC_MASK, 24, 4);
  if (!images_) return;
  // The folder icons go in first and take images 0 and 1, which iconFolder = 0 relies on.
  AddFolderIcons(images_);
  if (window) window->iconFolder = 0;
  const COLORREF mask = RGB(255, 0, 255);
  HDC screen = GetDC(nullptr);
  // Read after the folder icons were added, so it is 2 when both went in. The 21 tiles listed
  // above then bring the list to 23 images, within the 24 it is created for.
  const int base = ImageList_GetImageCount(images_);
  for (const Glyph& g : kGlyphs) {
    HBITMAP bitmap = DrawGlyph(screen, g, mask);
    ImageList_AddMasked(images_, bitmap, mask);
    // The image list keeps its own copy of the picture, so the bitmap is deleted here.
    DeleteObject(bitmap);
  }
  ReleaseDC(nullptr, screen);
  if (window) window->iconBase = base;
}

CPlugInExpFS::~CPlugInExpFS() {
  if (images_) ImageList_Destroy(images_);
}

STDMETHODIMP CPlugInExpFS::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IExpStorage) || IsEqualIID(iid, IID_IUnknown)) {
    *out = static_cast<IExpStorage*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CPlugInExpFS::AddRef() {
  const LONG count = InterlockedIncrement(&refs_);
  return count < 1 ? 1 : static_cast<ULONG>(count);
}

STDMETHODIMP_(ULONG) CPlugInExpFS::Release() {
  const LONG count = InterlockedDecrement(&refs_);
  // The last release deletes the object and its image list with it, so nothing may touch a member
  // after this.
  if (count <= 0) {
    delete this;
    return 0;
  }
  return static_cast<ULONG>(count);
}

STDMETHODIMP CPlugInExpFS::Request(ExpStorageRequest* request) {
  if (!request) return E_POINTER;
  PlugInExplorer* window = window_;
  // These requests need no tree and are answered even without a window. Those that read or change
  // the tree come after the check below.
  switch (request->op) {
    case kExpOpQueryA:
    case kExpOpQueryB:
    case kExpOpQueryE:
      request->result = 1;
      return S_OK;
    case kExpOpHostRenames:
    case kExpOpFileDetails:
      request->result = 0;
      return S_OK;
    case kExpOpImageList:
      if (!request->output) return E_POINTER;
      *static_cast<HIMAGELIST*>(request->output) = images_;
      return S_OK;
    case kExpOpCopyText:
      if (!request->text2 || request->text2Chars <= 0) return E_POINTER;
      lstrcpynW(request->text2, request->text1 ? request->text1 : L"", request->text2Chars);
      return S_OK;
    default:
      break;
  }
  // An operation unknown to both switches also ends here with E_UNEXPECTED when there is no tree,
  // and with E_NOTIMPL when there is one.
  if (!window || !window->tree) return E_UNEXPECTED;
  switch (request->op) {
    case kExpOpList:
      return ListFolder(window, request);
    case kExpOpRename: {
      if (!request->items || request->index < 0 || request->index >= request->items->count) return E_INVALIDARG;
      PlugInTreeNode* node = NodeOf(*QzList_Item<ExplorerItem*>(request->items, request->index));
      return PlugInExplorer_RenameNode(window, node, request->text1, request->text2, &request->result);
    }
    case kExpOpDelete:
      return DeleteRequest(window, request);
    case kExpOpNewFolder: {
      PlugInTreeNode* folder = nullptr;
      // The path starts with the name of the view's root, and the new folder goes into the folder
      // it leads to.
      HRESULT hr = PlugInExplorer_ResolvePath(window, request->text1, PlugInExplorer_GetViewRoot(window), &folder);
      if (FAILED(hr)) return hr;
      PlugInTreeNode* made = PlugInExplorer_NewFolder(window, folder);
      if (!made) return E_FAIL;
      // The list is optional: without it the folder is made all the same and no item is reported
      // back.
      return request->items ? AppendItem(request->items, PlugInExplorer_MakeItem(window, made), false) : S_OK;
    }
    case kExpOpMove:
      return MoveRequest(window, request);
    case kExpOpCanMove:
      request->result = CanMoveRequest(window, request);
      return S_OK;
    default:
      return E_NOTIMPL;
  }
}

ExplorerItem* PlugInExplorer_MakeItem(PlugInExplorer* window, const PlugInTreeNode* node) {
  if (!window || !node) return nullptr;
  const PlugInNodeDesc& d = node->desc;
  const int F = window->iconFolder, B = window->iconBase;
  uint32_t flags = 0;
  int icon = B + kIconAudioPlugIn;
  if (IsFolder(d)) {
    flags |= kExpItemFolder;
    // One child folder is enough to settle the flag, so the search stops at the first.
    for (int i = 0, n = PlugInTreeNode_GetChildCount(node); i < n; ++i)
      if (PlugInTreeNode_GetChild(node, i)->desc.flags & kPlugInNodeFolder) {
        flags |= kExpItemHasSubfolder;
        break;
      }
  }
  if (d.flags & kPlugInNodeFixed) flags |= kExpItemNoDelete | kExpItemNoRename;
  if (!(d.flags & kPlugInNodeAcceptsItems)) flags |= kExpItemNoNewFolder;
  // The order of these tests decides the image. Missing comes before the kind, so a missing
  // package shows kIconPackageMissing. The capability tests come before the package test, so a
  // video package shows kIconPackage only with kPlugInNodeVideoCapB set and kPlugInNodeVideoCapA
  // clear.
  if (IsFolder(d)) {
    icon = F;
  } else if (d.flags & kPlugInNodeMissing) {
    icon = IsPackage(d) ? B + kIconPackageMissing : IsVideo(d) ? B + kIconVideoMissing : B + kIconAudioMissing;
  } else if (IsVideo(d) && !(d.flags & kPlugInNodeVideoCapB)) {
    icon = B + kIconVideoNoB;
  } else if (IsVideo(d) && (d.flags & kPlugInNodeVideoCapA)) {
    icon = B + kIconVideoAB;
  } else if (IsVideo(d)) {
    if (IsPackage(d)) {
      icon = B + kIconPackage;
    } else {
      icon = B + kIconVideoPlugIn;
      flags |= kExpItemNoDelete;
    }
  } else if (IsPackage(d)) {
    icon = B + kIconPackage;
  } else {
    flags |= kExpItemNoDelete;
    icon = (d.flags & kPlugInNodeVst) ? B + kIconVst : (d.flags & kPlugInNodeAutomatable) ? B + kIconAutomatable
                                                                                             : B + kIconAudioPlugIn;
  }
  // Plug-in entries cannot be deleted, whatever their icon.
  if (!IsFolder(d) && !IsPackage(d)) flags |= kExpItemNoDelete;
  // The item keeps the node's address, which NodeOf reads back later, so it must not be used once
  // the node is removed from the tree.
  ExplorerItem* item = QzExp_AllocItem(flags, icon, const_cast<PlugInTreeNode*>(node), d.name);
  // A selected folder shows the open icon, one after the closed one; other entries look the same
  // selected or not.
  if (item) item->selectedIcon = IsFolder(d) ? F + 1 : icon;
  return item;
}

int PlugInExplorer_CompareItems(const ExplorerItem* a, const ExplorerItem* b) {
  const bool fa = (a->flags & kExpItemFolder) != 0, fb = (b->flags & kExpItemFolder) != 0;
  // Folders come before plug-ins and packages whatever their names.
  if (fa != fb) return fa ? -1 : 1;
  const wchar_t* na = a->name;
  const wchar_t* nb = b->name;
  const int la = PlugInName_SkipLegacyPrefix(&na), lb = PlugInName_SkipLegacyPrefix(&nb);
  // Names with the legacy prefix go after those without it. Within each group the names are
  // compared from where the prefix ends.
  if (la != lb) return la ? 1 : -1;
  // Numbers within names compare by value: "Delay 2" comes before "Delay 10".
  const int c = StrCmpLogicalW(na, nb);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

HRESULT PlugInExplorer_GetPath(PlugInExplorer* window, const PlugInTreeNode* node, wchar_t* buffer, int size) {
  if (!window || !node || !buffer || size <= 0) return E_POINTER;
  PlugInTreeNode* root = PlugInExplorer_GetViewRoot(window);
  std::vector<const PlugInTreeNode*> chain;
  // Climbs from the node to the root of the view, or until no parent is found. The test below then
  // refuses a node that lies outside the view.
  for (const PlugInTreeNode* p = node; p; p = p == root ? nullptr : PlugInTreeNode_FindParent(root, p)) chain.push_back(p);
  if (chain.back() != root) return E_INVALIDARG;
  std::wstring path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty()) path += L'\\';
    path += (*it)->desc.name;
  }
  // Counts the terminating zero. For Root\My\Delay, 13 characters long, a buffer of 13 fails with
  // nothing written and one of 14 is enough.
  if (path.size() + 1 > static_cast<size_t>(size)) return E_OUTOFMEMORY;
  wcscpy(buffer, path.c_str());
  return S_OK;
}

HRESULT PlugInExplorer_ResolvePath(PlugInExplorer* window, const wchar_t* path, PlugInTreeNode* start,
                                   PlugInTreeNode** out) {
  if (out) *out = nullptr;
  if (!window || !path || !start || !out) return E_INVALIDARG;
  const std::wstring text = path;
  size_t at = text.find(L'\\');
  // The first part must equal the name of the start node exactly, letter case included; the parts
  // below it are matched without regard to case.
  if (text.substr(0, at) != start->desc.name) return E_INVALIDARG;
  PlugInTreeNode* node = start;
  while (at != std::wstring::npos) {
    const size_t next = text.find(L'\\', at + 1);
    const std::wstring part = text.substr(at + 1, next == std::wstring::npos ? std::wstring::npos : next - at - 1);
    at = next;
    if (part.empty()) continue;
    PlugInTreeNode* found = nullptr;
    for (int i = 0, n = PlugInTreeNode_GetChildCount(node); i < n && !found; ++i)
      if (_wcsicmp(PlugInTreeNode_GetChild(node, i)->desc.name, part.c_str()) == 0) found = PlugInTreeNode_GetChild(node, i);
    if (!found) return E_INVALIDARG;
    node = found;
  }
  *out = node;
  return S_OK;
}

int PlugInExplorer_FindChildClassId(PlugInExplorer*, PlugInTreeNode* folder, const wchar_t* name, CLSID* id) {
  // The answer is 0 when a child of the name exists and 1 when none does, or when the name is
  // null. Callers must not read it as a truth value.
  for (int i = 0, n = PlugInTreeNode_GetChildCount(folder); name && i < n; ++i) {
    PlugInTreeNode* child = PlugInTreeNode_GetChild(folder, i);
    if (_wcsicmp(child->desc.name, name) != 0) continue;
    if (id) *id = child->desc.classId;
    return 0;
  }
  return 1;
}

int PlugInExplorer_IsNameAllowed(PlugInExplorer* window, PlugInTreeNode* folder, const wchar_t* name, const CLSID& id) {
  // The backslash separates the parts of a path, so a name containing one could not be found again
  // by PlugInExplorer_ResolvePath.
  if (!name || wcspbrk(name, L"\\\n:;")) return 0;
  CLSID existing{};
  if (PlugInExplorer_FindChildClassId(window, folder, name, &existing) == 1) return 1;
  // A taken name is still allowed when its holder has the same class id, which lets an entry be
  // renamed to its own name in other letter case.
  return IsEqualCLSID(existing, id) ? 1 : 0;
}

PlugInTreeNode* PlugInExplorer_NewFolder(PlugInExplorer* window, PlugInTreeNode* folder) {
  if (!window || !folder || !(folder->desc.flags & kPlugInNodeAcceptsItems)) return nullptr;
  PlugInExplorer_MarkModified(window);
  const wchar_t* base = FxText(IDS_EXP_NEW_FOLDER, L"New Folder");
  wchar_t name[kPlugInNameChars];
  lstrcpynW(name, base, kPlugInNameChars);
  // Counts up until a name is free: New Folder, then New Folder (2), then New Folder (3).
  for (int n = 2; PlugInExplorer_FindChildClassId(window, folder, name, nullptr) == 0; ++n)
    swprintf(name, kPlugInNameChars, L"%ls (%d)", base, n);
  PlugInNodeDesc d{};
  lstrcpynW(d.name, name, kPlugInNameChars);
  d.flags = kPlugInNodeFolder | kPlugInNodeAcceptsItems;
  // Folders made among the video entries carry the video flag too, so they are told apart in the
  // same way as their parent.
  if (folder->desc.flags & kPlugInNodeVideo) d.flags |= kPlugInNodeVideo;
  return PlugInTreeNode_NewChild(folder, &d);
}

HRESULT PlugInExplorer_RenameNode(PlugInExplorer* window, PlugInTreeNode* node, const wchar_t* first,
                                  const wchar_t* second, int32_t* result) {
  // A refused name returns S_OK with result 0. Callers learn from result, not from the HRESULT,
  // whether the entry was renamed.
  if (result) *result = 0;
  if (!window || !node || !second) return E_INVALIDARG;
  (void)first;
  // The new name may come as a full path; only what follows the last backslash is used.
  const wchar_t* cut = wcsrchr(second, L'\\');
  const wchar_t* name = cut ? cut + 1 : second;
  PlugInTreeNode* parent = PlugInTreeNode_FindParent(window->tree, node);
  if (!parent) return S_OK;
  // A copy, because RekeyPackage writes new ids into the nodes, this one included, while the old
  // id is still being compared.
  const PlugInNodeDesc d = node->desc;
  if (!PlugInExplorer_IsNameAllowed(window, parent, name, d.classId)) return S_OK;
  // Folders share the empty class id, so the rule above lets a folder take a
  // sibling folder's name; paths could then no longer tell the two apart.
  if (IsFolder(d) && NamedSiblingOtherThan(parent, node, name)) return S_OK;
  // The carrier is the node through which the tree is renamed. A folder is its own; for other
  // entries it is looked up by id in a main folder, since the node at hand may be an entry
  // elsewhere.
  PlugInTreeNode* carrier = nullptr;
  PlugInTreeNode* video = PlugInTree_FindFolder(window->tree, kFolderVideo);
  if (IsFolder(d)) {
    carrier = node;
  } else if (IsPackage(d)) {
    // The store goes first: if it refuses, the tree keeps the old name.
    const HRESULT hr = RenamePackageInStore(d, name);
    if (FAILED(hr)) return hr;
    // The store keeps the id through the rename; the entries follow the
    // store's answer all the same.
    FxPackageInfo moved{};
    const GUID renamed = FxPackage_FindByName(name, &moved) ? moved.id : d.classId;
    RekeyPackage(window->tree, d.classId, renamed);
    carrier = PlugInTreeNode_FindByClassId(IsVideo(d) ? video : PlugInTree_FindFolder(window->tree, kFolderPackages),
                                           renamed);
  } else if (IsVideo(d)) {
    carrier = PlugInTreeNode_FindByIdString(video, d.idString);
  } else {
    carrier = PlugInTreeNode_FindByClassId(PlugInTree_FindFolder(window->tree, kFolderAll), d.classId);
  }
  if (!carrier) return S_OK;
  const HRESULT hr = PlugInTree_RenamePlugIn(window->tree, carrier, name);
  if (FAILED(hr)) return hr;
  PlugInExplorer_MarkModified(window);
  // Posted, not sent: the control is still inside its own rename request and rereads once that has
  // returned.
  if (window->inner) PostMessageW(window->inner, WM_COMMAND, kExpCmdReread, 0);
  if (result) *result = 1;
  return S_OK;
}

HRESULT PlugInExplorer_DeleteNode(PlugInExplorer* window, PlugInTreeNode* node) {
  if (!window || !node) return E_INVALIDARG;
  // Here only folders are taken out of the tree alone. Packages also leave the store, and plug-ins
  // are refused with E_INVALIDARG.
  if (PlugInTreeNode_IsRemovableFolder(node)) {
    const HRESULT hr = PlugInTreeNode_Remove(window->tree, node);
    if (SUCCEEDED(hr)) PlugInExplorer_MarkModified(window);
    return hr;
  }
  if (!IsPackage(node->desc) || IsFolder(node->desc)) return E_INVALIDARG;
  return PlugInExplorer_DeletePackage(window, node);
}

HRESULT PlugInExplorer_DeletePackage(PlugInExplorer* window, PlugInTreeNode* node) {
  if (!node || !IsPackage(node->desc)) return E_INVALIDARG;
  // Copied before anything is removed, because the node itself goes in the loop below and the id
  // is still needed to find its other entries.
  const GUID id = node->desc.classId;
  CFXPackageManager** manager = FXPackageManager_Global();
  if (!manager || !*manager) return E_UNEXPECTED;
  FxPackageInfo info{};
  QZFXPACKAGE package{};
  lstrcpynW(package.name, FxPackage_FindById(id, &info) ? info.name : node->desc.name, kQzFxPackagePathChars);
  const HRESULT hr = (*manager)->DeletePackage(&package);
  if (FAILED(hr)) return hr;
  // Without a window or tree the package has still been deleted from the store, so that result is
  // returned.
  if (!window || !window->tree) return hr;
  while (PlugInTreeNode* entry = PlugInTreeNode_FindByClassId(window->tree, id)) {
    // Leaving the loop on a failed removal matters: the same entry would be found again without
    // end. An entry of the same id that is not a package stops it too.
    if (!IsPackage(entry->desc) || FAILED(PlugInTreeNode_Remove(window->tree, entry))) break;
  }
  if (window->inner) PostMessageW(window->inner, WM_COMMAND, kExpCmdReread, 0);
  PlugInExplorer_MarkModified(window);
  return S_OK;
}

HRESULT PlugInExplorer_MoveNodes(PlugInExplorer* window, PlugInTreeNode* folder, PlugInTreeNode* const* nodes, int count,
                                 UINT stayedText) {
  if (!window || !folder || !nodes) return E_INVALIDARG;
  // Checks the whole set before moving anything, so one entry that cannot go there leaves the tree
  // untouched.
  for (int i = 0; i < count; ++i)
    if (!PlugInTreeNode_CanMove(window->tree, folder, nodes[i])) return E_FAIL;
  bool moved = false, stayed = false;
  for (int i = 0; i < count; ++i) {
    // A name clash holds back just that entry. Of three entries with one clash, two move, the
    // result is S_OK and the message is shown as well.
    if (PlugInTreeNode_HasChildNamed(nodes[i], folder)) {
      stayed = true;
      continue;
    }
    // Names are tested entry by entry, after the earlier ones have moved, so two dragged entries
    // of the same name cannot both arrive.
    if (SUCCEEDED(PlugInTreeNode_Move(window->tree, folder, nodes[i]))) moved = true;
  }
  if (moved) {
    PlugInExplorer_MarkModified(window);
    if (window->explorer) PostMessageW(window->explorer, QZEXP_REFRESH, 0, 0);
  }
  if (stayed)
    QzErrorHandler_ShowText(window->host,
                            FxText(IDS_EXP_NOT_ALL_MOVED, L"Not All Items Were Moved"),
                            FxText(stayedText, L"Some items were not moved because items of the same names already exist "
                                               L"in the destination folder."),
                            MB_OK | MB_ICONERROR);
  return moved ? S_OK : E_FAIL;
}

HRESULT PlugInExplorer_RemovePackage(const GUID& packageId, const wchar_t* name) {
  PlugInExplorer* manager = PlugInExplorer_Manager();
  if (manager && manager->tree) {
    // Goes through the manager window when it has the package in its tree, so that its entries
    // disappear too. Otherwise only the store is changed.
    if (PlugInTreeNode* node = PlugInTreeNode_FindByClassId(manager->tree, packageId))
      if (IsPackage(node->desc)) return PlugInExplorer_DeletePackage(manager, node);
  }
  CFXPackageManager** store = FXPackageManager_Global();
  if (!store || !*store) return E_UNEXPECTED;
  FxPackageInfo info{};
  QZFXPACKAGE package{};
  // The name the store has under the id is preferred; the caller's name serves when the id is not
  // found.
  lstrcpynW(package.name, FxPackage_FindById(packageId, &info) ? info.name : (name ? name : L""),
            kQzFxPackagePathChars);
  return (*store)->DeletePackage(&package);
}

namespace {
class ExplorerPackageRemover final : public IFxPackageRemover {
 public:
  HRESULT Remove(const GUID& packageId, const wchar_t* name) override { return PlugInExplorer_RemovePackage(packageId, name); }
};
// One object without state for the whole program. PlugInExplorer_PackageRemover hands out its
// address, so callers must not delete it.
ExplorerPackageRemover g_packageRemover;
}  // namespace

IFxPackageRemover* PlugInExplorer_PackageRemover() { return &g_packageRemover; }

extern "C" HIMAGELIST PlugInExplorer_ImageListDuplicate(HIMAGELIST images) {
  HMODULE comctl = LoadLibraryW(L"COMCTL32.DLL");
  if (!comctl) return nullptr;
  using Duplicate = HIMAGELIST(WINAPI*)(HIMAGELIST);
  // Looked up at run time, so a library without this function gives null and not a program that
  // fails to start.
  auto duplicate = reinterpret_cast<Duplicate>(reinterpret_cast<void*>(GetProcAddress(comctl, "ImageList_Duplicate")));
  HIMAGELIST copy = duplicate ? duplicate(images) : nullptr;
  // Drops just the count that LoadLibraryW added. The copy belongs to the caller, who destroys it
  // with ImageList_Destroy.
  FreeLibrary(comctl);
  return copy;
}
