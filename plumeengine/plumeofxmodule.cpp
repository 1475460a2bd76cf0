/*
 * Brings an OpenFX library into the process and drives the plug-ins in it. CPlumeModule loads the
 * library and finds its two exports; a CPlumePlugInOfx1_1 then takes one entry by index, hands it
 * the host structure and runs its load and describe actions, with state bits recording how far it
 * got. Actions pass through CallEntryGuarded, which turns a crash into a failed status, and a
 * plug-in reaches back through PlumeHost_FetchSuite for its function tables. The main entry lies
 * inside the library, so a binding must be destroyed before its module.
 */
#include "plumeengine/plumeofxmodule.h"

#include <cstring>
#include <cstdio>
#include <cwchar>

#include "kernel/base/qzfaultguard.h"

#include "plumeengine/fxrenderguard.h"
#include "plumeengine/plumeheap.h"
#include "plumeengine/plumelog.h"
#include "plumeengine/plumeofxeffectprops.h"
#include "plumeengine/plumeofxhostprops.h"
#include "plumeengine/plumeofximageeffectsuite.h"
#include "plumeengine/plumeofxparamsuite.h"
#include "plumeengine/plumeofxsmallsuites.h"
#include "plumeengine/plumeofxpropertysuite2.h"
#include "plumeengine/plumeofxstatus.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/plumeresources.h"

namespace {

// The render log's line of a plug-in that threw (`fault.code` 0) or crashed in `where`.
void LogOfxFailure(const wchar_t* identifier, const char* where, const QZGUARDFAULT& fault) {
  const wchar_t* name = identifier && identifier[0] ? identifier : L"?";
  if (!fault.code) {
    VideoFx_RenderLog().Write(kQzLogError, L"OpenFX plug-in \"%ls\" threw an exception in %hs", name, where);
    return;
  }
  wchar_t what[160] = L"";
  QzGuard_Describe(fault, what, 160);
  VideoFx_RenderLog().Write(kQzLogError, L"OpenFX plug-in \"%ls\" faulted in %hs: %ls", name, where, what);
}

// Every call into a plug-in's main entry: a plug-in that throws or crashes
// fails the action (kOfxStatFailed), and the render log names it.
OfxStatus CallEntryGuarded(OfxPluginEntryPoint* entry, const wchar_t* identifier, const char* action,
                           const void* handle, OfxPropertySetHandle in_args, OfxPropertySetHandle out_args) {
  if (entry == nullptr) return kOfxStatFailed;
  OfxStatus status = kOfxStatFailed;
  QZGUARDFAULT fault{};
  // The lambda writes the plug-in's own answer into status; that answer counts only if the guard
  // reports no failure. A plug-in that returns an error by itself is therefore passed on unchanged
  // and not written to the render log.
  if (FAILED(QzGuard_Try([&] { status = entry(action, handle, in_args, out_args); }, &fault))) {
    char where[128] = "";
    std::snprintf(where, sizeof where, "action %s", action ? action : "");
    LogOfxFailure(identifier, where, fault);
    return kOfxStatFailed;
  }
  return status;
}

// The file name part of a path.
const wchar_t* FileNameOf(const wchar_t* path) {
  if (path == nullptr) return L"";
  const wchar_t* slash = wcsrchr(path, L'\\');
  const wchar_t* forward = wcsrchr(path, L'/');
  // Both separators can occur in one path, and the later one wins: "C:\fx/blur.ofx" gives
  // "blur.ofx". A path that ends in a separator gives an empty name.
  if (forward != nullptr && (slash == nullptr || forward > slash)) slash = forward;
  return slash != nullptr ? slash + 1 : path;
}

// Loads the library inside the executable's own activation context, so a
// plug-in sees the same side-by-side assemblies (common controls) as the host.
HMODULE LoadInHostContext(const wchar_t* path) {
  // CreateActCtxW reports failure with INVALID_HANDLE_VALUE, not null, so that value also stands
  // for "no context" here. Without a context the library is still loaded, just in whichever one is
  // already active.
  HANDLE context = INVALID_HANDLE_VALUE;
  wchar_t exe[MAX_PATH] = {};
  if (GetModuleFileNameW(nullptr, exe, MAX_PATH) != 0) {
    ACTCTXW actctx = {};
    actctx.cbSize = sizeof(actctx);
    actctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    actctx.lpSource = exe;
    // Resource 1 is the ID under which an executable carries its process manifest.
    actctx.lpResourceName = MAKEINTRESOURCEW(1);
    context = CreateActCtxW(&actctx);
  }
  ULONG_PTR cookie = 0;
  const bool active = context != INVALID_HANDLE_VALUE && ActivateActCtx(context, &cookie);
  HMODULE module = LoadLibraryW(path);
  // The clean-up calls below may overwrite the thread's last error, so it is saved here and put
  // back for Load, which builds its HRESULT from it.
  const DWORD error = GetLastError();
  if (active) DeactivateActCtx(0, cookie);
  if (context != INVALID_HANDLE_VALUE) ReleaseActCtx(context);
  SetLastError(error);
  return module;
}

}  // namespace

