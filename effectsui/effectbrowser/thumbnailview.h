// The preset thumbnail view: the right half of an effect browser pane. It
// lists the video plug-ins of the pane's class, shows the presets of the
// current one as a grid of cells (a thumbnail of the preset applied to the
// sample pictures above the preset's name), keeps one cell selected per
// plug-in, animates the selected or hovered cell and drags the plug-in with
// the chosen preset out of the pane. Thumbnails are rendered by a temporary
// instance of the plug-in (thumbnailrender.cpp). GUI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

class CVideoPluginInstance;
class VideoPlugInDescriptor;
struct EffectBrowserPane;
struct PlugInDrag;

inline constexpr wchar_t kThumbnailViewClassName[] = L"Ulvo.Tavro.Class.ThumbnailView";

// Pane kinds.
enum : int32_t { kBrowserTransitions = 0, kBrowserVideoFx = 1, kBrowserGenerators = 2 };

enum : UINT {
  IDS_THUMB_NO_PLUGINS = 17190,     // "No plug-ins were found. Reinstall the program to correct this."
  IDS_THUMB_DEFAULT_PRESET = 17191,  // "(Default)"
  IDS_THUMB_DRAG_PLUGIN = 16596,    // "Plug-in"
};

// View flags.
enum : uint32_t {
  kThumbFocus = 0x2,
  kThumbRightDrag = 0x200,
  kThumbRestart = 0x800,
  kThumbFocusAnimation = 0x1000,
  kThumbHoverAnimation = 0x2000,
};

// Mouse states.
enum : int32_t {
  kThumbMouseIdle = 0,
  kThumbMouseLeft = 1,
  kThumbMouseRight = 2,
  kThumbMouseDragging = 5,
  kThumbMouseHover = 9,
};

// Hit parts.
enum : int32_t { kThumbHitCell = 256, kThumbHitName = 257, kThumbHitThumbnail = 258 };

// Window timers.
constexpr UINT_PTR kThumbAnimationTimer = 99;
constexpr UINT_PTR kThumbMissingTimer = 98;
constexpr UINT kThumbAnimationMs = 33;
constexpr UINT kThumbMissingMs = 10;

constexpr int kThumbWidth = 100;
constexpr int kThumbHeight = 60;
constexpr int kThumbGap = 12;  // between cells and around the grid
constexpr int kThumbNameChars = 260;

// Help topics of the kinds.
constexpr int kThumbHelpTopics[3] = {99207, 99208, 99209};

// A plug-in whose render threw or faulted: the view makes no instance of it
// again (its cells keep the checkers).
constexpr uint32_t kThumbPlugInFailed = 0x2;

struct ThumbnailPlugIn {
  uint32_t flags = 0;           // bit 0: the entry the pane's list shows as current; kThumbPlugInFailed
  int32_t rememberedCell = -1;  // the cell last selected for this plug-in
  const VideoPlugInDescriptor* descriptor = nullptr;  // borrowed from the video plug-in list
};

struct ThumbnailCell {
  wchar_t name[kThumbNameChars] = {};
  int32_t index = 0;
  RECT cell{};
  int32_t presetIndex = 0;  // in the instance's preset list; 0 the default entry
  uint32_t flags = 0;       // bit 0 selected
  RECT nameRect{};
  RECT thumbRect{};
  RECT spareRect{};         // thumbnail-sized, right of the thumbnail, never hit
  BITMAPINFOHEADER* thumbnail = nullptr;  // 32-bit, null until rendered
  BITMAPINFOHEADER* spare = nullptr;      // allocated with it, left blank
};
constexpr uint32_t kThumbCellSelected = 0x1;

struct ThumbnailView {
  HWND window = nullptr;
  EffectBrowserPane* pane = nullptr;
  int32_t kind = 0;
  uint32_t flags = 0;
  RECT client{};
  int32_t clientWidth = 0, clientHeight = 0;
  HWND scrollBar = nullptr;
  POINT press{};
  int32_t mouseState = kThumbMouseIdle;
  int32_t dragX = 0, dragY = 0;
  int32_t hitPart = 0;
  POINT lastHit{-100000, -100000};
  int32_t hitCell = -1;
  bool dragging = false;  // a drag runs now (begun here or in the pane's list)
  SIZE font{};
  int32_t thumbWidth = kThumbWidth, thumbHeight = kThumbHeight;
  int32_t margin = 4;
  int32_t cellWidth = 0, cellHeight = 0;
  int32_t cellsPerRow = 0, rows = 0;
  int32_t page = 0;
  std::vector<ThumbnailPlugIn> plugIns;
  std::vector<ThumbnailCell> cells;
  int32_t current = 0;
  // Samples and animation.
  BITMAPINFOHEADER* sampleA = nullptr;
  BITMAPINFOHEADER* sampleB = nullptr;
  BITMAPINFOHEADER* sampleX = nullptr;
  CVideoPluginInstance* animation = nullptr;
  const VideoPlugInDescriptor* animationDescriptor = nullptr;
  BITMAPINFOHEADER* animationFrame = nullptr;
  UINT tickMs = kThumbAnimationMs;
  int32_t steps = 50, pause = 5;
  int32_t counter = 0;
  int32_t phase = 0;
  int32_t hovered = -1;
};

