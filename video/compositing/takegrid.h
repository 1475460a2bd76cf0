// The take grid of multicamera editing: while the mode is on, the Video
// Preview shows every take of the event under the cursor on the first shown
// video track, each in a cell of a square grid (take i in column i mod D, row
// i div D, D the ceiling of the square root of the take count), fitted into
// its cell at the media's display aspect and centred. The preview is told the
// cell count and the active take, which it marks.
//
// The grid shows the takes' media and event effects when asked for effects;
// the tracks' effects, motion and the output's effects are not part of it
// (each cell is the camera as it was shot).
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"

struct QZPROJECT;
struct QZVIDEOCONTEXTSETTINGS;
struct SubFrameRecord;

// The most takes the grid shows (a 6 x 6 grid).
constexpr int32_t kTakeGridMaxCells = 36;

// The grid's side for `cells` takes (the ceiling of the square root; 0 for none).
int32_t TakeGrid_Side(int32_t cells);
// Cell `index` of a grid of side `side` over a frame of w x h pixels, in
// 18.14 fixed point.
RECT TakeGrid_Cell(int32_t index, int32_t side, int32_t w, int32_t h);
// The part of `cell` (18.14) a picture of display aspect `pictureAspect`
// takes when fitted whole, centred, on an output of `pixelAspect` pixels.
RECT TakeGrid_Fit(const RECT& cell, double pictureAspect, double pixelAspect);

// Fills the zeroed record with the grid at `time`: S_FALSE (and an empty
// record) when no event lies there on the first shown video track.
HRESULT FrameScene_BuildTakeGrid(SubFrameRecord* record, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context,
                                 int64_t time, int32_t withEffects);
// Appends the grid's record of frame `frame` to the list (a list of
// SubFrameRecord items); with no event there the list is left as it was.
HRESULT SubFrameList_FillTakeGrid(QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context, int64_t frame,
                                  tQZLIST* list, int32_t withEffects);

// Told of every grid built: its cell count and the active take (0, 0 when a
// grid was asked for and the timeline shown instead). Called on the render
// threads; the program installs the Video Preview's.
using TakeGridNotify = void (*)(int32_t cells, int32_t active);
void TakeGrid_InstallNotify(TakeGridNotify notify);
void TakeGrid_Notify(int32_t cells, int32_t active);