CPlumeModule::CPlumeModule(const wchar_t* file_path, CPlumeLog* log)
    : path(PlumeHeap_DuplicateString(file_path)), scan_log(log) {}

CPlumeModule::~CPlumeModule() {
  delete resources;
  // The handle can be set even though Load failed, as when an export is missing, so the test is on
  // the handle and not on loaded.
  if (handle != nullptr) {
    FreeLibrary(handle);
  }
  PlumeHeap_FreeString(&path);
}

// Sets loaded only after the library is in, both exports are found and the plug-in count is read;
// the binding's constructor relies on that flag before it touches an entry.
HRESULT CPlumeModule::Load() {
  if (path == nullptr) return E_OUTOFMEMORY;
  handle = LoadInHostContext(path);
  if (handle == nullptr) {
    const DWORD error = GetLastError();
    // HRESULT_FROM_WIN32(0) would be S_OK, so a failure without an error code becomes E_FAIL.
    // Error 126, a module not found, becomes 0x8007007E.
    const HRESULT hr = error != 0 ? HRESULT_FROM_WIN32(error) : E_FAIL;
    if (scan_log) scan_log->Write(0, L"    ****FAILED TO LOAD MODULE %s (hr=0x%08X)", path, static_cast<unsigned>(hr));
    return hr;
  }
  get_number_of_plugins =
      reinterpret_cast<OfxGetNumberOfPluginsFn>(reinterpret_cast<void*>(GetProcAddress(handle, kOfxExportGetNumberOfPlugins)));
  get_plugin = reinterpret_cast<OfxGetPluginFn>(reinterpret_cast<void*>(GetProcAddress(handle, kOfxExportGetPlugin)));
  if (get_number_of_plugins == nullptr || get_plugin == nullptr) {
    if (scan_log) scan_log->Write(0, L"    ****MISSING OPENFX ENTRY POINT IN %s", FileNameOf(path));
    return E_FAIL;
  }
  plugin_count = get_number_of_plugins();
  loaded = 1;
  return S_OK;
}

// With a module that is not loaded the binding stays empty and the result is S_OK: no entry was
// read and no action called, so S_OK alone does not mean that the plug-in was described.
CPlumePlugInOfx1_1::CPlumePlugInOfx1_1(CPlumeModule* owner, int entry_index, CPlumePlugIn* first, HRESULT* hr)
    : module(owner), index(entry_index) {
  first->binding = this;
  *hr = (module != nullptr && module->loaded) ? LoadEntry(first) : S_OK;
}

CPlumePlugInOfx1_1::~CPlumePlugInOfx1_1() {
  // The unload action has to run first: it still uses the identifier for failure messages, and the
  // plug-in may still call on the host property set while it unloads.
  if (state & kPlumeBindingLoaded) {
    Unload();
  }
  PlumeHeap_FreeString(&identifier);
  delete host_properties;
}

