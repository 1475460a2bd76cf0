// The kernel's windowless sliders: the horizontal fader and trackbar that the
// track headers draw in their own window. The owner keeps the control's
// record (a QzSlider, zeroed, in its own storage), moves it, sets its range,
// default and position by messages, asks it to draw itself into the owner's
// DC and may forward mouse messages to it, which it answers with taken or
// not and reports through the owner's callback: code 9 when a drag of the
// thumb begins, 5 (thumb tracking, with the position) while it moves, 8 when
// it ends; a press beside the thumb pages toward the press (codes 2 and 3)
// and a double click returns to the default (code 4). The owner asks
// `..._DefScrollProc` for the position a code gives.
//
// The position to pixel mapping is exact at both ends: the thumb's centre
// runs from half a thumb inside the left edge to half a thumb (and one
// pixel) inside the right edge. The trackbar may be centred on 0 (1567): it
// then marks the centre of its groove.
//
// The thumb is the first image list's cell (normal, or pressed while dragged)
// stretched over the thumb's rectangle; without images it is a plain raised
// thumb in the face colour the owner gives.
#pragma once

#include <windows.h>

#include <cstdint>

struct QzSlider;

// The owner's callback: handle, id, data, code, position.
typedef void (*QzSliderCallback)(QzSlider* slider, int32_t id, void* data, int code, int32_t position);

struct QzSlider {
  uint32_t style;
  RECT rect;
  HWND window;
  int32_t id;
  QzSliderCallback callback;
  void* data;
  int32_t minimum, maximum, defaultPosition, position;
  BOOL enabled, centred, dragging;
  int grabOffset;
  int grabX;             // where the thumb was pressed, and its position then:
  int32_t grabPosition;  // a move back to the press point moves nothing
  COLORREF face;
  HANDLE thumbs, secondImages;  // image lists, kept for the skin
  BOOL initialised;
};

// Styles of a slider.
enum : uint32_t {
  kSliderStyleFader = 0x1,     // a level fader (no centre mark)
  kSliderStyleTrackbar = 0x2,  // a pan or send pan trackbar
};

// Messages (wParam, lParam).
enum : UINT {
  kSliderMsgEnable = 10,         // (enabled, 0)
  kSliderMsgSetMinimum = 1550,   // (0, minimum)
  kSliderMsgSetMaximum = 1551,   // (0, maximum)
  kSliderMsgSetPosition = 1552,  // (redraw, position)
  kSliderMsgSetDefault = 1553,   // (0, default position)
  kSliderMsgGetPosition = 1554,  // () -> position
  kSliderMsgSetCentred = 1567,   // (0, 1 centred on 0 or 0)
  kSliderMsgSetFace = 1600,      // (colour, 0): the thumb's fill
};

// Codes the callback gets (the Windows scroll-bar codes and a begin).
enum : int {
  kSliderCodePageDown = 2,
  kSliderCodePageUp = 3,
  kSliderCodeSet = 4,
  kSliderCodeTrack = 5,
  kSliderCodeEnd = 8,
  kSliderCodeBegin = 9,
};

// The thumb's width in pixels.
constexpr int kSliderThumbWidth = 8;

HRESULT FaderInst_Init(QzSlider* slider, uint32_t style, const RECT* rect, HWND window, int32_t id,
                       QzSliderCallback callback, void* data);
HRESULT TrackbarInst_Init(QzSlider* slider, uint32_t style, const RECT* rect, HWND window, int32_t id,
                          QzSliderCallback callback, void* data);
void FaderInst_Deinit(QzSlider* slider);
// Messages and forwarded mouse messages (client coordinates of the owner's
// window); answers the value asked for, or 1 when a mouse message was taken.
LRESULT QzSlider_Message(QzSlider* slider, UINT message, WPARAM wParam, LPARAM lParam);
void QzSlider_SetId(QzSlider* slider, int32_t id);
void QzSlider_Move(QzSlider* slider, const RECT* rect);
void QzSlider_Draw(QzSlider* slider, HDC dc);
void QzSlider_SetThumbImageList(QzSlider* slider, HANDLE thumbs, HANDLE secondImages);
// The position a code gives from the current one (line and page steps), kept in range.
int32_t QzSlider_DefScrollProc(QzSlider* slider, int code, int32_t position, int32_t lineStep, int32_t pageStep);

// The mapping between positions and the thumb centre's x inside a rectangle.
int32_t QzSlider_ValueAtX(const RECT* rect, int32_t minimum, int32_t maximum, int x);
int QzSlider_XOfValue(const RECT* rect, int32_t minimum, int32_t maximum, int32_t value);
