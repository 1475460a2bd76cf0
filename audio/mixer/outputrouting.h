// Where the mixer's channels send their signal, and the menus that change
// it: the output popups of each channel kind, the output submenu that goes
// into context menus, the 5.1 master's per-pair output menu, the input-port
// menu of buses, the channels' display names and renaming, and what the
// output buttons and the channel icons show. The routing itself changes in
// the project model (Project_SetBusOutput, Project_SetBusInputPort).
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/mixer/qzmixer.h"

struct QZPROJECT;

// Routing words.
constexpr int32_t kOutputDisabled = -2;

// Shows a popup menu at a screen point and answers the chosen command, 0 for
// none. Tests drive the real menu with keys.
UINT MixerMenu_Track(HWND owner, HMENU menu, POINT screen);
// The client point of a window in screen coordinates.
POINT MixerMenu_ScreenPoint(HWND window, int x, int y);

// The output popup of a channel at a client point of the window. `assignment`
// holds the current routing word on entry and the chosen one on return; the
// channel mask is used only by the 5.1 master (which applies its choice
// itself). 0 when a choice was made, 1 when the menu was cancelled or offers
// nothing.
int Bus_ShowOutputMenu(QZPROJECT* project, MixerChannel* channel, HWND window, int x, int y, int32_t* assignment,
                       uint32_t mask);
// The per-kind popups Bus_ShowOutputMenu dispatches to (same answers).
int OutputMenu_ShowBusOrMaster(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen, int32_t* assignment);
int OutputMenu_Show(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen, int32_t* assignment);
int OutputMenu_ShowFxSend(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen, int32_t* assignment);
int OutputMenu_ShowPortList(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen, int32_t* assignment);
int OutputMenu_ShowMasterSurround(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen, uint32_t mask);
// The output submenu for context menus (null when it offers nothing), and
// the choice of one of its commands applied with an undo step: S_OK when the
// routing changed, S_FALSE when it was already so or the id is not one of
// the menu's.
HMENU ChannelOutputMenu_Create(QZPROJECT* project, MixerChannel* channel, uint32_t mask);
HMENU ChannelOutputMenu_CreateSurround(QZPROJECT* project, MixerChannel* master, uint32_t mask);
HRESULT ChannelOutputMenu_Apply(QZPROJECT* project, MixerChannel* channel, UINT command, uint32_t mask);
// The input-port popup of a bus or input bus; 0 when the input changed.
int InputPortMenu_ShowForBus(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen);

// Whether the channel has a choice of output, and whether it has an output menu at all.
BOOL Output_HasChoice(QZPROJECT* project, const MixerChannel* channel);
BOOL Output_IsMenuAvailable(QZPROJECT* project, const MixerChannel* channel);
// The bus targets the channel may feed, in menu order (the master first).
int Output_ListBusTargets(QZPROJECT* project, const MixerChannel* channel, MixerChannel** targets, int capacity);

// Names, always cut to the buffer; the length written.
int Output_GetDisplayName(QZPROJECT* project, const MixerChannel* channel, wchar_t* buffer, int size);
int Output_GetPlugInChainName(QZPROJECT* project, const MixerChannel* channel, wchar_t* buffer, int size);
// The name of where the channel's output goes (the output button's tooltip).
int Output_GetTargetText(QZPROJECT* project, const MixerChannel* channel, wchar_t* buffer, int size);
// Renames the channel (with the in-place editor over the rectangle when
// `edit` is set, else to `newName`), one undo step; S_FALSE when unchanged.
HRESULT Bus_Rename(QZPROJECT* project, MixerChannel* channel, HWND window, const RECT* editRect, const wchar_t* newName,
                   wchar_t* out, int size, BOOL edit);

// Pictures: the bus image index, the output button's glyph (standing in for
// the skin's routed and default images: the target's letter, "M" the master,
// a port number), and the channel's icon.
int Routing_BusToImageIndex(int n);
void Output_GetButtonGlyph(QZPROJECT* project, const MixerChannel* channel, wchar_t* buffer, int size);
void Bus_DrawIcon(HDC dc, POINT at, const MixerChannel* channel);
// Whether a control of the channel follows automation: control kind 2 the
// mixer strip's fader, 3 the bus row's panner; 0 for other kinds.
BOOL Bus_IsControlAutomated(const MixerChannel* channel, int32_t controlKind);
