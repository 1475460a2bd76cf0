// The program's two plug-in lists: the kernel's audio plug-in list (the
// registered classes, with their capability bits) and the table of DirectX
// Transform video plug-ins, filtered before anything lists it. Start-up
// builds them, the preferences rebuild them, shutdown lets them go.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "kernel/audio/qzaudiofx.h"
#include "kernel/base/qzlist.h"

// A record of the audio plug-in list (the kernel's node of a class).
using AudioPlugInRecord = QZPLUGINNODE;

// Ids the video list never offers (withheld), and those a newer plug-in replaced.
BOOL PlugIn_IsWithheldId(const CLSID& id);
BOOL PlugIn_IsSupersededId(const CLSID& id);
// Whether the class is one of the two legacy plug-ins whose names get the legacy prefix.
BOOL PlugIn_IsLegacyId(const CLSID& id);

// Drops withheld and superseded entries from a table of DirectX video
// plug-ins (QZVIDEOFILTERRECORD) and gives the legacy ones their prefix.
void VideoDxList_Filter(tQZLIST* table);

// The splash texts of the two scans.
constexpr UINT kPlugInListsDirectXText = 44673;
constexpr UINT kPlugInListsVstText = 44674;
// Shows a splash text (a string id) while the lists are built.
typedef void (*PlugInListsStatus)(UINT text);
// The splash status of the builds from now on (null: none shown).
void PlugInLists_SetStatus(PlugInListsStatus status);

// Builds both lists; 1. Start-up passes its skip and rescan flags. The
// audio list holds the DirectX audio plug-ins unless skipDirectX is set,
// then the VST effects of the stored VST folders unless skipVst is set.
int PlugInLists_Init(BOOL skipDirectX, BOOL rescan, BOOL skipVst, BOOL vstRescan);
// The VST folders (separated by ';') kept in the plug-in tree's settings
// key: read, and stored (a failure when there is no key).
std::wstring PlugInLists_StoredVstFolders();
HRESULT PlugInLists_StoreVstFolders(const wchar_t* folders);
// Rebuilds both lists as after a reset (DirectX and VST plug-ins scanned),
// refreshes an open Plug-In Manager and tells the control surfaces that the
// audio and video plug-in lists changed; 1.
int PlugInLists_Rescan();
int PlugInLists_Free();

// The audio plug-in records in list order (the registered classes).
int AudioPlugInList_Count();
const AudioPlugInRecord* AudioPlugInList_At(int index);
// The record of a class, or null.
const AudioPlugInRecord* AudioPlugInList_Find(const CLSID& id);
