// The 3-D model view control ("ModelViewCtrl"): one transform box shown in a
// small scene seen from an orthographic side, a free perspective view or the
// camera, drawn with GDI: dot grid, axis triads, the box's shaded faces with
// the owner's picture on its front, its wireframe, its pivot, rotation rings
// and the view's label. The user moves, resizes and
// rotates the box, drags its pivot, and pans and zooms the view with the
// mouse, the wheel and the arrow keys. The control knows nothing of tracks:
// it reports every change to its owner through a callback with a change mask
// and a phase, and through WM_NOTIFY.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/maths/qzcamera.h"
#include "kernel/maths/qzeditbox.h"
#include "kernel/maths/qzgeometry.h"

// Style bits.
enum : uint32_t {
  MVS_AXES = 0x1,
  MVS_GRID = 0x2,
  MVS_BOX = 0x8,
  MVS_LABEL = 0x10,
  MVS_RINGS = 0x20,
  MVS_BUTTONS = 0x40,
  MVS_PIVOT = 0x200,
  MVS_PARENTBOX = 0x400,
};

// Constraint bits.
enum : uint32_t {
  MVC_OBJECTSPACE = 0x1,
  MVC_ROTATE = 0x2,
  MVC_SNAP = 0x4,
  MVC_NOMOVE_X = 0x8,
  MVC_NOMOVE_Y = 0x10,
  MVC_NOMOVE_Z = 0x20,
  MVC_SCALECENTER = 0x40,
  MVC_PROPORTIONAL = 0x80,
  MVC_NOSCALE_X = 0x100,
  MVC_NOSCALE_Y = 0x200,
  MVC_NOSCALE_Z = 0x400,
  MVC_SHIFT = 0x800,
  MVC_NOROTATE_X = 0x1000,
  MVC_NOROTATE_Y = 0x2000,
  MVC_NOROTATE_Z = 0x4000,
  MVC_PIVOT = 0x8000,
};

// View types.
enum : int32_t {
  kViewNone = 0,
  kViewLeft = 1,
  kViewTop = 2,
  kViewRight = 3,
  kViewBottom = 4,
  kViewFront = 5,
  kViewBack = 6,
  kViewPerspective = 7,
  kViewCamera = 8,
};

// Hover codes.
enum : uint32_t {
  kMvHitNone = 0,
  kMvHitOutside = 1,
  kMvHitBackground = 2,
  kMvHitBox = 4,
  kMvHitLabel = 8,
  kMvHitRing = 0x10,
  kMvHitZoomButton = 0x20,
  kMvHitPanButton = 0x40,
  kMvHitPivot = 0x80,
  kMvRingX = 0x100,
  kMvRingY = 0x200,
  kMvRingZ = 0x400,
};
inline uint32_t ModelView_CornerCode(int k) { return kMvHitBox + static_cast<uint32_t>(k + 1) * 0x10000; }

// Change masks and phases of the callbacks.
enum : uint32_t { kMvChangeBox = 0x1B, kMvChangeView = 0x40, kMvChangeEnd = 0xFFFFFFFF };
enum : int { kMvPhaseOnce = 1, kMvPhaseBegin = 2, kMvPhaseStep = 3, kMvPhaseEnd = 4, kMvPhaseCancel = 5 };

// Notification codes.
enum : int {
  MVN_LABELCLICK = -100,
  MVN_CONTEXTMENU_BACKGROUND = -101,
  MVN_CONTEXTMENU = -102,
  MVN_VIEWCHANGED = -103,
  MVN_DBLCLK_BOX = -104,
  MVN_DBLCLK_RING = -105,
  MVN_DBLCLK_PIVOT = -106,
};

struct ModelViewNotify {
  NMHDR header;
  int32_t words[4];
};

// The camera of the perspective and camera views.
using ModelViewCamera = tCAMERASETTINGS;
// The field of view a camera starts with (50 degrees) and the range a zoom
// keeps it in (1 to 160 degrees), radians.
constexpr double kModelViewDefaultFieldOfView = kCameraDefaultFieldOfView;
constexpr double kModelViewLeastFieldOfView = kCameraLeastFieldOfView;
constexpr double kModelViewLargestFieldOfView = kCameraLargestFieldOfView;
// The default camera for a field of view: on the z axis, the frame's height
// filling the view.
ModelViewCamera ModelView_CameraFor(double fieldOfView);

typedef void(CALLBACK* ModelViewBoxCallback)(HWND view, const tBOUNDINGEDITBOX* box, uint32_t mask, void* cookie,
                                             int phase);
typedef void(CALLBACK* ModelViewCameraCallback)(HWND view, const ModelViewCamera* camera, uint32_t mask,
                                                void* cookie, int phase);

extern "C" int WINAPI ModelViewClassInitialize(HINSTANCE instance, const wchar_t* className);
extern "C" int WINAPI ModelViewClassTerminate(HINSTANCE instance, const wchar_t* className);
extern const wchar_t kModelViewClass[];

HRESULT ModelView_SetStyle(HWND view, uint32_t bits, uint32_t mask);
HRESULT ModelView_SetConstraints(HWND view, uint32_t bits, uint32_t mask);
HRESULT ModelView_SetViewType(HWND view, int32_t type, double frameAspect, const ModelViewCamera* camera,
                              ModelViewCameraCallback callback, void* cookie);
HRESULT ModelView_SetEditBox(HWND view, const tBOUNDINGEDITBOX* box, const tBOUNDINGEDITBOX* parent,
                             ModelViewBoxCallback callback, void* cookie);
HRESULT ModelView_GetBox(HWND view, tBOUNDINGEDITBOX* box);
// Ends a drag in progress as letting go of the button does (the change kept
// as its step); S_FALSE when the view is not dragging, E_INVALIDARG for a
// window that is not a model view.
HRESULT ModelView_FinishDrag(HWND view);
// The picture shown on the box's front face: `height` rows of `width` 32-bit
// B, G, R, X pixels, row r (from the top) at pixels + r * stride bytes (a
// bottom-up DIB passes its last row and a negative stride); null pixels take
// the picture away. E_INVALIDARG for a picture without pixels or one larger
// than kModelViewMaxPicture on a side, E_OUTOFMEMORY when it cannot be kept.
constexpr int32_t kModelViewMaxPicture = 4096;
HRESULT ModelView_SetPicture(HWND view, const void* pixels, int32_t width, int32_t height, int32_t stride);
HRESULT ModelView_GetViewValues(HWND view, double* zoom, int32_t* grid, double* fieldOfView, double* x, double* y,
                                double* z, double* snapAngle);
HRESULT ModelView_SetViewValues(HWND view, const double* zoom, const int32_t* grid, const double* fieldOfView,
                                const double* x, const double* y, const double* z, const double* snapAngle);
int32_t ModelView_GetViewType(HWND view);
uint32_t ModelView_GetHoverCode(HWND view);
// Window pixels of a point of the unit box (box space), for tests and the owner.
bool ModelView_ProjectBoxPoint(HWND view, double x, double y, double z, double* px, double* py);
// Window pixels of a frame-space point (the box's parent space).
bool ModelView_ProjectFramePoint(HWND view, double x, double y, double z, double* px, double* py);
// Window pixels of the pivot.
bool ModelView_ProjectPivot(HWND view, double* px, double* py);
