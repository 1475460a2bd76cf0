// The mixer window: the one bus-strip pane of the program, the entry points
// through which the rest of the program reaches it, and what it asks of its
// host (the shell, which keeps it in a docking tool window, or a test).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "kernel/mixer/qzmixer.h"

class OutMix;
class MixerStrip;
class IMixerStripMaker;
struct IMixerWindowChannels;
struct IMixerWindowMeters;
struct QZPROJECT;
struct QZTRACK;
struct MixerDropItems;

// What the mixer and the surround panner ask of the program around them.
class IMixerWindowHost {
 public:
  virtual HWND FrameWindow() = 0;
  virtual HWND TimelineWindow() = 0;
  // The timeline's current time (the play position while playing, else the edit cursor).
  virtual int64_t CurrentTime() = 0;
  // Moves the timeline's edit cursor (the play position follows it).
  virtual void MoveCursor(int64_t time) = 0;
  // Shows the surround panner's tool window (it makes the panner window in it).
  virtual HRESULT ShowSurroundPanner() = 0;
  // The project's audio properties; S_OK when they were applied.
  virtual HRESULT ShowAudioProperties(HWND owner) = 0;
  // The timeline's track focus moves to the track (the panner's next and previous target).
  virtual void FocusTrack(QZTRACK* track) = 0;
  // The bus's row is selected and scrolled into the bus rows' view.
  virtual void FocusBusRow(MixerChannel* bus) = 0;

 protected:
  ~IMixerWindowHost() = default;
};
// Installs the host (null takes it back); returns the one it replaces.
IMixerWindowHost* MixerWindow_InstallHost(IMixerWindowHost* host);

// The plug-in chooser the mixer runs for its effect drops until the plug-in
// explorer drags plug-ins onto the strips: the classes the user picked, with
// the settings made for them there (S_OK), or S_FALSE when cancelled.
// Installed by whoever offers a chooser.
class IMixerPlugInChooser {
 public:
  // `states` (null: not asked for) receives, for each class, the saved state
  // of the plug-in as the user set it up in the chooser (empty: none).
  virtual HRESULT Choose(HWND owner, const MixerChannel* target, CLSID* classes, std::vector<uint8_t>* states,
                         int capacity, int* count) = 0;

 protected:
  ~IMixerPlugInChooser() = default;
};
IMixerPlugInChooser* MixerWindow_InstallChooser(IMixerPlugInChooser* chooser);

// Makes the pane's window as a child of the parent for the current project
// (the window is the one mixer window); null on failure.
HWND MixerWindow_Create(HWND parent, const RECT& rect);
void MixerWindow_Destroy();
// What the layers below reach the window through, installed once at start-up
// (their slots are in audio/buscontext.h and audio/mixerwindownotify.h): each
// answers for the window while it exists and does nothing while it does not
// (the strip maker then leaves the plain context to its caller).
IMixerStripMaker* MixerWindow_StripMaker();
IMixerWindowChannels* MixerWindow_ChannelSink();
IMixerWindowMeters* MixerWindow_MeterSink();
OutMix* MixerWindow_Pane();
HWND MixerWindow_Handle();

// Entry points; each does nothing while the mixer window does not exist.
void MixerWindow_ResetMeters();
// No signal with the holds and clip lamps cleared: a play's start.
void MixerWindow_ClearMeters();
// The meter pass at the times (100-ns units; -1 the newest readings).
void MixerWindow_UpdateMeters(int64_t time, int64_t previewTime);
void MixerWindow_IdleUpdate();
void MixerWindow_OnProjectChanged(QZPROJECT* project);
void MixerWindow_OnRefreshFlags(uint32_t projectMask, uint32_t uiMask);
void MixerWindow_OnSkinChanged();
BOOL MixerWindow_IsPreviewShown();
// The width a docked mixer takes: a stereo strip's (its button row's), and
// the preview strip's beside it when that is shown.
int MixerWindow_GetStripWidth();
// The frame's mixer commands (insert bus, preview strip, downmix, dim): S_OK
// when run, 1 when not available now.
HRESULT MixerWindow_RunFrameCommand(UINT command);
HRESULT MixerWindow_InsertBus();
// A new assignable effect with the chooser's plug-ins (without a chooser an
// empty one whose chain window opens).
HRESULT MixerWindow_InsertFxSendWithChooser(OutMix* pane);
// The chooser's plug-ins added to the strip's chain; FALSE without a chooser.
BOOL MixerWindow_RunChooserOnBus(OutMix* pane, MixerStrip* strip);
HRESULT MixerWindow_ShowAudioProperties(HWND owner);
// The monitor downmix switch of the host mixer.
BOOL MixerWindow_IsDownmixOn();
HRESULT MixerWindow_SetDownmix(BOOL on);
HWND MixerWindow_FrameWindow();
HWND MixerWindow_TimelineWindow();
int64_t MixerWindow_CurrentTime();
void MixerWindow_MoveCursor(int64_t time);
// The timeline's track focus to the track; the bus's row selected and in view (nothing without a host).
void MixerWindow_FocusTrack(QZTRACK* track);
void MixerWindow_FocusBusRow(MixerChannel* bus);
// Asks the host for the surround panner's tool window; E_FAIL without a host.
HRESULT MixerWindow_ShowSurroundPannerWindow();
// Opens the surround panner on a bus (the strips' pan area, the pan menus).
HRESULT MixerWindow_OpenSurroundPanner(MixerChannel* bus, HWND anchor, const RECT* anchorRect, BOOL automationBound);
// The strip's effects-button rectangle (client coordinates of the mixer):
// S_OK; E_INVALIDARG for a null bus or with the flag set; E_FAIL without a strip.
HRESULT MixerStrip_GetFxButtonRect(MixerChannel* bus, int32_t flag, RECT* rect);
// The strip context's automation flag, 0 without one; and setting it.
int32_t Bus_GetMixerStripFlag(const MixerChannel* bus);
void Bus_SetMixerStripMode(MixerChannel* bus, int32_t mode);
