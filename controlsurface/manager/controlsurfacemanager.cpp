#include "controlsurface/manager/controlsurfacemanager.h"

#include <new>

#include "controlsurface/channels/channellist.h"
#include "controlsurface/hostservices/surfacemidiinput.h"
#include "controlsurface/hostservices/surfaceportclaims.h"
#include "kernel/vocabulary/changecodes.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/services/transport.h"

namespace {

constexpr uint32_t kActivateOn = 2;
constexpr uint32_t kModalOpenBit = 0x1;
constexpr uint32_t kModalSecondBits = 0x30;
constexpr uint32_t kViewsHearActivation = 0x10;
constexpr DWORD kMarkerBytes = 4;

// Refresh-word bits the refresh pass turns into events (the project word).
constexpr uint32_t kRefreshWordEventPosition = 0x80;
constexpr uint32_t kRefreshWordEventContent = 0x08;
constexpr uint32_t kRefreshWordProjectCreated = 0x20000000;
// The UI word's transport-options bit.
constexpr uint32_t kRefreshWordTransportOptions = 0x2000;
constexpr uint32_t kScopeUntitledProject = 1;
constexpr uint32_t kScopeTitledProject = 4;

bool IsObjectChange(int type) { return type >= kChangeKindObject && type <= 7; }

}  // namespace

SurfaceDriverMessage SurfaceMessage_Make(const GUID& id, uint32_t param0, uint32_t param1) {
  SurfaceDriverMessage message;
  ZeroMemory(&message, sizeof message);
  message.id = id;
  message.param0 = param0;
  message.param1 = param1;
  return message;
}

HRESULT CControlSurface::Create(HWND frame, CControlSurface** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* manager = new (std::nothrow) CControlSurface;
  if (!manager) return E_OUTOFMEMORY;
  const HRESULT hr = manager->Init(frame);
  if (FAILED(hr)) {
    manager->TearDown();
    delete manager;
    return hr;
  }
  manager->AddRef();
  *out = manager;
  return S_OK;
}

HRESULT CControlSurface::Init(HWND frame) {
  frame_ = frame;
  HRESULT hr = ChannelList_Create(frame, &channelList_);
  if (FAILED(hr)) return hr;
  channelList_->SetDevices(this);
  hr = CMPCtrlFunctionList::Create(frame, &functionList_);
  if (FAILED(hr)) return hr;
  hr = CSurfaceHostServices::Create(frame, this, &hostServices_);
  if (FAILED(hr)) return hr;
  CreateInstanceMarker();
  flags_ |= kSurfaceInitialised;
  return S_OK;
}

CControlSurface::~CControlSurface() { TearDown(); }

