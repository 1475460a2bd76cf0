/*
 * Finds VST effects in the configured folders and registers each one as a plug-in class. A scan
 * first drops the earlier classes, then walks the folders and loads every DLL briefly to read its
 * name, parameters and latency. What remains is an entry with class id, name and path, from which
 * MakeVstProcessor later loads a separate effect for an instance. One lock guards both the class
 * list and the folder text, and it is not held while modules load or the plug-in list is called.
 */
#include "kernel/audio/qzvstscan.h"

#include <cstring>
#include <new>

#include "kernel/audio/qzdmoprocessor.h"
#include "kernel/audio/qzvstprocessor.h"
#include "kernel/base/qzfaultguard.h"

namespace {

// The fixed words of every VST class id (Data2, Data3): the unique id is
// Data1, a hash of the name Data4.
constexpr uint16_t kVstIdWord2 = 0x5653;  // "VS"
constexpr uint16_t kVstIdWord3 = 0x5432;  // "T2"
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;
constexpr int kVstFolderDepth = 8;  // sub-folders walked below a VST folder

// The classes the scan registered: the module each instance loads.
struct VstScannedClass {
  CLSID id;
  wchar_t name[128];
  std::wstring path;
};
SRWLOCK g_vstLock = SRWLOCK_INIT;
std::vector<VstScannedClass> g_vstClasses;
std::wstring g_vstFolders;

// Copies the path and name under the lock and loads after releasing it, since loading runs the
// plug-in's own code. An id that is not in the list leaves the path empty and gives
// REGDB_E_CLASSNOTREG.
HRESULT MakeVstProcessor(const CLSID& id, CQzAudioProcessor** out) {
  *out = nullptr;
  std::wstring path;
  wchar_t name[128] = L"";
  AcquireSRWLockShared(&g_vstLock);
  for (const VstScannedClass& c : g_vstClasses)
    if (IsEqualCLSID(c.id, id)) {
      path = c.path;
      lstrcpynW(name, c.name, 128);
    }
  ReleaseSRWLockShared(&g_vstLock);
  if (path.empty()) return REGDB_E_CLASSNOTREG;
  const HRESULT hr = QzVst_CreateProcessor(path.c_str(), name, out);
  if (FAILED(hr))
    QzDmo_Log().Write(kQzLogError, L"VST plug-in \"%ls\" cannot be made (0x%08lX)", name,
                      static_cast<unsigned long>(hr));
  return hr;
}

// The effect's texts are bytes, read here in the system's ANSI code page.
std::wstring Widened(const char* text) {
  wchar_t wide[kQzVstTextBytes] = L"";
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide, kQzVstTextBytes);
  return wide;
}

// A text the effect writes for a code (cut to our buffer).
std::wstring AskText(QzVstEffect* e, int32_t code, int32_t index) {
  char text[kQzVstTextBytes] = {};
  e->dispatcher(e, code, index, 0, text, 0.0f);
  // Closes the text in case the effect filled the buffer to its last byte.
  text[kQzVstTextBytes - 1] = 0;
  return Widened(text);
}

bool IsModule(const wchar_t* file) {
  const size_t n = wcslen(file);
  // The length test keeps the subtraction in range and refuses a file called just ".dll". The
  // comparison ignores case, so "Echo.DLL" passes.
  return n > 4 && lstrcmpiW(file + n - 4, L".dll") == 0;
}

// depth counts the levels still allowed below this folder. The scan starts with 8, so folders
// eight levels down are read and those beneath them are not, which also ends a walk through
// folders linked in a circle.
void WalkFolder(const std::wstring& folder, int depth, int* registered) {
  WIN32_FIND_DATAW found{};
  HANDLE walk = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (walk == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring path = folder + L"\\" + found.cFileName;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Every listing below a root names the folder itself and its parent; following them would
      // walk the same files again.
      if (depth > 0 && wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0)
        WalkFolder(path, depth - 1, registered);
    } else if (IsModule(found.cFileName) && QzVst_RegisterModule(path.c_str()) == S_OK) {
      // Only S_OK counts. An instrument gives S_FALSE, which SUCCEEDED would have let through.
      ++*registered;
    }
  } while (FindNextFileW(walk, &found));
  FindClose(walk);
}

}  // namespace

