// The program's calls into the control surfaces. Each does nothing (and
// answers as without surfaces) while no manager exists; the manager exists
// from the frame's creation to the program's exit, and only with the MIDI
// engine. GUI thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "kernel/base/qzmetric.h"
#include "model/services/controlsurfacefeed.h"
#include "skins/surfacebankcolours.h"

class CControlSurface;
struct IControlSurfaceManager;
struct IControlSurfaceModal;

// Creates the manager bound to the frame and starts the view host from the
// folder (the drivers that load on their own). 1 when a manager exists already.
HRESULT ControlSurface_StartViews(HWND frame, const std::wstring& driverFolder);
// Starts the device host on the frame's initialisation-complete message.
HRESULT ControlSurface_StartDevices(const std::wstring& driverFolder);
// Closes both hosts and lets the manager go; the owner of the surfaces first
// records in the preference block whether its devices were on, for the next
// start-up. 0.
int ControlSurface_Shutdown();
// The settings key the drivers keep their own settings under (installed with the frame).
void ControlSurface_SetSettingsKey(HQZMETRIC applicationKey);
// The drivers' saved state under the settings key: written at exit by the
// owner of the surfaces (both hosts), read back after each host started.
HRESULT ControlSurface_SaveDeviceState(HQZMETRIC applicationKey);
HRESULT ControlSurface_RestoreDeviceState(bool viewHost, HQZMETRIC applicationKey);
// The control views open as the frame closes, recorded under the settings
// key; at the next start-up they open again.
HRESULT ControlSurface_RecordOpenViews(HQZMETRIC applicationKey);
HRESULT ControlSurface_ReopenViews(HQZMETRIC applicationKey);
// The folder of drivers beside the program file.
std::wstring ControlSurface_DriverFolder();

// Switches the device-host devices on or off (not when another instance owns them).
HRESULT ControlSurface_Activate(bool on);
// 1 suspends delivery to the open hosts, 0 resumes it.
void ControlSurface_Suspend(bool suspend);
// 1 when the manager exists and this instance owns the surfaces.
int ControlSurface_OwnsDevices();
// ControlSurface_GetDeviceCount, _GetTrackChannelGroup and _GetChannelListAnchor
// are the model's (model/services/controlsurfacefeed.h), asked of the manager through its seam.
// The refresh pass's four words; the drain waits while an undo or redo job runs.
void ControlSurface_OnRefreshFlags(const uint32_t words[4], bool undoRunning);
// The display refresh of every driver (the UI tick while playing).
void ControlSurface_SendRefresh();
// The frame's message 1856.
LRESULT ControlSurface_OnFrameMessage(WPARAM kind, LPARAM payload);
// The View menu: the control views' items after `after`; the mixing console
// command leaves the menu while no view driver is the mixing console.
void ControlSurface_UpdateViewMenu(HMENU menu, UINT after);
// The Options menu's "External Control" item, the devices' switch: put in
// before the separator above Preferences when missing, checked while the
// devices are on, grayed while another instance owns the surfaces.
void ControlSurface_UpdateMenu(HMENU menu);
// The external-control commands: the devices' switch and the views. S_FALSE
// for a command nobody takes.
HRESULT ControlSurface_OnCommand(UINT command);
// The status bar's help for an external-control view command: empty for an
// untitled view, another command, or without control surfaces.
std::wstring ControlSurface_CommandHelp(UINT command);
// The mixing console's view: S_FALSE when no view driver is the mixing console.
HRESULT ControlSurface_ToggleMixingConsole();
// The manager, or null.
CControlSurface* ControlSurface_Manager();

// The manager's side of the program's change and modal-dialog seams
// (controlsurface/controlsurface.h), installed at start-up: they pass what
// they hear to the manager while one exists and drop it otherwise.
IControlSurfaceManager* ControlSurface_ManagerService();
IControlSurfaceModal* ControlSurface_ModalService();
