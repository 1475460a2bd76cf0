// The trimmer: the docked pane in which one media file is looked at before
// any of it reaches the timeline. Its record holds the strip that shows the
// media's chosen video and audio streams as two private rows, the state of
// that media, and the pane's own windows (history combo box, toolbar, the
// output window preview output 1 draws into, the splitter, the strip).
// GUI thread only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/core/take.h"
#include "timeline/view/layout/trackviewtypes.h"

struct QZMEDIA;
struct QZTRACK;
struct QZPROJECT;
struct tQZLIST;
struct MediaStream;

constexpr int kTrimmerRowCapacity = 2;
constexpr int kTrimmerPathChars = 260;

// Which rows a selection covers.
enum : int32_t {
  kTrimmerStreamsNone = -1,
  kTrimmerStreamsBoth = 0,
  kTrimmerStreamsVideo = 1,
  kTrimmerStreamsAudio = 2,
};

// Content flags.
enum : uint32_t {
  kTrimmerHasAudio = 0x1,
  kTrimmerHasVideo = 0x2,
};

// Row track flag bits the trimmer uses.
enum : uint32_t {
  kTrimmerRowReduced = 0x4,
  kTrimmerRowSelected = 0x10,
};

struct TrimmerRow {
  int32_t streamIndex;  // among the media's streams of the row's type; -1 empty
  uint16_t firstChannel, channelCount;
  QZTRACK* track;
};

// What a history entry keeps of the strip.
struct TrimmerViewState {
  int64_t cursor;
  int64_t selectionLength;
  int64_t visibleStart, visibleDuration;
  int64_t loopStart, loopLength;
  int32_t videoStream, audioStream;
  uint16_t firstChannel, channelCount;
  int32_t streamMode;
  TrackViewSelection history[5];
  int32_t historyRead, historyCount, historyArmed, historyWrite;
};

// One media the trimmer has shown in a project.
struct TrimmerHistoryEntry {
  TrimmerViewState view;
  uint32_t flags;  // kTrimmerEntryMarkersChanged
  wchar_t path[kTrimmerPathChars];
  wchar_t displayName[kTrimmerPathChars];
};
constexpr uint32_t kTrimmerEntryMarkersChanged = 0x2;

// The trimmer's share of its strip.
struct TrimmerArea {
  QZMEDIA* media;            // one use of the program-wide list while loaded
  QZTAKE takeTemplate;       // the audio descriptor selections start from
  TrimmerRow rows[kTrimmerRowCapacity];
  int32_t rowCapacity;
  int32_t rowCount;
  int32_t streamMode;
  uint32_t contentFlags;
  int64_t audioSampleCount;
  uint8_t audioFormat[18];
  void* peaksSource;
  int32_t mediaLoaded;
  tQZLIST* pasteList;        // event clipboard items made for an add
  int32_t markersChanged;    // the strip's markers differ from the file's
};

struct TrimmerPane {
  HWND window;        // the pane window
  HWND host;          // the tool window it fills
  TrackViewContext* ctx;
  TrimmerArea area;
  HWND strip, output;
  RECT outputRect, pictureRect;
  HWND combo, toolbar;
  int32_t currentItem;
  int32_t headerHeight;
  int32_t splitterOffset;
  int32_t splitterBottom;
  int32_t dragHeight, dragX, dragY;
  int32_t splitterHover;
  int32_t splitterCaptured;
  int32_t comboDropped;
  uint32_t lastDoubleClick;
  POINT lastDoubleClickPoint;
  int32_t pressState;  // kTrimmerPress*
  int32_t pressHit;
  LPARAM pressPoint;   // the press's client point, as its message carried it
  int32_t playing;    // a media preview of ours plays
  double pendingRate;  // a shuttle rate pressed as the preview ended, played once the end is seen
  int32_t replay;      // kTrimmerReplay*: a Play pressed while a play of ours was ending
  int32_t replayTries; // the follow ticks it waits for that end at most
  int32_t monitorLaidOut;  // the last layout showed the video monitor
  UINT scrubHoldKey;   // the key of the last scrub pause: held, the scrub keys step finely
  int32_t scrubHold;   // the scrub keys step finely until the preview stops
};

// A Play waiting for the play it stopped to end in the engine.
enum : int32_t {
  kTrimmerReplayNone = 0,
  kTrimmerReplayFromCursor = 1,
  kTrimmerReplayFromStart = 2,
};

// States of a left press in the strip's event area.
enum : int32_t {
  kTrimmerPressIdle = 0,
  kTrimmerPressOnSelection = 1,  // a media drag may start
  kTrimmerPressDragging = 4,     // the selection is carried out of the trimmer
};

