// The kernel's surround pan control: a square listening area with the
// speakers of the output layout around it and a puck that stands for the
// source's position. It comes in two forms over one record:
//
// - windowless (`PanInst_*`): the owner keeps a zeroed QzPan of
//   `PanInst_GetSize` bytes in its own storage, moves it, sets it by
//   messages, forwards its mouse and key messages to it (answer: taken or
//   not) and asks it to draw itself into the owner's DC; changes reach the
//   owner's callback;
// - a window of class "QzKrn_Pan_Class" holding one record, which takes the
//   same messages by SendMessage, reports to its parent by WM_NOTIFY (the
//   QzPanNotify record below) and asks the parent to draw between its
//   background and its puck (custom draw).
//
// Positions are x, y in -1 .. +1: x = -1 full left, y = +1 the front (top).
// In the film shape the speakers stand on the inscribed circle and the
// position is kept inside the unit circle. Speakers use their own clockwise
// bits starting at front left: 0x1 front left, 0x2 front centre, 0x4 front
// right, 0x8 side right, 0x10 back right, 0x20 back centre, 0x40 back left,
// 0x80 side left. A click on a speaker of the layout switches it on or off
// (the owner hears a speaker change); a press anywhere else in the area puts
// the puck there and drags it (codes 9 begin, 5 while moving, 8 end). The
// arrow keys step the puck and the numeric keypad 1 to 9 places it on the
// grid of the keypad (7 front left ... 3 back right, 5 the centre), Home
// centres it, each reported as one final position (code 4); other keys go to
// the owner. A double click is not taken, so that the owner may open its
// panner window.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

constexpr wchar_t kPanClassName[] = L"QzKrn_Pan_Class";

// Speaker bits of the control.
enum : uint32_t {
  kPanSpeakerFrontLeft = 0x1,
  kPanSpeakerFrontCentre = 0x2,
  kPanSpeakerFrontRight = 0x4,
  kPanSpeakerSideRight = 0x8,
  kPanSpeakerBackRight = 0x10,
  kPanSpeakerBackCentre = 0x20,
  kPanSpeakerBackLeft = 0x40,
  kPanSpeakerSideLeft = 0x80,
  kPanSpeakerAll = 0xFF,
  // Front left, centre and right, back left and right: the speakers of a new control.
  kPanSpeakersDefault = 0x57,
};

// Move modes.
enum : int32_t { kPanMoveFree = 0, kPanMoveX = 1, kPanMoveY = 2 };

// The window style bit of the film shape.
constexpr DWORD kPanStyleFilm = 0x80;

struct QzPan;

// What the owner hears, with the code: 9 a drag begins, 5 the puck moves, 8
// the drag ends, 4 a key or a click set a position, kPanCodeSpeakers the
// enabled speakers changed, kPanCodeKey a key the control does not take
// (position: the virtual key; the callback answers 1 when it took the key).
typedef int (*QzPanCallback)(QzPan* pan, int32_t id, void* data, int code, int32_t position);
// Drawing between the background and the puck, inside the pan area.
typedef void (*QzPanDrawProc)(QzPan* pan, HDC dc, const RECT* area, void* data);

enum : int {
  kPanCodeSet = 4,
  kPanCodeTrack = 5,
  kPanCodeEnd = 8,
  kPanCodeBegin = 9,
  kPanCodeSpeakers = 100,
  kPanCodeKey = 101,
};

// The position record of messages 1546 (read) and 1547 (write).
struct QzPanPosition {
  double x, y;
  int32_t word;       // the control's own word, handed back with the next position; -1 keeps it
  uint32_t speakers;  // enabled speaker bits
};
static_assert(sizeof(QzPanPosition) == 24, "the pan record is 24 bytes");

// The thumb description of message 1548: eleven words. The image lists stand
// in pointer-wide fields (the other words are 32 bits); a control without
// lists draws its thumb as a disc of the given size.
struct QzPanThumb {
  int32_t word0, word1;
  HIMAGELIST normal, hot, pressed;  // words 2 to 4: the thumb's images (any may be null)
  int32_t image;                    // word 5: the thumb's image in the lists
  int32_t size;                     // word 6: the thumb's width and height (0: the control's own)
  int32_t centreX, centreY;         // words 7 and 8: the thumb's centre in its image
  int32_t word9, word10;
};

