#include "plumeengine/plumepluginmanager.h"

#include <shlobj.h>

#include <cwchar>
#include <cwctype>

#include "plumeengine/plumeheap.h"
#include "plumeengine/plumeofxmodule.h"
#include "plumeengine/plumeplugin.h"

namespace {

// The per-user, per-version folder of the scan log and the cache file.
std::wstring HostDataFolder() {
  wchar_t local[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, local))) {
    GetTempPathW(MAX_PATH, local);
  }
  std::wstring folder(local);
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  folder += L"Tavro";
  CreateDirectoryW(folder.c_str(), nullptr);
  folder += L"\\10.0";
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder + L"\\";
}

bool EndsWithNoCase(const std::wstring& text, const wchar_t* suffix) {
  const size_t n = wcslen(suffix);
  return text.size() >= n && _wcsicmp(text.c_str() + text.size() - n, suffix) == 0;
}

struct ContextSplit {
  uint32_t declared;
  PlumeContext context;
  const wchar_t* line;
};

const ContextSplit kSplits[] = {
    {kPlumeSupportsGenerator, kPlumeContextGenerator, L"      -- Creating Generator"},
    {kPlumeSupportsFilter, kPlumeContextFilter, L"      -- Creating Filter"},
    {kPlumeSupportsTransition, kPlumeContextTransition, L"      -- Creating Transition"},
    {kPlumeSupportsPaint, kPlumeContextPaint, L"      -- Creating Paint"},
    {kPlumeSupportsGeneral, kPlumeContextGeneral, L"      -- Creating General"},
    {kPlumeSupportsRetimer, kPlumeContextRetimer, L"      -- Creating Retimer"},
};

}  // namespace

CPlumePlugInManager::CPlumePlugInManager(HRESULT* hr) {
  *hr = S_OK;
  if (!PlumeHeap_Create()) {
    *hr = HRESULT_FROM_WIN32(GetLastError());
    if (SUCCEEDED(*hr)) *hr = E_OUTOFMEMORY;
    return;
  }
  wchar_t path[MAX_PATH] = {};
  if (SUCCEEDED(GetScanLogPath(path, MAX_PATH))) {
    DeleteFileW(path);
    scan_log_.Open(path, kPlumeScanLogMode, kPlumeScanLogSize);
  }
  std::vector<wchar_t> logged(kPlumeLoggedPlugInsChars, L'\0');
  const DWORD length = GetEnvironmentVariableW(kPlumeLoggedPlugInsVariable, logged.data(), kPlumeLoggedPlugInsChars);
  if (length > 0 && length < static_cast<DWORD>(kPlumeLoggedPlugInsChars)) SetLoggedPlugIns(logged.data());
  plugins_.reserve(64);
  modules_.reserve(32);
}

CPlumePlugInManager::~CPlumePlugInManager() { Shutdown(); }

void CPlumePlugInManager::SetLanguageCode(const wchar_t* code) {
  wcsncpy(language_, code != nullptr ? code : L"", kPlumeLanguageCodeChars);
  language_[kPlumeLanguageCodeChars] = L'\0';
}

void CPlumePlugInManager::SetHostName(const wchar_t* name, uint32_t major, uint32_t minor) {
  wcsncpy(host_name_, name != nullptr ? name : L"", kPlumeHostNameChars - 1);
  host_name_[kPlumeHostNameChars - 1] = L'\0';
  version_major_ = major;
  version_minor_ = minor;
}

HRESULT CPlumePlugInManager::SetLoggedPlugIns(const wchar_t* identifiers) {
  PlumeHeap_ReplaceString(&logged_plugins_, identifiers);
  return (identifiers != nullptr && logged_plugins_ == nullptr) ? E_OUTOFMEMORY : S_OK;
}

bool CPlumePlugInManager::IsLoggedPlugIn(const wchar_t* identifier) const {
  if (logged_plugins_ == nullptr || identifier == nullptr || *identifier == L'\0') return false;
  const size_t length = wcslen(identifier);
  for (const wchar_t* part = logged_plugins_; *part != L'\0';) {
    const wchar_t* end = wcschr(part, L';');
    const size_t n = end != nullptr ? static_cast<size_t>(end - part) : wcslen(part);
    if (n == length && wcsncmp(part, identifier, n) == 0) return true;
    if (end == nullptr) break;
    part = end + 1;
  }
  return false;
}

HRESULT CPlumePlugInManager::GetScanLogPath(wchar_t* buffer, int size) const {
  const std::wstring path = HostDataFolder() + kPlumeScanLogName;
  if (buffer == nullptr || size <= static_cast<int>(path.size())) return E_INVALIDARG;
  wcscpy(buffer, path.c_str());
  return S_OK;
}

