#include "controlsurface/manager/controlsurfaceentry.h"

#include "controlsurface/channels/channellist.h"
#include "controlsurface/controlsurface.h"
#include "controlsurface/manager/controlsurfacemanager.h"
#include "controlsurface/hostservices/surfacesettings.h"
#include "controlsurface/manager/devicestate.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/changecodes.h"
#include "midi/midiengineobject.h"
#include "model/mixer/audioproperties.h"

namespace {

constexpr uint32_t kPerChannelMark = 1;
constexpr UINT kExternalControlCommand = CMD_EXTERNAL_CONTROL_FIRST;
constexpr wchar_t kExternalControlText[] = L"E&xternal Control";
// The item goes before the toolbar's customisation, or (the Options menu has
// none) before the separator above Preferences.
constexpr UINT kExternalControlBefore = CMD_OPTIONS_CUSTOMIZE_TOOLBAR;
constexpr UINT kExternalControlFallback = CMD_OPTIONS_PREFERENCES;
constexpr int32_t kActiveOnStartup = -1;

CControlSurface* g_surface = nullptr;

// What the rest of the program reaches the manager through.
class ManagerSeams final : public IControlSurfaceManager, public IControlSurfaceModal {
 public:
  void QueueChange(const ControlSurfaceChangeEvent& change, void* object) override {
    if (!g_surface) return;
    if (change.type == kChangeKindObject && change.words[2] == kPerChannelMark && object) {
      QueueMasterChannels(change, object);
      return;
    }
    g_surface->QueueChange(change, object);
  }
  int IsActive() override {
    return g_surface && (g_surface->Flags() & kSurfaceDevicesActive) && !g_surface->IsOwnedElsewhere() ? -1 : 0;
  }
  int DeviceCount() override { return g_surface ? g_surface->GetDeviceCount() : 0; }
  uint32_t TrackChannelGroup(const void* track) override {
    CMPCtrlChannelList* list = g_surface ? g_surface->ChannelList() : nullptr;
    return list && g_surface->GetDeviceCount() > 0 ? list->AssignmentOf(track) : 0;
  }
  void* ChannelListAnchor() override {
    CMPCtrlChannelList* list = g_surface ? g_surface->ChannelList() : nullptr;
    return list ? list->Anchor() : nullptr;
  }
  void RebuildInputChannels() override {
    if (CMPCtrlChannelList* list = g_surface ? g_surface->ChannelList() : nullptr) list->RebuildInputChannels(true);
  }
  void ModalDialog(int open, int second) override {
    if (g_surface) g_surface->SetModalDialog(open != 0, second != 0);
  }

 private:
  // A change of some channels of the surround master: one change for each of
  // its pairs the channels touch (all of them for -1, else the first).
  static void QueueMasterChannels(const ControlSurfaceChangeEvent& change, void* object) {
    QZPROJECT* project = App_CurrentProject;
    if (!project || object != Project_GetMasterBus(project) || Project_GetMasterBusMode(project) != kMasterModeSurround)
      return;
    const uint32_t channels = change.words[1];
    CMPCtrlChannelList* list = g_surface->ChannelList();
    if (!list) return;
    for (int p = 0; p < 4; ++p) {
      const void* entry = list->PairEntry(p);
      const uint32_t mask = list->PairMask(p);
      if (channels != 0xFFFFFFFFu && !(mask & channels)) continue;
      ControlSurfaceChangeEvent pair{kChangeKindObject, change.scope, change.mask, {ChannelList_HandleOf(entry)}};
      g_surface->QueueChange(pair, const_cast<void*>(entry));
      if (channels != 0xFFFFFFFFu) return;
    }
  }
};
ManagerSeams g_seams;

HRESULT EnsureManager(HWND frame) {
  if (g_surface) return S_FALSE;
  if (!MIDIEngine_Get()) return S_FALSE;  // the surfaces live beside the MIDI engine
  CControlSurface* made = nullptr;
  const HRESULT hr = CControlSurface::Create(frame, &made);
  if (FAILED(hr)) return hr;
  g_surface = made;
  return S_OK;
}

}  // namespace

std::wstring ControlSurface_DriverFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return L"";
  std::wstring folder(path, length);
  const size_t slash = folder.find_last_of(L"\\/");
  folder = slash == std::wstring::npos ? L"" : folder.substr(0, slash + 1);
  return folder + kSurfaceDriverFolder + L"\\";
}

HRESULT ControlSurface_StartViews(HWND frame, const std::wstring& driverFolder) {
  if (g_surface) return 1;
  const HRESULT made = EnsureManager(frame);
  if (made != S_OK) return FAILED(made) ? made : 1;
  HRESULT hr = g_surface->CreateViewHost(driverFolder);
  if (hr != S_OK) return hr;
  hr = g_surface->LoadViewDrivers();
  if (FAILED(hr)) return hr;
  g_surface->OpenViewHost();
  g_surface->ActivateViews(true);
  return S_OK;
}

HRESULT ControlSurface_StartDevices(const std::wstring& driverFolder) {
  HRESULT hr = EnsureManager(nullptr);
  if (FAILED(hr)) return hr;
  if (!g_surface) return E_UNEXPECTED;
  hr = g_surface->CreateDeviceHost(driverFolder);
  if (FAILED(hr)) return hr;
  if (!g_surface->IsOwnedElsewhere()) g_surface->OpenDeviceHost();
  return S_OK;
}