// Messages (windowless: PanInst_Message; window: SendMessage), (wParam, lParam).
enum : UINT {
  kPanMsgEnable = 10,           // (enabled, 0)
  kPanMsgSetLayout = 1542,      // (0, speaker bits of the output)
  kPanMsgGetPosition = 1546,    // (0, QzPanPosition*)
  kPanMsgSetPosition = 1547,    // (0, const QzPanPosition*)
  kPanMsgSetThumb = 1548,       // (0, const QzPanThumb*)
  kPanMsgSetFilm = 1551,        // (0, film)
  kPanMsgSetAutomation = 1552,  // (0, automation mode): the puck is drawn hollow
  kPanMsgSetEnabled = 1553,     // (0, enabled)
  kPanMsgSetSkinned = 1554,     // (0, skinned)
  kPanMsgSetBackground = 1555,  // (0, colour)
  kPanMsgSetMoveMode = 1556,    // (mode, 0)
  kPanMsgGetMoveMode = 1557,    // () -> mode
  kPanMsgGetArea = 1558,        // (0, RECT*): the pan area inside the control
  kPanMsgTakeFocus = 32526,     // (0, 0) the owner's row is focused: the keys go to the control now
};

// Notification codes of the window form (QzPanNotify::header.code).
enum : UINT {
  kPanNotifyPosition = 1,      // phase: the drag code (9, 5, 8 or 4)
  kPanNotifySpeakers = 2,      // speakers: the new enabled bits
  kPanNotifyCustomDraw = 3,    // dc and area; the parent draws and answers 1
  kPanNotifyDragFinished = 4,
  kPanNotifyKey = 5,           // keyCode 32522 or 32525, key and keyData; the parent answers 1 when it took it
};
struct QzPanNotify {
  NMHDR header;
  int32_t phase;
  QzPanPosition position;
  HDC dc;
  RECT area;
  UINT keyCode;
  WPARAM key;
  LPARAM keyData;
};
// Key codes of kPanNotifyKey: 32522 a key for the rows beside the control
// (centre and smoothness), 32525 a key for the owner's key bindings.
constexpr UINT kPanKeyForRows = 32522;  // not a command: the key codes of the notice
constexpr UINT kPanKeyForBindings = 32525;

struct QzPan {
  RECT rect;
  HWND window;
  int32_t id;
  QzPanCallback callback;
  void* data;
  QzPanDrawProc draw;
  void* drawData;
  float x, y;
  int32_t word;
  uint32_t speakers, layout;
  QzPanThumb thumb;
  int32_t moveMode;
  BOOL film, automation, enabled, skinned, dragging, hasFocus, initialised;
  COLORREF background;
  double grabX, grabY;  // from the puck's centre to the press
};

// Registers the window class once for the process; S_OK when it is there.
HRESULT Pan_Register();

size_t PanInst_GetSize();
// `pan` is zeroed storage of PanInst_GetSize() bytes; the style takes kPanStyleFilm.
HRESULT PanInst_Init(QzPan* pan, uint32_t style, const RECT* rect, HWND window, int32_t id, QzPanCallback callback,
                     void* data);
void PanInst_Deinit(QzPan* pan);
void PanInst_SetId(QzPan* pan, int32_t id);
void PanInst_SetOwnerHwnd(QzPan* pan, HWND window);
void PanInst_Move(QzPan* pan, const RECT* rect);
void PanInst_SetDrawProc(QzPan* pan, QzPanDrawProc draw, void* data);
// Messages above and forwarded mouse and key messages (client coordinates of
// the owner's window); answers the value asked for, or 1 when a mouse or key
// message was taken.
LRESULT PanInst_Message(QzPan* pan, UINT message, WPARAM wParam, LPARAM lParam);
void PanInst_Draw(QzPan* pan, HDC dc);

// Geometry shared by the control and the owners that draw in it.
// The pan area of a control rectangle.
RECT Pan_AreaOf(const RECT* rect);
// Where a position lies in a pan area, and back (clamped to the area).
void Pan_MapToPoint(const RECT* area, float x, float y, double* px, double* py);
void Pan_MapFromPoint(const RECT* area, int px, int py, float* x, float* y);
// The centre of a speaker of the control in the pan area (square or film shape).
POINT Pan_SpeakerPoint(const RECT* area, uint32_t speaker, BOOL film);
// The position kept inside the unit circle (film shape).
void Pan_ClampToCircle(float* x, float* y);
