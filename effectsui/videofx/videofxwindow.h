// The video FX window: one chain of video effect instances of an event, a
// transition, a track, the video output, a media record or a generated
// medium's generator,
// shown as a row of tabs (one per plug-in, with a check box that switches it
// on), the current plug-in's parameter page, the preset row and the keyframe
// strip of the chain; a generated medium's frame size and length sit above
// its page, with a button that gives it the event's length. Every change is
// one undo step; a parameter change joins the step before when it is the
// same plug-in's.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/services/fxwindows.h"

class CVideoPluginInstance;
class VideoPlugInDescriptor;
struct MediaStream;
struct KeyframeStrip;

// Control ids of the window.
enum : int {
  kVfxIdTabs = 300,
  kVfxIdChain = 301,        // add plug-ins (the chooser)
  kVfxIdRemove = 302,       // remove the current plug-in
  kVfxIdPresets = 303,      // the preset combo box
  kVfxIdSavePreset = 304,
  kVfxIdDeletePreset = 305,
  kVfxIdHelp = 306,
  kVfxIdPage = 310,
  kVfxIdSplitter = 311,
  kVfxIdKeyframes = 312,
  kVfxIdMatchLength = 307,  // generated media: the medium takes the event's length
  kVfxIdMediaProperties = 308,  // generated media: the medium's properties sheet
  kVfxIdFirstParam = 400,   // + parameter row: the value's edit box
};

// Undo operation codes of the window's steps.
enum : int {
  kVfxUndoChange = 1133,
  kVfxUndoKeyframe = 1134,
  kVfxUndoPreset = 1135,
  kVfxUndoEnable = 1136,
  kVfxUndoDisable = 1137,
  kVfxUndoChain = 1138,
  kVfxUndoRemove = 1122,
};

// An instance from its stored record (a chooser entry's or a drop's state),
// or, without one, a new instance of the plug-in of the id; null with the failure.
CVideoPluginInstance* VideoFxInstance_FromRecord(const wchar_t* idString, int32_t plugInClass, const void* state,
                                                 uint32_t size, HRESULT* result);

// The plug-in chooser's view for an owner kind.
int VideoFxOwner_ChooserView(int32_t kind);


// Opens the window (or points it) at the target's chain, the keyframe cursor
// at the time relative to the owner; runs the chooser first when asked or
// when the chain is empty. S_FALSE when the chain stayed empty.
HRESULT VideoFxView_Open(const VideoFxTarget* target, int64_t time, BOOL openChooser);
HWND VideoFxView_Window();
// The transition of the event's edge (kind 7 or 8) was replaced or removed:
// when the window shows that edge it is sent its edge message and shows the
// edge again, the keyboard focus given back to the window that had it.
// S_FALSE when the window shows another chain or is not open.
HRESULT VideoFxView_ShowTransitionEdgeAgain(int32_t kind, void* event);
// The tool window the window lives in, null when it floats on its own.
HWND VideoFxView_Host();
void VideoFxView_Close();

// The dockable tool window the program gives the video FX window: MakeHost
// makes it (null: the window floats as a top-level window of its own); the
// window then lives as the host's child filling its content rectangle and
// goes with it. A floating host is sized to the page on a double click of its
// caption (message 1859 reaching the host); a docked one keeps its size.
struct IVideoFxWindowHost {
  virtual HWND MakeHost(const wchar_t* title, const RECT& rect) = 0;
  virtual void ActivateHost(HWND host) = 0;
  virtual RECT ContentRect(HWND host) = 0;
  virtual bool IsDocked(HWND host) = 0;
  // Sizes a floating host so that its content rectangle is width by height.
  virtual void SetContentSize(HWND host, int width, int height) = 0;

 protected:
  ~IVideoFxWindowHost() = default;
};
// Installed by the frame at start-up (null takes it back); windows opened from then on use it.
void VideoFxView_InstallHost(IVideoFxWindowHost* host);
// The owner left the project: the window lets go of it when it is the one
// shown (1 for any; TRUE when it did) and binds again, at its next refresh or
// paint, to the owner of the same identity once the project holds one (an
// undone deletion). Called on another thread, the window lets go on its own.
BOOL VideoFxView_OwnerDeleted(void* owner);
// Lets go of the owner when it is the one shown, to stay empty.
BOOL VideoFxView_LetGo(void* owner);
// Before an undo or redo: the window lets go of its owner, which the steps
// may replace, and takes it up again by its identity after them.
void VideoFxView_ReleaseForJob();

