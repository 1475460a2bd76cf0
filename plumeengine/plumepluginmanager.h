// CPlumePlugInManager: everything the OpenFX host loads at start-up. It owns
// the plug-in modules, the descriptors (one per plug-in and context) the
// video plug-in list is built from, the scan log and the private text heap,
// and carries the facts about the host that the host property set reports.
// One manager in the process: made by the shell at start-up, scanned once,
// shut down at exit; a second manager after a shutdown starts afresh.
//
// The folder scan loads every module of a folder, splits each plug-in by
// declared context and lists the context descriptors. With a cache file in
// use, a module whose path, size and time match its cache entry is listed
// from the cache without being loaded (its descriptors load on first use),
// and the cache is written anew after a scan that had to load a module.
// Not here yet: the version rules between plug-ins of one identifier.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plumeengine/plumelog.h"
#include "plumeengine/plumeplugincache.h"
#include "plumeengine/plumeplugincatalog.h"

class CPlumeModule;
class CPlumePlugIn;

inline constexpr wchar_t kPlumeScanLogName[] = L"plume_video_grovel_x86.log";
// The render log (the plug-ins the render guard bypassed), beside the scan log.
inline constexpr wchar_t kPlumeRenderLogName[] = L"plume_video_render_x86.log";
inline constexpr wchar_t kPlumeExeFolderPlugIns[] = L"OFX Video Plug-Ins";
inline constexpr wchar_t kPlumeFixedCommonFolder[] = L"C:\\Program Files\\Common Files\\OFX\\Plugins";
inline constexpr int kPlumeLanguageCodeChars = 20;
inline constexpr int kPlumeHostNameChars = 80;
// The developer setting naming the plug-ins whose property calls are logged
// (identifiers separated by ";"): read when the manager is made.
inline constexpr wchar_t kPlumeLoggedPlugInsVariable[] = L"TAVRO_OFX_LOG_PLUGINS";
inline constexpr int kPlumeLoggedPlugInsChars = 4096;

class CPlumePlugInManager final : public IPlumePlugInCatalog {
 public:
  explicit CPlumePlugInManager(HRESULT* hr);
  ~CPlumePlugInManager();
  CPlumePlugInManager(const CPlumePlugInManager&) = delete;
  CPlumePlugInManager& operator=(const CPlumePlugInManager&) = delete;

  void SetLanguageCode(const wchar_t* code);
  void SetHostName(const wchar_t* name, uint32_t major, uint32_t minor);
  void SetMainFrame(void* frame) { main_frame_ = frame; }
  // What puts the main frame into its busy state and out of it while a
  // plug-in's progress dialog is up (start-up sets them; without them
  // nothing is covered).
  void SetFrameBusyCalls(void (*begin)(), void (*end)()) {
    begin_busy_ = begin;
    end_busy_ = end;
  }
  void BeginFrameBusy() const {
    if (begin_busy_ != nullptr) begin_busy_();
  }
  void EndFrameBusy() const {
    if (end_busy_ != nullptr) end_busy_();
  }
  // The identifiers whose property calls go to their logs (the developer
  // setting's when it is set; a later call replaces them).
  HRESULT SetLoggedPlugIns(const wchar_t* identifiers);
  // Reads and writes the cache file at the path (null: the host's data
  // folder); without a call no cache is used.
  void UseCache(const wchar_t* path);
  const std::wstring& CachePath() const { return cache_path_; }
  // Module files loaded since the manager was made (the scan's and first uses' loads).
  int ModuleLoads() const { return module_loads_; }
  void CountModuleLoad() { ++module_loads_; }
  // Whether the last scan wrote the cache file.
  bool CacheWritten() const { return cache_written_; }

  const wchar_t* LanguageCode() const { return language_; }
  const wchar_t* HostName() const { return host_name_; }
  uint32_t HostVersionMajor() const { return version_major_; }
  uint32_t HostVersionMinor() const { return version_minor_; }
  void* MainFrame() const { return main_frame_; }
  // True when the identifier is one of the ";"-separated identifiers to log.
  bool IsLoggedPlugIn(const wchar_t* identifier) const;

  // Scans the folders in their fixed order: "OFX Video Plug-Ins" beside the
  // executable, each part of OFX_PLUGIN_PATH, the common program files
  // folder's "OFX\Plugins" (when it is not the fixed path) and the fixed path.
  HRESULT ScanAll(const wchar_t* executable_path);
  HRESULT BeginScan();
  // 0, or 1 when no scan was running.
  int EndScan();
  // Loads every module of the folder (with subfolders when asked); 1 when the
  // folder does not exist. A module that fails is logged and skipped.
  HRESULT ScanFolder(const wchar_t* folder, bool subfolders);
  HRESULT GetScanLogPath(wchar_t* buffer, int size) const;
  HRESULT GetRenderLogPath(wchar_t* buffer, int size) const;
  int RemovePlugInsOfModule(HMODULE module);
  void Clear();
  void Shutdown();

  int PlugInCount() const { return static_cast<int>(plugins_.size()); }
  CPlumePlugIn* PlugInAt(int index) const;
  int ModuleCount() const { return static_cast<int>(modules_.size()); }
  CPlumeModule* ModuleAt(int index) const;
  CPlumeLog* ScanLog() { return &scan_log_; }
  // The folders the scans visited, in order (for diagnostics and tests).
  const std::vector<std::wstring>& ScannedFolders() const { return scanned_folders_; }

  // IPlumePlugInCatalog
  int Count() const override { return PlugInCount(); }
  CPlumePlugIn* At(int index) const override { return PlugInAt(index); }
  const wchar_t* Identifier(const CPlumePlugIn* plugin) const override;
  PlumeContext Context(const CPlumePlugIn* plugin) const override;
  bool DeclaresUpliftGuid(const CPlumePlugIn* plugin, REFGUID guid) const override;

 private:
  HRESULT ScanPattern(const std::wstring& base, const wchar_t* pattern);
  HRESULT LoadModule(const std::wstring& path, const wchar_t* file_name);
  int SplitContexts(CPlumeModule* module, int index, CPlumePlugIn* multi);
  // The version rule: false (logged) when a listed descriptor of the same
  // identifier and major version has the same or a newer minor version;
  // listed older minors are marked for removal at the end of the pattern.
  bool NewestOfItsMajorVersion(CPlumePlugIn* multi);
  void RemoveOlderVersions();
  void ListFromCache(const PlumeCacheModule& entry, const wchar_t* file_name);

  std::vector<CPlumePlugIn*> plugins_;
  bool scanning_ = false;
  bool shut_down_ = false;
  std::vector<CPlumeModule*> modules_;
  wchar_t language_[kPlumeLanguageCodeChars + 1] = {};
  wchar_t host_name_[kPlumeHostNameChars] = {};
  uint32_t version_major_ = 0;
  uint32_t version_minor_ = 0;
  wchar_t* logged_plugins_ = nullptr;
  CPlumeLog scan_log_;
  void* main_frame_ = nullptr;
  void (*begin_busy_)() = nullptr;
  void (*end_busy_)() = nullptr;
  std::vector<std::wstring> scanned_folders_;
  std::wstring cache_path_;
  CPlumePlugInCache cache_;
  int module_loads_ = 0;
  bool loaded_in_scan_ = false;
  bool older_versions_pending_ = false;
  bool cache_written_ = false;
};
