// What one thread of a test program allocates while it runs a piece of code:
// the program's calls into the system's allocators (the C runtime's malloc
// family, which operator new reaches, and the heap, global, local, virtual
// memory, COM task memory and BSTR allocators) go through counting functions,
// entered in the program's import table the first time a count starts. Only
// the counted thread's calls are counted, so other threads of the program and
// the machine's load do not count against it. A block freed during the count
// is taken off by its size as the allocator reports it; the peak of what the
// thread holds beyond what it held at the start is the count. What a system
// library allocates inside itself, and what a DLL loaded later (a plug-in)
// allocates through its own imports, is not counted.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <malloc.h>

namespace test_allocations {

struct Counts {
  int64_t peak = 0;      // most held at once beyond the start, in bytes
  int64_t reserved = 0;  // address space reserved without being committed
};

namespace detail {

inline std::atomic<DWORD> g_thread{0};
inline int64_t g_held = 0, g_peak = 0, g_reserved = 0;

inline bool Counted() { return g_thread.load(std::memory_order_relaxed) == GetCurrentThreadId(); }
inline void Took(int64_t bytes) {
  if (!Counted()) return;
  g_held += bytes;
  if (g_held > g_peak) g_peak = g_held;
}
inline void Gave(int64_t bytes) {
  if (Counted()) g_held -= bytes;
}

// The originals, filled in when the import table is rewritten.
struct Originals {
  void* (__cdecl* malloc)(size_t) = nullptr;
  void* (__cdecl* calloc)(size_t, size_t) = nullptr;
  void* (__cdecl* realloc)(void*, size_t) = nullptr;
  void(__cdecl* free)(void*) = nullptr;
  size_t(__cdecl* msize)(void*) = nullptr;
  LPVOID(WINAPI* heapAlloc)(HANDLE, DWORD, SIZE_T) = nullptr;
  LPVOID(WINAPI* heapReAlloc)(HANDLE, DWORD, LPVOID, SIZE_T) = nullptr;
  BOOL(WINAPI* heapFree)(HANDLE, DWORD, LPVOID) = nullptr;
  HGLOBAL(WINAPI* globalAlloc)(UINT, SIZE_T) = nullptr;
  HGLOBAL(WINAPI* globalReAlloc)(HGLOBAL, SIZE_T, UINT) = nullptr;
  HGLOBAL(WINAPI* globalFree)(HGLOBAL) = nullptr;
  HLOCAL(WINAPI* localAlloc)(UINT, SIZE_T) = nullptr;
  HLOCAL(WINAPI* localReAlloc)(HLOCAL, SIZE_T, UINT) = nullptr;
  HLOCAL(WINAPI* localFree)(HLOCAL) = nullptr;
  LPVOID(WINAPI* virtualAlloc)(LPVOID, SIZE_T, DWORD, DWORD) = nullptr;
  BOOL(WINAPI* virtualFree)(LPVOID, SIZE_T, DWORD) = nullptr;
  LPVOID(WINAPI* coTaskMemAlloc)(SIZE_T) = nullptr;
  LPVOID(WINAPI* coTaskMemRealloc)(LPVOID, SIZE_T) = nullptr;
  void(WINAPI* coTaskMemFree)(LPVOID) = nullptr;
  BSTR(WINAPI* sysAllocString)(const OLECHAR*) = nullptr;
  BSTR(WINAPI* sysAllocStringLen)(const OLECHAR*, UINT) = nullptr;
  BSTR(WINAPI* sysAllocStringByteLen)(LPCSTR, UINT) = nullptr;
  INT(WINAPI* sysReAllocString)(BSTR*, const OLECHAR*) = nullptr;
  INT(WINAPI* sysReAllocStringLen)(BSTR*, const OLECHAR*, UINT) = nullptr;
  void(WINAPI* sysFreeString)(BSTR) = nullptr;
};
inline Originals g_original;

inline int64_t MallocSize(void* p) { return p && g_original.msize ? int64_t(g_original.msize(p)) : 0; }
inline int64_t HeapBlockSize(HANDLE heap, LPVOID p) {
  if (!p) return 0;
  const SIZE_T size = HeapSize(heap, 0, p);
  return size == SIZE_T(-1) ? 0 : int64_t(size);
}
inline int64_t TaskMemSize(LPVOID p) {
  IMalloc* allocator = nullptr;
  if (!p || FAILED(CoGetMalloc(1, &allocator)) || !allocator) return 0;
  const SIZE_T size = allocator->GetSize(p);
  allocator->Release();
  return size == SIZE_T(-1) ? 0 : int64_t(size);
}
// A BSTR's block: its length prefix, its characters and the closing null.
inline int64_t StringSize(BSTR s) { return s ? int64_t(SysStringByteLen(s)) + 4 + 2 : 0; }
// The committed pages of the allocation that starts at `base`.
inline int64_t CommittedAt(LPVOID base) {
  int64_t committed = 0;
  MEMORY_BASIC_INFORMATION info{};
  for (auto* at = static_cast<BYTE*>(base); VirtualQuery(at, &info, sizeof(info)) && info.AllocationBase == base;
       at += info.RegionSize)
    if (info.State == MEM_COMMIT) committed += int64_t(info.RegionSize);
  return committed;
}

inline void* __cdecl Malloc(size_t n) {
  void* p = g_original.malloc(n);
  Took(MallocSize(p));
  return p;
}
inline void* __cdecl Calloc(size_t n, size_t size) {
  void* p = g_original.calloc(n, size);
  Took(MallocSize(p));
  return p;
}
inline void* __cdecl Realloc(void* old, size_t n) {
  const int64_t before = Counted() ? MallocSize(old) : 0;
  void* p = g_original.realloc(old, n);
  if (p || n == 0) Gave(before);
  if (p) Took(MallocSize(p));
  return p;
}
inline void __cdecl Free(void* p) {
  Gave(Counted() ? MallocSize(p) : 0);
  g_original.free(p);
}
inline LPVOID WINAPI HeapAllocCounted(HANDLE heap, DWORD flags, SIZE_T n) {
  LPVOID p = g_original.heapAlloc(heap, flags, n);
  if (p && Counted()) Took(HeapBlockSize(heap, p));
  return p;
}
inline LPVOID WINAPI HeapReAllocCounted(HANDLE heap, DWORD flags, LPVOID old, SIZE_T n) {
  const int64_t before = Counted() ? HeapBlockSize(heap, old) : 0;
  LPVOID p = g_original.heapReAlloc(heap, flags, old, n);
  if (p && Counted()) {
    Gave(before);
    Took(HeapBlockSize(heap, p));
  }
  return p;
}
inline BOOL WINAPI HeapFreeCounted(HANDLE heap, DWORD flags, LPVOID p) {
  const int64_t size = Counted() ? HeapBlockSize(heap, p) : 0;
  const BOOL freed = g_original.heapFree(heap, flags, p);
  if (freed) Gave(size);
  return freed;
}
// The global and the local allocators: the same calls on handles.
using HandleSize = SIZE_T(WINAPI*)(HANDLE);
inline HANDLE HandleAlloc(HANDLE(WINAPI* alloc)(UINT, SIZE_T), HandleSize size, UINT flags, SIZE_T n) {
  HANDLE p = alloc(flags, n);
  if (p && Counted()) Took(int64_t(size(p)));
  return p;
}
inline HANDLE HandleReAlloc(HANDLE(WINAPI* reAlloc)(HANDLE, SIZE_T, UINT), HandleSize size, HANDLE old, SIZE_T n,
                            UINT flags) {
  const int64_t before = Counted() ? int64_t(size(old)) : 0;
  HANDLE p = reAlloc(old, n, flags);
  if (p && Counted()) {
    Gave(before);
    Took(int64_t(size(p)));
  }
  return p;
}
inline HANDLE HandleFree(HANDLE(WINAPI* release)(HANDLE), HandleSize size, HANDLE p) {
  const int64_t bytes = p && Counted() ? int64_t(size(p)) : 0;
  HANDLE left = release(p);
  if (!left) Gave(bytes);
  return left;
}
inline HGLOBAL WINAPI GlobalAllocCounted(UINT flags, SIZE_T n) {
  return HandleAlloc(g_original.globalAlloc, &GlobalSize, flags, n);
}
inline HGLOBAL WINAPI GlobalReAllocCounted(HGLOBAL old, SIZE_T n, UINT flags) {
  return HandleReAlloc(g_original.globalReAlloc, &GlobalSize, old, n, flags);
}
inline HGLOBAL WINAPI GlobalFreeCounted(HGLOBAL p) { return HandleFree(g_original.globalFree, &GlobalSize, p); }
inline HLOCAL WINAPI LocalAllocCounted(UINT flags, SIZE_T n) {
  return HandleAlloc(g_original.localAlloc, &LocalSize, flags, n);
}
inline HLOCAL WINAPI LocalReAllocCounted(HLOCAL old, SIZE_T n, UINT flags) {
  return HandleReAlloc(g_original.localReAlloc, &LocalSize, old, n, flags);
}
inline HLOCAL WINAPI LocalFreeCounted(HLOCAL p) { return HandleFree(g_original.localFree, &LocalSize, p); }
inline LPVOID WINAPI VirtualAllocCounted(LPVOID at, SIZE_T n, DWORD type, DWORD protect) {
  LPVOID p = g_original.virtualAlloc(at, n, type, protect);
  if (p && Counted()) {
    if (type & MEM_COMMIT)
      Took(int64_t(n));
    else if (type & MEM_RESERVE)
      g_reserved += int64_t(n);
  }
  return p;
}
inline BOOL WINAPI VirtualFreeCounted(LPVOID p, SIZE_T n, DWORD type) {
  int64_t size = 0;
  if (Counted()) size = (type & MEM_RELEASE) ? CommittedAt(p) : int64_t(n);
  const BOOL freed = g_original.virtualFree(p, n, type);
  if (freed) Gave(size);
  return freed;
}
inline LPVOID WINAPI CoTaskMemAllocCounted(SIZE_T n) {
  LPVOID p = g_original.coTaskMemAlloc(n);
  if (p && Counted()) Took(TaskMemSize(p));
  return p;
}
inline LPVOID WINAPI CoTaskMemReallocCounted(LPVOID old, SIZE_T n) {
  const int64_t before = Counted() ? TaskMemSize(old) : 0;
  LPVOID p = g_original.coTaskMemRealloc(old, n);
  if ((p || n == 0) && Counted()) Gave(before);
  if (p && Counted()) Took(TaskMemSize(p));
  return p;
}
inline void WINAPI CoTaskMemFreeCounted(LPVOID p) {
  Gave(Counted() ? TaskMemSize(p) : 0);
  g_original.coTaskMemFree(p);
}
inline BSTR WINAPI SysAllocStringCounted(const OLECHAR* s) {
  BSTR made = g_original.sysAllocString(s);
  Took(Counted() ? StringSize(made) : 0);
  return made;
}
inline BSTR WINAPI SysAllocStringLenCounted(const OLECHAR* s, UINT n) {
  BSTR made = g_original.sysAllocStringLen(s, n);
  Took(Counted() ? StringSize(made) : 0);
  return made;
}
inline BSTR WINAPI SysAllocStringByteLenCounted(LPCSTR s, UINT n) {
  BSTR made = g_original.sysAllocStringByteLen(s, n);
  Took(Counted() ? StringSize(made) : 0);
  return made;
}
inline INT WINAPI SysReAllocStringCounted(BSTR* s, const OLECHAR* text) {
  const int64_t before = s && Counted() ? StringSize(*s) : 0;
  const INT ok = g_original.sysReAllocString(s, text);
  if (ok && Counted()) {
    Gave(before);
    Took(StringSize(*s));
  }
  return ok;
}
inline INT WINAPI SysReAllocStringLenCounted(BSTR* s, const OLECHAR* text, UINT n) {
  const int64_t before = s && Counted() ? StringSize(*s) : 0;
  const INT ok = g_original.sysReAllocStringLen(s, text, n);
  if (ok && Counted()) {
    Gave(before);
    Took(StringSize(*s));
  }
  return ok;
}
inline void WINAPI SysFreeStringCounted(BSTR s) {
  Gave(Counted() ? StringSize(s) : 0);
  g_original.sysFreeString(s);
}

// One import the program makes, the counting function it goes to instead and
// where the original is kept.
struct Redirect {
  const char* name;
  void* counting;
  void** original;
};

template <typename Fn>
Redirect Entry(const char* name, Fn counting, Fn* original) {
  return {name, reinterpret_cast<void*>(counting), reinterpret_cast<void**>(original)};
}

// Rewrites the main module's import table; false when no allocator import
// was found (nothing could be counted).
inline bool Install() {
  Originals& o = g_original;
  const Redirect redirects[] = {
      Entry("malloc", &Malloc, &o.malloc),
      Entry("calloc", &Calloc, &o.calloc),
      Entry("realloc", &Realloc, &o.realloc),
      Entry("free", &Free, &o.free),
      Entry("HeapAlloc", &HeapAllocCounted, &o.heapAlloc),
      Entry("HeapReAlloc", &HeapReAllocCounted, &o.heapReAlloc),
      Entry("HeapFree", &HeapFreeCounted, &o.heapFree),
      Entry("GlobalAlloc", &GlobalAllocCounted, &o.globalAlloc),
      Entry("GlobalReAlloc", &GlobalReAllocCounted, &o.globalReAlloc),
      Entry("GlobalFree", &GlobalFreeCounted, &o.globalFree),
      Entry("LocalAlloc", &LocalAllocCounted, &o.localAlloc),
      Entry("LocalReAlloc", &LocalReAllocCounted, &o.localReAlloc),
      Entry("LocalFree", &LocalFreeCounted, &o.localFree),
      Entry("VirtualAlloc", &VirtualAllocCounted, &o.virtualAlloc),
      Entry("VirtualFree", &VirtualFreeCounted, &o.virtualFree),
      Entry("CoTaskMemAlloc", &CoTaskMemAllocCounted, &o.coTaskMemAlloc),
      Entry("CoTaskMemRealloc", &CoTaskMemReallocCounted, &o.coTaskMemRealloc),
      Entry("CoTaskMemFree", &CoTaskMemFreeCounted, &o.coTaskMemFree),
      Entry("SysAllocString", &SysAllocStringCounted, &o.sysAllocString),
      Entry("SysAllocStringLen", &SysAllocStringLenCounted, &o.sysAllocStringLen),
      Entry("SysAllocStringByteLen", &SysAllocStringByteLenCounted, &o.sysAllocStringByteLen),
      Entry("SysReAllocString", &SysReAllocStringCounted, &o.sysReAllocString),
      Entry("SysReAllocStringLen", &SysReAllocStringLenCounted, &o.sysReAllocStringLen),
      Entry("SysFreeString", &SysFreeStringCounted, &o.sysFreeString),
  };
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress) return false;
  // Every original first, so that no counting function runs before the
  // originals it calls (and the size functions it needs) are known.
  struct Slot {
    void** at;
    const Redirect* redirect;
  };
  constexpr int kMostSlots = 64;
  Slot slots[kMostSlots];
  int found = 0;
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
    if (!d->OriginalFirstThunk) continue;
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* entries = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    const HMODULE dll = GetModuleHandleA(reinterpret_cast<const char*>(base + d->Name));
    for (; names->u1.AddressOfData; ++names, ++entries) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const char* name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name;
      for (const Redirect& r : redirects) {
        if (std::strcmp(name, r.name) != 0 || found == kMostSlots) continue;
        if (!*r.original) *r.original = reinterpret_cast<void*>(entries->u1.Function);
        slots[found++] = {reinterpret_cast<void**>(&entries->u1.Function), &r};
        if (r.original == reinterpret_cast<void**>(&o.malloc) && dll && !o.msize)
          o.msize = reinterpret_cast<size_t(__cdecl*)(void*)>(reinterpret_cast<void*>(GetProcAddress(dll, "_msize")));
      }
    }
  }
  if (!o.msize) o.msize = &_msize;
  // A counting function whose original the program does not import calls
  // the system's own.
  const Originals system{&malloc, &calloc, &realloc, &free, o.msize, &HeapAlloc, &HeapReAlloc, &HeapFree,
                         &GlobalAlloc, &GlobalReAlloc, &GlobalFree, &LocalAlloc, &LocalReAlloc, &LocalFree,
                         &VirtualAlloc, &VirtualFree, &CoTaskMemAlloc, &CoTaskMemRealloc, &CoTaskMemFree,
                         &SysAllocString, &SysAllocStringLen, &SysAllocStringByteLen, &SysReAllocString,
                         &SysReAllocStringLen, &SysFreeString};
  void** mine = reinterpret_cast<void**>(&o);
  void* const* theirs = reinterpret_cast<void* const*>(&system);
  for (size_t k = 0; k < sizeof(Originals) / sizeof(void*); ++k)
    if (!mine[k]) mine[k] = theirs[k];
  for (int k = 0; k < found; ++k) {
    DWORD was = 0;
    if (!VirtualProtect(slots[k].at, sizeof(void*), PAGE_READWRITE, &was)) continue;
    *slots[k].at = slots[k].redirect->counting;
    VirtualProtect(slots[k].at, sizeof(void*), was, &was);
  }
  return found > 0;
}

inline bool Installed() {
  static const bool installed = Install();
  return installed;
}

}  // namespace detail

// Counts what the calling thread allocates while `run` runs on it; false
// when the program's allocators could not be reached.
template <typename Run>
bool CountThisThread(Run&& run, Counts* counts) {
  *counts = Counts{};
  if (!detail::Installed()) {
    run();
    return false;
  }
  detail::g_held = detail::g_peak = detail::g_reserved = 0;
  detail::g_thread.store(GetCurrentThreadId());
  run();
  detail::g_thread.store(0);
  counts->peak = detail::g_peak;
  counts->reserved = detail::g_reserved;
  return true;
}

}  // namespace test_allocations
