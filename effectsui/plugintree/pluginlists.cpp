#include "effectsui/plugintree/pluginlists.h"

#include <cwchar>

#include "effectsui/plugintree/pluginexplorer.h"
#include "effectsui/plugintree/pluginnames.h"
#include "kernel/audio/qzdmoscan.h"
#include "kernel/audio/qzvstscan.h"
#include "kernel/base/qzmetric.h"
#include "kernel/vocabulary/changecodes.h"
#include "effectsui/plugintree/plugintreenode.h"
#include "kernel/videofx/qzvideofilters.h"
#include "model/services/controlsurfacefeed.h"

namespace {

// {60614701-04FF-41A7-9EE4-4019163D6224}, {B95592D6-8A2E-11D2-95F4-00C04F8EDC2D}
const CLSID kLegacyIds[] = {
    {0x60614701, 0x04ff, 0x41a7, {0x9e, 0xe4, 0x40, 0x19, 0x16, 0x3d, 0x62, 0x24}},
    {0xb95592d6, 0x8a2e, 0x11d2, {0x95, 0xf4, 0x00, 0xc0, 0x4f, 0x8e, 0xdc, 0x2d}},
};
// {EF2E7A99-D7AF-41BC-AE9A-B1F91BD1DF8B}, {B3A9F74B-1A34-4279-BC6B-98655D002767}
const CLSID kWithheldIds[] = {
    {0xef2e7a99, 0xd7af, 0x41bc, {0xae, 0x9a, 0xb1, 0xf9, 0x1b, 0xd1, 0xdf, 0x8b}},
    {0xb3a9f74b, 0x1a34, 0x4279, {0xbc, 0x6b, 0x98, 0x65, 0x5d, 0x00, 0x27, 0x67}},
};
// Old ids whose plug-ins a newer one replaced (the old id first, the new beside it).
const CLSID kSupersededIds[][2] = {
    {{0x5b934f21, 0x5251, 0x11d2, {0x95, 0xcc, 0x00, 0xc0, 0x4f, 0x8e, 0xdc, 0x2d}},
     {0xa6c9ef42, 0x1467, 0x47be, {0x8d, 0xff, 0x0f, 0xc2, 0xfe, 0xc0, 0x75, 0x02}}},
};

template <size_t N>
bool Among(const CLSID (&ids)[N], const CLSID& id) {
  for (const CLSID& one : ids)
    if (IsEqualCLSID(one, id)) return true;
  return false;
}

bool Offered(const AudioPlugInRecord* record) {
  return record && !record->positionFilter;  // position filters are no plug-ins
}

}  // namespace

BOOL PlugIn_IsWithheldId(const CLSID& id) { return Among(kWithheldIds, id); }
BOOL PlugIn_IsLegacyId(const CLSID& id) { return Among(kLegacyIds, id); }

BOOL PlugIn_IsSupersededId(const CLSID& id) {
  for (const auto& row : kSupersededIds)
    if (IsEqualCLSID(row[0], id)) return TRUE;
  return FALSE;
}

void VideoDxList_Filter(tQZLIST* table) {
  if (!table) return;
  for (int i = 0; i < table->count;) {
    auto* record = QzList_Item<QZVIDEOFILTERRECORD>(table, i);
    if (PlugIn_IsSupersededId(record->clsid) || PlugIn_IsWithheldId(record->clsid)) {
      QzList_DeleteList(table, i, 1, 0);
      continue;  // the next entry moved into this place
    }
    if (PlugIn_IsLegacyId(record->clsid)) {
      const wchar_t* rest = record->name;
      PlugInName_StripMaker(record->name, &rest);
      wchar_t named[kQzVideoFilterNameChars];
      swprintf(named, kQzVideoFilterNameChars, L"%ls %ls", PlugInName_LegacyPrefix(), rest);
      lstrcpynW(record->name, named, kQzVideoFilterNameChars);
    }
    ++i;
  }
}

namespace {

// The splash status of the build under way (null without a splash).
PlugInListsStatus g_status = nullptr;

void ShowStatus(UINT text) {
  if (g_status) g_status(text);
}

// The time the kernel's VST scan is given (ms).
constexpr DWORD kVstScanTimeout = 10000;

// The masks of a plug-in list change the control surfaces are told of: the
// list bit with the audio or the video list's bit (as a driver names a list
// in an effect walk's filter).
constexpr uint32_t kSurfaceAudioListChanged = 0x1002;
constexpr uint32_t kSurfaceVideoListChanged = 0x1008;

}  // namespace

