// The managed components that live in the hosted .NET runtime and start with
// the program: the start page, the media database, the disc-camera and device
// explorers and the video-effects user interface. Each start step says which
// failures end start-up and which only leave the component out.
//
// The explorer hosts below are stand-ins: each makes its component's
// managed controller object through ScriptingHost_CreateObject and keeps
// it. Their insides (views, services, dock panes) belong to the hosted
// components' own hosts, which replace these when they are built. The
// video-effects interface has its own host (effectsui/videofxpanes/
// videofxuihost.h), which makes its types through the same creation.
// Without a started runtime (there is none on this machine) every host fails
// to initialise, and start-up goes on or ends as the component's row says.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "kernel/text/qzlang.h"

class CCLRHost;

enum : UINT {
  IDS_STARTUP_MEDIA_DATABASE = 44668,  // initialising the media database
  IDS_STARTUP_DISC_CAMERA = 44675,     // initialising disc-camera support
  IDS_STARTUP_DEVICE_EXPLORER = 44680, // initialising the device explorer
};

// Creates an object of the hosted runtime by assembly and type name.
// E_UNEXPECTED while no runtime host is started; E_POINTER without `out`.
// With a started runtime the scripting host's domain manager creates the
// object; until that exists the answer is E_NOTIMPL.
HRESULT ScriptingHost_CreateObject(const wchar_t* assembly, const wchar_t* type, IUnknown** out);

// A hosted component's controller: the managed object that runs it.
class CManagedComponentHost {
 public:
  CManagedComponentHost(const wchar_t* assembly, const wchar_t* type, CCLRHost* clr, HQZLANG language,
                        DWORD guiThread, const wchar_t* localFolder, const wchar_t* commonFolder);
  virtual ~CManagedComponentHost();
  CManagedComponentHost(const CManagedComponentHost&) = delete;
  CManagedComponentHost& operator=(const CManagedComponentHost&) = delete;

  // Creates the controller (a reset asks the component to forget its saved
  // state). The failure of ScriptingHost_CreateObject.
  HRESULT Init(BOOL reset);
  void SetVisualStyles(BOOL active) { visualStyles_ = active; }
  void SetFrame(HWND frame) { frame_ = frame; }
  BOOL VisualStyles() const { return visualStyles_; }
  HWND Frame() const { return frame_; }
  IUnknown* Controller() const { return controller_; }
  const wchar_t* LocalFolder() const { return localFolder_; }
  const wchar_t* CommonFolder() const { return commonFolder_; }

 private:
  const wchar_t* assembly_;
  const wchar_t* type_;
  CCLRHost* clr_;
  HQZLANG language_;
  DWORD guiThread_;
  wchar_t localFolder_[MAX_PATH] = {};
  wchar_t commonFolder_[MAX_PATH] = {};
  IUnknown* controller_ = nullptr;
  BOOL visualStyles_ = FALSE;
  HWND frame_ = nullptr;
};

class CORVIKExpHost : public CManagedComponentHost {
 public:
  CORVIKExpHost(CCLRHost* clr, HQZLANG language, DWORD guiThread, const wchar_t* localFolder,
                const wchar_t* commonFolder);
};

class CDeviceExpHost : public CManagedComponentHost {
 public:
  CDeviceExpHost(CCLRHost* clr, HQZLANG language, DWORD guiThread, const wchar_t* localFolder,
                 const wchar_t* commonFolder);
};

class CVideoEffectsUIHost;

// The components' program-wide state: null handles until started.
struct HostedComponentState {
  IUnknown* startPage;
  BOOL mediaDbAvailable;
  BOOL mediaDbStartFailed;
  BOOL mediaDbStarted;
  CORVIKExpHost* orvikExplorer;
  BOOL orvikStartFailed;
  CDeviceExpHost* deviceExplorer;
  BOOL deviceStartFailed;
  CVideoEffectsUIHost* videoEffectsUi;
  BOOL videoEffectsUiStartFailed;
};
const HostedComponentState& HostedComponents_State();

// Whether the media-database component is installed (it is not part of this
// program: FALSE until its host is built).
BOOL MediaDb_IsAvailable();
// The media-database host's start. E_UNEXPECTED without the component.
HRESULT MediaDbHost_Init(BOOL reset, DWORD flags);

// Runs the start page when none runs; every failure is silent.
void StartPage_Run();
// 0 when the component is off, missing or failed (its start-failed flag set).
HRESULT MediaDbHost_Start(BOOL reset);
// E_OUTOFMEMORY, else 0 (also when the explorer failed: its flag is set).
HRESULT OrvikExplorer_Start(BOOL reset);
HRESULT DeviceExplorer_Start(BOOL reset);
// The failure is returned: start-up then ends.
HRESULT VideoEffectsUi_Start(BOOL reset);
// Tells the started explorers whether visual styles are active, and gives
// the started hosts the frame window.
void HostedComponents_SetVisualStyles(BOOL active);
void HostedComponents_SetFrame(HWND frame);
// Releases everything started: start page, explorers, video-effects host.
void HostedComponents_Stop();
