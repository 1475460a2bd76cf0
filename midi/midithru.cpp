/*
 * Keeps two separate registers: a fixed table of plain object pointers under its own lock, and the
 * engine's list of thru targets under the engine's thru lock. The table holds no references, while
 * the list holds one for each target added here. Targets are compared by COM identity, so one
 * object is found whichever of its interfaces is passed. On removal held keys are released first,
 * then the entry is taken out under the lock, and its notes off and final release follow outside
 * it.
 */
#include "midi/midithru.h"

#include <new>

#include "kernel/midi/qzmidiports.h"
#include "midi/midiautothru.h"
#include "midi/midiengineobject.h"

namespace {

constexpr int kMaxThru = 64;

// A null entry is a free slot. The pointers are not counted, so an object must be dropped before
// it is destroyed, or a later one at the same address would pass for it.
struct ThruTable {
  SRWLOCK lock = SRWLOCK_INIT;
  void* objects[kMaxThru] = {};
};
ThruTable g_thru;

// Needs the table's lock. Given null it finds a free slot, which is why the public functions turn
// null away first.
int FindLocked(void* object) {
  for (int i = 0; i < kMaxThru; ++i)
    if (g_thru.objects[i] == object) return i;
  return -1;
}

// COM identity with a reference; null when the object has none.
IUnknown* IdentityOf(IUnknown* object) {
  IUnknown* identity = nullptr;
  // COM returns the same IUnknown pointer for an object whichever interface is asked, so two such
  // pointers can be compared directly.
  if (!object || FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)))) return nullptr;
  return identity;
}

// Position of the target in the engine's list (lock held); -1 when absent.
int FindTargetLocked(tQZLIST* targets, IUnknown* identity) {
  // A null identity ends the loop at once and gives -1. The targets' QueryInterface runs here with
  // the lock held, so it must not come back into functions that take this lock.
  for (int i = 0; identity && i < targets->count; ++i) {
    IUnknown* other = IdentityOf(*QzList_Item<IUnknown*>(targets, i));
    const bool same = other == identity;
    if (other) other->Release();
    if (same) return i;
  }
  return -1;
}

}  // namespace

