/*
 * Driver DLLs are turned into catalogue entries, entries into numbered driver objects, and
 * messages and times are walked over those objects. LoadFolder fills classes_ through LoadOne,
 * CreatePlugin looks a class up there and appends to plugins_, and SendMessage and SendTime walk a
 * copy of plugins_ so that the list may change under them. Drivers that faulted on the MIDI
 * input's thread are found through inputHooks_ and dropped before a walk reaches them. Objects and
 * class-object functions live in the loaded DLLs, so modules_ is freed last.
 */
#include "controlsurface/host/surfacedriverhost.h"

#include <algorithm>

#include "controlsurface/host/driverguard.h"
#include "controlsurface/host/surfacedriverlog.h"

namespace {

constexpr size_t kFaultTextChars = 160;  // room for the guard's description of a fault

// The cast gives %08X the unsigned value it expects: E_NOINTERFACE becomes "0x80004002", ten
// characters and a terminator, well inside the 16.
std::wstring HexCode(HRESULT hr) {
  wchar_t text[16];
  swprintf(text, 16, L"0x%08X", static_cast<unsigned>(hr));
  return text;
}

// The fault's words for the log ("an access violation (0xC0000005) writing 0x0 at ...").
std::wstring FaultText(const QZGUARDFAULT& fault) {
  wchar_t text[kFaultTextChars];
  QzGuard_Describe(fault, text, kFaultTextChars);
  return text;
}

// Calls the driver's sink through the guard.
HRESULT GuardedMessage(ISurfaceDriverSink* sink, const SurfaceDriverMessage& message, bool* threw,
                       QZGUARDFAULT* fault) {
  // The outcome comes back three ways, and callers look at them in this order: fault, then threw,
  // and the HRESULT only when neither is set.
  return DriverGuard_Call([&] { return sink->OnMessage(&message); }, threw, fault);
}

HRESULT GuardedTime(ISurfaceDriverSink* sink, int64_t time, bool* threw, QZGUARDFAULT* fault) {
  return DriverGuard_Call([&] { return sink->OnTime(time); }, threw, fault);
}

}  // namespace

// The loop ends because DestroyPlugin takes the entry off plugins_ on both its paths, faulted or
// not. It runs before the modules are freed since Stop and Release execute code inside those DLLs.
SurfaceDriverHost::~SurfaceDriverHost() {
  while (!plugins_.empty()) DestroyPlugin(plugins_.back().instance);
  for (HMODULE module : modules_) FreeLibrary(module);
}

HRESULT SurfaceDriverHost::LoadFolder(const std::wstring& folder) {
  std::wstring base = folder;
  // "C:\Drivers" and "C:\Drivers\" both search "C:\Drivers\*.dll". An empty folder gets no
  // separator, so the search is relative to the current directory.
  if (!base.empty() && base.back() != L'\\' && base.back() != L'/') base += L'\\';
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((base + L"*.dll").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return S_OK;
  std::vector<std::wstring> names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  // The order decides which DLL wins when two offer the same class, and the order of the
  // catalogue. The comparison is by character code, so "B.dll" loads before "a.dll".
  std::sort(names.begin(), names.end());  // one order whatever the file system gives
  for (const std::wstring& name : names) LoadOne(base + name);
  return S_OK;
}

void SurfaceDriverHost::LoadOne(const std::wstring& path) {
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) {
    Note(path + L": does not load (" + HexCode(HRESULT_FROM_WIN32(GetLastError())) + L")");
    return;
  }
  auto getClasses = reinterpret_cast<SurfaceDriverGetClassesProc>(reinterpret_cast<void (*)()>(GetProcAddress(module, kSurfaceDriverCatalogExport)));
  auto getClassObject = reinterpret_cast<SurfaceDriverGetClassObjectProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "DllGetClassObject")));
  if (!getClasses || !getClassObject) {
    Note(path + L": not a control surface driver");
    FreeLibrary(module);
    return;
  }
  // Zeroed so that an entry the DLL counts but does not fill has size 0 and is refused by the size
  // check below.
  SurfaceDriverClass entries[kSurfaceDriverMaxClassesPerDll] = {};
  int count = 0;
  QZGUARDFAULT fault{};
  if (FAILED(DriverGuard_Call(
          [&] {
            count = getClasses(entries, kSurfaceDriverMaxClassesPerDll);
            return S_OK;
          },
          nullptr, &fault)))
    count = -1;
  // Must come before the range check: a failed call has set count to -1, and that branch would
  // free the library.
  if (fault.code) {
    // Left loaded: code of its own may still run (a thread it started).
    Note(path + L": faulted while it listed its classes: " + FaultText(fault) + L"; left out");
    return;
  }
  // With a limit of 32, a count of 33 or -1 is refused here. A count of 0 passes, skips the loop
  // and ends at the taken test, which unloads the DLL without a log line.
  if (count < 0 || count > kSurfaceDriverMaxClassesPerDll) {
    Note(path + L": catalogue of " + std::to_wstring(count) + L" classes refused");
    FreeLibrary(module);
    return;
  }
  int taken = 0;
  for (int i = 0; i < count; ++i) {
    SurfaceDriverClass entry = entries[i];
    if (entry.size != sizeof(SurfaceDriverClass)) {
      Note(path + L": class " + std::to_wstring(i) + L" of size " + std::to_wstring(entry.size) + L" refused");
      continue;
    }
    // The name comes from the DLL and may fill the whole array; CreatePlugin later reads it as a
    // terminated string.
    entry.name[kSurfaceDriverNameChars - 1] = L'\0';
    SurfaceDriverClass known;
    // Entries are appended as the loop runs, so a class listed twice by one DLL is also taken just
    // once.
    if (SUCCEEDED(FindPluginClass(entry.clsid, &known))) continue;  // the first DLL's class stays
    classes_.push_back({entry, getClassObject});
    ++taken;
  }
  // No catalogue entry points into this DLL, so it can go at once. With even one taken, its
  // getClassObject sits in classes_ and the module has to stay loaded until the destructor.
  if (taken == 0) {
    FreeLibrary(module);
    return;
  }
  modules_.push_back(module);
}

