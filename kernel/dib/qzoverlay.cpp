/*
 * Keeps a process-wide list of compositors, with one critical section around every access.
 * Registration appends, so an index follows registration order and holds until the list is
 * cleared. Lookups compare ids one by one and hand out copies, not references into the list.
 */
#include "kernel/dib/qzoverlay.h"

#include <new>
#include <vector>

namespace {

// The static initialiser runs once, on the first call, so the section is ready before anyone
// enters it.
CRITICAL_SECTION* Guard() {
  static CRITICAL_SECTION section;
  static LONG once = [] {
    InitializeCriticalSection(&section);
    return 1L;
  }();
  (void)once;
  return &section;
}

// Call only with Lock held: a push_back may move the elements.
std::vector<QzOverlayInfo>& Overlays() {
  static std::vector<QzOverlayInfo> list;
  return list;
}

struct Lock {
  Lock() { EnterCriticalSection(Guard()); }
  ~Lock() { LeaveCriticalSection(Guard()); }
};

}  // namespace

int QzOverlay_GetCount() {
  Lock lock;
  return static_cast<int>(Overlays().size());
}

BOOL QzOverlay_GetInfo(int index, QzOverlayInfo* info) {
  Lock lock;
  if (!info || index < 0 || index >= static_cast<int>(Overlays().size())) return FALSE;
  *info = Overlays()[static_cast<size_t>(index)];
  return TRUE;
}

int QzOverlay_FindById(const GUID& id) {
  Lock lock;
  for (size_t i = 0; i < Overlays().size(); ++i)
    if (IsEqualGUID(Overlays()[i].id, id)) return static_cast<int>(i);
  return -1;
}

HRESULT QzOverlay_Register(const GUID& id, const wchar_t* name) { return QzOverlay_RegisterBlend(id, name, nullptr); }

// A known id keeps its first name and blend. Names are cut to 127 characters plus the terminator.
HRESULT QzOverlay_RegisterBlend(const GUID& id, const wchar_t* name, QzOverlayBlend blend) {
  QzOverlayInfo info{};
  info.id = id;
  lstrcpynW(info.name, name ? name : L"", QZOVERLAY_NAME_MAX);
  info.blend = blend;
  Lock lock;
  for (const QzOverlayInfo& known : Overlays())
    if (IsEqualGUID(known.id, id)) return S_FALSE;
  try {
    Overlays().push_back(info);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Null has two meanings; QzOverlay_FindById tells an unknown id from one without a blend.
QzOverlayBlend QzOverlay_GetCompositor(const GUID& id) {
  Lock lock;
  for (const QzOverlayInfo& known : Overlays())
    if (IsEqualGUID(known.id, id)) return known.blend;
  return nullptr;
}

void QzOverlay_Clear() {
  Lock lock;
  Overlays().clear();
}