STDMETHODIMP CControlSurface::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IQZControlSurface)) {
    *out = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  if (IsEqualIID(iid, IID_IMPCtrlChannelList) && channelList_) return channelList_->QueryInterface(iid, out);
  if (IsEqualIID(iid, IID_IMPControlFunctionList) && functionList_) return functionList_->QueryInterface(iid, out);
  if (IsEqualIID(iid, IID_IOMPSClient) && hostServices_) return hostServices_->QueryInterface(iid, out);
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CControlSurface::AddRef() { return ++refs_; }

STDMETHODIMP_(ULONG) CControlSurface::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// --- the change feed --------------------------------------------------------

HRESULT CControlSurface::QueueChange(const ControlSurfaceChangeEvent& change, void* object) {
  if ((flags_ & kSurfaceBothHostsClosed) == kSurfaceBothHostsClosed || (flags_ & kSurfaceFeedHeld)) return S_FALSE;
  const PendingChange pending{change, object};
  if (change.type == kChangeKindMidi) {
    Deliver(pending);  // drivers reopen their ports before anything else
    return S_OK;
  }
  return queue_.Queue(pending, ChangeQueue_RuleOf(change)) ? S_OK : E_OUTOFMEMORY;
}

void CControlSurface::DrainPending() {
  std::unique_ptr<PendingChanges> list = queue_.TakeAll();
  if (!list) return;
  AddRef();  // a driver may end the program's hold on the manager
  for (const PendingChange& change : *list) Deliver(change);
  Release();
}

void CControlSurface::OnRefreshFlags(const uint32_t words[4], bool undoRunning) {
  const uint32_t project = words[REFRESH_WORD_PROJECT];
  auto append = [this](int type, uint32_t scope) {
    ControlSurfaceChangeEvent change{type, scope, 0, {}};
    QueueChange(change, nullptr);
  };
  if (project & kRefreshWordEventPosition) append(kChangeKindRefreshPass, 0);
  if ((project & kRefreshWordEventContent) && !(project & kRefreshWordProjectCreated)) append(kChangeKindHostState, 0);
  if (project & kRefreshWordProjectCreated)
    append(kChangeKindHostState, ChannelList_IsProjectUntitled() ? kScopeUntitledProject : kScopeTitledProject);
  if (words[REFRESH_WORD_UI] & kRefreshWordTransportOptions) append(kChangeKindTransportOptions, 0);
  if ((project & kRefreshSurfaceChangesPending) && !undoRunning) DrainPending();
}

bool CControlSurface::PassesChannelFilter(const PendingChange& pending) {
  if (!channelList_) return false;
  const ControlSurfaceChangeEvent& c = pending.change;
  switch (c.type) {
    case 1: case 2: case 3: case 8: case 9: case 10: case 11: case 12: case 13: case 15: case 16: case 17:
      return true;
    default:
      break;
  }
  if (!(flags_ & (kSurfaceDevicesActive | kSurfaceViewsActive))) return false;
  if (!IsObjectChange(c.type) && c.type != 14) return false;
  const uint32_t word = c.words[0] ? c.words[0] : c.words[1];
  if (!word) {
    if (c.type == kChangeKindFxChain) return (c.scope & kChangeScopeFxChain) || (c.mask & 0x1000);
    return false;
  }
  return channelList_->Recognises(word);
}

void CControlSurface::Deliver(const PendingChange& pending) {
  const ControlSurfaceChangeEvent& c = pending.change;
  if ((flags_ & kSurfaceBothHostsClosed) == kSurfaceBothHostsClosed) return;
  if (!(c.scope & kChangeScopeRemoved) && !PassesChannelFilter(pending)) return;
  const bool toDevices = (flags_ & kSurfaceDevicesActive) != 0;
  const bool toViews = (flags_ & kSurfaceViewsActive) != 0;
  auto send = [&](const SurfaceDriverMessage& message) {
    if (toDevices) BroadcastToDevices(message);
    if (toViews) BroadcastToViews(message);
  };
  switch (c.type) {
    case kChangeKindProject:
    case kChangeKindLayout:
    case kChangeKindMidi: {
      const SurfaceDriverMessage message =
          SurfaceMessage_Make(c.type == kChangeKindMidi ? kSurfaceMsgMidiPortsChanged : kSurfaceMsgProjectChanged);
      if (!(flags_ & kSurfaceDeviceHostClosed)) BroadcastToDevices(message);
      if (!(flags_ & kSurfaceViewHostClosed)) BroadcastToViews(message);
      return;
    }
    default:
      break;
  }
  if (!toDevices && !toViews) return;
  switch (c.type) {
    case kChangeKindTransport:
      send(SurfaceMessage_Make(kSurfaceMsgTransportState, 0, TransportClient_IsPlaying() ? 1 : 0));
      return;
    case kChangeKindHostState: send(SurfaceMessage_Make(kSurfaceMsgStateChanged, c.scope, c.mask)); return;
    case kChangeKindTransportOptions: send(SurfaceMessage_Make(kSurfaceMsgTransportOptions, c.scope, c.mask)); return;
    case kChangeKindPreview: send(SurfaceMessage_Make(kSurfaceMsgPreviewSettings, c.scope, c.mask)); return;
    case 14: send(SurfaceMessage_Make(kSurfaceMsgType14, c.scope, c.mask)); return;
    case kChangeKindRefreshPass: send(SurfaceMessage_Make(kSurfaceMsgRefreshPass, c.scope, c.mask)); return;
    case 9:
    case kChangeKindPosition: {
      // The time rides in words 1 (low) and 2 (high).
      const int64_t time = static_cast<int64_t>(static_cast<uint64_t>(c.words[1]) | (static_cast<uint64_t>(c.words[2]) << 32));
      if (toDevices && deviceHost_) deviceHost_->SendTime(time);
      if (toViews && viewHost_) viewHost_->SendTime(time);
      return;
    }
    case kChangeKindPreferences:
      if (toViews) BroadcastToViews(SurfaceMessage_Make(kSurfaceMsgPreferencesChanged, c.scope, c.mask));
      return;
    default:
      break;
  }
  if (IsObjectChange(c.type)) {
    SurfaceDriverMessage message = SurfaceMessage_Make(kSurfaceMsgObjectChanged, c.scope, c.mask);
    message.kind = static_cast<uint32_t>(c.type - 3);
    for (int i = 0; i < 4; ++i) {
      message.even[i] = c.words[2 * i];
      message.odd[i] = c.words[2 * i + 1];
    }
    send(message);
  }
}

HRESULT CControlSurface::Broadcast(SurfaceDriverHost* host, const SurfaceDriverMessage& message) {
  if (!host) return S_FALSE;
  AddRef();
  const HRESULT hr = host->SendMessage(message);
  Release();
  return hr;
}

HRESULT CControlSurface::BroadcastToDevices(const SurfaceDriverMessage& message) {
  return Broadcast(deviceHost_.get(), message);
}

HRESULT CControlSurface::BroadcastToViews(const SurfaceDriverMessage& message) {
  return Broadcast(viewHost_.get(), message);
}

void CControlSurface::TellViews(const GUID& message, uint32_t param0) {
  BroadcastToViews(SurfaceMessage_Make(message, param0));
}

// --- hosts --------------------------------------------------------------------

HRESULT CControlSurface::CreateDeviceHost(const std::wstring& folder) {
  if (deviceHost_) return S_FALSE;
  auto host = std::unique_ptr<SurfaceDriverHost>(new (std::nothrow) SurfaceDriverHost);
  if (!host) return E_OUTOFMEMORY;
  host->SetClient(this);
  // A driver that faults in its MIDI input is left out by the host.
  host->SetInputHooks({&SurfaceMidiInput_HasFaulted, &SurfaceMidiInput_ForgetDriver});
  HRESULT hr = host->LoadFolder(folder);
  if (FAILED(hr)) return hr;
  // The devices hear the MIDI of the ports they claim.
  hr = SurfaceMidiInput_Register();
  if (FAILED(hr)) return hr;
  deviceHost_ = std::move(host);
  return S_OK;
}

void CControlSurface::DestroyDevicePlugin(int instance) {
  if (!deviceHost_) return;
  if (IUnknown* driver = deviceHost_->GetPlugin(instance)) {
    SurfaceMidiInput_RemoveDriver(driver);
    driver->Release();
  }
  deviceHost_->DestroyPlugin(instance);
}

HRESULT CControlSurface::CreateViewHost(const std::wstring& folder) {
  if (viewHost_) return S_FALSE;
  auto host = std::unique_ptr<SurfaceDriverHost>(new (std::nothrow) SurfaceDriverHost);
  if (!host) return E_OUTOFMEMORY;
  host->SetClient(this);
  const HRESULT hr = host->LoadFolder(folder);
  if (FAILED(hr)) return hr;
  viewHost_ = std::move(host);
  return S_OK;
}

HRESULT CControlSurface::LoadViewDrivers() {
  if (!viewHost_) return E_UNEXPECTED;
  for (const SurfaceDriverClass& entry : viewHost_->AutoLoadClasses()) {
    int instance = 0;
    if (FAILED(viewHost_->CreatePlugin(entry.clsid, &instance))) continue;  // logged by the host
    try {
      viewDevices_.push_back({static_cast<int>(viewDevices_.size()), entry, instance});
    } catch (const std::bad_alloc&) {
      viewHost_->DestroyPlugin(instance);
      return E_OUTOFMEMORY;
    }
  }
  return S_OK;
}

HRESULT CControlSurface::OpenDeviceHost() {
  const HRESULT hr = BroadcastToDevices(SurfaceMessage_Make(kSurfaceMsgHostOpen, 1));
  flags_ = (flags_ & ~kSurfaceDeviceHostClosed) | kSurfaceDeviceHostOpen;
  return hr;
}

HRESULT CControlSurface::OpenViewHost() {
  const HRESULT hr = BroadcastToViews(SurfaceMessage_Make(kSurfaceMsgHostOpen, 1));
  flags_ = (flags_ & ~kSurfaceViewHostClosed) | kSurfaceViewHostOpen;
  return hr;
}

HRESULT CControlSurface::CloseDeviceHost() {
  const bool wasOpen = (flags_ & kSurfaceDeviceHostOpen) != 0;
  flags_ = (flags_ & ~kSurfaceDeviceHostOpen) | kSurfaceDeviceHostClosed;
  return wasOpen ? BroadcastToDevices(SurfaceMessage_Make(kSurfaceMsgHostOpen, 0)) : S_FALSE;
}

HRESULT CControlSurface::CloseViewHost() {
  const bool wasOpen = (flags_ & kSurfaceViewHostOpen) != 0;
  flags_ = (flags_ & ~kSurfaceViewHostOpen) | kSurfaceViewHostClosed;
  return wasOpen ? BroadcastToViews(SurfaceMessage_Make(kSurfaceMsgHostOpen, 0)) : S_FALSE;
}

HRESULT CControlSurface::ActivateDevices(bool on) {
  if (!(flags_ & kSurfaceDeviceHostOpen)) return S_FALSE;
  if (!(flags_ & kSurfaceDevicesActive) && !on) return S_FALSE;
  const HRESULT hr = BroadcastToDevices(SurfaceMessage_Make(kSurfaceMsgActivate, on ? kActivateOn : 0));
  flags_ = on ? (flags_ | kSurfaceDevicesActive) : (flags_ & ~kSurfaceDevicesActive);
  if (flags_ & kSurfaceViewsActive)
    BroadcastToViews(SurfaceMessage_Make(kSurfaceMsgPreferencesChanged, 0, kViewsHearActivation));
  return hr;
}

HRESULT CControlSurface::ActivateViews(bool on) {
  if (!(flags_ & kSurfaceViewHostOpen)) return S_FALSE;
  if (!(flags_ & kSurfaceViewsActive) && !on) return S_FALSE;
  const HRESULT hr = BroadcastToViews(SurfaceMessage_Make(kSurfaceMsgActivate, on ? kActivateOn : 0));
  flags_ = on ? (flags_ | kSurfaceViewsActive) : (flags_ & ~kSurfaceViewsActive);
  return hr;
}

void CControlSurface::Suspend(bool suspend) {
  auto setBit = [this, suspend](uint32_t bit) { flags_ = suspend ? (flags_ | bit) : (flags_ & ~bit); };
  if (flags_ & kSurfaceDeviceHostOpen) setBit(kSurfaceDeviceHostClosed);
  if ((flags_ & kSurfaceViewHostOpen) && viewHost_) setBit(kSurfaceViewHostClosed);
}

void CControlSurface::SetModalDialog(bool open, bool second) {
  if (!(flags_ & kSurfaceDeviceHostOpen)) return;
  if (open == ((flags_ & kSurfaceModalOpen) != 0)) return;
  const SurfaceDriverMessage message =
      SurfaceMessage_Make(kSurfaceMsgModalDialog, (second ? kModalSecondBits : 0) + (open ? kModalOpenBit : 0));
  BroadcastToDevices(message);
  BroadcastToViews(message);
  if (open) {
    flags_ |= kSurfaceModalOpen;
    flags_ = second ? (flags_ | kSurfaceModalSecond) : (flags_ & ~kSurfaceModalSecond);
  } else {
    flags_ &= ~(kSurfaceModalOpen | kSurfaceModalSecond);
  }
}

// --- devices --------------------------------------------------------------------

HRESULT CControlSurface::AddDevice(REFCLSID clsid) {
  if (!deviceHost_) return E_UNEXPECTED;
  if (GetDeviceCount() >= kSurfaceMaxDevices) return S_FALSE;
  ControlDeviceRecord record{GetDeviceCount(), {}, 0};
  HRESULT hr = deviceHost_->FindPluginClass(clsid, &record.driver);
  if (FAILED(hr)) return hr;
  record.driver.flags &= ~kSurfaceDriverAutoLoad;
  hr = deviceHost_->CreatePlugin(clsid, &record.instance);
  if (FAILED(hr)) return hr;
  try {
    devices_.push_back(record);
  } catch (const std::bad_alloc&) {
    deviceHost_->DestroyPlugin(record.instance);
    return E_OUTOFMEMORY;
  }
  if (IUnknown* driver = deviceHost_->GetPlugin(record.instance)) {
    SurfaceMidiInput_AddDriver(driver);  // a driver without MIDI input is a device all the same
    driver->Release();
  }
  if (flags_ & kSurfaceDeviceHostOpen)
    return BroadcastToDevices(SurfaceMessage_Make(kSurfaceMsgHostOpen, (flags_ & kSurfaceDeviceHostClosed) ? 0 : 1));
  return S_OK;
}

HRESULT CControlSurface::RemoveDevice(int index) {
  if (index < 0 || index >= GetDeviceCount()) return S_FALSE;
  DestroyDevicePlugin(devices_[static_cast<size_t>(index)].instance);
  devices_.erase(devices_.begin() + index);
  if (channelList_) channelList_->DeviceRemoved(index);
  for (size_t i = 0; i < devices_.size(); ++i) devices_[i].slot = static_cast<int>(i);
  return S_OK;
}

int CControlSurface::DeviceIndexOf(const GUID& driver) {
  for (size_t i = 0; i < devices_.size(); ++i)
    if (IsEqualCLSID(devices_[i].driver.clsid, driver)) return static_cast<int>(i);
  return -1;
}

const ControlDeviceRecord* CControlSurface::GetDevice(int index) const {
  return index >= 0 && index < GetDeviceCount() ? &devices_[static_cast<size_t>(index)] : nullptr;
}

// --- the instance marker ----------------------------------------------------------

int CControlSurface::IsOwnedElsewhere() {
  if (markerView_) return 0;
  if (HANDLE other = OpenFileMappingW(FILE_MAP_READ, FALSE, kSurfaceInstanceMarker)) {
    CloseHandle(other);
    flags_ |= kSurfaceOwnedElsewhere;
    return 1;
  }
  return (flags_ & kSurfaceOwnedElsewhere) ? 1 : 0;
}

void CControlSurface::CreateInstanceMarker() {
  if (IsOwnedElsewhere()) return;
  marker_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kMarkerBytes, kSurfaceInstanceMarker);
  if (!marker_) return;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {  // another instance made it first
    CloseHandle(marker_);
    marker_ = nullptr;
    flags_ |= kSurfaceOwnedElsewhere;
    return;
  }
  markerView_ = MapViewOfFile(marker_, FILE_MAP_ALL_ACCESS, 0, 0, kMarkerBytes);
  if (!markerView_) {
    CloseHandle(marker_);
    marker_ = nullptr;
  }
}

