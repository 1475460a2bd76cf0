// Window layouts: named window sets kept as ".TavroWindowLayout" files, ten
// user slots (their paths in the settings store), the selected slot, the two
// built-in layouts beside the program, the layouts menu and its commands.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "kernel/vocabulary/commandids.h"
#include "shell/layouts/windowset.h"

struct FrameContext;

constexpr int kLayoutSlotCount = 10;
constexpr int kLayoutBuiltInCount = 2;
constexpr int kLayoutSlotPathMetric = 10941;  // 10941 to 10950
constexpr int kLastWindowLayoutMetric = 10938;
constexpr int kLastSaveLayoutAsDirMetric = 10939;
constexpr int kLastOrganizeLayoutsDirMetric = 10940;
constexpr UINT kLayoutCommandSaveSlotFirst = CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_0;
constexpr UINT kLayoutCommandLoadSlotFirst = CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_0;
constexpr UINT kLayoutCommandBuiltInFirst = CMD_VIEW_WINDOW_LAYOUTS_LOAD_AUDIO_MIXING;
constexpr UINT kLayoutCommandBuiltInLast = CMD_VIEW_WINDOW_LAYOUTS_BUILT_IN_LAST;
constexpr UINT kLayoutCommandOrganize = CMD_VIEW_WINDOW_LAYOUTS_ORGANIZE;
constexpr UINT kLayoutCommandSaveCurrent = CMD_VIEW_WINDOW_LAYOUTS_SAVE_CURRENT;
constexpr UINT kLayoutCommandSaveAs = CMD_VIEW_WINDOW_LAYOUTS_SAVE_AS;
constexpr UINT kLayoutCommandLoadDefault = CMD_VIEW_WINDOW_LAYOUTS_LOAD_DEFAULT;
constexpr UINT kLayoutCommandReloadSelected = CMD_VIEW_WINDOW_LAYOUTS_RELOAD_SELECTED;

// Message strings.
constexpr UINT kLayoutStringFileNotFound = 33177;
constexpr UINT kLayoutStringNotSaved = 33178;
constexpr UINT kLayoutStringInvalidName = 33179;
constexpr UINT kLayoutStringEmptySlot = 33182;
constexpr UINT kLayoutStringOlderVersion = 33225;  // a text id, not a command
constexpr UINT kLayoutStringNewerVersion = 33226;
constexpr UINT kLayoutStringOverwrite = 33229;
constexpr UINT kLayoutStringDetails = 1888;
constexpr UINT kLayoutStringBuiltInFirst = 44781;

extern const wchar_t kLayoutFileExtension[];  // "TavroWindowLayout"

int WindowLayouts_SlotCount();
// The slot's file, empty for an empty slot or a slot number out of range.
std::wstring WindowLayouts_GetSlotPath(int n);
HRESULT WindowLayouts_SetSlotPath(int n, const wchar_t* path);
// The selected slot ("Last Window Layout"), -1 for none.
int WindowLayouts_GetSelected();
void WindowLayouts_SetSelected(int n);
// The folder of new layouts: "Last Save Layout As Dir", filled when empty.
std::wstring WindowLayouts_GetSaveFolder();

int WindowLayouts_BuiltInCount();
bool WindowLayouts_GetBuiltInPath(int n, wchar_t* buffer, int capacity);

// A layout file: its version, the work area it was written on, and the
// record (up to size bytes; recordSize the stored size).
HRESULT WindowLayouts_ReadFile(const wchar_t* path, int32_t* version, int32_t* width, int32_t* height, void* record,
                               DWORD size, DWORD* recordSize);
HRESULT WindowLayouts_GetFileVersion(const wchar_t* path, int32_t* version);
HRESULT WindowLayouts_ReadSlot(int n, void* record, DWORD size, DWORD* recordSize);
HRESULT WindowLayouts_GetSlotVersion(int n, int32_t* version);
HRESULT WindowLayouts_WriteSlot(int n, const void* record, DWORD size);

// Reads and converts a layout file, scaled from its work area when scale is set.
HRESULT Frame_ReadLayoutFile(WindowSet* set, const wchar_t* path, bool scale);
HRESULT Frame_LoadLayoutFile(FrameContext* context, const wchar_t* path, bool scale);
// E_UNEXPECTED for slot 10 or more, 1 for an empty slot, else the load's result.
HRESULT Frame_LoadLayoutSlot(FrameContext* context, int slot);
// E_UNEXPECTED for slot 10 or more, 0 when the user declines or the write failed.
HRESULT Frame_SaveLayoutSlot(FrameContext* context, int slot);
// True when the current arrangement differs from the slot's saved set.
bool Frame_IsLayoutSlotChanged(FrameContext* context, int slot);
// 0 after a message for the errors the user can act on, else the error.
HRESULT Frame_ReportLayoutError(const wchar_t* path, HRESULT error);

// The layouts popup before it opens.
void WindowLayouts_FillBuiltInMenu(FrameContext* context, HMENU menu);
void WindowLayouts_FillUserMenu(FrameContext* context, HMENU menu);
