/*
 * Passes each package operation straight to the kernel's package functions and tells the
 * registered sinks about the ones that change the store. A sink enters through AddSink, which
 * takes a reference, and leaves through RemoveSink or the manager's destructor, which give it
 * back. Tell walks the same list after a save, a delete, a rename or a data save; reads and path
 * settings are silent. The program-wide pointer is filled and cleared through the holder
 * functions, so FXPackageManager_AddListener works only between start-up and shutdown.
 */
#include "plumeengine/fxpackages.h"

#include <new>

namespace {
CFXPackageManager* g_manager = nullptr;
// Positive, so SUCCEEDED holds for it and FAILED does not; a caller who must know whether anything
// happened compares with S_OK.
constexpr HRESULT kNotDone = 1;  // no list, not registered, no manager
}  // namespace

// ---- Listener ----

STDMETHODIMP CFXPackageNotifySink::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown)) {
    *out = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CFXPackageNotifySink::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) CFXPackageNotifySink::Release() {
  // The decremented value is kept in a local because refs_ cannot be read once the object is
  // deleted.
  const LONG count = InterlockedDecrement(&refs_);
  if (count == 0) {
    // Runs before the delete, so the user data's owner can drop its pointer to the sink while the
    // sink still exists.
    if (callback_) callback_(userData_, kFxPackageSinkClosing, nullptr);
    delete this;
  }
  return static_cast<ULONG>(count);
}

int CFXPackageNotifySink::OnChange(int event, const QZFXPACKAGE* package) {
  return callback_ ? callback_(userData_, event, package) : 1;
}

// ---- Manager ----

bool CFXPackageManager::Init() {
  // A second call finds the list and answers true without making another.
  return sinks_ || SUCCEEDED(QzList_CreateEx(&sinks_, sizeof(CFXPackageNotifySink*), -1, -1, 0x40000000));
}

CFXPackageManager::~CFXPackageManager() {
  if (!sinks_) return;
  // The list goes first, so that a listener's closing callback finds none.
  tQZLIST* sinks = sinks_;
  sinks_ = nullptr;
  // Drops only the manager's reference: a sink whose creator still holds one outlives the manager,
  // and its callback hears the closing event later. A RemoveSink called from a closing callback
  // gets 1, since sinks_ is already null.
  for (int i = 0; i < sinks->count; ++i) (*QzList_Item<CFXPackageNotifySink*>(sinks, i))->Release();
  QzList_Destroy(sinks);
}

