// The control-surface manager: the one object through which the program
// talks to control-surface drivers. It owns two driver hosts (the devices
// the user configured, and the drivers that load on their own to offer
// control views), the channel list the drivers see the mixer through, and
// the pending change list, which it delivers to the drivers in the idle
// refresh pass. Only the first running instance owns the surfaces (a named
// shared-memory marker says which). GUI thread, apart from the queue.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <memory>
#include <string>
#include <vector>

#include "controlsurface/channels/channellist.h"
#include "controlsurface/feed/changequeue.h"
#include "controlsurface/functions/functionlist.h"
#include "controlsurface/hostservices/hostservices.h"
#include "controlsurface/views/controlviews.h"
#include "controlsurface/host/surfacedriverhost.h"


// {C0F3C22F-D7C0-486F-A911-AC5D08146A73}
inline constexpr IID IID_IQZControlSurface = {0xC0F3C22F, 0xD7C0, 0x486F, {0xA9, 0x11, 0xAC, 0x5D, 0x08, 0x14, 0x6A, 0x73}};

// Manager flags.
enum : uint32_t {
  kSurfaceInitialised = 0x1,
  kSurfaceDeviceHostOpen = 0x4,
  kSurfaceViewHostOpen = 0x8,
  kSurfaceDevicesActive = 0x10,
  kSurfaceViewsActive = 0x20,
  kSurfaceModalOpen = 0x40,
  kSurfaceDeviceHostClosed = 0x80,
  kSurfaceViewHostClosed = 0x100,
  kSurfaceOwnedElsewhere = 0x400,
  kSurfaceModalSecond = 0x800,
  kSurfaceFeedHeld = 0x4000,
};
constexpr uint32_t kSurfaceBothHostsClosed = kSurfaceDeviceHostClosed | kSurfaceViewHostClosed;

// The most devices the user configures.
constexpr int kSurfaceMaxDevices = 6;
// The folder of driver DLLs beside the program.
constexpr wchar_t kSurfaceDriverFolder[] = L"External Control Drivers";
// The marker of the instance that owns the surfaces.
constexpr wchar_t kSurfaceInstanceMarker[] = L"Ulvo.External.Control";

// One device of a host.
struct ControlDeviceRecord {
  int slot;
  SurfaceDriverClass driver;
  int instance;  // the host's plug-in
};

class CControlSurface final : public IUnknown, private IControlViewDevices, private ISurfaceDeviceIndex {
 public:
  // A manager bound to the frame that takes its deferred work (null: none).
  static HRESULT Create(HWND frame, CControlSurface** out);

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // The change feed.
  HRESULT QueueChange(const ControlSurfaceChangeEvent& change, void* object);
  void DrainPending();
  void Deliver(const PendingChange& change);
  bool PassesChannelFilter(const PendingChange& change);
  HRESULT BroadcastToDevices(const SurfaceDriverMessage& message);
  HRESULT BroadcastToViews(const SurfaceDriverMessage& message);
  // The refresh pass's words: refresh events, then the drain.
  void OnRefreshFlags(const uint32_t words[4], bool undoRunning);
  size_t PendingCount() { return queue_.PendingCount(); }

  // Hosts. The folder is scanned once per host; tests give their own.
  HRESULT CreateDeviceHost(const std::wstring& folder);
  HRESULT CreateViewHost(const std::wstring& folder);
  SurfaceDriverHost* DeviceHost() { return deviceHost_.get(); }
  SurfaceDriverHost* ViewHost() { return viewHost_.get(); }
  HRESULT LoadViewDrivers();
  HRESULT OpenDeviceHost();
  HRESULT OpenViewHost();
  HRESULT CloseDeviceHost();
  HRESULT CloseViewHost();
  HRESULT ActivateDevices(bool on);
  HRESULT ActivateViews(bool on);
  void Suspend(bool suspend);
  void SetModalDialog(bool open, bool second);

  // Devices of the device host.
  int GetDeviceCount() const { return static_cast<int>(devices_.size()); }
  int GetMaxDevices() const { return kSurfaceMaxDevices; }
  HRESULT AddDevice(REFCLSID clsid);
  HRESULT RemoveDevice(int index);
  const ControlDeviceRecord* GetDevice(int index) const;
  int GetViewDeviceCount() const { return static_cast<int>(viewDevices_.size()); }
  const ControlDeviceRecord* GetViewDevice(int index) const {
    return index >= 0 && index < GetViewDeviceCount() ? &viewDevices_[static_cast<size_t>(index)] : nullptr;
  }
  // The control views of the view drivers.
  ControlViews* Views() { return &views_; }

  // 1 when another instance owns the surfaces (sticky once seen).
  int IsOwnedElsewhere();
  bool OwnsDevices() { return !IsOwnedElsewhere(); }

  uint32_t Flags() const { return flags_; }
  CMPCtrlChannelList* ChannelList() const { return channelList_; }
  CMPCtrlFunctionList* FunctionList() const { return functionList_; }
  CSurfaceHostServices* HostServices() const { return hostServices_; }
  HWND Frame() const { return frame_; }
  // The frame's message 1856.
  LRESULT OnFrameMessage(WPARAM kind, LPARAM payload);
  // Ends the manager's life: hosts closed, drivers destroyed, marker let go.
  void TearDown();

 private:
  CControlSurface() = default;
  ~CControlSurface();
  // Destroys a device's driver once it hears MIDI no more.
  void DestroyDevicePlugin(int instance);
  int ViewDeviceCount() override { return viewHost_ ? GetViewDeviceCount() : 0; }
  const SurfaceDriverClass* ViewDeviceClass(int device) override {
    const ControlDeviceRecord* record = GetViewDevice(device);
    return record ? &record->driver : nullptr;
  }
  IUnknown* ViewDeviceDriver(int device) override {
    const ControlDeviceRecord* record = GetViewDevice(device);
    return record && viewHost_ ? viewHost_->GetPlugin(record->instance) : nullptr;
  }
  HWND ViewOwner() override { return frame_; }
  int DeviceCount() override { return GetDeviceCount(); }
  int DeviceIndexOf(const GUID& driver) override;
  void TellViews(const GUID& message, uint32_t param0) override;
  HRESULT Init(HWND frame);
  void CreateInstanceMarker();
  void ReleaseInstanceMarker();
  HRESULT Broadcast(SurfaceDriverHost* host, const SurfaceDriverMessage& message);

  ULONG refs_ = 0;
  uint32_t flags_ = kSurfaceBothHostsClosed;
  HWND frame_ = nullptr;
  HANDLE marker_ = nullptr;
  void* markerView_ = nullptr;
  std::unique_ptr<SurfaceDriverHost> deviceHost_;
  std::unique_ptr<SurfaceDriverHost> viewHost_;
  std::vector<ControlDeviceRecord> devices_;
  std::vector<ControlDeviceRecord> viewDevices_;
  ChangeQueue queue_;
  CMPCtrlChannelList* channelList_ = nullptr;
  CMPCtrlFunctionList* functionList_ = nullptr;
  CSurfaceHostServices* hostServices_ = nullptr;
  ControlViews views_{this};
};

// The drivers' requests the frame carries out (message 1856, kinds 2 to 8);
// they run, and their copies are freed, with or without a manager.
LRESULT ControlSurface_RunFrameRequest(WPARAM kind, LPARAM payload);

// A zero-filled message with the id and the two parameters.
SurfaceDriverMessage SurfaceMessage_Make(const GUID& id, uint32_t param0 = 0, uint32_t param1 = 0);