HRESULT CPlumePlugInManager::GetRenderLogPath(wchar_t* buffer, int size) const {
  const std::wstring path = HostDataFolder() + kPlumeRenderLogName;
  if (buffer == nullptr || size <= static_cast<int>(path.size())) return E_INVALIDARG;
  wcscpy(buffer, path.c_str());
  return S_OK;
}

void CPlumePlugInManager::UseCache(const wchar_t* path) {
  cache_path_ = path != nullptr ? std::wstring(path) : HostDataFolder() + kPlumeCacheName;
}

HRESULT CPlumePlugInManager::BeginScan() {
  scanning_ = true;
  loaded_in_scan_ = false;
  cache_written_ = false;
  cache_.Clear();
  scan_log_.Write(0, L"**** Grovelling PLUME/OFX video plug-ins ****");
  scan_log_.Write(0, L"Phase 1 - Enumerating dlls");
  if (!cache_path_.empty()) {
    const HRESULT read = cache_.Read(cache_path_.c_str());
    scan_log_.Write(0, read == S_OK ? L"Plug-in cache %s: %d modules" : L"Plug-in cache %s not used (missing or damaged)",
                    cache_path_.c_str(), static_cast<int>(cache_.Modules().size()));
  }
  return S_OK;
}

int CPlumePlugInManager::EndScan() {
  if (!scanning_) return 1;
  scan_log_.Write(0, L"Phase 1 - Complete");
  if (!cache_path_.empty() && loaded_in_scan_) {
    const HRESULT written = CPlumePlugInCache::Write(cache_path_.c_str(), CPlumePlugInCache::Image(plugins_));
    cache_written_ = SUCCEEDED(written);
    scan_log_.Write(0, L"Plug-in cache written, hr=%08x", static_cast<unsigned>(written));
  }
  cache_.Clear();
  scanning_ = false;
  return 0;
}

void CPlumePlugInManager::ListFromCache(const PlumeCacheModule& entry, const wchar_t* file_name) {
  auto* module = new CPlumeModule(entry.path.c_str(), &scan_log_);
  modules_.push_back(module);
  for (const PlumeCacheRecord& record : entry.records) {
    HRESULT hr = S_OK;
    auto* d = new CPlumePlugIn(module, record.entry_index, nullptr, this, static_cast<PlumeContext>(record.context),
                               &scan_log_, &hr);
    if (d->binding != nullptr) {
      d->binding->version_major = record.version_major;
      d->binding->version_minor = record.version_minor;
      PlumeHeap_ReplaceString(&d->binding->identifier, record.identifier.c_str());
    }
    d->SetLabel(record.label.c_str());
    d->SetGrouping(record.grouping.c_str());
    if (!record.description.empty()) d->SetDescription(record.description.c_str());
    d->supported_pixel_depths = record.pixel_depths;
    d->capabilities = record.capabilities;
    d->render_thread_safety = record.thread_safety;
    d->uplift_count = record.uplift_count;
    for (int i = 0; i < kPlumeMaxUpliftGuids; ++i) d->uplift_guids[i] = record.uplift[i];
    d->compatible = 1;
    d->scan_log = nullptr;
    plugins_.push_back(d);
  }
  scan_log_.Write(0, L"    ****Listed %d plug-ins of %s from the cache", static_cast<int>(entry.records.size()), file_name);
}

