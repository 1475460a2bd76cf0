/*
 * Saves a chain of plug-ins as a named package and reads packages back into a chain or a list of
 * members. Audio packages pass through the package manager as a graph's stream; video packages are
 * a byte stream written and parsed here, so PlugInPackage_WriteChainStream and ReadChainEntries
 * must change together. A save settles folder and name, stores the data, then adds a tree node
 * unless it replaced a package. Video reads fill a staged chain first, and a commit then moves its
 * entries to the real one.
 */
#include "effectsui/plugintree/pluginpackages.h"

#include <cwchar>

#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/plugintree/pluginchooser.h"
#include "effectsui/plugintree/pluginexplorer.h"
#include "effectsui/plugintree/pluginexpfs.h"
#include "effectsui/plugintree/pluginnames.h"
#include "effectsui/plugintree/plugintree.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "model/mixer/audiographstream.h"
#include "model/mixer/trackfx.h"
#include "plumeengine/fxpackages.h"
#include "plumeengine/videopluginlist.h"
#include "ui/dialogtemplatebuilder.h"
#include "kernel/base/qzservice.h"

namespace {

constexpr uint32_t kChainStreamVersion = 1;
constexpr WORD kIdNameCombo = 1216;
constexpr UINT kMsgNameShown = WM_APP + 0x52;

QzService<IQzWindowWatcher<HWND>> g_nameWatcher;

// Both the global's address and the manager it points to may be null, so callers test the result
// and report E_UNEXPECTED.
CFXPackageManager* Manager() {
  CFXPackageManager** manager = FXPackageManager_Global();
  return manager ? *manager : nullptr;
}

// Zeroes the record, then copies the name, cut to the field's size; a null name gives an empty
// one.
QZFXPACKAGE PackageOf(const wchar_t* name) {
  QZFXPACKAGE package{};
  lstrcpynW(package.name, name ? name : L"", kQzFxPackagePathChars);
  return package;
}

// An IPersistStream over an audio graph's stored form: what the package manager saves and loads.
class GraphPersist final : public IPersistStream {
 public:
  // Holds its own reference to the graph for its lifetime. The loading side passes null, as Load
  // makes a graph of its own.
  explicit GraphPersist(CQzAudioGraph* graph) : graph_(graph) {
    if (graph_) graph_->AddRef();
  }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPersist) || IsEqualIID(iid, IID_IPersistStream)) {
      *out = static_cast<IPersistStream*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local because the object may be gone once it reaches zero.
    const LONG count = InterlockedDecrement(&refs_);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }
  STDMETHODIMP GetClassID(CLSID* id) override {
    if (!id) return E_POINTER;
    *id = GUID{};
    return S_OK;
  }
  // For IPersistStream, S_OK means changed since the last save, so a caller that asks first still
  // saves.
  STDMETHODIMP IsDirty() override { return S_OK; }
  STDMETHODIMP Load(IStream* stream) override {
    CQzAudioGraph* loaded = nullptr;
    const HRESULT hr = AudioGraphStream_Load(stream, &loaded);
    if (FAILED(hr)) return hr;
    // The earlier graph is let go after the new one has loaded, so a failed load leaves it in
    // place.
    if (loaded_) loaded_->Release();
    loaded_ = loaded;
    return hr;
  }
  STDMETHODIMP Save(IStream* stream, BOOL) override { return graph_ ? AudioGraphStream_Save(graph_, stream) : E_UNEXPECTED; }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  // The graph read by the last Load (referenced), or null.
  CQzAudioGraph* TakeLoaded() {
    // Hands the reference over to the caller; clearing the field keeps the destructor from
    // releasing it again.
    CQzAudioGraph* g = loaded_;
    loaded_ = nullptr;
    return g;
  }

 private:
  // Private, so the object can be neither a local nor deleted from outside; its life ends in
  // Release.
  ~GraphPersist() {
    if (graph_) graph_->Release();
    if (loaded_) loaded_->Release();
  }
  volatile LONG refs_ = 1;
  CQzAudioGraph* graph_;
  CQzAudioGraph* loaded_ = nullptr;
};

// Sink that keeps what the store writes.
class ByteSink final : public ISequentialStream {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISequentialStream) || IsEqualIID(iid, IID_IStream)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constants because the sink is a local of FxPackage_ReadMembers, and Release
  // must not delete it.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP Write(const void* data, ULONG size, ULONG* written) override {
    const auto* b = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), b, b + size);
    if (written) *written = size;
    return S_OK;
  }
  std::vector<uint8_t> bytes;
};