void PlugInLists_SetStatus(PlugInListsStatus status) { g_status = status; }

namespace {


// The most characters of the stored VST folder list.
constexpr int kVstFoldersChars = 4096;

// The kernel's VST scan over the stored folders, with its flag word.
void AddVstPlugIns(BOOL rescan, DWORD vstFlag) {
  QzVst_SetFolders(PlugInLists_StoredVstFolders().c_str());
  ShowStatus(kPlugInListsVstText);
  BOOL rescanValue = rescan;
  QzPlugIn_AddVstPlugIns(&rescanValue, vstFlag, nullptr, kVstScanTimeout, 0);
}

}  // namespace

std::wstring PlugInLists_StoredVstFolders() {
  QZMETRICKEY* key = PlugInTree_SettingsKey();
  if (!key) return {};
  std::wstring text(kVstFoldersChars, L'\0');
  if (FAILED(QzGetMetricStringEx(key, kPlugInMetricVstFolders, text.data(), kVstFoldersChars, L""))) return {};
  text.resize(wcslen(text.c_str()));
  return text;
}

HRESULT PlugInLists_StoreVstFolders(const wchar_t* folders) {
  QZMETRICKEY* key = PlugInTree_SettingsKey();
  if (!key) return E_UNEXPECTED;
  return QzSetMetricString(key, kPlugInMetricVstFolders, folders ? folders : L"");
}

// The audio list is the kernel's registry of classes: the scans add the
// DirectX audio plug-ins and the VST effects to the classes the program
// registers itself. The video plug-in host filters the DirectX video table
// as it reads it (start-up installs the filter), so the video list needs
// nothing here.
int PlugInLists_Init(BOOL skipDirectX, BOOL rescan, BOOL skipVst, BOOL vstRescan) {
  const DWORD flags = skipDirectX ? QZPLUGINLIST_SKIP_DIRECTX : rescan ? QZPLUGINLIST_RESCAN : QZPLUGINLIST_SCAN;
  ShowStatus(kPlugInListsDirectXText);
  BOOL rescanValue = rescan;
  QzPlugIn_CreateList(&rescanValue, flags, nullptr, 0);
  AddVstPlugIns(rescanValue, skipVst ? QZVSTLIST_SKIP : vstRescan ? QZVSTLIST_RESCAN : QZVSTLIST_SCAN);
  return 1;
}

int PlugInLists_Free() {
  QzPlugIn_FreeVstPlugIns();
  QzPlugIn_FreeList();
  return 1;
}

int PlugInLists_Rescan() {
  PlugInLists_Free();
  BOOL rescan = FALSE;
  QzPlugIn_CreateList(&rescan, QZPLUGINLIST_SCAN, nullptr, 0);
  AddVstPlugIns(rescan, QZVSTLIST_SCAN);
  if (PlugInExplorer* manager = PlugInExplorer_Manager()) PlugInExplorer_Refresh(manager);
  // A surface offering the lists for insertion walks them again.
  ControlSurface_NotifyChange(kChangeKindFxChain, kChangeScopeFxChain, kSurfaceAudioListChanged, nullptr);
  ControlSurface_NotifyChange(kChangeKindFxChain, kChangeScopeFxChain, kSurfaceVideoListChanged, nullptr);
  return 1;
}

int AudioPlugInList_Count() {
  int offered = 0;
  for (int i = 0, n = QzPlugIn_GetNodeCount(); i < n; ++i) offered += Offered(QzPlugIn_GetNodeAt(i)) ? 1 : 0;
  return offered;
}

const AudioPlugInRecord* AudioPlugInList_At(int index) {
  for (int i = 0, n = QzPlugIn_GetNodeCount(), seen = 0; i < n; ++i) {
    const AudioPlugInRecord* record = QzPlugIn_GetNodeAt(i);
    if (!Offered(record)) continue;
    if (seen++ == index) return record;
  }
  return nullptr;
}

const AudioPlugInRecord* AudioPlugInList_Find(const CLSID& id) {
  const AudioPlugInRecord* record = QzPlugIn_FindNode(id);
  return Offered(record) ? record : nullptr;
}