// The entry goes in as given, without LoadOne's checks, so its name must already be terminated. No
// module is recorded either: the caller keeps the code behind getClassObject alive for as long as
// the host may use it.
void SurfaceDriverHost::AddClass(const SurfaceDriverClass& entry, SurfaceDriverGetClassObjectProc getClassObject) {
  classes_.push_back({entry, getClassObject});
}

// `entry` may be null to ask only whether the class is known; it is left untouched when the class
// is not found.
HRESULT SurfaceDriverHost::FindPluginClass(REFCLSID clsid, SurfaceDriverClass* entry) const {
  for (const ClassEntry& c : classes_) {
    if (IsEqualCLSID(c.entry.clsid, clsid)) {
      if (entry) *entry = c.entry;
      return S_OK;
    }
  }
  return kSurfaceNoSuchPlugin;
}

// Copies are returned, so the caller can create drivers from the list while the catalogue changes.
std::vector<SurfaceDriverClass> SurfaceDriverHost::AutoLoadClasses() const {
  std::vector<SurfaceDriverClass> found;
  for (const ClassEntry& c : classes_)
    if (c.entry.flags & kSurfaceDriverAutoLoad) found.push_back(c.entry);
  return found;
}

std::vector<SurfaceDriverClass> SurfaceDriverHost::Classes() const {
  std::vector<SurfaceDriverClass> all;
  for (const ClassEntry& c : classes_) all.push_back(c.entry);
  return all;
}