HRESULT MIDIEngine_AddThru(void* object) {
  if (!object) return E_POINTER;
  AcquireSRWLockExclusive(&g_thru.lock);
  // Stays S_FALSE when the object is already in the table. With all 64 slots taken a new object
  // gets E_OUTOFMEMORY.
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

HRESULT MIDIEngine_DropThruObject(void* object) {
  if (!object) return E_POINTER;
  AcquireSRWLockExclusive(&g_thru.lock);
  int slot = FindLocked(object);
  if (slot >= 0) g_thru.objects[slot] = nullptr;
  ReleaseSRWLockExclusive(&g_thru.lock);
  return slot >= 0 ? S_OK : S_FALSE;
}

BOOL MIDIEngine_IsThru(void* object) {
  if (!object) return FALSE;
  AcquireSRWLockShared(&g_thru.lock);
  BOOL found = FindLocked(object) >= 0;
  ReleaseSRWLockShared(&g_thru.lock);
  return found;
}

HRESULT MIDIEngine_AddThruTarget(IUnknown* target) {
  CMIDIEngine* engine = MIDIEngine_Get();
  if (!engine || !engine->ThruTargets()) return S_FALSE;
  if (!target) return E_POINTER;
  IUnknown* identity = IdentityOf(target);
  AcquireSRWLockExclusive(engine->ThruLock());
  HRESULT hr = S_FALSE;
  if (FindTargetLocked(engine->ThruTargets(), identity) < 0) {
    hr = QzList_InsertList(engine->ThruTargets(), -1, &target, 1);
    // The list's own reference, taken only once the insertion has succeeded; the caller keeps its
    // own.
    if (SUCCEEDED(hr)) target->AddRef();
  }
  ReleaseSRWLockExclusive(engine->ThruLock());
  if (identity) identity->Release();
  return hr;
}

// Returns S_FALSE whether or not the target was found, so the result does not tell.
HRESULT MIDIEngine_RemoveThruTarget(IUnknown* target) {
  CMIDIEngine* engine = MIDIEngine_Get();
  if (!engine || !engine->ThruTargets()) return S_FALSE;
  // Done while the target is still in the list and before the thru lock is taken.
  if (engine->ThruSink()) engine->ThruSink()->ReleaseHeldKeys();
  IUnknown* identity = IdentityOf(target);
  IUnknown* removed = nullptr;
  AcquireSRWLockExclusive(engine->ThruLock());
  const int at = FindTargetLocked(engine->ThruTargets(), identity);
  if (at >= 0) {
    // The list's reference passes to this pointer, so there is no AddRef here and one Release at
    // the end.
    removed = *QzList_Item<IUnknown*>(engine->ThruTargets(), at);
    QzList_DeleteList(engine->ThruTargets(), at, 1, 0);
  }
  ReleaseSRWLockExclusive(engine->ThruLock());
  if (identity) identity->Release();
  if (!removed) return S_FALSE;
  // Left out during playback, as all-notes-off ends the sounding notes of a channel whatever
  // started them.
  if (!engine->IsPlaying()) MIDIEngine_SendAllNotesOff(nullptr, removed);
  removed->Release();
  return S_FALSE;
}

HRESULT MIDIEngine_ReleaseThruTargets() {
  CMIDIEngine* engine = MIDIEngine_Get();
  if (!engine) return S_FALSE;
  if (engine->ThruSink()) engine->ThruSink()->ReleaseHeldKeys();
  tQZLIST* targets = engine->ThruTargets();
  if (!targets) return S_OK;
  // Taken out under the lock, told and released outside it.
  AcquireSRWLockExclusive(engine->ThruLock());
  const int count = targets->count;
  IUnknown** taken = count ? new (std::nothrow) IUnknown*[count] : nullptr;
  // On this failure the list stays as it was, though the held keys have already been released.
  if (count && !taken) {
    ReleaseSRWLockExclusive(engine->ThruLock());
    return E_OUTOFMEMORY;
  }
  // The references move from the list to the array; the loop below gives them back.
  for (int i = 0; i < count; ++i) taken[i] = *QzList_Item<IUnknown*>(targets, i);
  if (count) QzList_DeleteList(targets, 0, count, 0);
  ReleaseSRWLockExclusive(engine->ThruLock());
  const bool playing = engine->IsPlaying();
  for (int i = 0; i < count; ++i) {
    if (!taken[i]) continue;
    if (!playing) MIDIEngine_SendAllNotesOff(nullptr, taken[i]);
    taken[i]->Release();
  }
  delete[] taken;
  return S_OK;
}

HRESULT MIDIEngine_RemoveThruPort(IUnknown* port) {
  MIDIEngine_RemoveThruTarget(port);
  return S_FALSE;
}

HRESULT MIDIThru_SetActiveTrack(void* /*track*/) { return S_FALSE; }

// Looks at the first target alone: if that is no soft synth port the result is null, even when a
// later one is. The port comes with a reference the caller must release.
IUnknown* MIDIThru_GetFirstTarget() {
  CMIDIEngine* engine = MIDIEngine_Get();
  if (!engine || !engine->ThruTargets()) return nullptr;
  IUnknown* port = nullptr;
  AcquireSRWLockShared(engine->ThruLock());
  if (engine->ThruTargets()->count > 0) {
    IUnknown* first = *QzList_Item<IUnknown*>(engine->ThruTargets(), 0);
    // Asked under the lock, so that the entry cannot be taken out and released meanwhile.
    if (first && FAILED(first->QueryInterface(IID_IQzSoftSynthPort, reinterpret_cast<void**>(&port)))) port = nullptr;
  }
  ReleaseSRWLockShared(engine->ThruLock());
  return port;
}

// The sink comes with a reference the caller must release.
IMIDIOut* MIDIThru_GetSink() {
  CMIDIEngine* engine = MIDIEngine_Get();
  if (!engine || !engine->ThruSink()) return nullptr;
  IMIDIOut* sink = nullptr;
  if (FAILED(engine->ThruSink()->QueryInterface(IID_IMIDIOut, reinterpret_cast<void**>(&sink)))) return nullptr;
  return sink;
}

// Sends controller 123 (all notes off) on all 16 channels, status B0 to BF. The project is not
// used, so callers here pass null; a sink without IMIDIOut is passed over silently.
void MIDIEngine_SendAllNotesOff(QZPROJECT* /*project*/, IUnknown* sink) {
  IMIDIOut* out = nullptr;
  if (!sink || FAILED(sink->QueryInterface(IID_IMIDIOut, reinterpret_cast<void**>(&out))) || !out) return;
  for (uint32_t channel = 0; channel < 16; ++channel) out->SendShortNow(QzMidi_ShortMessage(0xB0 | channel, 123, 0), 0);
  out->Release();
}