void QzVst_SetFolders(const wchar_t* folders) {
  AcquireSRWLockExclusive(&g_vstLock);
  g_vstFolders = folders ? folders : L"";
  ReleaseSRWLockExclusive(&g_vstLock);
}

std::wstring QzVst_GetFolders() {
  AcquireSRWLockShared(&g_vstLock);
  std::wstring folders = g_vstFolders;
  ReleaseSRWLockShared(&g_vstLock);
  return folders;
}

std::vector<std::wstring> QzVst_SplitFolders(const wchar_t* folders) {
  std::vector<std::wstring> list;
  if (!folders) return list;
  std::wstring rest = folders;
  for (size_t start = 0; start <= rest.size();) {
    size_t end = rest.find(L';', start);
    if (end == std::wstring::npos) end = rest.size();
    std::wstring one = rest.substr(start, end - start);
    const size_t first = one.find_first_not_of(L" \t");
    const size_t last = one.find_last_not_of(L" \t\\/");
    if (first != std::wstring::npos && last != std::wstring::npos && last >= first)
      list.push_back(one.substr(first, last - first + 1));
    start = end + 1;
  }
  return list;
}

// Instances find their module by this id, so a change to the hash or the fixed words makes ids
// stored earlier match nothing.
CLSID QzVst_ClassId(int32_t uniqueId, const wchar_t* name) {
  uint64_t hash = kFnvOffset;
  for (const wchar_t* c = name ? name : L""; *c; ++c) {
    // FNV-1a over whole UTF-16 units: the exclusive or comes before the multiplication, and
    // swapping them would give other ids.
    hash ^= uint16_t(*c);
    hash *= kFnvPrime;
  }
  CLSID id{};
  id.Data1 = uint32_t(uniqueId);
  id.Data2 = kVstIdWord2;
  id.Data3 = kVstIdWord3;
  // Writes the hash with its highest byte first: b = 0 shifts by 56 bits, b = 7 by 0.
  for (int b = 0; b < 8; ++b) id.Data4[b] = BYTE(hash >> (8 * (7 - b)));
  return id;
}

