// The kernel's windowless surround pan control: a square with the speakers of
// a layout around a circle and a thumb at the pan position, which the owner
// draws in its own window. The owner keeps a zeroed block of
// `PanInst_GetSize` bytes, forwards mouse and key messages to
// `PanInst_Message` (answer: taken or not) and hears of a drag through its
// callback: code 9 when the thumb is pressed, 5 as it moves (the owner reads
// the new position with 1546), 8 when it is let go. A double click is not
// taken, so that the owner may open its panner window. The keypad's digits
// move the thumb to the matching spot of the square (7 front left ... 3 rear
// right, 5 the centre) as one begin, move and end.
//
// Positions: x from -1 (left) to 1 (right), y from -1 (rear) to 1 (front).
#pragma once

#include <windows.h>

#include <cstdint>

struct QzPan;

// The owner's callback: handle, id, data, code.
typedef void (*QzPanCallback)(QzPan* pan, int32_t id, void* data, int code);

// The pan record of messages 1546 (read) and 1547 (write).
struct QzPanPosition {
  double x;
  double y;
  int32_t field;     // -1
  uint32_t speakers; // the speaker mask of the layout
};
static_assert(sizeof(QzPanPosition) == 24, "the pan record is 24 bytes");

// The thumb description of message 1548: eleven words, of which word 4 is the
// thumb image list, word 5 its cell count and word 6 the thumb's size.
struct QzPanThumb {
  int32_t words[11];
};

// Styles.
enum : uint32_t {
  kPanStyleFilm = 0x80,     // the film pan type: the position is kept inside the circle
  kPanStyleSkinned = 0x1000,
};

// Messages (wParam, lParam).
enum : UINT {
  kPanMsgEnable = 10,            // (enabled, 0)
  kPanMsgSetSpeakers = 1542,     // (0, speaker mask)
  kPanMsgGetPosition = 1546,     // (0, QzPanPosition*)
  kPanMsgSetPosition = 1547,     // (0, const QzPanPosition*)
  kPanMsgSetThumb = 1548,        // (0, const QzPanThumb*)
  kPanMsgSetFilm = 1551,         // (0, film type)
  kPanMsgSetAutomationLook = 1552,  // (0, automation look)
  kPanMsgSetEnabled = 1553,      // (0, enabled)
  kPanMsgSetColour = 1555,       // (0, colour)
  kPanMsgRowFocused = 32526,     // (0, 0) the owner's row took the focus
};

// Codes the callback gets.
enum : int {
  kPanCodeMoved = 5,
  kPanCodeEnd = 8,
  kPanCodeBegin = 9,
};

// The default speaker layout: front left and right, centre, rear left and right.
constexpr uint32_t kPanSpeakersDefault = 0x37;
constexpr uint32_t kPanSpeakerLfe = 0x8;

int PanInst_GetSize();
HRESULT PanInst_Init(QzPan* pan, uint32_t style, const RECT* rect, HWND window, int32_t id, QzPanCallback callback,
                     void* data);
void PanInst_Deinit(QzPan* pan);
void PanInst_SetId(QzPan* pan, int32_t id);
void PanInst_Move(QzPan* pan, const RECT* rect);
void PanInst_Draw(QzPan* pan, HDC dc);
// Messages and forwarded mouse and key messages (client coordinates of the
// owner's window); answers the value asked for, or 1 when a mouse or key
// message was taken.
LRESULT PanInst_Message(QzPan* pan, UINT message, WPARAM wParam, LPARAM lParam);

// The mapping between positions and points of the control's square.
POINT PanInst_PointOfPosition(const RECT* rect, double x, double y);
void PanInst_PositionOfPoint(const RECT* rect, int px, int py, double* x, double* y);
