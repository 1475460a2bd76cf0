/*
 * Keeps a process-wide table that maps a port's COM identity to the list set for it. Both
 * functions turn the port into its IUnknown pointer first, then search or change the table under
 * one critical section. Each entry owns a reference to its port but only borrows the list.
 */
#include "kernel/midi/qzmidiportcontexts.h"

#include <new>

namespace {

struct PortListEntry {
  IUnknown* identity;  // referenced
  tQZLIST* list;
  int itemSize;
};

CRITICAL_SECTION* PortContextsLock() {
  static CRITICAL_SECTION section;
  static LONG once = [] {
    InitializeCriticalSection(&section);
    return 0L;
  }();
  (void)once;
  return &section;
}

// The ports' contexts: the entries, how many are used and how many there is room for.
struct PortContextList {
  PortListEntry* entries;
  int count;
  int capacity;
};
PortContextList g_portContexts = {nullptr, 0, 0};

// Interface pointers to one object may differ, but its IUnknown pointer does not, so it serves as
// the key. The caller must release it.
IUnknown* Identity(IQzMidiPort* port) {
  IUnknown* identity = nullptr;
  if (FAILED(port->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)))) return nullptr;
  return identity;
}

// Call it with the lock held; the index is good only until the lock is left.
int FindEntry(IUnknown* identity) {
  for (int i = 0; i < g_portContexts.count; ++i)
    if (g_portContexts.entries[i].identity == identity) return i;
  return -1;
}

}  // namespace

HRESULT QzMidiPort_GetContextList(IQzMidiPort* port, tQZLIST** list) {
  if (!list) return E_POINTER;
  *list = nullptr;
  if (!port) return E_POINTER;
  IUnknown* identity = Identity(port);
  if (!identity) return E_NOINTERFACE;
  EnterCriticalSection(PortContextsLock());
  int i = FindEntry(identity);
  if (i >= 0) *list = g_portContexts.entries[i].list;
  LeaveCriticalSection(PortContextsLock());
  identity->Release();
  return S_OK;
}

HRESULT QzMidiPort_SetContextList(IQzMidiPort* port, tQZLIST* list, int itemSize) {
  if (!port) return E_POINTER;
  if (list && itemSize < static_cast<int>(sizeof(void*))) return E_INVALIDARG;
  IUnknown* identity = Identity(port);
  if (!identity) return E_NOINTERFACE;
  HRESULT hr = S_OK;
  EnterCriticalSection(PortContextsLock());
  int i = FindEntry(identity);
  if (i >= 0 && list) {
    g_portContexts.entries[i].list = list;
    g_portContexts.entries[i].itemSize = itemSize;
  } else if (i >= 0) {
    g_portContexts.entries[i].identity->Release();
    // The last entry fills the gap, so order is not kept: removing entry 0 of 3 moves entry 2 to
    // 0.
    g_portContexts.entries[i] = g_portContexts.entries[--g_portContexts.count];
  } else if (list) {
    if (g_portContexts.count == g_portContexts.capacity) {
      int capacity = g_portContexts.capacity ? g_portContexts.capacity * 2 : 8;
      auto* grown = new (std::nothrow) PortListEntry[capacity];
      if (!grown) hr = E_OUTOFMEMORY;
      if (grown) {
        for (int k = 0; k < g_portContexts.count; ++k) grown[k] = g_portContexts.entries[k];
        delete[] g_portContexts.entries;
        g_portContexts.entries = grown;
        g_portContexts.capacity = capacity;
      }
    }
    if (SUCCEEDED(hr)) {
      identity->AddRef();
      g_portContexts.entries[g_portContexts.count++] = PortListEntry{identity, list, itemSize};
    }
  }
  LeaveCriticalSection(PortContextsLock());
  // The local reference outlasts the lock, so a port whose entry was just removed cannot be
  // destroyed inside it.
  identity->Release();
  return hr;
}