// Preferences of the trimmer (the preference block's trimmer entries).
struct TrimmerSettings {
  int32_t relativeHeights = 0;        // 0 video taller, 1 equal, 2 audio taller
  int32_t showVideoFrames = 1;        // thumbnails in the video row
  int32_t overwrite = 0;              // adds overwrite instead of rippling
  int32_t useAllStreams = 0;          // adds every stream and channel
  int32_t useMediaFrameRate = 0;      // the ruler counts the media's frames
  int32_t videoPreviewOn = 1;         // "Enable trimmer video preview"
  int32_t externalMonitor = 0;
  // The marker bar's height as last seen with the media's picture on the
  // monitor (0 before): the strip keeps its height while the bar grows.
  int32_t keptMarkerBarHeight = 0;
};
// The session's trimmer settings; the splitter, the loop, the video monitor
// and the switches the preference block holds (g_appPrefs.trimmer) are kept
// between runs: the pane reads them when it is made and keeps them when it goes.
extern TrimmerSettings g_trimmerSettings;
// The session's switches into the preference block (after each command that
// may change one, and when the pane goes).
void Trimmer_KeepSwitches();

// The pane, or null while it does not exist.
TrimmerPane* Trimmer_GetPane();
TrimmerPane* Trimmer_PaneOf(const TrackViewContext* ctx);

// ---- Media and loading ----
HRESULT Trimmer_LoadMedia(TrimmerPane* pane, QZMEDIA* media, int32_t audioStream, uint16_t firstChannel,
                          uint16_t channelCount, int32_t videoStream, TrimmerHistoryEntry* viewState,
                          BOOL keepMarkers);
HRESULT Trimmer_UnloadMedia(TrimmerPane* pane, BOOL keepMarkers);
// The strip's ruler at the media's time base: its time code start and (as the
// settings ask) its frame rate, or the project's.
void Trimmer_ApplyTimeBase(TrimmerPane* pane);
// 0 opened; the failure (after the error box) else. With a range the strip shows and selects it.
HRESULT Trimmer_OpenFile(const wchar_t* path, const int64_t* rangeStart, const int64_t* rangeLength);
// The files sorted through the open list (the shell's): a project, archive or
// interchange file among them opens first as the program opens it, and only
// when it did does the first media file load, the others joining the history.
// 1 with nothing to do, E_OUTOFMEMORY without the media list, else the
// failure of that first open or the media file's.
HRESULT Trimmer_OpenMedia(const wchar_t* const* paths, int count, BOOL activate, BOOL openParent);
HRESULT Trimmer_OpenEvent(QZEVENT* event, QZTAKE* take, BOOL openParent);
// A subclip's source in its place, the subclip's range selected; S_FALSE for other media.
HRESULT Trimmer_SelectParentMedia(TrimmerPane* pane);
HRESULT TrimmerMedia_SaveRestore(QZPROJECT* project, int restore);
void Trimmer_CloseMediaPath(const wchar_t* path);
BOOL Trimmer_IsMediaPath(const wchar_t* path);
BOOL Trimmer_IsCurrentMedia(const QZMEDIA* media);
BOOL Trimmer_IsRowTrack(const QZTRACK* track);
QZMEDIA* Trimmer_CurrentMedia();
void Trimmer_GetStreamSelection(int32_t* audioStream, uint16_t* firstChannel, uint16_t* channelCount,
                                int32_t* videoStream);
bool Trimmer_GetRowStreams(const TrimmerPane* pane, MediaStream** audio, MediaStream** video);
void Trimmer_StoreViewState(TrimmerPane* pane, TrimmerHistoryEntry* entry);
void Trimmer_RestoreViewState(TrimmerHistoryEntry* entry, TrimmerPane* pane);
void Trimmer_RememberCurrentState(TrimmerPane* pane);
// The strip length from the media (2 s without rows), cursor and selection clamped.
void Trimmer_SetLengthFromMedia(TrimmerPane* pane, BOOL refresh);
// The longest row stream (a still image counts the default event length).
int64_t Trimmer_MediaLength(const TrimmerPane* pane);
// Row index of a row type (2 audio, 3 video), or -1.
int Trimmer_RowOfType(const TrimmerPane* pane, int type);

// ---- Pane window ----
HRESULT Trimmer_RegisterClasses(HINSTANCE instance);
void Trimmer_UnregisterClasses(HINSTANCE instance);
// Makes the pane filling `host` (a tool window); null on failure.
TrimmerPane* Trimmer_CreatePane(HWND host);
void Trimmer_DestroyPane();
void Trimmer_Relayout();
// Lays the pane out again when the video monitor came or went since its last
// layout (the Video Preview window opened or closed); true when it did.
bool Trimmer_RelayoutIfMonitorChanged(TrimmerPane* pane);
void Trimmer_UpdateTitle(TrimmerPane* pane);
void Trimmer_UpdateToolbar(TrimmerPane* pane);
void Trimmer_GetOutputWindow(HWND* window, RECT* rect);
void Trimmer_SetPictureRect(const RECT* rect);
BOOL Trimmer_IsPreviewActive();
BOOL Trimmer_IsPreviewShowing();
// The video row is shown as the monitor's picture (video row height 0 without frames).
bool Trimmer_VideoInMonitor();

// Control ids.
enum : int {
  kTrimmerStripId = 1007,
  kTrimmerOutputId = 100,
  kTrimmerComboId = 1210,
  kTrimmerToolbarId = 1263,
};