// Follows the order a plug-in expects: entry, setHost, load, describe. A failure stops at that
// step, and the state bits gathered so far stay set.
HRESULT CPlumePlugInOfx1_1::LoadEntry(CPlumePlugIn* object) {
  if (module == nullptr || module->get_plugin == nullptr || index >= module->plugin_count) return E_FAIL;
  OfxPlugin* entry = module->get_plugin(index);
  if (entry == nullptr) return E_FAIL;
  plugin = entry;
  main_entry = entry->mainEntry;
  CPlumeLog* log = module->scan_log;
  if (log) {
    log->Write(0, L"");
    log->Write(0, L"       %d. '%hs'", index + 1, entry->pluginIdentifier ? entry->pluginIdentifier : "");
    log->Write(0, L"           pluginApi         = '%hs'", entry->pluginApi ? entry->pluginApi : "");
    log->Write(0, L"           apiVersion        = %d", entry->apiVersion);
    log->Write(0, L"           pluginVersion     = %d.%d", entry->pluginVersionMajor, entry->pluginVersionMinor);
  }
  // An incompatible plug-in yields S_FALSE, which passes a SUCCEEDED test; object->compatible is
  // what tells the two cases apart. The identifier is not yet set at this point, which is one
  // reason the log calls elsewhere allow for a null one.
  if (IsPlugInCompatible(object, entry) != 0) return S_FALSE;
  version_major = entry->pluginVersionMajor;
  version_minor = entry->pluginVersionMinor;
  object->compatible = 1;
  PlumeHeap_FreeString(&identifier);
  identifier = PlumeHeap_AnsiToWide(entry->pluginIdentifier ? entry->pluginIdentifier : "");
  if (identifier == nullptr) return E_OUTOFMEMORY;
  if (main_entry == nullptr) return E_FAIL;

  delete host_properties;
  host_properties = new CPlumePropertySetHost(object->manager);
  // The plug-in is given the address of the host member and may keep it, so the structure must be
  // complete before setHost and stay in place as long as the plug-in is in use.
  host.host = host_properties->Handle();
  host.fetchSuite = PlumeHost_FetchSuite;
  if (entry->setHost != nullptr) {
    QZGUARDFAULT fault{};
    if (FAILED(QzGuard_Try([&] { entry->setHost(&host); }, &fault))) {
      LogOfxFailure(identifier, "setHost", fault);
      return E_FAIL;
    }
  }

  HRESULT hr = Action(kOfxActionLoad, nullptr, nullptr, nullptr, log);
  if (FAILED(hr)) return hr;
  // Set before describe runs, so that a plug-in whose describe fails still gets its unload action
  // from the destructor.
  state |= kPlumeBindingLoaded;
  // The plug-in object's address serves as the effect handle; the image-effect suite casts it back
  // to CPlumePlugIn when the plug-in calls in.
  hr = Action(kOfxActionDescribe, object, nullptr, nullptr, log);
  if (FAILED(hr)) return hr;
  state |= kPlumeBindingDescribed;
  // The plug-in names its contexts during describe, so the count can be judged only now. One
  // without a context fails even though its describe action succeeded.
  if (object->context_count <= 0) {
    if (log) log->Write(0, L"    **** Found 0 Contexts on Plug-in %s", identifier);
    return E_FAIL;
  }
  return hr;
}

// Returns 0 for a compatible plug-in and 1 for one that is not, the reverse of what a truth test
// on the name suggests. The API name must match exactly, and so must the API version; a newer
// version is refused as well.
int CPlumePlugInOfx1_1::IsPlugInCompatible(CPlumePlugIn*, const OfxPlugin* entry) {
  static const char kWho[] = "CPlumePlugInOfx1_1::IsPlugInCompatible";
  CPlumeLog* log = module != nullptr ? module->scan_log : nullptr;
  if (entry->pluginApi == nullptr || strcmp(entry->pluginApi, kOfxImageEffectPluginApi) != 0) {
    if (log) log->Write(0, L"           %hs: pluginApi NOT supported", kWho);
    return 1;
  }
  if (entry->apiVersion != kOfxImageEffectPluginApiVersion) {
    if (log) log->Write(0, L"           %hs: apiVersion=%d NOT supported", kWho, entry->apiVersion);
    return 1;
  }
  return 0;
}

