// The frame's refresh: the four change masks that code all over the program
// ORs into RefreshFlags are taken on the next idle step and handed, all four
// at once, to every registered receiver (the tool windows, the scripting
// host, the engines) in a fixed order. While the busy overlay is up they are
// kept back until an unforced refresh after it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/refreshflags.h"

struct FrameContext;

struct RefreshMasks {
  uint32_t ui = 0;
  uint32_t trackHeader = 0;
  uint32_t project = 0;
  uint32_t projectExtra = 0;
};

// The receivers' order: a receiver registers at its subsystem's place.
enum RefreshOrder : int {
  REFRESH_ORDER_SCRIPT_HOST = 3,
  REFRESH_ORDER_TIMELINE_SELECTION = 4,
  REFRESH_ORDER_MIXER_WINDOW = 5,
  REFRESH_ORDER_TIMELINE = 6,
  REFRESH_ORDER_CAPTURE_DEVICES = 7,
  REFRESH_ORDER_TOOL_WINDOWS = 8,      // motion, effect, pan/crop, edit-details windows, the trimmer
  REFRESH_ORDER_VIDEO_PREVIEW = 9,
  REFRESH_ORDER_VIDEO_SERVICES = 10,
  REFRESH_ORDER_SURROUND_PANNER = 11,
  REFRESH_ORDER_TOOLBAR = 12,
  REFRESH_ORDER_TIME_DISPLAY = 13,
  REFRESH_ORDER_ALWAYS = 14,           // automation recorder, plug-in chain window, control surfaces
  REFRESH_ORDER_FRAME_TITLE = 15,
  REFRESH_ORDER_PENDING_TRACKS = 16,
  REFRESH_ORDER_MEDIA_POOL = 17,
  REFRESH_ORDER_GENERATED_MEDIA = 18,
  REFRESH_ORDER_MEDIA = 19,
  REFRESH_ORDER_PLUGIN_LISTS = 20,
  REFRESH_ORDER_SCOPES = 21,
  REFRESH_ORDER_STATUS_BAR = 22,
};

typedef void (*REFRESHPROC)(void* context, const RefreshMasks& masks);

// Registers a receiver at its place (receivers of one place in registration
// order). S_OK; S_FALSE when already registered; E_INVALIDARG without a
// function; E_OUTOFMEMORY.
HRESULT Refresh_Register(RefreshOrder order, REFRESHPROC receiver, void* context);
// S_OK, or S_FALSE when it was not registered.
HRESULT Refresh_Unregister(REFRESHPROC receiver, void* context);
int Refresh_ReceiverCount();

// Hands the masks to every receiver. With the busy overlay up and `forced`
// 0 they are kept in the frame context instead (null context: no frame).
void Frame_ApplyRefresh(FrameContext* context, const RefreshMasks& masks, BOOL forced);
// Hands the masks to the scripting host's receivers only.
void Frame_RefreshScriptHost(const RefreshMasks& masks);
BOOL Frame_HasDeferredRefresh(FrameContext* context);

// The close code that a refresh with the title bit turns into WM_CLOSE when
// negative (0: none).
void Frame_SetPendingCloseCode(int code);

// Takes the four change masks out of RefreshFlags and hands them to the frame
// (Frame_ApplyRefresh); a flush asked for while one runs (from a receiver, or
// a sent message it lets in) is run by that one before it returns.
void Refresh_Flush(BOOL forced);
// The forced flush (also while the busy overlay is up).
void App_FlushPendingRefresh();
// Sets all four change masks to all ones.
void App_MarkAllRefresh();
BOOL App_IsRefreshPending();