void CControlSurface::ReleaseInstanceMarker() {
  if (markerView_) UnmapViewOfFile(markerView_);
  if (marker_) CloseHandle(marker_);
  markerView_ = nullptr;
  marker_ = nullptr;
}

// --- the frame's message and the end ------------------------------------------------

LRESULT CControlSurface::OnFrameMessage(WPARAM kind, LPARAM payload) {
  if (kind == kSurfaceFrameDrainChannelCalls) return channelList_ ? channelList_->DrainQueue() : 0;
  return ControlSurface_RunFrameRequest(kind, payload);
}

LRESULT ControlSurface_RunFrameRequest(WPARAM kind, LPARAM payload) {
  if (kind == kSurfaceFrameRunFunction) return ControlFunction_OnFrameMessage(payload);
  return SurfaceHost_OnFrameMessage(kind, payload);
}

void CControlSurface::TearDown() {
  views_.CloseAll();
  CloseDeviceHost();
  for (const ControlDeviceRecord& d : devices_) DestroyDevicePlugin(d.instance);
  if (deviceHost_) SurfaceMidiInput_Unregister();
  SurfacePortClaims_Clear();  // the claims its drivers made through its host services
  for (const ControlDeviceRecord& d : viewDevices_)
    if (viewHost_) viewHost_->DestroyPlugin(d.instance);
  devices_.clear();
  viewDevices_.clear();
  deviceHost_.reset();
  viewHost_.reset();
  if (functionList_) {
    functionList_->Detach();
    functionList_->Release();
    functionList_ = nullptr;
  }
  if (hostServices_) {
    hostServices_->Detach();
    hostServices_->Release();
    hostServices_ = nullptr;
  }
  if (channelList_) {
    channelList_->Detach();
    channelList_->Release();
    channelList_ = nullptr;
  }
  ReleaseInstanceMarker();
  flags_ &= ~kSurfaceInitialised;
}