// Registers the view's class; TRUE also when it is registered already.
BOOL ThumbnailView_RegisterClass(HINSTANCE instance, const wchar_t* className);
// The record of a view window (null for any other window).
ThumbnailView* ThumbnailView_Of(HWND window);

// (Re)fills the plug-in list for the view's kind and makes its first entry current.
void ThumbnailView_BuildPlugInList(ThumbnailView* view);
// Rebuilds the cells of the current plug-in: S_OK, E_OUTOFMEMORY or E_FAIL.
HRESULT ThumbnailView_BuildPresetCells(ThumbnailView* view);
// The one selection routine: marks the cell (clamped to -1 … cells - 1)
// selected, remembers it for the plug-in entry and scrolls it into view.
// A mode other than 0 suppresses the whole-view invalidation.
void ThumbnailView_SelectPreset(ThumbnailView* view, int plugIn, int cell, int mode, BOOL scroll, BOOL invalidate);
// Re-selects the current entry's remembered cell, with scrolling.
void ThumbnailView_SelectRemembered(ThumbnailView* view);
void ThumbnailView_Layout(ThumbnailView* view);
void ThumbnailView_EnsureVisible(ThumbnailView* view, int cell);
int ThumbnailView_ScrollPosition(const ThumbnailView* view);
// Runs the drag of the entry (null: the current one) with its remembered
// preset; TRUE when something was dragged.
BOOL ThumbnailView_BeginDrag(ThumbnailView* view, const ThumbnailPlugIn* entry);
// What a drag of the entry carries (also for tests and the pane's list).
BOOL ThumbnailView_BuildDrag(ThumbnailView* view, const ThumbnailPlugIn* entry, PlugInDrag* drag);
// Ends drags and hover tracking and releases the mouse (the pane's keys, Escape).
void ThumbnailView_Cancel(ThumbnailView* view);
// The pane's list column width.
int ThumbnailView_GetNameColumnWidth(const ThumbnailView* view);
// The name a plug-in is listed and sorted under: the display name without the maker word.
void ThumbnailView_PlugInName(const VideoPlugInDescriptor* descriptor, wchar_t* buffer, int size);
ThumbnailPlugIn* ThumbnailView_CurrentEntry(ThumbnailView* view);

// ---- Thumbnails and animation (thumbnailrender.cpp) ----

// The kind's sample pictures: A and B for transitions, X for the others.
HRESULT ThumbnailView_MakeSamples(ThumbnailView* view);
void ThumbnailView_FreeSamples(ThumbnailView* view);
// A temporary instance of the plug-in loaded with the preset (raised to 0); null when none can be made.
CVideoPluginInstance* ThumbnailView_CreateInstance(const VideoPlugInDescriptor* descriptor, int preset, int* used);
// One frame of the instance into the destination: a transition between the
// two sources at the progress, any other plug-in at progress seconds; then
// composited over the checkerboard. The plug-in's calls run under the fault
// guard: one that throws or faults leaves the destination cleared (the
// checkers alone), is named in the render log and answers E_UNEXPECTED;
// the program goes on. S_OK otherwise (what the plug-in itself answered is
// not looked at: a picture it did not draw shows the checkers).
HRESULT ThumbnailView_RenderFrame(CVideoPluginInstance* instance, BITMAPINFOHEADER* destination,
                                  const BITMAPINFOHEADER* source, const BITMAPINFOHEADER* second, double progress);
// Renders the cell's thumbnail (allocating it when asked): 0 or the failed
// allocation. A render that threw or faulted marks the entry
// kThumbPlugInFailed; a marked entry's cell is left as allocated (cleared).
HRESULT ThumbnailView_RenderCell(ThumbnailView* view, ThumbnailPlugIn* entry, ThumbnailCell* cell, BOOL allocate);
// Frees an instance whose plug-in may be broken, under the fault guard.
void ThumbnailView_FreeInstance(CVideoPluginInstance* instance);
// Timer 98: renders and paints the first cell without a thumbnail.
void ThumbnailView_RenderNextMissing(ThumbnailView* view);
void ThumbnailView_PaintCell(ThumbnailView* view, ThumbnailPlugIn* entry, ThumbnailCell* cell, HDC dc);
void ThumbnailView_PaintWipe(ThumbnailView* view, HDC dc, const ThumbnailPlugIn* entry, ThumbnailCell* cell);
void ThumbnailView_PaintProgress(ThumbnailView* view, HDC dc, const RECT& name, double fraction, BOOL reversed);
// Timer 99.
void ThumbnailView_AnimateTick(ThumbnailView* view);
// Kills timer 99, destroys the animation instance and frees its frame image.
void ThumbnailView_StopAnimation(ThumbnailView* view);
// Turns the focus animation on (flag and timer 99).
void ThumbnailView_StartFocusAnimation(ThumbnailView* view);
// The animated cell: the hovered one, else the remembered one when selected; -1 none.
int ThumbnailView_AnimatedCell(const ThumbnailView* view);
// Frees a kernel image and clears the pointer.
void ThumbnailView_FreeImage(BITMAPINFOHEADER** image);
BITMAPINFOHEADER* ThumbnailView_AllocImage();
// Puts a 32-bit image stretched into the rectangle.
void ThumbnailView_DrawImage(HDC dc, const BITMAPINFOHEADER* image, const RECT& to, int srcX = 0, int srcWidth = -1);
