// The plug-in host of the control surfaces: scans a folder of driver DLLs,
// keeps the catalogue of the classes they offer, creates and destroys driver
// objects and hands them messages. A DLL that does not load, lacks the
// exports, answers a catalogue of nonsense or fails to make its object is
// written to the host's log (and the drivers' log file) and skipped; a driver
// that throws while it takes a message is skipped for that message (its first
// throw logged); a driver that faults in the processor while it is called is
// logged and left out for good. GUI thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "controlsurface/host/surfacedriverapi.h"
#include "kernel/base/qzfaultguard.h"

class SurfaceDriverHost {
 public:
  SurfaceDriverHost() = default;
  ~SurfaceDriverHost();
  SurfaceDriverHost(const SurfaceDriverHost&) = delete;
  SurfaceDriverHost& operator=(const SurfaceDriverHost&) = delete;

  // The manager every created driver is started with (not referenced).
  void SetClient(IUnknown* client) { client_ = client; }
  // The drivers' MIDI input, which calls them on its own thread: whether a
  // driver faulted there, and taking a driver off it without a call into it
  // (for one the host leaves out). Without them no driver faults there.
  struct InputHooks {
    BOOL (*faulted)(IUnknown* driver);
    void (*forget)(IUnknown* driver);
  };
  void SetInputHooks(const InputHooks& hooks) { inputHooks_ = hooks; }
  // Loads every DLL of the folder into the catalogue. S_OK also for an
  // empty or missing folder; the skipped DLLs are in the log.
  HRESULT LoadFolder(const std::wstring& folder);
  // Adds one class by hand (the tests' in-process drivers).
  void AddClass(const SurfaceDriverClass& entry, SurfaceDriverGetClassObjectProc getClassObject);

  // The catalogue entry of a class; E_FAIL (0x80040200 style: none) when unknown.
  HRESULT FindPluginClass(REFCLSID clsid, SurfaceDriverClass* entry) const;
  // The auto-load entries, in load order.
  std::vector<SurfaceDriverClass> AutoLoadClasses() const;
  // Every entry of the catalogue, in load order.
  std::vector<SurfaceDriverClass> Classes() const;

  // Makes a driver object of the class and starts it; its instance number in `*instance`.
  HRESULT CreatePlugin(REFCLSID clsid, int* instance);
  // Stops and releases the driver object (one that faulted while it took
  // MIDI input is only left out).
  HRESULT DestroyPlugin(int instance);
  // The driver object (referenced), or null (also for one that faulted while
  // it took MIDI input).
  IUnknown* GetPlugin(int instance) const;
  int PluginCount() const { return static_cast<int>(plugins_.size()); }

  // Hands the message to every driver with a sink, in creation order. S_OK
  // when some driver handled it, S_FALSE when none did, a driver's failure
  // stops the rest and is returned.
  HRESULT SendMessage(const SurfaceDriverMessage& message);
  HRESULT SendTime(int64_t time);

  const std::vector<std::wstring>& Log() const { return log_; }

 private:
  struct ClassEntry {
    SurfaceDriverClass entry;
    SurfaceDriverGetClassObjectProc getClassObject;
  };
  struct Plugin {
    int instance;
    IUnknown* object;
    std::wstring name;  // its class's name, for the log
    bool threwBefore;   // its first throw is noted, the rest are not (a driver may throw at every message)
  };
  // A line of the host's list, written to the drivers' log too.
  void Note(const std::wstring& line);
  void LoadOne(const std::wstring& path);
  // Notes the driver's first throw.
  void NoteThrow(int instance, const wchar_t* what);
  // Logs the driver's fault and drops it from the drivers without calling it
  // again; `plugin` is the walk's copy, whose object is cleared.
  void LeaveOut(Plugin& plugin, const wchar_t* what, const QZGUARDFAULT& fault);
  // A driver that faulted while it took MIDI input (on the input's thread) is
  // left out before the host would call it again: true when it was.
  bool LeftOutForInputFault(Plugin& plugin);
  // Off the host's list and the MIDI listeners, without a call into it.
  void Drop(Plugin& plugin);

  IUnknown* client_ = nullptr;
  InputHooks inputHooks_{};
  std::vector<HMODULE> modules_;
  std::vector<ClassEntry> classes_;
  std::vector<Plugin> plugins_;
  int nextInstance_ = 1;
  std::vector<std::wstring> log_;
};

// The catalogue's limit of classes one DLL may list.
constexpr int kSurfaceDriverMaxClassesPerDll = 32;
// No such plug-in.
constexpr HRESULT kSurfaceNoSuchPlugin = QZ_E_SURFACENOPLUGIN;