HRESULT SurfaceDriverHost::CreatePlugin(REFCLSID clsid, int* instance) {
  if (!instance) return E_POINTER;
  *instance = 0;
  const ClassEntry* found = nullptr;
  for (const ClassEntry& c : classes_)
    if (IsEqualCLSID(c.entry.clsid, clsid)) found = &c;
  if (!found) return kSurfaceNoSuchPlugin;
  const std::wstring name = found->entry.name;
  IClassFactory* factory = nullptr;
  QZGUARDFAULT fault{};
  HRESULT hr = DriverGuard_Call(
      [&] { return found->getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)); }, nullptr,
      &fault);
  if (fault.code) {
    Note(name + L": faulted while it gave its class object: " + FaultText(fault) + L"; left out");
    return hr;
  }
  // A driver may report success and still hand back a null pointer; that case is turned into
  // E_NOINTERFACE so the caller never sees success without an object.
  if (FAILED(hr) || !factory) {
    Note(name + L": no class object (" + HexCode(FAILED(hr) ? hr : E_NOINTERFACE) + L")");
    return FAILED(hr) ? hr : E_NOINTERFACE;
  }
  IUnknown* object = nullptr;
  // `fault` can be reused without clearing, since a fault in the earlier call has already
  // returned.
  hr = DriverGuard_Call([&] { return factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)); },
                        nullptr, &fault);
  if (fault.code) {
    Note(name + L": faulted while it made its object: " + FaultText(fault) + L"; left out");
    return hr;
  }
  // Release answers a reference count, cast only to fit the guard's return type; the value is not
  // used.
  DriverGuard_Call([&] { return static_cast<HRESULT>(factory->Release()); });
  if (FAILED(hr) || !object) {
    Note(name + L": no object (" + HexCode(FAILED(hr) ? hr : E_NOINTERFACE) + L")");
    return FAILED(hr) ? hr : E_NOINTERFACE;
  }
  ISurfaceDriverStart* start = nullptr;
  // Starting is optional: without a client, or when the object does not offer ISurfaceDriverStart,
  // the driver is kept as created.
  if (client_ && SUCCEEDED(DriverGuard_Call([&] {
        return object->QueryInterface(IID_ISurfaceDriverStart, reinterpret_cast<void**>(&start));
      })) && start) {
    hr = DriverGuard_Call([&] { return start->Start(client_); }, nullptr, &fault);
    if (fault.code) {
      Note(name + L": faulted while it started: " + FaultText(fault) + L"; left out");
      return hr;
    }
    start->Release();
    if (FAILED(hr)) {
      Note(name + L": did not start (" + HexCode(hr) + L")");
      object->Release();
      return hr;
    }
  }
  // Growing the list or copying the name can run out of memory; the object's only reference is
  // then given back here. nextInstance_ advances only after the append, so a failure uses up no
  // number. Numbers start at 1, which leaves the 0 set at the top to mean no driver.
  try {
    plugins_.push_back({nextInstance_, object, name, false});
  } catch (...) {
    object->Release();
    return E_OUTOFMEMORY;
  }
  *instance = nextInstance_++;
  return S_OK;
}

HRESULT SurfaceDriverHost::DestroyPlugin(int instance) {
  for (size_t i = 0; i < plugins_.size(); ++i) {
    if (plugins_[i].instance != instance) continue;
    // A copy, not a reference: Drop erases the list's element and then clears the object of the
    // Plugin it was given, which through a reference would hit whichever driver had moved into
    // that slot.
    Plugin plugin = plugins_[i];
    if (LeftOutForInputFault(plugin)) return S_OK;  // not stopped or let go: it is not called again
    IUnknown* object = plugin.object;
    // Off the list before the driver is called, so if Stop calls back into the host, this instance
    // is already unknown there.
    plugins_.erase(plugins_.begin() + static_cast<ptrdiff_t>(i));
    // A driver that faults as it stops is let go of as it is: its object is not called again.
    DriverGuard_Call([&] {
      ISurfaceDriverStart* start = nullptr;
      if (SUCCEEDED(object->QueryInterface(IID_ISurfaceDriverStart, reinterpret_cast<void**>(&start))) && start) {
        start->Stop();
        start->Release();
      }
      object->Release();
      return S_OK;
    });
    return S_OK;
  }
  return kSurfaceNoSuchPlugin;
}

// The caller owns the added reference and must release it. Being const, this only hides a driver
// that faulted on input; it stays in plugins_ until a walk or DestroyPlugin drops it.
IUnknown* SurfaceDriverHost::GetPlugin(int instance) const {
  for (const Plugin& p : plugins_) {
    if (p.instance == instance) {
      if (inputHooks_.faulted && inputHooks_.faulted(p.object)) return nullptr;  // not called again, not even to reference it
      p.object->AddRef();
      return p.object;
    }
  }
  return nullptr;
}

void SurfaceDriverHost::Note(const std::wstring& line) {
  log_.push_back(line);
  // The line is passed as an argument, not as the format, so a percent sign in a path stays plain
  // text.
  SurfaceDriver_Log().Write(kQzLogError, L"Control surface %ls", line.c_str());
}

// The flag is set in plugins_, not in the walk's copy, which is gone after one message. A driver
// removed during the walk matches nothing and is not noted.
void SurfaceDriverHost::NoteThrow(int instance, const wchar_t* what) {
  for (Plugin& p : plugins_) {
    if (p.instance != instance || p.threwBefore) continue;
    p.threwBefore = true;
    Note(L"driver " + std::to_wstring(instance) + L" threw while it took " + what + L" (noted once)");
  }
}

