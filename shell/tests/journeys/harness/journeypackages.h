// What the journeys drag onto the program's windows from the plug-in
// explorer (a video plug-in or an FX package, as its drags carry them) and
// the FX packages they save for it in the store of the program's user.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <string>

#include "kernel/videofx/qzfxpackage.h"
#include "ui/plugindragformat.h"
#include "video/edits/videofxedits.h"

// The plug-in explorer's drag of one video record: a plug-in of the kind
// (by its id) or a package of the chain type (by its name), as the
// program's plug-in drags carry them.
inline IDataObject* VideoDrag(uint32_t recordKind, const wchar_t* id, const wchar_t* name, int32_t kind) {
  PlugInDrag drag;
  PlugInDragItem item{};
  item.record.kind = recordKind;
  item.record.flags = kPlugInDragVideo;
  item.record.plugInClass = kind;
  item.record.memberOf = -1;
  lstrcpynW(item.record.idString, id, kPlugInDragTextChars);
  lstrcpynW(item.record.name, name, kPlugInDragTextChars);
  drag.items.push_back(item);
  return PlugInDrag_CreateDataObject(drag);
}
inline IDataObject* EffectDrag(const wchar_t* id, const wchar_t* name, int32_t kind) {
  return VideoDrag(kPlugInDragPlugIn, id, name, kind);
}
inline IDataObject* PackageDrag(const wchar_t* name) { return VideoDrag(kPlugInDragPackage, L"", name, kFxPackageVideoFilter); }

// FX packages in the store of the program's user, as the chooser's Save As
// writes a video filter package: a chain stream of plug-in entries.
struct JourneyPackages {
  std::wstring folder;
  JourneyPackages() {
    wchar_t appData[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData);
    folder = std::wstring(appData) + L"\\Tavro Raz\\10.0\\FX Packages";
  }
  ~JourneyPackages() {
    for (const wchar_t* name : {kInvertPackage, kDamagedPackage}) DeleteFileW(File(name).c_str());
  }
  std::wstring File(const wchar_t* name) const { return folder + L"\\" + name + kQzFxPackageExtension; }
  bool Exists(const wchar_t* name) const { return GetFileAttributesW(File(name).c_str()) != INVALID_FILE_ATTRIBUTES; }
  // The invert as the chain's only entry (its defaults), or followed by an entry cut short.
  bool Save(const wchar_t* name, bool damaged) const {
    std::string bytes;
    auto word = [&](uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    auto entry = [&](const wchar_t* id) {
      bytes.append(reinterpret_cast<const char*>(&kVideoFxPlumeInstanceGuid), sizeof(GUID));
      const uint32_t length = static_cast<uint32_t>((wcslen(id) + 1) * sizeof(wchar_t));
      word(length);
      bytes.append(reinterpret_cast<const char*>(id), length);
    };
    word(1), word(damaged ? 2 : 1);
    entry(L"{Plume:net.tavro.test.invert}"), word(0);
    if (damaged) {
      entry(L"{Plume:net.tavro.test.subtract}");  // its state's length and the chain's length are missing
    } else {
      bytes.append(8, '\0');
    }
    QZFXPACKAGE package{};
    lstrcpynW(package.folder, folder.c_str(), kQzFxPackagePathChars);
    lstrcpynW(package.name, name, kQzFxPackagePathChars);
    return SUCCEEDED(FXPackage_SavePackageData(bytes.data(), static_cast<uint32_t>(bytes.size()), &package,
                                               kFxPackageVideoFilter));
  }
  static constexpr wchar_t kInvertPackage[] = L"Journey Invert";
  static constexpr wchar_t kDamagedPackage[] = L"Journey Damaged";
};

