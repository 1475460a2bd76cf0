// The Explorer pane: the host window around the explorer control, filling
// the shell's Explorer tool window. It hands the control the program's
// extension list and file filter, keeps its view between sessions, answers
// every notification (summary texts, opening and adding files, previews,
// menus, drags out of the pane as files, renames with side files, delete
// checks) and refreshes the view when the program writes a file.
#pragma once

#include <windows.h>
#include <dbt.h>

#include <string>
#include <vector>

#include "kernel/base/qzmetric.h"
#include "kernel/ui/qzmenuchooser.h"

struct IExpStorage;
struct QZPROJECT;

extern const wchar_t kExplorerHostClassName[];  // "Tavro.ExplorerHost"
constexpr int kExplorerStateMetric = 1102;
constexpr int kExplorerFavoritesMetric = 1103;
constexpr int kExplorerRecentMetric = 1104;
constexpr UINT IDS_EXPLORER_TITLE = 16528;
constexpr int kExplorerControlId = 1206;

// What the pane asks of the program above it: opening files as projects or
// media as the frame does, dragging them out.
struct IExplorerHostActions {
  // Opens the files (projects, media) as the open list does.
  virtual HRESULT OpenFiles(const wchar_t* const* paths, int count) = 0;
  // Drags the files out of the pane (as files, by OLE drag and drop).
  virtual void DragFiles(const std::vector<std::wstring>& paths) = 0;
  // The control that has the keyboard (null: none), so that the program's keys reach it.
  virtual void SetModelessDialog(HWND) {}

 protected:
  ~IExplorerHostActions() = default;
};

bool ExplorerPane_RegisterClasses(HINSTANCE instance);
// The program-wide file-system storage the pane's control browses (held with
// a reference; null releases it). Without one no pane is made.
void Explorer_SetStorage(IExpStorage* storage);
IExpStorage* Explorer_GetStorage();
// The host window inside `parent` (the tool window), with the project whose
// media list files are added to.
HWND ExplorerPane_Create(HWND parent, QZPROJECT* project, IExplorerHostActions* actions, HQZMETRIC settings);
// The open host window and its control, or null.
HWND ExplorerPane_Window();
HWND ExplorerPane_Control();
void ExplorerPane_SetProject(QZPROJECT* project);
// A command of the Explorer's own key list (a key the user bound there, typed
// while the Explorer has the focus): the Explorer's take of it on its
// selection, as its item menu runs it: Delete deletes the selected items,
// Open in Audio Editor opens those with sound (nothing while a project is
// among them, where the menu greys the item). False for a command the
// Explorer has no take of (it is the frame's then).
bool ExplorerPane_RunBoundCommand(UINT command);
// What chooses from the pane's context menus in place of the user (tests);
// null takes it back; returns the one it replaces.
IQzMenuChooser* ExplorerPane_InstallMenuChooser(IQzMenuChooser* chooser);

// A file was written (a save, a render, a recording): the view refreshes the
// folder that holds it when forced, or when the preference "Explorer Auto
// Refresh" is on (a network path only with "Refresh network drive if
// auto-refresh on" too). GUI thread only.
void Explorer_NotifyFileWritten(const wchar_t* path, BOOL force);
// The frame's WM_DEVICECHANGE: removable media arrived or went; the view
// reads the drives again under "Refresh Explorer on Media Change".
void Explorer_OnDeviceChange(UINT event, const DEV_BROADCAST_HDR* header);
// 0 only while the control is disabled by an operation of its own.
BOOL Explorer_IsEnabled();
// Saves the view state and recent folders (the session ends).
void Explorer_SaveState();
// The view commands of a menu checked from the control's state.
void Explorer_CheckViewMenu(HWND control, HMENU menu);
// 1 when the command is one of the control's own (and was sent to it).
int Explorer_ExecuteCommand(HWND control, UINT command);
// The tooltip of a toolbar command, empty for others.
const wchar_t* Explorer_GetToolTipText(UINT command);
