// The send the audio headers' multipurpose slider shows: its pre/post volume
// button and the send menu of the slider (pre volume, post volume, link to
// the track's pan), each change one undo step over the track or, when it is
// selected, every selected audio track.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/commandids.h"

struct QZTRACK;
struct QZSENDENTRY;
struct TrackViewContext;

// Send commands of the slider's menu.
enum : UINT {
  kCmdSendPreVolume = CMD_TRACK_SEND_PRE_VOLUME,
  kCmdSendPostVolume = CMD_TRACK_SEND_POST_VOLUME,
  kCmdSendLinkToPan = CMD_TRACK_SEND_LINK_TO_PAN,
};

// Flags of a send entry.
enum : uint32_t {
  kSendFlagBus = 0x1,
  kSendFlagFx = 0x2,
  kSendFlagPostVolume = 0x4,
  kSendFlagLinkedToPan = 0x8,
};

// Undo steps of a send change.
enum : int {
  kUndoOpFxSendPlacement = 101,
  kUndoOpBusSendPlacement = 102,
};

// The send entry of a multipurpose mode (bus send level or pan 256 + n and
// 768 + n, effect send level or pan 512 + n and 832 + n); null for volume,
// pan and modes beyond the track's sends.
QZSENDENTRY* AudioHeader_SendOf(QZTRACK* track, int32_t mode, bool* bus = nullptr);
// True when the mode shows a send that sends after the track's volume.
bool AudioHeader_IsSendPostVolume(const QZTRACK* track, int32_t mode);
// CMD_TRACK_SEND_PRE_VOLUME, CMD_TRACK_SEND_POST_VOLUME or CMD_TRACK_SEND_LINK_TO_PAN on the mode's send: S_OK when it changed, S_FALSE when
// nothing changed (no undo step), E_INVALIDARG for a mode without a send.
HRESULT AudioHeader_OnSendCommand(TrackViewContext* ctx, QZTRACK* track, int32_t mode, UINT command);
// The pre/post button: switches the shown send the other way.
HRESULT AudioHeader_ToggleSendPlacement(TrackViewContext* ctx, QZTRACK* track, int32_t mode);
// The send menu of a send mode, the placement and the link marked; null for other modes.
HMENU AudioHeader_CreateSendMenu(const QZTRACK* track, int32_t mode);
// The right click on the multipurpose slider: the send menu for a send level,
// the pan laws for a pan mode; the choice is carried out.
LRESULT AudioHeader_ShowSliderMenu(TrackViewContext* ctx, QZTRACK* track, int32_t mode, POINT screen);