struct VideoFxViewState {
  int32_t kind;
  void* owner;
  int32_t current;      // -1 none
  int32_t tabs;
  int32_t params;       // rows of the parameter page
  HWND frame, client, tabStrip, page, presets, keyframes;
  KeyframeStrip* strip;
};
BOOL VideoFxView_GetState(VideoFxViewState* state);

// The edit protocol, also for callers that change the shown chain from outside.
// `text` is the effect's name (null: the shown one's); the undo list names the
// step by its operation around it ("%s Change", "Enable %s").
HRESULT VideoFxView_BeginUndo(int code, const wchar_t* text, int subKey, BOOL noMerge);
HRESULT VideoFxView_RecordOwner();
HRESULT VideoFxView_EndUndo(BOOL unchanged);

// Inserts dropped video plug-ins at the tab position (-1 the end) in one
// undo step: each by id string and kind, with its saved state (an instance
// record) when given. The count inserted; the failures go to the error box.
struct VideoFxDrop {
  const wchar_t* idString;
  int32_t plugInClass;
  const void* state;
  uint32_t stateBytes;
};
int VideoFxView_InsertDropped(const VideoFxDrop* drops, int count, int position);
// Whether the window's owner takes dropped FX packages whole (the chains
// of an event, a track, the video output and media, through the
// engine's package operations).
BOOL VideoFxView_TakesPackages();
// Applies the drag's video filter packages to the owner's chain (the package
// error box for one that does not load whole) as one undo step, the first
// plug-in current afterwards; the count of effects added.
struct PlugInDrag;
int VideoFxView_ApplyDroppedPackages(const PlugInDrag& drag);
// The window's drop target (a reference is added), null without a window.
struct IDropTarget;
IDropTarget* VideoFxView_GetDropTarget();

// The keyframe cursor, relative to the owner's start.
int64_t VideoFxView_CursorTime();
// Moves the keyframe cursor to a time relative to the owner's start (on the
// window's thread) and tells the shown plug-in its values there; S_FALSE
// when the window is not open or shows no effect.
HRESULT VideoFxView_MoveCursorTo(int64_t time);

// Private messages of the window's frame (wParam and lParam as given).
enum : UINT {
  kMsgVideoFxFitToPage = 1859,       // size the window to the current plug-in's page
  kMsgVideoFxShowEvent = 1875,       // lParam: the event
  kMsgVideoFxShowTrack = 1876,       // lParam: the track, wParam: the kind
  kMsgVideoFxOwnerChanged = 1878,    // lParam: the owner
  kMsgVideoFxShowOutput = 1879,      // the shown project's output chain
  kMsgVideoFxShowMedia = 1880,       // lParam: the media record
  kMsgVideoFxInstanceChanged = 1881, // lParam: the instance; wParam bit 4: rebuild the preset list
  kMsgVideoFxCursorMoved = 1882,     // lParam: a 64-bit timeline time
  kMsgVideoFxKeyframeCursorTo = 1883,  // lParam: a 64-bit time from the owner's start
  kMsgVideoFxTransitionIn = 1884,    // lParam: the event
  kMsgVideoFxTransitionOut = 1885,   // lParam: the event
};
// Sizes the window so that the current plug-in's page shows whole (a caption
// double-click asks for it too); without a page, to a default size.
void VideoFxView_FitToPage();
// The timer that, started by the idle refresh, tells the plug-in the cursor time once.
constexpr UINT_PTR kVideoFxRefreshTimer = 103;
constexpr UINT kVideoFxRefreshTimerMs = 250;

// The window's share of the idle refresh: the four change words in their order in RefreshFlags
// (project, the word after it, user interface, track header).
void VideoFxView_OnRefresh(uint32_t mask0, uint32_t mask1, uint32_t mask2, uint32_t mask3);
// Tells the current plug-in the owner's duration, and the time its page shows.
void VideoFxView_TellDuration();
// Tells the current plug-in the frame size, pixel aspect and frame rate of
// the generated medium it draws (the medium's first stream; null: no format
// is known, and the plug-in keeps what it was told last).
void VideoFxView_TellRenderFormat(const MediaStream* stream);
void VideoFxView_SetPluginTime(int64_t time);
// Activation: the next parameter change opens a step of its own.
void VideoFxView_ForgetMerge();
