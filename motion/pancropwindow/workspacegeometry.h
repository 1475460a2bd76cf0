// The geometry of the Event Pan/Crop workspace: the mapping between picture
// and window pixels, the grid and its snap, the editing options' modifier
// overrides, the bound solvers that keep dragged points inside the
// workspace, and the hit tests of mask anchors, handles and segments.
// Picture points here are in "square form": x multiplied by the source's
// pixel aspect, so that circles stay round.
#pragma once

#include <windows.h>

#include <cstdint>

#include "motion/masks/mask.h"

struct PanCropData;

// Window pixels from doubles: halves go up.
int Workspace_Round(double v);

// Zoom limits of a source of W x H: 1/8 to 8, both halved while the long
// side magnified by the maximum exceeds 30000 pixels.
void Workspace_ZoomLimits(int width, int height, double* minimum, double* maximum);

struct WorkspaceMap {
  double zoom;
  double aspect;  // source pixel aspect, 1 below 0.001
  double originX, originY;
  int width, height;

  // From the record's zoom (clamped to its limits, the record unchanged),
  // offsets and the client rectangle.
  static WorkspaceMap Build(const PanCropData* data, const RECT& client);
  double ToWindowX(double squareX) const { return originX + zoom * squareX; }
  double ToWindowY(double y) const { return originY + zoom * y; }
  double ToSquareX(double windowX) const { return (windowX - originX) / zoom; }
  double ToSquareY(double windowY) const { return (windowY - originY) / zoom; }
};

// The sizing cursor of a corner (codes 1 to 4) or side (6 to 9) of the
// quad, turned with it: an index into the cursors of the sizing directions
// in 45-degree steps clockwise on the screen (0 left-right, 1 top-left to
// bottom-right, 2 up-down, 3 top-right to bottom-left). The quad's rotation
// (radians, clockwise on the screen) moves it a step every 45 degrees, and a
// mirrored quad (width and height of different signs) puts a corner's cursor
// on the other diagonal. -1 for any other code.
int Workspace_SizingCursorStep(int code, double rotation, bool mirrored);

// Option bits of the workspace.
enum : uint32_t { kOptionSnap = 0x1, kOptionLockAspect = 0x2, kOptionSizeAboutCentre = 0x4 };
// Move constraints.
enum : int32_t { kConstraintXOnly = 0, kConstraintYOnly = 1, kConstraintFree = 2 };

// Shift inverts snap, Ctrl lock aspect ratio, Alt size about centre (the
// key states passed, or read from the keyboard when `keys` is null).
uint32_t Workspace_ApplyKeyOverrides(uint32_t options, const uint32_t* keys = nullptr);
// Modifier bits: 1 Ctrl, 2 Alt, 4 Shift.
enum : uint32_t { kKeyCtrl = 0x1, kKeyAlt = 0x2, kKeyShift = 0x4 };
uint32_t Workspace_ReadModifiers();

// The grid cell in square form; 0 (and 1, 1) without zoom, grid or size.
int PanCropData_GetGridCell(const PanCropData* data, double* cellX, double* cellY);
// v rounded to the nearest multiple of cell, halves up.
double Workspace_Snap(double v, double cell);

// Bounds: {left, top, right, bottom} in square form.
struct WorkspaceBounds {
  double left, top, right, bottom;
};

double Corners_MaxDistanceSquared(const double corners[4][2], const double point[2]);
// Keeps the circle about P of radius |P - C| inside the bounds while P moves
// by (dx, dy); 1 when the move was changed.
int Workspace_ClampMove(const double c[2], const WorkspaceBounds& b, const double p[2], double* dx, double* dy);
// The new point P kept inside the bounds with the circle about it of radius |P - C|.
void Workspace_ClampCornerDrag(double p[2], const double c[2], const WorkspaceBounds& b);

// The bound solvers of the crop's centre and pivot. Each keeps a circle
// inside the bounds: the circle about a moving point whose radius is its
// distance to a reference point (the other point of the pair). Those
// answering an int answer 1 when they had to change the move.
// One component of Workspace_ClampMove (the other taken as 0).
int Workspace_ClampMoveX(const double c[2], const WorkspaceBounds& b, const double p[2], double* dx);
int Workspace_ClampMoveY(const double c[2], const WorkspaceBounds& b, const double p[2], double* dy);
// P and C moving together by `move`: the move shortened (direction kept)
// until the circle about P of radius |P - C| touches the bound it would cross.
int Workspace_ScaleMoveToBounds(const WorkspaceBounds& b, double move[2], const double p[2], const double c[2]);
// A moved by `pa`, B by `pb`: both scaled by one factor so that the circle
// about the moved B through the moved A stays inside (no factor: both zero).
int Workspace_ClampPairMove(double pa[2], double pb[2], const WorkspaceBounds& b, const double a[2],
                            const double bp[2]);
// P moving along x only (its y kept) with C fixed: the change of x that
// keeps the circle about P through C inside the bounds.
double Workspace_ClampResizeX(const double c[2], double dx, const WorkspaceBounds& b, const double p[2]);
double Workspace_ClampResizeY(const double c[2], double dy, const WorkspaceBounds& b, const double p[2]);
// P moving by d with C fixed: d shortened until the circle about P through C
// touches the bound it crosses most.
int Workspace_ClampResize(const WorkspaceBounds& b, double d[2], const double c[2], const double p[2]);
// P moving by d about a fixed C: d shortened so that the circle about C
// through P stays within C's nearest bound.
int Workspace_ClampAlongDirection(const double c[2], double d[2], const double p[2], const WorkspaceBounds& b);
// A resize moves the crop's centre by mc and its pivot by mp: both limited so
// that the circle about the pivot through the centre stays inside the
// bounds. True when the limits changed the centre's move.
bool Workspace_LimitCentreAndPivot(const WorkspaceBounds& b, const double centre[2], const double pivot[2], double mc[2],
                                   double mp[2]);

// Mask hit kinds.
enum : int32_t { kMaskHitNone = 0, kMaskHitAnchor = 13, kMaskHitIn = 14, kMaskHitOut = 15, kMaskHitSegment = 16 };
constexpr double kHitTolerance = 7.0;

struct MaskHit {
  int32_t kind;
  int64_t pathId, anchorId;
  double t;
};

// Anchor point (13), then its in-control (14) and out-control (15) handles
// where they are shown (the anchor or the neighbour on that side selected).
int MaskHit_AnchorOrHandle(MaskHit* result, const Path& path, int index, const WorkspaceMap& map, double x,
                           double y);
// The segment leaving anchor `index`: 16 with t > 0 when the curve passes
// within the tolerance.
int MaskHit_Segment(MaskHit* result, const Path& path, int index, const WorkspaceMap& map, double x, double y);
// The roots of a degree-5 polynomial in Bernstein form on [a, b].
int Bezier_FindRoots(const double w[6], double* roots, double a, double b, int depth, int maxDepth);