STDMETHODIMP CFXPackageManager::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown)) {
    *out = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CFXPackageManager::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) CFXPackageManager::Release() {
  const LONG count = InterlockedDecrement(&refs_);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

// The count is read again on each pass, so a listener appended during the event hears that event
// too.
void CFXPackageManager::Tell(int event, const QZFXPACKAGE* package) {
  // A listener may go away while it hears the event: each one is held for its call.
  for (int i = 0; sinks_ && i < sinks_->count; ++i) {
    CFXPackageNotifySink* sink = *QzList_Item<CFXPackageNotifySink*>(sinks_, i);
    sink->AddRef();
    sink->OnChange(event, package);
    sink->Release();
  }
}

HRESULT CFXPackageManager::SetDefaultSavePath(const wchar_t* path) { return FXPackage_SetDefaultSavePath(path); }

HRESULT CFXPackageManager::GetDefaultSavePath(wchar_t* buffer, int size) {
  return FXPackage_GetDefaultSavePath(buffer, size);
}

HRESULT CFXPackageManager::SavePackage(IPersistStream* source, const QZFXPACKAGE* package) {
  const HRESULT hr = FXPackage_SavePackage(source, package);
  if (SUCCEEDED(hr)) Tell(kFxPackageSaved, package);
  return hr;
}

int CFXPackageManager::GetPackageCount(const wchar_t* folder) {
  int count = 0;
  // A store failure and an empty folder both come out as 0, so the answer cannot tell them apart.
  return SUCCEEDED(FXPackage_GetPackageCount(folder, &count)) ? count : 0;
}

HRESULT CFXPackageManager::LoadPackage(IPersistStream* target, const QZFXPACKAGE* package, DWORD flags,
                                       void* reserved) {
  return FXPackage_LoadPackage(target, package, flags, reserved);
}

HRESULT CFXPackageManager::DeletePackage(const QZFXPACKAGE* package) {
  const HRESULT hr = FXPackage_DeletePackage(package);
  Tell(kFxPackageDeleted, package);
  return hr;
}

HRESULT CFXPackageManager::RenamePackage(const QZFXPACKAGE* package) {
  const HRESULT hr = FXPackage_RenamePackage(package);
  Tell(kFxPackageRenamed, package);
  return hr;
}

HRESULT CFXPackageManager::CreateEnumerator(const wchar_t* folder, tQZLIST** list) {
  return FXPackage_CreateEnumerator(folder, list);
}

HRESULT CFXPackageManager::GetPackageInfo(QZFXPACKAGEINFO* info, const QZFXPACKAGE* package) {
  return FXPackage_GetPackageInfo(info, package);
}

HRESULT CFXPackageManager::LoadPackageData(IStream* target, const QZFXPACKAGE* package) {
  return FXPackage_LoadPackageData(target, package);
}

HRESULT CFXPackageManager::SavePackageData(const void* data, uint32_t size, const QZFXPACKAGE* package,
                                           int32_t kind) {
  const HRESULT hr = FXPackage_SavePackageData(data, size, package, kind);
  // Stricter than the test in SavePackage: a success code other than S_OK is returned without an
  // announcement.
  if (hr == S_OK) Tell(kFxPackageDataSaved, package);
  return hr;
}

HRESULT CFXPackageManager::AddSink(CFXPackageNotifySink* sink) {
  if (!sinks_) return kNotDone;
  if (!sink) return E_POINTER;
  if (QzList_FindSpecificItemRange(sinks_, 0, sinks_->count - 1, sink) >= 0) return S_OK;
  // The list stores pointers, hence the address of the pointer. The reference is taken only after
  // the append succeeded, so a failed one leaves the count as it was.
  const HRESULT hr = QzList_InsertList(sinks_, sinks_->count, &sink, 1);
  if (SUCCEEDED(hr)) sink->AddRef();
  return hr;
}

HRESULT CFXPackageManager::RemoveSink(CFXPackageNotifySink* sink) {
  if (!sinks_ || !sink) return kNotDone;
  const int at = QzList_FindSpecificItemRange(sinks_, 0, sinks_->count - 1, sink);
  if (at < 0) return kNotDone;
  // The entry goes before the reference: if this was the last one, the closing callback runs with
  // the sink no longer listed.
  QzList_DeleteList(sinks_, at, 1, 0);
  sink->Release();
  return S_OK;
}

// ---- Program-wide manager ----

HRESULT FXPackageManager_Startup(CFXPackageManager** holder) {
  if (!holder) return E_UNEXPECTED;
  auto* manager = new (std::nothrow) CFXPackageManager();
  if (!manager) return E_OUTOFMEMORY;
  if (!manager->Init()) {
    // The destructor is private, so the count of 1 is released to 0 instead; without a list the
    // destructor has nothing to undo.
    manager->Release();
    return E_OUTOFMEMORY;
  }
  *holder = manager;  // the one reference the manager starts with
  return S_OK;
}

// Gives up the holder's reference only; a manager that someone else has AddRef'ed lives on with
// its listeners.
HRESULT FXPackageManager_Shutdown(CFXPackageManager** holder) {
  if (!holder || !*holder) return kNotDone;
  (*holder)->Release();
  *holder = nullptr;
  return S_OK;
}

CFXPackageManager** FXPackageManager_Global() { return &g_manager; }

HRESULT FXPackageManager_AddListener(FxPackageCallback callback, void* userData, CFXPackageNotifySink** out) {
  if (out) *out = nullptr;
  if (!g_manager) return kNotDone;
  auto* sink = new (std::nothrow) CFXPackageNotifySink(g_manager, callback, userData);
  if (!sink) return E_OUTOFMEMORY;
  const HRESULT hr = g_manager->AddSink(sink);
  if (FAILED(hr)) {
    sink->Release();  // the callback hears kFxPackageSinkClosing as the sink goes
    return hr;
  }
  if (out) {
    *out = sink;  // the creation's reference becomes the caller's
  } else {
    // Creation and AddSink make two references; this leaves the list's one, so RemoveSink or the
    // manager's end frees the sink.
    sink->Release();
  }
  return S_OK;
}
