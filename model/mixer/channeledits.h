// Per-channel mixer edits: level, input level, pan and surround centre, send
// level and pan, mute and solo, and the plug-ins of a bus's FX chain. Each
// edit changes the kernel mixer channel, records the prior state for undo
// where asked (level, pan and send edits of one channel merge while a control
// is dragged), tells the channel's other view contexts and reports to the
// control surfaces. GUI thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/mixer/qzmixer.h"

struct IQzAudioFilter;
struct QZPROJECT;

// Undo op codes of the channel edits.
enum : int32_t {
  kUndoOpBusLevel = 172,          // + 0 master, + n bus n
  kUndoOpBusSendLevel = 226,      // + n bus n
  kUndoOpBusFxChain = 282,        // + 0 master, + n bus or soft synth n
  kUndoOpInputBusLevel = 391,     // + n
  kUndoOpInputBusFxChain = 495,   // + n
  kUndoOpFxSendLevel = 601,       // + n
  kUndoOpInputLevel = 633,        // + channel index
  kUndoOpFxSendFxChain = 697,     // + n
  kUndoOpBusPan = 1088,
  kUndoOpBusSurroundPan = 1089,
  kUndoOpBusSurroundCenter = 1090,
  kUndoOpSendPrePostFx = 101,     // a send to an FX send before or after the volume fader
  kUndoOpSendPrePostBus = 102,    // a send to a bus
  kUndoOpBusPlugInBypass = 363,   // a plug-in of a bus's chain switched on or off
  kUndoOpBusPlugInPreset = 336,   // a plug-in of a bus's chain given one of its presets
  kUndoOpBusPlugInChange = 309,   // + 0 master, + n bus n: a plug-in's parameters changed
  kUndoOpInputBusPlugInChange = 521,
  kUndoOpInputBusPlugInPreset = 547,
  kUndoOpInputBusPlugInBypass = 573,
  kUndoOpFxSendPlugInChange = 729,
  kUndoOpFxSendPlugInPreset = 761,
  kUndoOpFxSendPlugInBypass = 793,
};

// Context change codes.
enum : int32_t {
  kChannelChangeLevel = 3,
  kChannelChangeInputLevel = 4,
  kChannelChangeMute = 5,
  kChannelChangeSolo = 7,
  kChannelChangePan = 10,
  kChannelChangeAutomationMode = 14,
  kChannelChangeSend = 25,
};

// Op codes of a channel (0 for kinds without one).
int32_t Channel_LevelOpCode(const MixerChannel* channel);
int32_t Channel_SendLevelOpCode(const MixerChannel* channel);
int32_t Channel_FxChainOpCode(const MixerChannel* channel);

// What a step on a channel's FX chain changes: the chain itself (insert,
// remove, move), one plug-in's parameters, one plug-in's preset, or one
// plug-in switched on or off. Each names its own step for every channel kind.
enum ChannelFxOp : int32_t {
  kChannelFxChain = 0,
  kChannelFxChange,
  kChannelFxPreset,
  kChannelFxBypass,
  kChannelFxOpCount,
};
int32_t Channel_FxOpCode(const MixerChannel* channel, ChannelFxOp op);

// The parameter edits act on the current project. A null channel does nothing.
void Channel_SetLevel(MixerChannel* channel, double level, uint32_t channelMask, int32_t callerKind, BOOL undo);
// The other contexts' notification result, or the control-surface report's; E_POINTER for null.
HRESULT Channel_SetInputLevel(MixerChannel* channel, double level, uint32_t channelMask, int32_t callerKind,
                              BOOL undo);
void Channel_SetSendLevel(MixerChannel* channel, int32_t targetKind, int32_t targetIndex, double level,
                          int32_t callerKind, BOOL undo);
void Channel_SetSendPan(MixerChannel* channel, int32_t targetKind, int32_t targetIndex, float value,
                        uint32_t word1, uint32_t word2, int32_t callerKind);

// Whether the channel's send to the target taps it before its volume fader
// (TRUE) or after it; FALSE for a null channel or a send not set.
BOOL Channel_GetSendPrePost(const MixerChannel* channel, int32_t targetKind, int32_t targetIndex);
// Places the send before (TRUE) or after the volume fader, in one undo step
// where asked. S_FALSE when it is placed so already (no step); E_POINTER for a
// null channel; E_INVALIDARG for a target the channel may not send to.
HRESULT Channel_SetSendPrePost(MixerChannel* channel, int32_t targetKind, int32_t targetIndex, BOOL preVolume,
                               int32_t callerKind, BOOL undo);

struct ChannelPanArgs {
  MixerChannel* channel;
  float x, y, z, w;
  int32_t panMode;
  int32_t callerKind;
  BOOL undo;
};
void Channel_SetPan(const ChannelPanArgs* args);

struct ChannelCenterArgs {
  MixerChannel* channel;
  float center;
  int32_t callerKind;
  BOOL undo;
};
void Channel_SetSurroundCenter(const ChannelCenterArgs* args);

void Channel_SetSolo(MixerChannel* channel, BOOL on, int32_t callerKind);
// Nothing happens when the channel's mute state already equals `on`.
void Channel_SetMute(MixerChannel* channel, BOOL on, int32_t callerKind);

// FX chain edits: E_POINTER for a null project or channel, E_NOINTERFACE for a
// channel without a chain; the chain's failure leaves chain and undo history unchanged.
HRESULT Channel_InsertPlugIn(QZPROJECT* project, MixerChannel* channel, REFCLSID classId, int32_t position,
                             BOOL undo, BOOL report);
// S_FALSE when the plug-in is not in the chain.
HRESULT Channel_RemovePlugIn(QZPROJECT* project, MixerChannel* channel, IUnknown* plugIn, int32_t slot, BOOL undo,
                             BOOL closeUndo);
// The plug-in at a position among the chain's plug-ins (position filters not
// counted), referenced; null without a chain or past its end.
IQzAudioFilter* Channel_GetPlugIn(const MixerChannel* channel, int32_t n);
// Switches the plug-in at the position on or off in one undo step where
// asked; S_FALSE when it is so already, E_INVALIDARG past the chain's end.
HRESULT Channel_SetPlugInBypass(QZPROJECT* project, MixerChannel* channel, int32_t n, BOOL bypass, BOOL undo);
// S_FALSE for a channel without a chain.
HRESULT Channel_ClearFxChain(QZPROJECT* project, MixerChannel* channel, BOOL undo);
// True as soon as one plug-in of the chain is bypassed; false without chain.
BOOL Channel_ChainHasFlaggedPlugIn(const MixerChannel* channel);
// Hands the bus effect preference to every bus's FX chain (option bit 0 set while off).
HRESULT Project_SetBusEffectsOption(QZPROJECT* project, BOOL on);