// Appends the low byte first: 0x102 becomes 02 01 00 00. Reader::U32 copies the four bytes
// straight into memory, which gives the same value on Windows.
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A cursor over bytes it does not own; they must outlive it.
struct Reader {
  const uint8_t* p;
  size_t left;
  bool Take(void* to, size_t n) {
    // The test comes before the copy, so a short read changes neither the target nor the position.
    if (left < n) return false;
    memcpy(to, p, n);
    p += n;
    left -= n;
    return true;
  }
  bool U32(uint32_t* v) { return Take(v, 4); }
};

// The views are grouped as in PlugInPackage_KindOfView, so a package's kind and its folder agree.
// Null means the view has no packages folder, and the saves refuse it.
PlugInTreeNode* PackagesFolderOfView(PlugInTreeNode* tree, int view) {
  switch (view) {
    case kViewAudio:
    case kViewTrackOptimized: return PlugInTree_FindFolder(tree, kFolderPackages);
    case kViewVideo:
    case kViewVideoFx:
    case kViewMaskFx: return PlugInTree_FindFolder(tree, kFolderFilterPackages);
    case kViewTransitions: return PlugInTree_FindFolder(tree, kFolderTransitionPackages);
    case kViewGenerators: return PlugInTree_FindFolder(tree, kFolderGeneratorPackages);
    default: return nullptr;
  }
}

// The explorer's current folder when it lies in (or is) the packages folder, else the packages folder.
PlugInTreeNode* TargetFolder(PlugInExplorer* w, PlugInTreeNode* packages) {
  const auto* current = w->explorer ? reinterpret_cast<const ExplorerItem*>(SendMessageW(w->explorer, QZEXP_GETCURRENT, 0, 0))
                                    : nullptr;
  auto* node = current ? static_cast<PlugInTreeNode*>(current->node) : nullptr;
  // Climbs from the current node to the root. When the packages folder is met on the way, the node
  // climbed from is the target, so a package can be saved into a subfolder.
  for (PlugInTreeNode* p = node; p && p != w->tree; p = PlugInTreeNode_FindParent(w->tree, p))
    if (p == packages) return node;
  return packages;
}

std::wstring DefaultName(PlugInExplorer* w) {
  const ExplorerItem* selected[32] = {};
  const int count = w->explorer ? static_cast<int>(SendMessageW(w->explorer, QZEXP_GETSELECTED, 32,
                                                                reinterpret_cast<LPARAM>(selected)))
                                : 0;
  // The array holds 32 items, so the loop is bounded by that as well as by the returned count.
  for (int i = 0; i < count && i < 32; ++i) {
    const auto* node = static_cast<const PlugInTreeNode*>(selected[i]->node);
    // The first selected node that is a package, and neither a folder nor missing, lends its name,
    // which makes saving over it the short way.
    if (node && (node->desc.flags & kPlugInNodePackage) && !(node->desc.flags & (kPlugInNodeFolder | kPlugInNodeMissing)))
      return node->desc.name;
  }
  return FxText(IDS_PKG_NEW_PACKAGE, L"New Package");
}

// Shared by PlugInPackage_NameDialog and NameProc: names fills the list, text goes in as the
// proposal and comes back as what was typed. It lives on the caller's stack while the modal dialog
// runs.
struct NameDialog {
  PlugInExplorer* window;
  std::vector<std::wstring> names;
  std::wstring text;
};