void SurfaceDriverHost::LeaveOut(Plugin& plugin, const wchar_t* what, const QZGUARDFAULT& fault) {
  Note(L"driver " + std::to_wstring(plugin.instance) + L" (" + plugin.name + L") faulted while it took " + what + L": " +
       FaultText(fault) + L"; left out");
  Drop(plugin);
}

// On true, plugin.object is null, so callers must skip the entry. `plugin` has to be a copy, as
// Drop erases the list's own element.
bool SurfaceDriverHost::LeftOutForInputFault(Plugin& plugin) {
  if (!inputHooks_.faulted || !inputHooks_.faulted(plugin.object)) return false;
  // The fault itself was logged on the input's thread as it happened.
  Note(L"driver " + std::to_wstring(plugin.instance) + L" (" + plugin.name +
       L") faulted while it took MIDI input; left out");
  Drop(plugin);
  return true;
}

void SurfaceDriverHost::Drop(Plugin& plugin) {
  // The driver may already have been removed during the walk; nothing is then erased, but the
  // input is still told to forget the object.
  for (size_t i = 0; i < plugins_.size(); ++i) {
    if (plugins_[i].instance != plugin.instance) continue;
    plugins_.erase(plugins_.begin() + static_cast<ptrdiff_t>(i));
    break;
  }
  // Neither the host's nor the walk's reference is given back: the object is not called again,
  // nor does it hear the MIDI of the ports it claimed.
  if (inputHooks_.forget) inputHooks_.forget(plugin.object);
  plugin.object = nullptr;
}

HRESULT SurfaceDriverHost::SendMessage(const SurfaceDriverMessage& message) {
  if (plugins_.empty()) return S_FALSE;
  // A driver may add or remove drivers while it takes a message: walk a copy.
  std::vector<Plugin> copy = plugins_;
  // The extra reference holds an object alive if its driver is destroyed mid-walk; it still gets
  // this message, while a driver added meanwhile first hears the next one.
  for (const Plugin& p : copy) p.object->AddRef();
  HRESULT result = S_FALSE;
  size_t i = 0;
  for (; i < copy.size(); ++i) {
    if (LeftOutForInputFault(copy[i])) continue;
    ISurfaceDriverSink* sink = nullptr;
    if (FAILED(copy[i].object->QueryInterface(IID_ISurfaceDriverSink, reinterpret_cast<void**>(&sink))) || !sink)
      continue;
    bool threw = false;
    QZGUARDFAULT fault{};
    const HRESULT hr = GuardedMessage(sink, message, &threw, &fault);
    if (fault.code) {
      LeaveOut(copy[i], L"a message", fault);
      continue;
    }
    sink->Release();
    if (threw) {
      NoteThrow(copy[i].instance, L"a message");
      continue;  // the others still hear it
    }
    // Answers of S_OK, S_FALSE, S_FALSE give S_OK. If the second fails instead, its code replaces
    // the first's S_OK and the third is not called.
    if (FAILED(hr)) {
      result = hr;
      break;
    }
    if (hr == S_OK) result = S_OK;
  }
  // Runs over the whole copy, including drivers behind a break, since all were referenced up
  // front. A null object marks one left out during the walk.
  for (const Plugin& p : copy)
    if (p.object) p.object->Release();
  return result;
}

// Same walk and same result rules as SendMessage; with no drivers the loops do nothing and S_FALSE
// is returned.
HRESULT SurfaceDriverHost::SendTime(int64_t time) {
  std::vector<Plugin> copy = plugins_;
  for (const Plugin& p : copy) p.object->AddRef();
  HRESULT result = S_FALSE;
  // Not const, because LeaveOut and LeftOutForInputFault clear the copy's object, which the
  // releasing loop at the end relies on.
  for (Plugin& p : copy) {
    if (LeftOutForInputFault(p)) continue;
    ISurfaceDriverSink* sink = nullptr;
    if (FAILED(p.object->QueryInterface(IID_ISurfaceDriverSink, reinterpret_cast<void**>(&sink))) || !sink) continue;
    bool threw = false;
    QZGUARDFAULT fault{};
    const HRESULT hr = GuardedTime(sink, time, &threw, &fault);
    if (fault.code) {
      LeaveOut(p, L"a time", fault);
      continue;
    }
    sink->Release();
    if (threw) {
      NoteThrow(p.instance, L"a time");
      continue;
    }
    if (FAILED(hr)) {
      result = hr;
      break;
    }
    if (hr == S_OK) result = S_OK;
  }
  for (const Plugin& p : copy)
    if (p.object) p.object->Release();
  return result;
}