// The object's own property set doubles as the action's input arguments, and is null if the object
// has none. Success only adds a state bit; a failure leaves earlier bits as they were.
HRESULT CPlumePlugInOfx1_1::DescribeInContext(CPlumePlugIn* object) {
  const HRESULT hr = Action(kOfxImageEffectActionDescribeInContext, object,
                            object->property_set ? object->property_set->Handle() : nullptr, nullptr, object->scan_log);
  if (SUCCEEDED(hr)) state |= kPlumeBindingDescribedInContext;
  return hr;
}

// Repeats only the load action, for a binding that was unloaded; the entry, host structure and
// description from LoadEntry are kept. If it is already loaded, the plug-in is not called. Without
// a main entry the guarded call fails and the bit stays clear.
HRESULT CPlumePlugInOfx1_1::Load(CPlumeLog* log) {
  if (state & kPlumeBindingLoaded) return S_OK;
  if (log) log->Write(0, L"    -- Plug-in %s action load", identifier ? identifier : L"");
  const HRESULT hr = PlumeStatus_ToHResult(CallEntryGuarded(main_entry, identifier, kOfxActionLoad, nullptr, nullptr, nullptr));
  if (SUCCEEDED(hr)) {
    state |= kPlumeBindingLoaded;
  } else if (log) {
    log->Write(0, L"    **** Plug-in %s action load Failed", identifier ? identifier : L"");
  }
  return hr;
}

void CPlumePlugInOfx1_1::Unload() {
  if ((state & kPlumeBindingLoaded) && main_entry != nullptr) {
    CallEntryGuarded(main_entry, identifier, kOfxActionUnload, nullptr, nullptr, nullptr);
  }
  // Cleared whatever the plug-in answered, so unload is not sent twice for one load. The described
  // bits stay set.
  state &= ~kPlumeBindingLoaded;
}

// Gives back the plug-in's raw OfxStatus, for callers that need to tell one answer from another;
// Action below wraps it into an HRESULT and logs failures.
OfxStatus CPlumePlugInOfx1_1::CallAction(const char* action, const void* handle, OfxPropertySetHandle in_args,
                                         OfxPropertySetHandle out_args, CPlumeLog* log) {
  if (log) log->Write(kPlumeLogCallTrace, L"    -- Plug-in %s action %hs", identifier ? identifier : L"", action);
  return CallEntryGuarded(main_entry, identifier, action, handle, in_args, out_args);
}

// Like CallAction, but for an entry point other than the main one, such as an interact's, with the
// same guard and the same plug-in name in the logs.
OfxStatus CPlumePlugInOfx1_1::CallEntry(OfxPluginEntryPoint* entry, const char* action, const void* handle,
                                        OfxPropertySetHandle in_args, OfxPropertySetHandle out_args, CPlumeLog* log) {
  if (log) log->Write(kPlumeLogCallTrace, L"    -- Plug-in %s interact action %hs", identifier ? identifier : L"", action);
  return CallEntryGuarded(entry, identifier, action, handle, in_args, out_args);
}

HRESULT CPlumePlugInOfx1_1::Action(const char* action, const void* handle, OfxPropertySetHandle in_args,
                                   OfxPropertySetHandle out_args, CPlumeLog* log) {
  const HRESULT hr = PlumeStatus_ToHResult(CallAction(action, handle, in_args, out_args, log));
  if (FAILED(hr) && log) {
    log->Write(kPlumeLogCallTrace, L"    **** Plug-in %s action %hs Failed", identifier ? identifier : L"", action);
  }
  return hr;
}

