// The time display pane: one large time (see shell/transport/timedisplaytext.h) in a
// tool window of its own that floats and docks like the frame's other tool
// windows, or, while it has no window, drawn into the track list's top strip.
// The transport refreshes it at every idle update of a run, at a stop and
// when a sync source changes; the frame's refresh masks re-lay it out.
// GUI thread only.
#pragma once

#include <windows.h>

#include "kernel/vocabulary/commandids.h"
#include "shell/transport/timedisplaytext.h"

// Context menu commands: the four modes, and the colours back to their defaults.
constexpr UINT kTimeDisplayCommandMode = CMD_TIME_DISPLAY_MODE_FIRST;  // + mode, 32205..32208
constexpr UINT kTimeDisplayCommandDefaultText = CMD_TIME_DISPLAY_DEFAULT_TEXT;
constexpr UINT kTimeDisplayCommandDefaultBackground = CMD_TIME_DISPLAY_DEFAULT_BACKGROUND;
constexpr UINT kTimeDisplayCommandChooseText = CMD_TIME_DISPLAY_CHOOSE_TEXT;
constexpr UINT kTimeDisplayCommandChooseBackground = CMD_TIME_DISPLAY_CHOOSE_BACKGROUND;
constexpr UINT kStringChooseBackgroundTitle = 17504, kStringChooseTextTitle = 17505;
// The skin colours the colour commands go back to.
constexpr COLORREF kTimeDisplayDefaultTextSkinColor = kTimeDisplaySkinColor | 21;
constexpr COLORREF kTimeDisplayDefaultBackgroundSkinColor = kTimeDisplaySkinColor | 15;
constexpr UINT kTimeDisplayHelpId = 38500;

class ITransportTimeDisplay;
class ITrackListTimeDisplay;

// The display's sinks (static; start-up installs them once): the transport's
// refresh, which reaches the pane while the display's step has run, and the
// track list's docked display, the pane while it has no window.
ITransportTimeDisplay* TimeDisplay_TransportSink();
ITrackListTimeDisplay* TimeDisplay_TrackListSink();
// Start-up step after the frame: the frame's refresh receiver, the settings
// and the pane, docked into the track list's top strip. The stop step frees
// the pane.
HRESULT TimeDisplay_Start();
void TimeDisplay_Stop();

// Shows the status bar's record time afresh (throttled), then makes the time
// and status texts afresh and repaints when the text changed (always in the
// modes other than the position, or with force). 0 without a pane, 1 when it
// was drawn.
int TimeDisplay_Refresh(BOOL force);
// destroy and createOnly: the window and the pane go. createOnly: makes the
// pane record when missing and answers whether it exists. Otherwise the pane
// record is made when missing and its window opened when it has none, where
// it stood when it last closed (docked into its column, attached to the
// frame or floating; floating at a default place the first time); an open
// window is closed with destroy, else activated. 1 when the pane has a
// window afterwards, 0 when not (or without the frame).
int TimeDisplay_Toggle(BOOL destroy, BOOL createOnly);
// Opens the pane floating with its display at a screen rectangle (the
// window's frame and caption around it); with dragFrom, a caption drag
// starts from that screen point, where the pointer was pressed.
int TimeDisplay_Float(const RECT* screen, const POINT* dragFrom);
// The window's place (its dock state, dock words, floating size and normal
// rectangle, as a tool window's placement record): kept when it closes and
// stored as metric 3000 of the program's settings, read back by the start
// step; the next opening stands there.
constexpr int kTimeDisplayPlacementMetric = 3000;
void TimeDisplay_SavePlacement();
void TimeDisplay_OnCreate();
// A window set's entry for the display: with open the window opens (when it
// has none) and docks, attaches or floats as the entry says; without, an open
// window closes. Before the start step the entry is kept and the step opens
// the window. 1, or 0 when the window cannot be made.
struct DockPlacementRecord;
int TimeDisplay_Place(BOOL open, const DockPlacementRecord& where);
// The entry a window set keeps: TRUE with the open window's placement (or the
// one the start step is still to open), FALSE without a window.
BOOL TimeDisplay_GetPlacement(DockPlacementRecord* out);
// The pane record, or null before the first opening.
TimeDisplayPane* TimeDisplay_GetPane();
// The pane's tool window, or null.
HWND TimeDisplay_GetWindow();

// The face the time is drawn in: the skins file's ("TimeFontFaceName") while
// the skin set has one, else the preference "Font for Time display".
const wchar_t* TimeDisplay_FontFace();

// Window side, exposed for the frame and the track list.
void TimeDisplay_Layout(TimeDisplayPane* pane, const RECT& rect);
void TimeDisplay_Paint(TimeDisplayPane* pane, HDC dc, const RECT& rect);
LRESULT TimeDisplay_WndProc(TimeDisplayPane* pane, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The frame's refresh masks: the text, its width and the layout made afresh.
void TimeDisplay_OnChangeMasks(TimeDisplayPane* pane);
// The context menu (the modes, the main timeline's format menu, the default
// colours; the caller destroys it), shown at a screen point, and its
// commands (TRUE when handled; the format commands go to the main frame).
HMENU TimeDisplay_BuildMenu(const TimeDisplayPane* pane);
void TimeDisplay_ContextMenu(TimeDisplayPane* pane, HWND owner, POINT screen);
BOOL TimeDisplay_OnCommand(TimeDisplayPane* pane, UINT command);
// The colour chooser the choose commands run: it starts from `colour`, tells
// `preview` of each colour the user tries while it runs, and gives the chosen
// one back (false: cancelled). The program's colour picker unless another is
// installed (null takes it back).
class ITimeDisplayColorChooser {
 public:
  using Preview = void (*)(void* context, COLORREF colour);
  virtual bool Choose(HWND owner, UINT title, COLORREF* colour, Preview preview, void* context) = 0;

 protected:
  ~ITimeDisplayColorChooser() = default;
};
void TimeDisplay_InstallColorChooser(ITimeDisplayColorChooser* chooser);
// Lets the user choose the text or the background colour; each colour tried
// is stored and shown at once, the chosen RGB kept. S_OK when one was
// chosen, S_FALSE when cancelled (the colour as it was before).
HRESULT TimeDisplay_ChooseColor(TimeDisplayPane* pane, BOOL background);
// A colour preference as an RGB (skin colour indices resolved).
COLORREF TimeDisplay_ResolveColor(COLORREF preference);
