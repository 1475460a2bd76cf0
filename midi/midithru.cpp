#include "midi/midithru.h"

namespace {

constexpr int kMaxThru = 64;

struct ThruTable {
  SRWLOCK lock = SRWLOCK_INIT;
  void* objects[kMaxThru] = {};
};
ThruTable g_thru;

int FindLocked(void* object) {
  for (int i = 0; i < kMaxThru; ++i)
    if (g_thru.objects[i] == object) return i;
  return -1;
}

}  // namespace

HRESULT MIDIEngine_AddThru(void* object) {
  if (!object) return E_POINTER;
  AcquireSRWLockExclusive(&g_thru.lock);
  HRESULT hr = S_FALSE;
  if (FindLocked(object) < 0) {
    int slot = FindLocked(nullptr);
    if (slot >= 0) {
      g_thru.objects[slot] = object;
      hr = S_OK;
    } else {
      hr = E_OUTOFMEMORY;
    }
  }
  ReleaseSRWLockExclusive(&g_thru.lock);
  return hr;
}

HRESULT MIDIEngine_ReleaseThru(void* object) {
  if (!object) return E_POINTER;
  AcquireSRWLockExclusive(&g_thru.lock);
  int slot = FindLocked(object);
  if (slot >= 0) g_thru.objects[slot] = nullptr;
  ReleaseSRWLockExclusive(&g_thru.lock);
  return slot >= 0 ? S_OK : S_FALSE;
}

HRESULT MIDIEngine_RemoveThruObject(void* object) { return MIDIEngine_ReleaseThru(object); }

BOOL MIDIEngine_IsThru(void* object) {
  if (!object) return FALSE;
  AcquireSRWLockShared(&g_thru.lock);
  BOOL found = FindLocked(object) >= 0;
  ReleaseSRWLockShared(&g_thru.lock);
  return found;
}