HRESULT QzVst_RegisterModule(const wchar_t* path) {
  QZVSTLOADED loaded{};
  HRESULT hr = QzVst_Load(path, &loaded);
  if (FAILED(hr)) {
    QzDmo_Log().Write(kQzLogError, L"\"%ls\" is left out: it is no VST effect that loads (0x%08lX)",
                      path ? path : L"", static_cast<unsigned long>(hr));
    return hr;
  }
  QzVstEffect* e = loaded.effect;
  // The results are declared outside the guarded call so that they outlast it and the effect.
  VstScannedClass scanned{};
  int count = 0;
  QZPLUGINPARAM params[QZAUDIOFX_MAX_PARAMS] = {};
  bool instrument = false;
  // What the module's calls leave behind when one faults is abandoned with
  // their frames (the texts' memory among it).
  QZGUARDFAULT fault{};
  hr = QzGuard_Try(
      [&] {
        instrument = (e->flags & kQzVstFlagIsInstrument) ||
                     e->dispatcher(e, kQzVstGetCategory, 0, 0, nullptr, 0.0f) == kQzVstCategoryInstrument;
        std::wstring name = AskText(e, kQzVstGetEffectName, 0);
        const std::wstring vendor = AskText(e, kQzVstGetVendorString, 0);
        if (name.empty()) {  // the module's file name
          const wchar_t* file = wcsrchr(path, L'\\');
          name = file ? file + 1 : path;
          if (name.size() > 4) name.resize(name.size() - 4);
        }
        lstrcpynW(scanned.name, name.c_str(), 128);
        // Bounds the count to the params array, whatever number the effect reports.
        count = e->paramCount < 0 ? 0 : e->paramCount > QZAUDIOFX_MAX_PARAMS ? QZAUDIOFX_MAX_PARAMS : e->paramCount;
        for (int p = 0; p < count; ++p) {
          lstrcpynW(params[p].label, AskText(e, kQzVstGetParamName, p).c_str(), 32);
          const float value = e->getParameter ? e->getParameter(e, p) : 0.0f;
          // value != value is true only for NaN, which becomes 0. Otherwise the value is held
          // within 0 to 1, so 1.7 becomes 1.
          params[p].neutral = value != value ? 0.0f : value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
        }
        scanned.id = QzVst_ClassId(e->uniqueId, scanned.name);
        if (!vendor.empty())
          QzDmo_Log().Write(kQzLogTrace, L"VST plug-in \"%ls\" of %ls found in \"%ls\"", scanned.name, vendor.c_str(),
                            path);
        scanned.path = path;
      },
      &fault);
  if (FAILED(hr)) {  // the module is freed once the exception (its own object) is gone
    QzVst_LogFault(path, L"while it was described", fault);
    QzVst_Unload(&loaded);
    QzDmo_Log().Write(kQzLogError, L"\"%ls\" is left out: it failed while it was described (0x%08lX)", path,
                      static_cast<unsigned long>(hr));
    return hr;
  }
  // Read before the unload, after which the effect must not be touched.
  const int32_t latency = e->initialDelay;
  QzVst_Unload(&loaded);
  if (instrument) return S_FALSE;  // instruments are no audio plug-ins here
  AcquireSRWLockExclusive(&g_vstLock);
  hr = S_OK;
  bool replaced = false;
  // The same effect found in two folders has one id, so the later path replaces the earlier and
  // the class keeps a single entry.
  for (VstScannedClass& c : g_vstClasses)
    if (IsEqualCLSID(c.id, scanned.id)) {
      c = scanned;
      replaced = true;
    }
  if (!replaced) {
    try {
      g_vstClasses.push_back(scanned);
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  }
  ReleaseSRWLockExclusive(&g_vstLock);
  if (FAILED(hr)) return hr;
  // The entry is already in g_vstClasses, so MakeVstProcessor can find the module as soon as the
  // class is registered.
  hr = QzPlugIn_RegisterProcessorClass(scanned.id, scanned.name, count, count ? params : nullptr, &MakeVstProcessor);
  if (SUCCEEDED(hr) && latency > 0) hr = QzPlugIn_SetClassLatency(scanned.id, uint32_t(latency));
  const QZPLUGINNODE* node = SUCCEEDED(hr) ? QzPlugIn_FindNode(scanned.id) : nullptr;
  // The VST flags are added to the capabilities the registration gave the class, so those are
  // kept.
  if (node)
    hr = QzPlugIn_UpdateFlags(scanned.id, (node->capabilities | QZPLUGIN_CAP_VST) |
                                              (count ? QZPLUGIN_CAP_AUTOMATABLE : 0u));
  return FAILED(hr) ? hr : S_OK;
}

HRESULT QzPlugIn_AddVstPlugIns(BOOL* /*rescan*/, DWORD vstFlag, IUnknown* /*progress*/, DWORD /*timeout*/,
                               DWORD /*reserved*/, int* count) {
  if (count) *count = 0;
  // This comes before the test for QZVSTLIST_SKIP, so a skipped scan also removes the classes of
  // the one before.
  QzPlugIn_FreeVstPlugIns();
  if (vstFlag == QZVSTLIST_SKIP) return S_OK;
  int registered = 0;
  // The split list holds its own copies, so the folders can be changed by another thread during
  // the walk without affecting it.
  for (const std::wstring& folder : QzVst_SplitFolders(QzVst_GetFolders().c_str()))
    WalkFolder(folder, kVstFolderDepth, &registered);
  if (count) *count = registered;
  return S_OK;
}

void QzPlugIn_FreeVstPlugIns() {
  // The list is emptied under the lock and the classes are unregistered after it is released, so
  // the plug-in list is never called with the lock held.
  std::vector<VstScannedClass> classes;
  AcquireSRWLockExclusive(&g_vstLock);
  classes.swap(g_vstClasses);
  ReleaseSRWLockExclusive(&g_vstLock);
  for (const VstScannedClass& c : classes) QzPlugIn_UnregisterClass(c.id);
}
