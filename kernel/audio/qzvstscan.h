// The VST half of the audio plug-in list: the 64-bit VST 2 effects of the
// VST folders, each registered as a plug-in class (capability VST, and
// automatable when it has parameters) whose instances own an effect of their
// own (kernel/audio/qzvstprocessor.h). A module that is no VST effect, an
// instrument, or an effect that fails to load is left out and named in the
// plug-in log.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/audio/qzaudiofx.h"

// The VST flag of the scan.
constexpr DWORD QZVSTLIST_SCAN = 0;
constexpr DWORD QZVSTLIST_RESCAN = 1;  // the same: the scan keeps no cache to renew
constexpr DWORD QZVSTLIST_SKIP = 4;

// The folders the scan walks (their sub-folders too), separated by ';'.
void QzVst_SetFolders(const wchar_t* folders);
std::wstring QzVst_GetFolders();
// The folders of such a list, empty entries and spaces at the ends dropped.
std::vector<std::wstring> QzVst_SplitFolders(const wchar_t* folders);

// The class id of an effect: a GUID made from its unique id and name, the
// same for the same plug-in on every scan.
CLSID QzVst_ClassId(int32_t uniqueId, const wchar_t* name);

// Registers the class of the effect in the module at `path` (what a fresh
// load of it tells). S_FALSE for an instrument (left out); a failure for a
// module that is no effect.
HRESULT QzVst_RegisterModule(const wchar_t* path);

// Adds the effects of the folders to the audio plug-in list (replacing the
// classes of an earlier VST scan). `rescan` and `progress` may be null;
// nothing is scanned with QZVSTLIST_SKIP. The number registered in `count`
// (may be null). S_OK.
HRESULT QzPlugIn_AddVstPlugIns(BOOL* rescan, DWORD vstFlag, IUnknown* progress, DWORD timeout, DWORD reserved,
                               int* count = nullptr);
// Unregisters the classes the VST scan registered.
void QzPlugIn_FreeVstPlugIns();