int ControlSurface_Shutdown() {
  if (!g_surface) return 0;
  CControlSurface* surface = g_surface;
  if (!surface->IsOwnedElsewhere()) {
    g_appPrefs.externalControlActiveOnStartup = (surface->Flags() & kSurfaceDevicesActive) ? kActiveOnStartup : 0;
    surface->ActivateDevices(false);
    surface->CloseDeviceHost();
  }
  surface->ActivateViews(false);
  surface->CloseViewHost();
  g_surface = nullptr;
  surface->TearDown();
  surface->Release();
  return 0;
}

void ControlSurface_SetSettingsKey(HQZMETRIC applicationKey) { SurfaceSettings_SetKey(applicationKey); }

HRESULT ControlSurface_SaveDeviceState(HQZMETRIC applicationKey) {
  if (!g_surface || g_surface->IsOwnedElsewhere()) return S_FALSE;
  const HRESULT devices = SurfaceState_Save(g_surface, kSurfaceStateDevices, applicationKey);
  const HRESULT views = SurfaceState_Save(g_surface, kSurfaceStateViews, applicationKey);
  return FAILED(devices) ? devices : views;
}

HRESULT ControlSurface_RestoreDeviceState(bool viewHost, HQZMETRIC applicationKey) {
  if (!g_surface) return S_FALSE;
  if (!viewHost && g_surface->IsOwnedElsewhere()) return S_FALSE;
  return SurfaceState_Restore(g_surface, viewHost ? kSurfaceStateViews : kSurfaceStateDevices, applicationKey);
}

HRESULT ControlSurface_RecordOpenViews(HQZMETRIC applicationKey) {
  return g_surface ? SurfaceState_RecordOpenViews(g_surface, applicationKey) : S_FALSE;
}

HRESULT ControlSurface_ReopenViews(HQZMETRIC applicationKey) {
  return g_surface ? SurfaceState_ReopenViews(g_surface, applicationKey) : S_FALSE;
}

HRESULT ControlSurface_Activate(bool on) {
  if (!g_surface || g_surface->IsOwnedElsewhere()) return 1;
  g_surface->ActivateDevices(on);
  return 1;
}

void ControlSurface_Suspend(bool suspend) {
  if (g_surface) g_surface->Suspend(suspend);
}

int ControlSurface_OwnsDevices() { return g_surface && !g_surface->IsOwnedElsewhere() ? 1 : 0; }

void ControlSurface_OnRefreshFlags(const uint32_t words[4], bool undoRunning) {
  if (g_surface) g_surface->OnRefreshFlags(words, undoRunning);
}

void ControlSurface_SendRefresh() {
  if (!g_surface) return;
  const SurfaceDriverMessage message = SurfaceMessage_Make(kSurfaceMsgDisplayRefresh);
  g_surface->BroadcastToDevices(message);
  g_surface->BroadcastToViews(message);
}

LRESULT ControlSurface_OnFrameMessage(WPARAM kind, LPARAM payload) {
  return g_surface ? g_surface->OnFrameMessage(kind, payload) : ControlSurface_RunFrameRequest(kind, payload);
}

CControlSurface* ControlSurface_Manager() { return g_surface; }

void ControlSurface_UpdateViewMenu(HMENU menu, UINT after) {
  if (!menu) return;
  if (g_surface) g_surface->Views()->BuildMenu(menu, after);
  if (!g_surface || !g_surface->Views()->HasMixingConsole()) DeleteMenu(menu, CMD_VIEW_MIX_CONSOLE, MF_BYCOMMAND);
}

void ControlSurface_UpdateMenu(HMENU menu) {
  if (!menu || !g_surface) return;
  if (GetMenuState(menu, kExternalControlCommand, MF_BYCOMMAND) == static_cast<UINT>(-1)) {
    int at = -1;
    bool separatorFirst = false;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      const UINT id = GetMenuItemID(menu, i);
      if (id == kExternalControlBefore) {
        at = i;
        separatorFirst = true;
        break;
      }
      if (id == kExternalControlFallback) at = i > 0 && GetMenuItemID(menu, i - 1) == 0 ? i - 1 : i;
    }
    InsertMenuW(menu, static_cast<UINT>(at), MF_BYPOSITION | MF_STRING, kExternalControlCommand, kExternalControlText);
    if (separatorFirst) InsertMenuW(menu, static_cast<UINT>(at + 1), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  }
  const bool elsewhere = g_surface->IsOwnedElsewhere() != 0;
  EnableMenuItem(menu, kExternalControlCommand, MF_BYCOMMAND | (elsewhere ? MF_GRAYED : MF_ENABLED));
  if (elsewhere) return;
  const bool on = (g_surface->Flags() & kSurfaceDevicesActive) != 0;
  CheckMenuItem(menu, kExternalControlCommand, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

HRESULT ControlSurface_OnCommand(UINT command) {
  if (!g_surface) return S_FALSE;
  if (command == CMD_EXTERNAL_CONTROL_FIRST) {
    if (g_surface->IsOwnedElsewhere()) return S_FALSE;
    return g_surface->ActivateDevices(!(g_surface->Flags() & kSurfaceDevicesActive));
  }
  return command == CMD_VIEW_MIX_CONSOLE ? S_FALSE : g_surface->Views()->OnCommand(command);
}

std::wstring ControlSurface_CommandHelp(UINT command) {
  return g_surface ? g_surface->Views()->CommandHelp(command) : std::wstring();
}

HRESULT ControlSurface_ToggleMixingConsole() {
  if (!g_surface || !g_surface->Views()->HasMixingConsole()) return S_FALSE;
  return g_surface->Views()->OnCommand(CMD_VIEW_MIX_CONSOLE);
}

IControlSurfaceManager* ControlSurface_ManagerService() { return &g_seams; }
IControlSurfaceModal* ControlSurface_ModalService() { return &g_seams; }
