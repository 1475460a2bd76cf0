// OpenFX plug-in modules and the bindings of their plug-in entries.
//
// A CPlumeModule is one plug-in file exporting OfxGetNumberOfPlugins and
// OfxGetPlugin. A CPlumePlugInOfx1_1 binds one entry of a module: it checks
// the entry's API, hands the plug-in the host structure, sends the load,
// unload and describe actions and is the one channel every action takes to
// the plug-in's main entry. PlumeHost_FetchSuite tells which suites the host
// serves.
#pragma once

#include <windows.h>

#include <cstdint>

#include "plumeengine/plumeofxapi.h"

class CPlumeLog;
class CPlumePlugIn;
class CPlumePlugInManager;
class CPlumePropertySetHost;
class PlumeResourceText;

class CPlumeModule {
 public:
  // Keeps a private-heap copy of the path; nothing is loaded.
  CPlumeModule(const wchar_t* path, CPlumeLog* scan_log);
  ~CPlumeModule();
  CPlumeModule(const CPlumeModule&) = delete;
  CPlumeModule& operator=(const CPlumeModule&) = delete;

  // Loads the file and finds both entry points: S_OK, E_FAIL when one is
  // missing, or the loader's failure as an HRESULT.
  HRESULT Load();

  OfxGetNumberOfPluginsFn get_number_of_plugins = nullptr;
  OfxGetPluginFn get_plugin = nullptr;
  int32_t plugin_count = 0;
  wchar_t* path = nullptr;
  CPlumeLog* scan_log = nullptr;
  HMODULE handle = nullptr;
  int32_t loaded = 0;
  // Read the first time a descriptor of the module is described in a context.
  PlumeResourceText* resources = nullptr;
};

// Binding state bits.
enum : uint32_t {
  kPlumeBindingLoaded = 0x1,
  kPlumeBindingDescribed = 0x2,
  kPlumeBindingDescribedInContext = 0x4,
};

class CPlumePlugInOfx1_1 {
 public:
  // Use count 1; stores itself into the plug-in object's binding. When the
  // module is loaded the entry is loaded at once (LoadEntry).
  CPlumePlugInOfx1_1(CPlumeModule* module, int index, CPlumePlugIn* first, HRESULT* hr);
  ~CPlumePlugInOfx1_1();
  CPlumePlugInOfx1_1(const CPlumePlugInOfx1_1&) = delete;
  CPlumePlugInOfx1_1& operator=(const CPlumePlugInOfx1_1&) = delete;

  HRESULT LoadEntry(CPlumePlugIn* plugin);
  // 0 when the entry runs here, 1 when its API or version does not.
  int IsPlugInCompatible(CPlumePlugIn* plugin, const OfxPlugin* entry);
  HRESULT DescribeInContext(CPlumePlugIn* plugin);
  HRESULT Load(CPlumeLog* log);
  void Unload();
  // Sends an action and maps its status to an HRESULT.
  HRESULT Action(const char* action, const void* handle, OfxPropertySetHandle in_args, OfxPropertySetHandle out_args,
                 CPlumeLog* log);
  // Sends an action and returns the plug-in's own status.
  OfxStatus CallAction(const char* action, const void* handle, OfxPropertySetHandle in_args,
                       OfxPropertySetHandle out_args, CPlumeLog* log);
  // Sends an action through another entry of the plug-in (its window
  // interact), guarded as the main entry's calls are.
  OfxStatus CallEntry(OfxPluginEntryPoint* entry, const char* action, const void* handle,
                      OfxPropertySetHandle in_args, OfxPropertySetHandle out_args, CPlumeLog* log);
  HRESULT GetResourceFolder(wchar_t* buffer, int size) const;

  OfxPlugin* plugin = nullptr;
  OfxHost host = {};
  uint32_t use_count = 1;
  OfxPluginEntryPoint* main_entry = nullptr;
  CPlumePropertySetHost* host_properties = nullptr;
  uint32_t version_major = 0;
  uint32_t version_minor = 0;
  wchar_t* identifier = nullptr;
  CPlumeModule* module = nullptr;
  int32_t index = 0;
  uint32_t state = 0;
};

// The suite table for a name and version, or null for a suite not served here.
const void* PlumeHost_FetchSuite(OfxPropertySetHandle host, const char* suite_name, int version);