HRESULT CPlumePlugInOfx1_1::GetResourceFolder(wchar_t* buffer, int size) const {
  if (buffer == nullptr || size <= 0 || module == nullptr || module->path == nullptr) return E_INVALIDARG;
  const wchar_t* name = FileNameOf(module->path);
  const size_t folder = static_cast<size_t>(name - module->path);
  const wchar_t kSuffix[] = L"..\\Resources\\";
  // Counts the folder with its separator, one more separator if it lacks a backslash, the suffix
  // and the closing null. For "C:\P\Contents\Win64\x.ofx" that is 20 + 0 + 13 + 1 = 34, so a
  // buffer of 33 is refused before anything is written.
  const size_t needed = folder + (folder > 0 && module->path[folder - 1] == L'\\' ? 0 : 1) + wcslen(kSuffix) + 1;
  if (needed > static_cast<size_t>(size)) return E_INVALIDARG;
  wcsncpy(buffer, module->path, folder);
  // wcsncpy copies exactly the folder part here and adds no terminator, which the wcscat calls
  // below need.
  buffer[folder] = L'\0';
  if (folder == 0 || buffer[folder - 1] != L'\\') wcscat(buffer, L"\\");
  wcscat(buffer, kSuffix);
  return S_OK;
}

// Plug-ins call this through host.fetchSuite, and the host handle is the only context it gets; the
// log comes from that property set. A null result is how a plug-in learns that a suite is not
// offered.
const void* PlumeHost_FetchSuite(OfxPropertySetHandle host, const char* suite_name, int version) {
  if (host == nullptr) return nullptr;
  CPlumePropertySetBase* set = CPlumePropertySetBase::FromHandle(host);
  CPlumeLog* log = set->log;
  if (log) {
    log->Write(kPlumeLogCallTrace, L"        FetchSuite('%-30hs'): hHost=0x%p, nSuiteVersion=%d", suite_name ? suite_name : "", host, version);
  }
  const void* suite = nullptr;
  // Each suite is offered in version 1 only; a request for version 2 of a known name falls through
  // to null like an unknown name.
  if (version == 1 && suite_name != nullptr) {
    if (strcmp(suite_name, kOfxPropertySuite) == 0) {
      suite = PlumeOfx_PropertySuite();
    } else if (strcmp(suite_name, kOfxImageEffectSuite) == 0) {
      suite = PlumeOfx_ImageEffectSuite();
    } else if (strcmp(suite_name, kOfxTavroStereoscopicImageEffectSuite) == 0) {
      suite = PlumeOfx_StereoscopicImageEffectSuite();
    } else if (strcmp(suite_name, kOfxParameterSuite) == 0) {
      suite = PlumeOfx_ParameterSuite();
    } else if (strcmp(suite_name, kOfxMessageSuite) == 0) {
      suite = PlumeOfx_MessageSuite();
    } else if (strcmp(suite_name, kOfxMemorySuite) == 0) {
      suite = PlumeOfx_MemorySuite();
    } else if (strcmp(suite_name, kOfxProgressSuite) == 0) {
      suite = PlumeOfx_ProgressSuite();
    } else if (strcmp(suite_name, kOfxTavroProgressSuite) == 0) {
      suite = PlumeOfx_TavroProgressSuite();
    } else if (strcmp(suite_name, kOfxTimeLineSuite) == 0) {
      suite = PlumeOfx_TimeLineSuite();
    } else if (strcmp(suite_name, kOfxMultiThreadSuite) == 0) {
      suite = PlumeOfx_MultiThreadSuite();
    } else if (strcmp(suite_name, kOfxHWndInteractSuite) == 0) {
      suite = PlumeOfx_HWndInteractSuite();
    }
  }
  if (suite == nullptr && log) {
    log->Write(kPlumeLogCallTrace, L"            *** SUITE %hs v%d NOT SUPPORTED ***", suite_name ? suite_name : "", version);
  }
  return suite;
}
