// The small menus and toggles that change one mixer channel, shared by the
// mixer's strips and the timeline's bus rows: pan model and surround pan,
// the effect menu, the fader's place before or after the effects, the
// automation menus, mute and solo, the channel lock and the automation or
// trim mode of a channel's controls, and the selection. Each change is made
// in the project (inside an undo step where it is undoable), the channel's
// other views are told (Channel_NotifyOtherComponents) and the control
// surfaces hear of it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/mixer/qzmixer.h"

struct QZPROJECT;

// Change codes the channel's views hear.
enum : int32_t {
  kBusChangeMute = 5,
  kBusChangeSolo = 7,
  kBusChangePanType = 11,
  kBusChangeControlMode = 13,
  kBusChangeAutomationMode = 14,
  kBusChangeChannelLock = 15,
  kBusChangeSurroundMode = 16,
  kBusChangeSelection = 23,
};

// Undo operation of a bus's pan type and surround mode.
constexpr int32_t kUndoOpBusPanType = 1087;
constexpr int32_t kUndoOpBusChannelMask = 1092;

// The surround pan menu at a screen point: surround panning or LFE only, the
// pan type submenu and the panner window. Answers the chosen id (0 none).
UINT Bus_ShowSurroundPanMenu(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen);
// The channel's pan settings written back with the mask (and the fourth value 0).
HRESULT Bus_SetSurroundPanMode(QZPROJECT* project, MixerChannel* channel, uint32_t mask);
// The stereo pan types; the choice is set without an undo step.
UINT Bus_ShowPanTypeMenu(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen);
// Pan type = id - 44300 (above 5: 0), one undo step; S_FALSE when unchanged.
HRESULT Bus_SetPanType(QZPROJECT* project, MixerChannel* channel, UINT command);
// The effect menu of the channel's FX button (the rectangle is the button's, client coordinates).
UINT Bus_ShowFxMenu(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen, const RECT* button);
// Bypasses or enables every plug-in of the chain in one undo step.
HRESULT Bus_SetChainBypass(QZPROJECT* project, MixerChannel* channel, BOOL bypass);
// The fader before or after the effects; 1 when the channel offers no choice.
UINT Bus_ShowFaderMenu(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen);
BOOL Bus_HasPrePostFx(const MixerChannel* channel);
// The automation settings menu (with the show-controls item) and the mode
// menu without it. `changed` reports whether the mode or write mode changed.
UINT Bus_ShowAutomationSettingsMenu(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen,
                                    BOOL* showControls, BOOL* changed);
UINT Bus_ShowAutomationModeMenu(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen, BOOL* changed);
// Sets the mode (0 off, 1 read, 2 write) and write mode (0 touch, 1 latch)
// where they differ; TRUE when something changed.
BOOL Bus_ApplyAutomationMode(QZPROJECT* project, MixerChannel* channel, int32_t mode, int32_t writeMode);

// Mute on the trim (parameter 20) or automation (19) form; answers the new
// value (1 muted, 0 not). Exclusive: every other channel but the preview is unmuted.
float Bus_ToggleMute(QZPROJECT* project, MixerChannel* channel, BOOL trim, BOOL exclusive);
// Whether the channel is muted on that form at the transport position.
bool Bus_IsMuted(QZPROJECT* project, MixerChannel* channel, BOOL trim);
// Toggles the solo (soloing unmutes); exclusive: every other channel
// unsoloed. Answers the new state.
BOOL Bus_UpdateSolo(QZPROJECT* project, MixerChannel* channel, BOOL exclusive);
// 1 (and nothing changes) while the preference that ties the channel lock
// to the bus is off; else every view's flag is set and the views hear 15.
int32_t Bus_SetChannelsUnlocked(QZPROJECT* project, MixerChannel* channel, BOOL locked);
// The automation or trim mode of every view's controls (1 while the preference is off).
int32_t Bus_SetAutomationMode(QZPROJECT* project, MixerChannel* channel, BOOL on);
// The selected flag of the bus row and the strip; 1 when the channel has neither.
int32_t Bus_SetSelected(QZPROJECT* project, MixerChannel* channel, BOOL selected);
BOOL Bus_IsSelected(QZPROJECT* project, const MixerChannel* channel);

// The speakers the channel may feed (its pan mode word's speaker bits; 0
// means the preference's default), and writing them with one undo step (the
// old LFE bit is kept; S_FALSE when unchanged).
uint32_t Bus_GetSurroundChannelMask(const MixerChannel* channel);
HRESULT Bus_SetSurroundChannelMask(QZPROJECT* project, MixerChannel* channel, uint32_t mask);
// An input level of an assignable effect (channel 1 left, 2 right, 3 both).
HRESULT Bus_SetInputLevel(QZPROJECT* project, MixerChannel* channel, float gain, int32_t inputChannel, BOOL undo);
// The undo step of an input-level drag: a repeated drag on the same buses
// extends the newest step instead of opening another.
HRESULT Bus_RecordInputLevelsForUndo(QZPROJECT* project, MixerChannel* dragged, MixerChannel* const* buses, int32_t count);
