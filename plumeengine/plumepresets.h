// OpenFX presets: one XML file per preset, named after it. Each descriptor
// (one plug-in in one context) owns a CPlumePresetList that knows two
// folders: the plug-in's own presets beside the module (in "..\Presets",
// then the identifier and the context word; read-only for the user) and the
// user's presets in the documents folder ("OFX Presets", the identifier, the
// context word). Instances share their descriptor's list. Files are written
// with a "." decimal point whatever the user's locale: the numeric locale of
// the writing thread alone is switched for the time of the writing (and of
// the reading), never the process's.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class CPlumePlugIn;
class CPlumePresetList;

class CPlumePreset {
 public:
  CPlumePreset(CPlumePresetList* owner, const wchar_t* name, const wchar_t* path, bool plugin_preset);
  ~CPlumePreset();
  CPlumePreset(const CPlumePreset&) = delete;
  CPlumePreset& operator=(const CPlumePreset&) = delete;

  // Writes the instance's persistent values over this user preset; E_FAIL for a plug-in preset.
  HRESULT Save(CPlumePlugIn* instance, bool with_keys);
  // Applies the file to the instance; E_FAIL when the file did not exist.
  HRESULT Load(CPlumePlugIn* instance);

  CPlumePresetList* owner = nullptr;
  wchar_t* name = nullptr;  // the file name without its extension; private heap
  wchar_t* path = nullptr;  // private heap
  int32_t plugin_preset = 0;
  int32_t file_exists = 0;
};

class CPlumePresetList {
 public:
  // Both folders from the descriptor's module path, identifier and context.
  explicit CPlumePresetList(CPlumePlugIn* descriptor);
  ~CPlumePresetList();
  CPlumePresetList(const CPlumePresetList&) = delete;
  CPlumePresetList& operator=(const CPlumePresetList&) = delete;

  // Other folders (each ends with a backslash); the list is emptied.
  void SetFolders(const wchar_t* plugin_folder, const wchar_t* user_folder);
  // Plug-in presets first, then the user's, each in enumeration order.
  void Rescan();
  int Count() const { return static_cast<int>(presets.size()); }
  CPlumePreset* At(int index) const;
  // First entry whose name equals `name` ignoring case; -1 / null without one.
  int FindIndex(const wchar_t* name) const;
  CPlumePreset* Find(const wchar_t* name) const;
  // A new user preset (its folder made first) written from the instance.
  HRESULT Add(CPlumePlugIn* instance, const wchar_t* name, bool with_keys);
  // E_FAIL out of range or for a plug-in preset; the file is deleted.
  HRESULT Delete(int index);

  std::vector<CPlumePreset*> presets;
  CPlumePlugIn* owner = nullptr;
  wchar_t plugin_folder[MAX_PATH] = {};
  wchar_t user_folder[MAX_PATH] = {};

 private:
  void Clear();
  void AddFolder(const wchar_t* folder, bool plugin_presets);
};

// The context's folder word: "General" for Compositor and General, "Filter",
// "Generator", "Transition", "Retimer", "Paint", "Unknown" otherwise.
const wchar_t* PlumePreset_ContextFolder(int32_t context);
// The file text for the instance's persistent parameters, UTF-8, exactly the writer's layout.
std::string PlumePreset_Text(CPlumePlugIn* instance, bool with_keys);
// Applies a preset file to the instance (needs COM on the thread): the
// document loader's result when the file is not XML, else the walk's.
HRESULT PlumePreset_Read(CPlumePlugIn* instance, const wchar_t* path);