HRESULT CPlumePlugInManager::ScanAll(const wchar_t* executable_path) {
  HRESULT hr = BeginScan();
  if (FAILED(hr)) return hr;
  std::wstring exe(executable_path != nullptr ? executable_path : L"");
  const size_t slash = exe.find_last_of(L"\\/");
  const std::wstring beside = (slash != std::wstring::npos ? exe.substr(0, slash + 1) : std::wstring()) + kPlumeExeFolderPlugIns;
  hr = ScanFolder(beside.c_str(), true);
  if (SUCCEEDED(hr)) {
    wchar_t value[4096] = {};
    const DWORD length = GetEnvironmentVariableW(L"OFX_PLUGIN_PATH", value, 4096);
    if (length > 0 && length < 4096) {
      std::wstring rest(value);
      size_t start = 0;
      while (SUCCEEDED(hr) && start <= rest.size()) {
        const size_t end = rest.find(L';', start);
        const std::wstring part = rest.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!part.empty()) hr = ScanFolder(part.c_str(), true);
        if (end == std::wstring::npos) break;
        start = end + 1;
      }
    }
  }
  if (SUCCEEDED(hr)) {
    wchar_t common[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, 0, common))) {
      const std::wstring folder = std::wstring(common) + L"\\OFX\\Plugins";
      if (wcscmp(folder.c_str(), kPlumeFixedCommonFolder) != 0) hr = ScanFolder(folder.c_str(), true);
    }
  }
  if (SUCCEEDED(hr)) hr = ScanFolder(kPlumeFixedCommonFolder, true);
  EndScan();
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CPlumePlugInManager::ScanFolder(const wchar_t* folder, bool subfolders) {
  scanned_folders_.emplace_back(folder);
  std::wstring base(folder);
  if (!base.empty() && base.back() != L'\\') base += L'\\';
  const DWORD attributes = GetFileAttributesW(base.c_str());
  // A missing folder is skipped without a word.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return S_FALSE;
  scan_log_.Write(0, L"Enumerating folder %s", folder);
  ScanPattern(base, L"*.DLL");
  ScanPattern(base, L"*.OFX");
  if (!subfolders) return S_OK;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((base + L"*.*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return S_OK;
  std::vector<std::wstring> folders;
  do {
    const std::wstring name(found.cFileName);
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name == L"." || name == L".." || name[0] == L'@') continue;
    // A bundle holds its binaries for this processor under Contents.
    folders.push_back(EndsWithNoCase(name, L".ofx.bundle") ? base + name + L"\\Contents\\Win64" : base + name);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  for (const std::wstring& sub : folders) {
    scan_log_.Write(0, L"");
    scan_log_.Write(0, L"    Recursive Search %s", sub.c_str() + sub.find_last_of(L'\\') + 1);
    ScanFolder(sub.c_str(), true);
  }
  return S_OK;
}

HRESULT CPlumePlugInManager::ScanPattern(const std::wstring& base, const wchar_t* pattern) {
  const int before = PlugInCount();
  scan_log_.Write(0, L"");
  scan_log_.Write(0, L"----------------------------------------------------------------------------");
  scan_log_.Write(0, L"Find modules with extension %s", pattern + 1);
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((base + pattern).c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    std::vector<std::wstring> files;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && found.cFileName[0] != L'@' &&
          EndsWithNoCase(found.cFileName, pattern + 1)) {
        files.emplace_back(found.cFileName);
      }
    } while (FindNextFileW(find, &found));
    FindClose(find);
    for (const std::wstring& name : files) {
      scan_log_.Write(0, L"");
      // A module that cannot be loaded ends this pattern in this folder.
      if (FAILED(LoadModule(base + name, name.c_str()))) break;
    }
  }
  scan_log_.Write(0, L"");
  scan_log_.Write(0, L"Total compatible plug-ins found in folder: %d", PlugInCount() - before);
  scan_log_.Write(0, L"");
  if (older_versions_pending_) {
    RemoveOlderVersions();
    older_versions_pending_ = false;
  }
  return S_OK;
}

HRESULT CPlumePlugInManager::LoadModule(const std::wstring& path, const wchar_t* file_name) {
  if (const PlumeCacheModule* entry = cache_.FindValid(path.c_str())) {
    scan_log_.Write(0, L"    Load from Cache %s", path.c_str());
    ListFromCache(*entry, file_name);
    return S_OK;
  }
  scan_log_.Write(0, L"    Loading %s", file_name);
  auto* module = new CPlumeModule(path.c_str(), &scan_log_);
  loaded_in_scan_ = true;
  ++module_loads_;
  HRESULT hr = module->Load();
  if (FAILED(hr)) {
    delete module;
    return hr;
  }
  modules_.push_back(module);
  int found = 0;
  for (int ix = 0; ix < module->plugin_count; ++ix) {
    HRESULT made_hr = S_OK;
    auto* multi = new CPlumePlugIn(module, ix, nullptr, this, kPlumeContextMultiple, &scan_log_, &made_hr);
    if (made_hr != S_OK) {
      delete multi;
      scan_log_.Write(0, L"    ****CAN'T CREATE PLUG-IN ix=%d, hr=%08x", ix, static_cast<unsigned>(made_hr));
      continue;
    }
    if (multi->binding != nullptr && multi->context_count > 0) {
      scan_log_.Write(0, L"    --- Breaking %d contexts into separate instances", multi->context_count);
      found += SplitContexts(module, ix, multi);
      delete multi;
    } else {
      multi->scan_log = nullptr;
      plugins_.push_back(multi);
      ++found;
    }
  }
  if (found > 0) {
    scan_log_.Write(0, L"    ****Found %d compatible plug-ins in %s", found, file_name);
  } else {
    scan_log_.Write(0, L"    ****FAILED TO FIND ANY COMPATIBLE PLUG-INS IN %s", file_name);
  }
  return S_OK;
}