INT_PTR CALLBACK NameProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  // Null for messages that arrive before WM_INITDIALOG has stored the pointer, so only the cases
  // after it may use d.
  auto* d = reinterpret_cast<NameDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      d = reinterpret_cast<NameDialog*>(lp);
      SetWindowLongPtrW(dialog, DWLP_USER, lp);
      HWND combo = GetDlgItem(dialog, kIdNameCombo);
      for (const std::wstring& name : d->names) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
      SetWindowTextW(combo, d->text.c_str());
      RECT r{}, owner{};
      GetWindowRect(dialog, &r);
      GetWindowRect(GetParent(dialog) ? GetParent(dialog) : GetDesktopWindow(), &owner);
      // Centres the dialog over its parent, or over the desktop without one: an owner from 100 to
      // 900 and a dialog 300 wide give a left edge of (1000 - 300) / 2 = 350.
      SetWindowPos(dialog, nullptr, (owner.left + owner.right - (r.right - r.left)) / 2,
                   (owner.top + owner.bottom - (r.bottom - r.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      // Posted, not sent: WM_INITDIALOG runs before the dialog is visible, and the watcher is to
      // be called from the dialog's message loop.
      PostMessageW(dialog, kMsgNameShown, 0, 0);
      return TRUE;
    }
    case kMsgNameShown:
      if (g_nameWatcher) g_nameWatcher->Shown(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        wchar_t text[kPlugInNameChars] = {};
        // The text must be fetched before EndDialog; the caller sees it through d once the dialog
        // has closed. Names longer than the buffer are cut.
        GetDlgItemTextW(dialog, kIdNameCombo, text, kPlugInNameChars);
        d->text = text;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// Runs the name dialog once and trims white space at both ends. The caller's name changes on
// success alone, so AskSaveName can go on from it.
HRESULT AskName(PlugInExplorer* w, PlugInTreeNode* folder, std::wstring* name) {
  wchar_t text[kPlugInNameChars];
  lstrcpynW(text, name->c_str(), kPlugInNameChars);
  HRESULT hr = PlugInPackage_NameDialog(w, text, kPlugInNameChars);
  if (FAILED(hr)) return hr;
  std::wstring typed = text;
  while (!typed.empty() && iswspace(typed.back())) typed.pop_back();
  while (!typed.empty() && iswspace(typed.front())) typed.erase(typed.begin());
  // A refused name is looked up among the folder's children. If one has it, the name passes and
  // AskSaveName asks about replacing; if none has it, or nothing was typed, E_INVALIDARG ends the
  // save.
  if (typed.empty() || !PlugInExplorer_IsNameAllowed(w, folder, typed.c_str(), GUID{}) ) {
    // A name the folder cannot hold is asked again only when it is taken; others are refused.
    CLSID existing{};
    if (typed.empty() || PlugInExplorer_FindChildClassId(w, folder, typed.c_str(), &existing) != 0) return E_INVALIDARG;
  }
  *name = typed;
  return S_OK;
}

// Asks for a name until it is new or the user lets the package of that name be replaced.
HRESULT AskSaveName(PlugInExplorer* w, PlugInTreeNode* folder, FxPackageInfo* info, bool* replacing) {
  std::wstring name = DefaultName(w);
  for (;;) {
    HRESULT hr = AskName(w, folder, &name);
    // A refused name keeps its own code; every other failure, a cancelled dialog included, is
    // reported as E_ABORT.
    if (FAILED(hr)) return hr == E_INVALIDARG ? hr : E_ABORT;
    CLSID existing{};
    *replacing = PlugInExplorer_FindChildClassId(w, folder, name.c_str(), &existing) == 0;
    if (*replacing) {
      wchar_t text[600];
      swprintf(text, 600, FxText(IDS_PKG_REPLACE, L"A package named %ls already exists in the packages folder. Replace it?"),
               name.c_str());
      // Declining goes back to the name dialog, with the name just typed as the new proposal.
      if (QzErrorHandler_ShowText(w->host, nullptr, text, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) continue;
      info->id = existing;
    }
    lstrcpynW(info->name, name.c_str(), kPlugInNameChars);
    return S_OK;
  }
}

void ShowNoneLoaded(PlugInExplorer* w) { FxPackageBox_ShowNoneLoaded(w ? w->host : nullptr); }

int AskAboutFailedLoad(PlugInExplorer* w, HRESULT why, const wchar_t* name) {
  return FxPackageBox_AskAboutFailedLoad(w ? w->host : nullptr, why, name);
}

}  // namespace

// The object starts with one reference, which belongs to the caller and is given back with
// Release.
IPersistStream* FxPackage_GraphPersist(CQzAudioGraph* graph) { return new GraphPersist(graph); }

IQzWindowWatcher<HWND>* PlugInPackage_InstallNameWatcher(IQzWindowWatcher<HWND>* watcher) {
  return g_nameWatcher.Install(watcher);
}

// The kind is stored with a video package and later picks the plug-in class in
// FxPackage_ReadMembers. 0 stands for a view that has no packages.
int32_t PlugInPackage_KindOfView(int view) {
  switch (view) {
    case kViewAudio:
    case kViewTrackOptimized: return kFxPackageAudio;
    case kViewVideo:
    case kViewVideoFx:
    case kViewMaskFx: return kFxPackageVideoFilter;
    case kViewTransitions: return kFxPackageTransition;
    case kViewGenerators: return kFxPackageGenerator;
    default: return 0;
  }
}

// The buffer is both input and output: its text is the proposal, and it is overwritten after OK
// alone.
HRESULT PlugInPackage_NameDialog(PlugInExplorer* w, wchar_t* name, int size) {
  if (!w || !name || size <= 0) return E_INVALIDARG;
  NameDialog d{w, {}, name};
  // The list offers the direct children of the view's packages folder; without such a folder it
  // stays empty and a name can still be typed.
  if (PlugInTreeNode* folder = PackagesFolderOfView(w->tree, w->view))
    for (int i = 0, n = PlugInTreeNode_GetChildCount(folder); i < n; ++i)
      d.names.push_back(PlugInTreeNode_GetChild(folder, i)->desc.name);
  DialogTemplateBuilder builder(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 222, 44,
                                FxText(194, L"Save Plug-In Package"));
  builder.Add(L"STATIC", L"&Name:", 0xFFFF, SS_LEFT | WS_VISIBLE, 7, 9, 30, 8);
  builder.Add(L"COMBOBOX", L"", kIdNameCombo,
              CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL | WS_VSCROLL | WS_VISIBLE | WS_TABSTOP, 40, 7, 175, 80);
  builder.Add(L"BUTTON", L"OK", IDOK, BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 111, 25, 50, 14);
  builder.Add(L"BUTTON", L"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 165, 25, 50, 14);
  if (!builder.Template()) return E_OUTOFMEMORY;
  const INT_PTR ended = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), builder.Template(), w->host, NameProc,
                                                reinterpret_cast<LPARAM>(&d));
  // Cancel and a dialog that could not be created (a result of -1) both end here.
  if (ended != IDOK) return E_ABORT;
  lstrcpynW(name, d.text.c_str(), size);
  return S_OK;
}

HRESULT PlugInPackage_AskName(HWND, wchar_t*, int) { return E_INVALIDARG; }

// Adds the saved package to the tree and marks the explorer modified; the redraw is left out when
// there is no explorer window.
HRESULT PlugInPackage_AddNode(PlugInExplorer* w, PlugInTreeNode* folder, const FxPackageInfo& info) {
  PlugInNodeDesc d{};
  d.classId = info.id;
  lstrcpynW(d.name, info.name, kPlugInNameChars);
  d.flags = kPlugInNodePackage | ((info.mediaFlags & kFxPackageMediaVideo) ? kPlugInNodeVideo : 0);
  if (!PlugInTreeNode_NewChild(folder, &d)) return E_INVALIDARG;
  PlugInExplorer_MarkModified(w);
  if (w->explorer) SendMessageW(w->explorer, QZEXP_REFRESH, 0, 0);
  return S_OK;
}

HRESULT PlugInPackage_SaveAs(PlugInExplorer* w) {
  if (!w || !w->chain) return E_INVALIDARG;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  HRESULT hr = E_INVALIDARG;
  // The second test is a range, so the video view constants must stay in one run from kViewVideo
  // to kViewGenerators. Any other view leaves E_INVALIDARG.
  if (PlugInView_IsAudio(w->view)) hr = PlugInPackage_SaveAudio(w);
  else if (w->view >= kViewVideo && w->view <= kViewGenerators)
    hr = PlugInPackage_SaveVideo(w, PackagesFolderOfView(w->tree, w->view));
  SetCursor(previous);
  return hr;
}

HRESULT PlugInPackage_SaveAudio(PlugInExplorer* w) {
  PlugInTreeNode* packages = PackagesFolderOfView(w->tree, w->view);
  if (!packages || !w->chainOwner) return E_INVALIDARG;
  CFXPackageManager* manager = Manager();
  if (!manager) return E_UNEXPECTED;
  PlugInTreeNode* folder = TargetFolder(w, packages);
  FxPackageInfo info{};
  bool replacing = false;
  HRESULT hr = AskSaveName(w, folder, &info, &replacing);
  if (FAILED(hr)) return hr;
  info.kind = kFxPackageAudio;
  info.mediaFlags = 0;
  IPersistStream* persist = nullptr;
  // The stored form comes from the chain's owner, so the package holds what the owner has;
  // PlugInPackage_SaveVideo writes out w->chain itself.
  hr = w->chainOwner->GetPersist(&persist);
  if (FAILED(hr)) return hr;
  const QZFXPACKAGE package = PackageOf(info.name);
  hr = manager->SavePackage(persist, &package);
  persist->Release();
  if (FAILED(hr)) return hr;
  // The store gave a new package its id, and kept a replaced one's.
  FxPackageInfo saved{};
  if (FxPackage_FindByName(info.name, &saved)) info.id = saved.id;
  // A replaced package already has its node in the folder, so a new node is added for a new
  // package alone.
  return replacing ? S_OK : PlugInPackage_AddNode(w, folder, info);
}

HRESULT PlugInPackage_SaveVideo(PlugInExplorer* w, PlugInTreeNode* packages) {
  if (!packages) return E_INVALIDARG;
  CFXPackageManager* manager = Manager();
  if (!manager) return E_UNEXPECTED;
  std::vector<uint8_t> bytes;
  // The chain is written to memory before the name is asked for, so an empty chain fails without
  // showing the dialog.
  HRESULT hr = PlugInPackage_WriteChainStream(w->chain, &bytes);
  if (FAILED(hr)) return hr;
  PlugInTreeNode* folder = TargetFolder(w, packages);
  FxPackageInfo info{};
  bool replacing = false;
  hr = AskSaveName(w, folder, &info, &replacing);
  if (FAILED(hr)) return hr;
  info.kind = PlugInPackage_KindOfView(w->view);
  info.mediaFlags = kFxPackageMediaVideo;
  const QZFXPACKAGE package = PackageOf(info.name);
  hr = manager->SavePackageData(bytes.data(), static_cast<uint32_t>(bytes.size()), &package, info.kind);
  if (FAILED(hr)) return hr;
  // The store gave a new package its id, and kept a replaced one's.
  FxPackageInfo saved{};
  if (FxPackage_FindByName(info.name, &saved)) info.id = saved.id;
  return replacing ? S_OK : PlugInPackage_AddNode(w, folder, info);
}

// Layout: version, entry count, the entries, then the chain's length. An entry is a 16-byte head,
// for a marker entry a byte count and id string, then the data size and data. One marker entry
// with a 3-character id and no data takes 8 + 16 + 4 + 8 + 4 = 40 bytes before the length.
HRESULT PlugInPackage_WriteChainStream(const ChooserChain* chain, std::vector<uint8_t>* bytes) {
  if (!chain || !bytes || chain->count <= 0) return E_INVALIDARG;
  bytes->clear();
  Put32(bytes, kChainStreamVersion);
  Put32(bytes, static_cast<uint32_t>(chain->count));
  for (int i = 0; i < chain->count; ++i) {
    const ChooserEntry* e = PlugInChooser_Entry(chain, i);
    // An entry read from a plain class id is written back as one (its id
    // string is only the class id's text, which no video plug-in answers to).
    wchar_t classText[40] = {};
    const bool plain = !IsEqualGUID(e->classId, GUID_NULL) && StringFromGUID2(e->classId, classText, 40) &&
                       lstrcmpiW(classText, e->idString) == 0;
    // The head tells the reader which form follows: the marker id announces an id string, and any
    // other value is the class id itself.
    const auto* marker = reinterpret_cast<const uint8_t*>(plain ? &e->classId : &kPlugInVideoMarkerId);
    bytes->insert(bytes->end(), marker, marker + sizeof(GUID));
    if (!plain) {
      // Counted in bytes with the terminator: 3 characters give 2 * (3 + 1) = 8.
      const uint32_t length = static_cast<uint32_t>(2 * (wcslen(e->idString) + 1));
      Put32(bytes, length);
      const auto* id = reinterpret_cast<const uint8_t*>(e->idString);
      bytes->insert(bytes->end(), id, id + length);
    }
    Put32(bytes, e->data1Size);
    const auto* data = static_cast<const uint8_t*>(e->data1);
    if (e->data1Size) bytes->insert(bytes->end(), data, data + e->data1Size);
  }
  const auto* length = reinterpret_cast<const uint8_t*>(&chain->length);
  bytes->insert(bytes->end(), length, length + sizeof chain->length);
  return S_OK;
}

namespace {

// Reads the stream's entries into `staged` (up to `capacity`, -1 any number)
// and stops at the first that does not hold: the entries before it stay in
// `staged`, the error is returned.
HRESULT ReadChainEntries(ChooserChain* staged, const uint8_t* bytes, size_t size, int32_t capacity,
                         int32_t plugInClass) {
  Reader r{bytes, size};
  uint32_t version = 0, count = 0;
  // The writer never writes an empty chain: a count of 0 is damage, not a package that empties the chain.
  if (!r.U32(&version) || !r.U32(&count) || count == 0) return QZ_E_SHORTRECORD;
  const VideoPlugInList* list = VideoPlugInList_Get();
  // A capacity of -1 reads every entry. Otherwise reading stops when the staged chain is full, and
  // the entries beyond are dropped without an error.
  for (uint32_t i = 0; i < count && (capacity < 0 || staged->count < capacity); ++i) {
    GUID head{};
    if (!r.Take(&head, sizeof head)) return QZ_E_SHORTRECORD;
    ChooserEntry entry{};
    entry.startIndex = -1;
    if (IsEqualGUID(head, kPlugInVideoMarkerId)) {
      uint32_t length = 0;
      // The limit keeps the copy inside idString, and an odd byte count would split a character.
      if (!r.U32(&length) || length > 2 * kChooserNameChars || (length & 1)) return QZ_E_SHORTRECORD;
      if (length && !r.Take(entry.idString, length)) return QZ_E_SHORTRECORD;
      // Ends the string even when the stored bytes fill the whole array without a terminator.
      entry.idString[kChooserNameChars - 1] = 0;
      // An id string must name a plug-in known now, as the shown name comes from its descriptor;
      // an unknown one ends the reading. A negative class is searched as 0.
      const VideoPlugInDescriptor* found = list ? list->FindById(entry.idString, plugInClass < 0 ? 0 : plugInClass) : nullptr;
      if (!found) return QZ_E_SHORTRECORD;
      lstrcpynW(entry.name, found->GetName(), kChooserNameChars);
    } else {
      if (IsEqualGUID(head, GUID_NULL)) return QZ_E_SHORTRECORD;  // no plug-in has the null class id
      entry.classId = head;
      // Unlike an unknown id string, a class id missing from the DirectX table is kept, under a
      // placeholder name, so its data stays in the chain.
      if (!VideoDxList_GetName(entry.name, head, kChooserNameChars))
        lstrcpynW(entry.name, FxText(IDS_PKG_NO_NAME, L"(No Name)"), kChooserNameChars);
      StringFromGUID2(head, entry.idString, kChooserNameChars);
    }
    uint32_t dataSize = 0;
    // The size is tested against the bytes left before anything is copied, because the data below
    // is read and skipped without Take.
    if (!r.U32(&dataSize) || dataSize > r.left) return QZ_E_SHORTRECORD;
    ChooserEntry* added = PlugInChooser_AddEntry(staged, -1);
    if (!added) return E_OUTOFMEMORY;
    *added = entry;
    if (dataSize) {
      // The copy is made after the whole entry was assigned, as that assignment would overwrite
      // the pointer. From here the staged chain owns the data.
      added->data1 = ChooserData_Copy(r.p, dataSize);
      if (!added->data1) return E_OUTOFMEMORY;
      added->data1Size = dataSize;
      r.p += dataSize;
      r.left -= dataSize;
    }
  }
  // The value read goes no further; the read just decides between success and a damaged stream.
  int64_t length = 0;
  return r.Take(&length, sizeof length) ? S_OK : QZ_E_SHORTRECORD;
}

// The entries the chain takes of a stream: all its room, or (replacing) its maximum.
int32_t RoomFor(const ChooserChain* chain, BOOL replace) {
  if (chain->maximum < 0) return -1;
  // A chain with a maximum of 1 has room even when full, because CommitEntries empties it first.
  // Otherwise a maximum of 8 with 5 entries leaves 3.
  if (replace || chain->maximum == 1) return chain->maximum;
  return chain->count < chain->maximum ? chain->maximum - chain->count : 0;
}

// Moves the staged entries to the chain (emptied first when replacing).
HRESULT CommitEntries(ChooserChain* chain, ChooserChain* staged, BOOL replace) {
  // The same condition as in RoomFor; the two must stay alike, or the staged entries would not fit
  // the chain's maximum.
  if (replace || chain->maximum == 1) PlugInChooser_ClearEntries(chain);
  for (int i = 0; i < staged->count; ++i) {
    ChooserEntry* from = PlugInChooser_Entry(staged, i);
    ChooserEntry* to = PlugInChooser_AddEntry(chain, -1);
    if (!to) return E_OUTOFMEMORY;
    *to = *from;
    // The data blocks now belong to the target entry. Clearing the source pointers keeps
    // PlugInChooser_FreeChain from freeing them with the staged chain.
    from->data1 = from->data2 = nullptr;
    from->data1Size = from->data2Size = 0;
  }
  return S_OK;
}

}  // namespace

// A stream that does not read to its end leaves the chain as it was. PlugInPackage_LoadVideo calls
// the two steps itself because it may keep the entries read before the damage.
HRESULT PlugInPackage_ReadChainStream(ChooserChain* chain, const uint8_t* bytes, size_t size, BOOL replace,
                                      int32_t plugInClass) {
  if (!chain || !bytes) return E_INVALIDARG;
  ChooserChain* staged = PlugInChooser_CreateChain(-1);
  if (!staged) return E_OUTOFMEMORY;
  HRESULT hr = ReadChainEntries(staged, bytes, size, RoomFor(chain, replace), plugInClass);
  if (SUCCEEDED(hr)) hr = CommitEntries(chain, staged, replace);
  PlugInChooser_FreeChain(staged, TRUE);
  return hr;
}

HRESULT FxPackage_ReadData(const FxPackageInfo& info, std::vector<uint8_t>* bytes) {
  CFXPackageManager* manager = Manager();
  if (!manager || !bytes) return E_UNEXPECTED;
  IStream* stream = nullptr;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(hr)) return hr;
  const QZFXPACKAGE package = PackageOf(info.name);
  hr = manager->LoadPackageData(stream, &package);
  if (SUCCEEDED(hr)) {
    // Takes the size alone: STATFLAG_NONAME spares a name string that would have to be freed.
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    bytes->resize(static_cast<size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER zero{};
    // The manager's writing left the position at the end, so reading must start over from the
    // beginning.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    if (!bytes->empty()) hr = stream->Read(bytes->data(), static_cast<ULONG>(bytes->size()), &read);
    // Fewer bytes than the stream's size count as damage, though the read itself succeeded.
    if (SUCCEEDED(hr) && read != bytes->size()) hr = QZ_E_SHORTRECORD;
  }
  stream->Release();
  return hr;
}

// Lists a package's plug-ins with their saved states without touching the explorer or its chain.
// The list is emptied first, so a failure leaves no members of an earlier call.
HRESULT FxPackage_ReadMembers(const FxPackageInfo& info, std::vector<PackageMember>* members) {
  if (!members) return E_POINTER;
  members->clear();
  std::vector<uint8_t> bytes;
  HRESULT hr = FxPackage_ReadData(info, &bytes);
  if (FAILED(hr)) return hr;
  // Relies on the audio kind having a lower number than the three video kinds.
  if (info.kind > kFxPackageAudio) {
    ChooserChain* chain = PlugInChooser_CreateChain(-1);
    if (!chain) return E_OUTOFMEMORY;
    const int32_t plugInClass = info.kind == kFxPackageTransition ? 5 : info.kind == kFxPackageGenerator ? 11 : 2;
    hr = PlugInPackage_ReadChainStream(chain, bytes.data(), bytes.size(), TRUE, plugInClass);
    // On a damaged stream the chain stays empty and the error is returned, so no partial list
    // comes out.
    for (int i = 0; SUCCEEDED(hr) && i < chain->count; ++i) {
      const ChooserEntry* e = PlugInChooser_Entry(chain, i);
      PackageMember m{};
      m.video = TRUE;
      m.plugInClass = plugInClass;
      m.idString = e->idString;
      m.name = e->name;
      const auto* data = static_cast<const uint8_t*>(e->data1);
      m.state.assign(data, data + e->data1Size);
      members->push_back(std::move(m));
    }
    PlugInChooser_FreeChain(chain, TRUE);
    return hr;
  }
  IStream* stream = nullptr;
  hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(hr)) return hr;
  ULONG written = 0;
  stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  CQzAudioGraph* graph = nullptr;
  hr = AudioGraphStream_Load(stream, &graph);
  stream->Release();
  if (FAILED(hr)) return hr;
  for (int i = 0; i < graph->Count(); ++i) {
    IQzAudioFilter* plugin = nullptr;
    // A plug-in the graph cannot hand out is left out of the list; it does not fail the whole
    // read.
    if (FAILED(Graph_GetPlugIn(graph, &plugin, i)) || !plugin) continue;
    PackageMember m{};
    plugin->GetClassId(&m.classId);
    wchar_t name[kPlugInNameChars] = {};
    // An unregistered class leaves the name empty; the class id still identifies the member.
    PlugInTree_GetNodeName(name, m.classId, kPlugInNameChars);
    m.name = name;
    ByteSink sink;
    // When the state cannot be saved, the member is listed with an empty state.
    if (SUCCEEDED(AudioFx_SaveState(plugin, reinterpret_cast<IStream*>(&sink)))) m.state = sink.bytes;
    plugin->Release();
    members->push_back(std::move(m));
  }
  graph->Release();
  return S_OK;
}

// The two kinds differ: an audio package is added after the chain's entries, a video package takes
// their place.
HRESULT PlugInPackage_Load(PlugInExplorer* w, PlugInTreeNode* node) {
  if (!w || !node) return E_INVALIDARG;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  HRESULT hr = E_INVALIDARG;
  if (PlugInView_IsAudio(w->view)) hr = PlugInPackage_LoadAudio(w, node);
  else if (w->view >= kViewVideo && w->view <= kViewGenerators) hr = PlugInPackage_LoadVideo(w, node, TRUE);
  SetCursor(previous);
  return hr;
}

HRESULT PlugInPackage_LoadAudio(PlugInExplorer* w, PlugInTreeNode* node) {
  if (!w->chainOwner) return E_INVALIDARG;
  CFXPackageManager* manager = Manager();
  if (!manager) return E_UNEXPECTED;
  FxPackageInfo info{};
  // A package the store does not know by its id is tried under the name its node shows.
  if (!FxPackage_FindById(node->desc.classId, &info)) lstrcpynW(info.name, node->desc.name, kPlugInNameChars);
  auto* persist = new GraphPersist(nullptr);
  const QZFXPACKAGE package = PackageOf(info.name);
  HRESULT hr = manager->LoadPackage(persist, &package, 0, nullptr);
  // The graph must be taken before the Release below, which destroys the holder and would release
  // the graph with it.
  CQzAudioGraph* loaded = persist->TakeLoaded();
  persist->Release();
  // A load that succeeds but yields no graph is treated as failed and shown as E_FAIL.
  if (FAILED(hr) || !loaded) {
    if (loaded) loaded->Release();
    const int answer = AskAboutFailedLoad(w, FAILED(hr) ? hr : E_FAIL, info.name);
    if (answer == kPackageLoadWhatCan) ShowNoneLoaded(w);  // a damaged package holds nothing to load
    if (answer == kPackageRemove) {
      PlugInExplorer_DeletePackage(w, node);
      PlugInExplorer_Reread(w);
    }
    PlugInChooser_HandOver(w);
    return E_ABORT;
  }
  // The package's plug-ins follow the chain's entries; the whole chain goes to the owner.
  ChainDesc* desc = nullptr;
  // A temporary owner over the loaded graph turns its plug-ins into a chain description, the form
  // the chooser can build entries from. It is freed before the graph is released.
  IChooserChainOwner* temporary = ChooserOwner_ForGraph(loaded, nullptr);
  hr = temporary ? temporary->GetChain(&desc) : E_OUTOFMEMORY;
  ChooserOwner_Free(temporary);
  loaded->Release();
  if (SUCCEEDED(hr) && desc) {
    ChooserChain* added = nullptr;
    hr = PlugInChooser_ChainFromDesc(desc, &added, TRUE);
    ChainDesc_Free(desc, TRUE);
    for (int i = 0; SUCCEEDED(hr) && added && i < added->count; ++i) {
      // Plug-ins beyond the chain's maximum are left in the added chain and freed with it.
      if (w->chain->maximum >= 0 && w->chain->count >= w->chain->maximum) break;
      ChooserEntry* from = PlugInChooser_Entry(added, i);
      ChooserEntry* to = PlugInChooser_AddEntry(w->chain, -1);
      if (!to) {
        hr = E_OUTOFMEMORY;
        break;
      }
      *to = *from;
      // The entry is new to this chain, so it gets -1, as ReadChainEntries gives its entries, in
      // place of the copied index.
      to->startIndex = -1;
      // Ownership of the data moves with the entry, as in CommitEntries, so freeing the added
      // chain leaves it alone.
      from->data1 = from->data2 = nullptr;
      from->data1Size = from->data2Size = 0;
    }
    if (added) PlugInChooser_FreeChain(added, TRUE);
  }
  if (FAILED(hr)) return hr;
  w->chainChanged = true;
  hr = PlugInChooser_HandOver(w);
  // Counted at the owner after the hand-over: what matters is what it holds then, not how many
  // entries were passed.
  if (w->chainOwner->PlugInCount() == 0) ShowNoneLoaded(w);
  return hr;
}

HRESULT PlugInPackage_LoadVideo(PlugInExplorer* w, PlugInTreeNode* node, BOOL replace) {
  FxPackageInfo info{};
  // As for audio, a package unknown by its id is looked for under its node's name.
  if (!FxPackage_FindById(node->desc.classId, &info)) lstrcpynW(info.name, node->desc.name, kPlugInNameChars);
  std::vector<uint8_t> bytes;
  HRESULT hr = FxPackage_ReadData(info, &bytes);
  // A damaged stream changes the chain only when the user asks for the
  // plug-ins read before the damage.
  ChooserChain* staged = PlugInChooser_CreateChain(-1);
  if (!staged) return E_OUTOFMEMORY;
  if (SUCCEEDED(hr))
    hr = ReadChainEntries(staged, bytes.data(), bytes.size(), RoomFor(w->chain, replace), PlugInView_PlugInClass(w->view));
  // Also reached when the data could not be read at all; the staged chain is then empty, and
  // asking to load what can be loaded ends in the message that nothing was.
  if (FAILED(hr)) {
    const int answer = AskAboutFailedLoad(w, hr, info.name);
    if (answer == kPackageRemove) {
      PlugInChooser_FreeChain(staged, TRUE);
      PlugInExplorer_DeletePackage(w, node);
      PlugInExplorer_Reread(w);
      return E_ABORT;
    }
    // Any answer but loading what can be loaded leaves the chain untouched, and so does that
    // answer when no entry came before the damage.
    if (answer != kPackageLoadWhatCan || staged->count == 0) {
      if (answer == kPackageLoadWhatCan) ShowNoneLoaded(w);
      PlugInChooser_FreeChain(staged, TRUE);
      return E_ABORT;
    }
  }
  const HRESULT committed = CommitEntries(w->chain, staged, replace);
  PlugInChooser_FreeChain(staged, TRUE);
  w->chainChanged = true;
  if (w->chain->count == 0) ShowNoneLoaded(w);
  PlugInChooser_RefreshNames(w);
  // After a partial load the read error is still returned, although the chain has taken the
  // entries before the damage; a failed commit comes first.
  return FAILED(committed) ? committed : hr;
}