bool CPlumePlugInManager::NewestOfItsMajorVersion(CPlumePlugIn* multi) {
  uint32_t major = 0;
  uint32_t minor = 0;
  multi->GetVersion(&major, &minor);
  const wchar_t* id = multi->GetIdentifier();
  for (CPlumePlugIn* listed : plugins_) {
    const wchar_t* other = listed->GetIdentifier();
    if (id == nullptr || other == nullptr || wcscmp(id, other) != 0) continue;
    uint32_t listed_major = 0;
    uint32_t listed_minor = 0;
    listed->GetVersion(&listed_major, &listed_minor);
    if (listed_major != major) continue;  // both majors stay listed
    if (listed_minor >= minor) {
      scan_log_.Write(0, L"    **** Same version or better of plugin already exists, dumping...");
      return false;
    }
    scan_log_.Write(0, L"    **** Older version of plugin already exists, mark for delete...");
    listed->scan_state |= kPlumeScanOlderVersion;
    older_versions_pending_ = true;
  }
  return true;
}

void CPlumePlugInManager::RemoveOlderVersions() {
  for (int i = PlugInCount() - 1; i >= 0; --i) {
    CPlumePlugIn* listed = plugins_[static_cast<size_t>(i)];
    if ((listed->scan_state & kPlumeScanOlderVersion) == 0) continue;
    plugins_.erase(plugins_.begin() + i);
    delete listed;
  }
}

int CPlumePlugInManager::SplitContexts(CPlumeModule* module, int index, CPlumePlugIn* multi) {
  int added = 0;
  if (!NewestOfItsMajorVersion(multi)) return 0;
  for (const ContextSplit& split : kSplits) {
    if (!(multi->supported_contexts & split.declared)) continue;
    scan_log_.Write(0, split.line);
    HRESULT hr = S_OK;
    auto* one = new CPlumePlugIn(module, index, multi->binding, this, split.context, &scan_log_, &hr);
    if (hr == S_OK) hr = one->CopyDescriptorFrom(multi);
    if (hr != S_OK) {
      scan_log_.Write(0, L"      **** %s context refused, hr=%08x", PlumeContext_Name(split.context), static_cast<unsigned>(hr));
      delete one;
      continue;
    }
    // Each context's own log gets the dumps.
    one->LogDumpPlugInInfo(one->plugin_log);
    one->LogDumpPlugInParams(one->plugin_log);
    one->scan_log = nullptr;
    plugins_.push_back(one);
    ++added;
  }
  return added;
}

int CPlumePlugInManager::RemovePlugInsOfModule(HMODULE module) {
  int removed = 0;
  for (int i = PlugInCount() - 1; i >= 0; --i) {
    if (plugins_[static_cast<size_t>(i)]->IsFromModule(module)) {
      delete plugins_[static_cast<size_t>(i)];
      plugins_.erase(plugins_.begin() + i);
      ++removed;
    }
  }
  return removed;
}

void CPlumePlugInManager::Clear() {
  scanning_ = false;
  for (int i = ModuleCount() - 1; i >= 0; --i) {
    CPlumeModule* module = modules_[static_cast<size_t>(i)];
    RemovePlugInsOfModule(module->handle);
    delete module;
  }
  modules_.clear();
  // Descriptors whose module was never loaded (cache) or is gone.
  for (int i = PlugInCount() - 1; i >= 0; --i) delete plugins_[static_cast<size_t>(i)];
  plugins_.clear();
}

void CPlumePlugInManager::Shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  Clear();
  scan_log_.Close();
  PlumeHeap_FreeString(&logged_plugins_);
  PlumeHeap_Destroy();
}

CPlumePlugIn* CPlumePlugInManager::PlugInAt(int index) const {
  return (index >= 0 && index < PlugInCount()) ? plugins_[static_cast<size_t>(index)] : nullptr;
}

CPlumeModule* CPlumePlugInManager::ModuleAt(int index) const {
  return (index >= 0 && index < ModuleCount()) ? modules_[static_cast<size_t>(index)] : nullptr;
}

const wchar_t* CPlumePlugInManager::Identifier(const CPlumePlugIn* plugin) const {
  return plugin != nullptr ? plugin->GetIdentifier() : L"";
}

PlumeContext CPlumePlugInManager::Context(const CPlumePlugIn* plugin) const {
  return plugin != nullptr ? static_cast<PlumeContext>(plugin->context) : kPlumeContextMultiple;
}

bool CPlumePlugInManager::DeclaresUpliftGuid(const CPlumePlugIn* plugin, REFGUID guid) const {
  return plugin != nullptr && plugin->HasUpliftGuid(guid);
}
