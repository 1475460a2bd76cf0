// The workspace's keyboard (tools, constraints, snap, undo and redo, arrow
// nudges, deleting anchors) and its context menus with their commands.
#include <algorithm>
#include <cmath>

#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/commandids.h"
#include "model/services/toolwindows.h"
#include "model/core/event.h"
#include "model/core/track.h"
#include "model/video/videocontext.h"
#include "motion/pancrop/pancropeval.h"
#include "motion/pancropwindow/workspace.h"
#include "kernel/base/qzservice.h"

namespace {

// Edits the current keyframe from keys and menu choices; the current row decides whether that is
// the crop's position or its mask. An edit fills a local keyframe, changes it, and stores it
// between EventPanCropWnd_BeginUndo and EventPanCropWnd_EndUndo, whose last argument tells whether
// the store succeeded. Menu commands are numbers made of a group base and a target offset, and
// ForTargets turns the offset and the hit under the mouse into anchors. Hits carry ids instead of
// pointers, because the mask that a command changes is a fresh copy. Geometry is worked out in
// square form and turned back to source pixels before it is stored.
constexpr double kWorkspaceKeysPi = 3.14159265358979323846;
// An aspect ratio this small counts as unset: pixel aspects below it become 1, and MatchAspect
// leaves the crop alone.
constexpr double kWorkspaceKeysSmall = 0.001;

QzService<IQzMenuChooser> g_chooser;  // none: the system's popup menu

// An empty string counts as missing too, so a menu item never appears blank.
const wchar_t* WorkspaceKeysText(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : fallback;
}

// Context menu commands.
enum : int {
  // Shared by both menus: it resets the crop on the position row and removes the mask on the mask
  // row.
  kMenuRestore = 1300,
  kMenuCentre = 1301,
  kMenuFlipH = 1302,
  kMenuFlipV = 1303,
  kMenuMatchOutput = 1304,
  kMenuMatchSource = 1305,
  // From here to kMenuDeleteAll an id is its group's base plus a target offset, as in 1330 + 3 =
  // 1333 for deleting a path. MaskCommand gets the offset back by subtraction, so the gaps in the
  // numbering must stay.
  kMenuSelectAnchor = 1310,
  kMenuSelectSegment = 1311,
  kMenuSelectPath = 1313,
  kMenuSelectAll = 1315,
  kMenuDeselectAnchor = 1320,
  kMenuDeselectSegment = 1321,
  kMenuDeselectPath = 1323,
  kMenuDeselectAll = 1325,
  kMenuDeleteAnchor = 1330,
  kMenuDeleteSegment = 1331,
  kMenuDeletePathSelection = 1332,
  kMenuDeletePath = 1333,
  kMenuDeleteAllSelected = 1334,
  kMenuDeleteAll = 1335,
  kMenuInitTangents = 1340,  // + target offset 0..5
  kMenuHideTangents = 1350,  // + target offset 0..5
  kMenuSplitTangent = 1360,
  kMenuLockTangent = 1361,
  kMenuClosePath = 1370,
};

// The angle as a mirror shows it: equal to -rotation up to whole turns, but chosen near the old
// value so that the turn count is kept. The size of the angle is reflected about the nearest half
// turn m: 30 degrees gives -30, 100 gives 2 * 180 - 100 = 260, and 370 gives 2 * 360 - 370 = 350.
double MirrorRotation(double rotation) {
  if (rotation == 0) return 0;
  const double s = rotation < 0 ? -1 : 1, a = std::fabs(rotation);
  const double k = std::floor(a / (2 * kWorkspaceKeysPi)) * 2 * kWorkspaceKeysPi;
  const double rest = a - k;
  // The nearest multiple of a half turn; a rest of exactly 90 degrees goes down to k, so 90
  // becomes -90.
  const double m = rest <= kWorkspaceKeysPi / 2 ? k : rest <= 3 * kWorkspaceKeysPi / 2 ? k + kWorkspaceKeysPi : k + 2 * kWorkspaceKeysPi;
  return s * (2 * m - a);
}

// Gives the crop the ratio q of width to height by shrinking one side, never growing either. With
// q = 1, 1920 x 1080 becomes 1080 x 1080 and 800 x 1080 becomes 800 x 800.
void MatchAspect(PanCropPositionKeyframe* k, double q) {
  if (std::fabs(q) <= kWorkspaceKeysSmall) return;
  const double aw = std::fabs(k->width), ah = std::fabs(k->height);
  double nw, nh;
  if (aw < q * ah) nw = aw, nh = aw / q;
  else nw = std::min(aw, q * ah), nh = ah;
  // The sign of a side marks a flipped crop, so the new size takes over the old sign.
  k->width = k->width < 0 ? -nw : nw;
  k->height = k->height < 0 ? -nh : nh;
}

QZPROJECT* WorkspaceKeysProjectOf(const EventPanCropWindow* w) {
  return w->event && w->event->track ? w->event->track->project : nullptr;
}

// Changes k in place. False means there is nothing to store, and the caller then ends the undo as
// failed.
bool PositionCommand(EventPanCropWindow* w, int id, PanCropPositionKeyframe* k) {
  const double W = w->data->sourceWidth, H = w->data->sourceHeight;
  switch (id) {
    case kMenuRestore: {
      // The header is saved and put back whole, so the reset touches only the crop and not the
      // keyframe's place in time.
      const PanCropKeyframeHeader header = k->header;
      PanCropKeyframe_Init(k, w->data->sourceWidth, w->data->sourceHeight, header.time);
      k->header = header;
      return true;
    }
    case kMenuCentre: {
      // The pivot goes to the middle of the source and the centre follows by the same shift, which
      // keeps their distance. In a 1920 x 1080 source, pivot (900, 500) and centre (910, 500)
      // become (960, 540) and (970, 540).
      const double mx = W / 2 - k->pivotX, my = H / 2 - k->pivotY;
      k->pivotX += mx, k->pivotY += my, k->centreX += mx, k->centreY += my;
      return true;
    }
    case kMenuFlipH:
      k->width = -k->width;
      // The centre is reflected about the pivot, which stays put: with the pivot at 960, a centre
      // at 1000 goes to 920. The rotation must be mirrored as well, since a reflection reverses
      // the sense of turning.
      k->centreX = 2 * k->pivotX - k->centreX;
      k->rotation = MirrorRotation(k->rotation);
      return true;
    case kMenuFlipV:
      k->height = -k->height;
      k->centreY = 2 * k->pivotY - k->centreY;
      k->rotation = MirrorRotation(k->rotation);
      return true;
    case kMenuMatchOutput: {
      QZPROJECT* project = WorkspaceKeysProjectOf(w);
      if (!project) return false;
      tQZVIDEOEXTENSION ext{};
      int32_t size[2] = {0, 0};
      Project_GetVideoFormat(project, 0, nullptr, &ext, size, nullptr, nullptr, nullptr);
      // The height is a divisor below, and it is also still zero if the project filled in nothing.
      if (size[1] == 0) return false;
      const double outputAspect = ext.pixelAspect < kWorkspaceKeysSmall ? 1.0 : ext.pixelAspect;
      const double source = w->data->sourcePixelAspect > kWorkspaceKeysSmall ? w->data->sourcePixelAspect : 1.0;
      // The crop is measured in source pixels, so the output's shape is divided by the source's
      // pixel aspect. A 720 x 480 output with pixel aspect 0.9 gives 648 / 480 = 1.35 for square
      // source pixels.
      MatchAspect(k, size[0] * outputAspect / (size[1] * source));
      return true;
    }
    case kMenuMatchSource:
      if (H == 0) return false;
      // Crop and source are both in source pixels here, so no pixel aspect enters.
      MatchAspect(k, W / H);
      return true;
    default: return false;
  }
}

// The anchors a target offset (0 anchor, 1 segment, 2 path selection, 3 path,
// 4 all selected, 5 all) names, called for each.
template <class F>
void ForTargets(Mask* mask, const WorkspaceHit& hit, int target, F f) {
  Path* hitPath = hit.pathId >= 0 ? mask->FindPath(hit.pathId) : nullptr;
  const int hitIndex = hitPath ? hitPath->FindAnchorIndex(hit.anchorId) : -1;
  for (int p = 0; p < mask->PathCount(); ++p) {
    Path* path = mask->PathAt(p);
    for (int i = 0; i < path->AnchorCount(); ++i) {
      Anchor* a = path->AnchorAt(i);
      bool in = false;
      switch (target) {
        // A hit on either handle counts as a hit on its anchor.
        case 0: in = path == hitPath && i == hitIndex && hit.code >= kHitAnchor && hit.code <= kHitOutHandle; break;
        // A segment is named by the anchor it leaves, so its other end is the next one. A negative
        // answer from Next matches no index.
        case 1: in = path == hitPath && hit.code == kHitSegment && (i == hitIndex || i == path->Next(hitIndex)); break;
        case 2: in = path == hitPath && a->selected; break;
        case 3: in = path == hitPath; break;
        case 4: in = a->selected; break;
        default: in = true; break;
      }
      if (in) f(path, i, a);
    }
  }
}

// Removes the targets from the mask but leaves an emptied mask object in place; the callers
// replace that by null.
void DeleteTargets(Mask* mask, const WorkspaceHit& hit, int target) {
  if (target == 5) {
    mask->RemoveAllPaths();
    return;
  }
  Path* hitPath = hit.pathId >= 0 ? mask->FindPath(hit.pathId) : nullptr;
  if (target == 3) {
    // A whole path goes in one step, without the reselecting done below. With no path hit, nothing
    // matches and nothing is removed.
    for (int p = 0; p < mask->PathCount(); ++p)
      if (mask->PathAt(p) == hitPath) {
        mask->RemovePath(p);
        return;
      }
    return;
  }
  // Mark, then remove marked anchors path by path.
  std::vector<std::pair<int64_t, int64_t>> marked;
  // Ids are kept because indices shift as anchors are removed.
  ForTargets(mask, hit, target, [&](Path* path, int, Anchor* a) { marked.emplace_back(path->id, a->id); });
  // Paths and anchors are walked backwards, so a removal does not move those still to be visited.
  for (int p = mask->PathCount() - 1; p >= 0; --p) {
    Path* path = mask->PathAt(p);
    bool touched = false;
    for (int i = path->AnchorCount() - 1; i >= 0; --i)
      if (std::find(marked.begin(), marked.end(), std::make_pair(path->id, path->AnchorAt(i)->id)) != marked.end()) {
        path->RemoveAnchor(i);
        touched = true;
      }
    if (!touched) continue;
    if (path->AnchorCount() == 0) {
      mask->RemovePath(p);
    } else {
      // A path that lost anchors but survives ends up fully selected, while untouched paths keep
      // their selection. Deleting one selected anchor of four thus leaves three selected, and a
      // second Delete takes the rest of the path.
      for (int i = 0; i < path->AnchorCount(); ++i) path->AnchorAt(i)->selected = true;
      path->selected = true;
    }
  }
}

// Works on the caller's own copy of the mask. On false the copy remains in mk for the caller to
// delete; on true mk is ready to be stored, with a null mask standing for no mask.
bool MaskCommand(int id, const WorkspaceHit& hit, PanCropMaskKeyframe* mk) {
  if (id == kMenuRestore) {
    delete mk->mask;
    mk->mask = nullptr;
    return true;
  }
  Mask* mask = mk->mask;
  // Without a mask, resetting is the only command that can be carried out.
  if (!mask) return false;
  Path* hitPath = hit.pathId >= 0 ? mask->FindPath(hit.pathId) : nullptr;
  const int hitIndex = hitPath ? hitPath->FindAnchorIndex(hit.anchorId) : -1;
  if (id >= kMenuSelectAnchor && id <= kMenuSelectAll) {
    const int target[] = {0, 1, -1, 3, -1, 5};
    // Selecting adds to the present selection; nothing is deselected first.
    ForTargets(mask, hit, target[id - kMenuSelectAnchor], [](Path* p, int, Anchor* a) { a->selected = true, p->selected = true; });
  } else if (id >= kMenuDeselectAnchor && id <= kMenuDeselectAll) {
    const int target[] = {0, 1, -1, 3, -1, 5};
    ForTargets(mask, hit, target[id - kMenuDeselectAnchor], [](Path*, int, Anchor* a) { a->selected = false; });
  } else if (id >= kMenuDeleteAnchor && id <= kMenuDeleteAll) {
    // These groups use the offset directly as the target number, selection targets included.
    DeleteTargets(mask, hit, id - kMenuDeleteAnchor);
  } else if (id >= kMenuInitTangents && id <= kMenuInitTangents + 5) {
    ForTargets(mask, hit, id - kMenuInitTangents, [](Path* p, int i, Anchor*) { p->InitTangents(i); });
  } else if (id >= kMenuHideTangents && id <= kMenuHideTangents + 5) {
    ForTargets(mask, hit, id - kMenuHideTangents, [](Path*, int, Anchor* a) { a->HideTangents(); });
  } else if (id == kMenuSplitTangent && hitIndex >= 0) {
    // A valid index also proves that hitPath is not null.
    hitPath->AnchorAt(hitIndex)->SetTangentType(kTangentSplit);
  } else if (id == kMenuLockTangent && hitIndex >= 0) {
    Anchor* a = hitPath->AnchorAt(hitIndex);
    // The handle under the mouse gives way: it is replaced by the reflection of its partner
    // through the anchor. With the anchor at (10, 10) and the out handle at (14, 12), a hit in
    // handle moves to (6, 8).
    const bool in = hit.code == kHitInHandle;
    const MaskPoint partner = in ? a->out : a->in;
    const MaskPoint mirrored{2 * a->point.x - partner.x, 2 * a->point.y - partner.y};
    a->Set(a->point, in ? mirrored : a->in, in ? a->out : mirrored, kTangentSymmetric);
  } else if (id == kMenuClosePath && hitPath) {
    if (!hitPath->Close()) return false;
    // The selection is reduced to the path just closed.
    for (int p = 0; p < mask->PathCount(); ++p)
      for (int i = 0; i < mask->PathAt(p)->AnchorCount(); ++i) mask->PathAt(p)->AnchorAt(i)->selected = false;
    for (int i = 0; i < hitPath->AnchorCount(); ++i) hitPath->AnchorAt(i)->selected = true;
  } else {
    return false;
  }
  // The deselecting branch changes anchors only, so the path flags are derived again from them
  // here. The boxes are renewed because anchors or tangents may have changed.
  for (int p = 0; p < mask->PathCount(); ++p) {
    mask->PathAt(p)->selected = mask->PathAt(p)->SelectedAnchorCount() > 0;
    mask->PathAt(p)->RecalculateBox();
  }
  if (mask->PathCount() == 0) {
    delete mk->mask;
    mk->mask = nullptr;
  }
  return true;
}

// Each item is a pair of target offset and string id. The command is base + offset, and the offset
// also picks the fallback text.
HMENU TableMenu(const int (*items)[2], int count, int base) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  static const wchar_t* kFallback[] = {L"Anchor", L"Segment", L"Path Selection", L"Path", L"All Selected", L"All"};
  for (int i = 0; i < count; ++i)
    AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(base + items[i][0]), WorkspaceKeysText(items[i][1], kFallback[items[i][0] % 6]));
  return menu;
}

// Only greys and never enables, so several conditions can be applied to one item in any order.
void Grey(HMENU menu, UINT id, bool grey) {
  if (grey) EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED);
}

HMENU BuildMaskMenu(EventPanCropWindow* w, const WorkspaceHit& hit) {
  PanCropMaskKeyframe mk;
  // The mask is only looked at here; the chosen command later reads a copy of its own.
  EventPanCropWnd_GetCurrentMaskKeyframe(w, &mk);
  const Mask* mask = mk.mask;
  int anchors = 0, selected = 0;
  // Without a mask both counts stay zero, which greys the five submenus below.
  for (int p = 0; mask && p < mask->PathCount(); ++p)
    anchors += mask->PathAt(p)->AnchorCount(), selected += mask->PathAt(p)->SelectedAnchorCount();
  const Path* hitPath = mask && hit.pathId >= 0 ? mask->FindPath(hit.pathId) : nullptr;
  const int hitIndex = hitPath ? hitPath->FindAnchorIndex(hit.anchorId) : -1;
  const Anchor* hitAnchor = hitIndex >= 0 ? hitPath->AnchorAt(hitIndex) : nullptr;
  const bool onAnchor = hitAnchor && hit.code >= kHitAnchor && hit.code <= kHitOutHandle;
  const bool onSegment = hitAnchor && hit.code == kHitSegment;
  int segmentEnds = 0;  // how many of the hit segment's two anchors are selected
  if (onSegment) {
    const int next = hitPath->Next(hitIndex);
    // Next may answer a negative index, which must not reach AnchorAt.
    segmentEnds = (hitAnchor->selected ? 1 : 0) + (next >= 0 && hitPath->AnchorAt(next)->selected ? 1 : 0);
  }
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, kMenuRestore, WorkspaceKeysText(18159, L"Reset Mask"));
  // Pairs of target offset and string id. Selecting and deselecting leave out offsets 2 and 4, the
  // targets that are themselves defined by the selection.
  static const int kSelect[][2] = {{0, 18154}, {1, 18155}, {3, 18153}, {5, 18156}};
  static const int kDelete[][2] = {{0, 18154}, {1, 18155}, {2, 18157}, {3, 18153}, {4, 18158}, {5, 18156}};
  struct Sub {
    UINT text;
    const wchar_t* fallback;
    const int (*items)[2];
    int count;
    int base;
  } subs[] = {{18160, L"Select", kSelect, 4, kMenuSelectAnchor},
              {18161, L"Deselect", kSelect, 4, kMenuDeselectAnchor},
              {18162, L"Delete", kDelete, 6, kMenuDeleteAnchor},
              {18163, L"Initialize Tangents", kDelete, 6, kMenuInitTangents},
              {18164, L"Hide Tangents", kDelete, 6, kMenuHideTangents}};
  for (const Sub& s : subs) {
    HMENU sub = TableMenu(s.items, s.count, s.base);
    bool grey = false;
    if (s.base == kMenuSelectAnchor) grey = !mask || selected == anchors;
    else if (s.base == kMenuDeselectAnchor) grey = selected == 0;
    else grey = anchors == 0;
    const bool selecting = s.base == kMenuSelectAnchor, deselecting = s.base == kMenuDeselectAnchor;
    for (int i = 0; i < s.count; ++i) {
      const int offset = s.items[i][0];
      const UINT id = static_cast<UINT>(s.base + offset);
      // An item is greyed when its target is not under the mouse or the command would change
      // nothing. onAnchor implies a non-null hitAnchor, so the order of the tests matters.
      if (offset == 0) Grey(sub, id, !onAnchor || (selecting && hitAnchor->selected) || (deselecting && !hitAnchor->selected));
      // With one of the two ends selected, both selecting and deselecting still have an effect and
      // stay enabled.
      if (offset == 1) Grey(sub, id, !onSegment || (selecting && segmentEnds == 2) || (deselecting && segmentEnds == 0));
      if (offset == 2) Grey(sub, id, !hitPath || hitPath->SelectedAnchorCount() == 0);
      if (offset == 3)
        Grey(sub, id, !hitPath || (selecting && hitPath->SelectedAnchorCount() == hitPath->AnchorCount()) ||
                          (deselecting && hitPath->SelectedAnchorCount() == 0));
      if (offset == 4) Grey(sub, id, selected == 0);
    }
    // An attached submenu belongs to its parent, so destroying the top menu frees it as well.
    AppendMenuW(menu, MF_POPUP | (grey ? MF_GRAYED : 0), reinterpret_cast<UINT_PTR>(sub), WorkspaceKeysText(s.text, s.fallback));
  }
  const bool onHandle = hitAnchor && (hit.code == kHitInHandle || hit.code == kHitOutHandle);
  // Split and lock share one place in the menu: a handle of a split anchor offers the lock,
  // anything else the split, greyed when no handle is hit.
  if (onHandle && hitAnchor->tangentType == kTangentSplit)
    AppendMenuW(menu, MF_STRING, kMenuLockTangent, WorkspaceKeysText(18166, L"Lock Tangent"));
  else
    AppendMenuW(menu, MF_STRING | (onHandle ? 0 : MF_GRAYED), kMenuSplitTangent, WorkspaceKeysText(18165, L"Split Tangent"));
  AppendMenuW(menu, MF_STRING | (!hitPath || hitPath->IsClosed() ? MF_GRAYED : 0), kMenuClosePath,
              WorkspaceKeysText(18167, L"Close Path"));
  return menu;
}

HMENU BuildPositionMenu() {
  HMENU menu = CreatePopupMenu();
  static const struct {
    int id;
    UINT text;
    const wchar_t* fallback;
  } kItems[] = {{kMenuRestore, 17311, L"Restore"},         {kMenuCentre, 17316, L"Center"},
                {kMenuFlipH, 17314, L"Flip Horizontal"},   {kMenuFlipV, 17315, L"Flip Vertical"},
                {kMenuMatchOutput, 17313, L"Match Output Aspect"}, {kMenuMatchSource, 17317, L"Match Source Aspect"}};
  for (const auto& item : kItems) AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(item.id), WorkspaceKeysText(item.text, item.fallback));
  return menu;
}

// Nudges by one cell or one window pixel; false when nothing moved.
bool Nudge(EventPanCropWindow* w, int sx, int sy) {
  const WorkspaceMap map = Workspace_Map(w);
  const bool snap = Workspace_ApplyKeyOverrides(w->options.optionBits) & kOptionSnap;
  double cellX = 1, cellY = 1;
  if (snap) PanCropData_GetGridCell(w->data, &cellX, &cellY);
  // One window pixel is 1 / zoom in the picture: 0.25 at zoom 4.
  double dx = sx * (snap ? cellX : 1 / map.zoom), dy = sy * (snap ? cellY : 1 / map.zoom);
  const WorkspaceBounds e = Workspace_SquareExtent(w);
  if (w->data->currentRow == kRowPosition) {
    PanCropPositionKeyframe k;
    EventPanCropWnd_GetCurrentPositionKeyframe(w, &k);
    // The bounds and the grid are in square form, so x is converted here and converted back before
    // the store.
    PanCropKeyframe_MultiplyX(&k, map.aspect);
    if (snap) {
      // It is the landing point that is snapped, not the step. With cells of 10 and the centre at
      // 23, right goes to 30 (a move of 7) and left to 10 (a move of -13).
      if (dx != 0) dx = Workspace_Snap(k.centreX + dx, cellX) - k.centreX;
      if (dy != 0) dy = Workspace_Snap(k.centreY + dy, cellY) - k.centreY;
    }
    const double c[2] = {k.centreX, k.centreY}, p[2] = {k.pivotX, k.pivotY};
    // The one-axis solvers receive only the moving component, so a horizontal nudge cannot gain a
    // vertical part.
    if (dy == 0) Workspace_ClampMoveX(c, e, p, &dx);
    else if (dx == 0) Workspace_ClampMoveY(c, e, p, &dy);
    else Workspace_ClampMove(c, e, p, &dx, &dy);
    // A move limited to nothing returns before the undo is opened, so it leaves no step behind.
    if (dx == 0 && dy == 0) return false;
    if (FAILED(EventPanCropWnd_BeginUndo(w, kUndoOpPositionKeyframe))) return false;
    EventPanCropWnd_RecordUndo(w);
    // Centre and pivot shift together, which keeps the crop's arrangement and the circle radius
    // that the limits rely on.
    k.centreX += dx, k.centreY += dy, k.pivotX += dx, k.pivotY += dy;
    PanCropKeyframe_DivideX(&k, map.aspect);
    const bool ok = SUCCEEDED(Workspace_StorePositionKeyframe(w, k));
    EventPanCropWnd_EndUndo(w, ok);
    if (ok) Workspace_AfterEdit(w, true);
    return ok;
  }
  PanCropMaskKeyframe mk;
  // From here until the store this function owns the copy, so the early exits below must delete
  // it.
  if (FAILED(Workspace_ReadMaskCopy(w, &mk)) || !mk.mask) return false;
  // The last selected anchor of the last path with a selection lands on the grid.
  const Anchor* lead = nullptr;
  for (int p = 0; p < mk.mask->PathCount(); ++p)
    for (int i = 0; i < mk.mask->PathAt(p)->AnchorCount(); ++i)
      if (mk.mask->PathAt(p)->AnchorAt(i)->selected) lead = mk.mask->PathAt(p)->AnchorAt(i);
  if (!lead) {
    delete mk.mask;
    return false;
  }
  if (snap) {
    // The lead anchor alone sets the move for the whole selection, so the shape is kept and other
    // anchors may rest off the grid. With cells of 10 and square pixels, a lead at 23 and another
    // at 41 go to 30 and 48.
    if (dx != 0) dx = Workspace_Snap(lead->point.x * map.aspect + dx, cellX) - lead->point.x * map.aspect;
    if (dy != 0) dy = Workspace_Snap(lead->point.y + dy, cellY) - lead->point.y;
  }
  Workspace_ClampSelectionMove(*mk.mask, map.aspect, e, &dx, &dy);
  if (dx == 0 && dy == 0) {
    delete mk.mask;
    return false;
  }
  if (FAILED(EventPanCropWnd_BeginUndo(w, kUndoOpMaskKeyframe))) {
    delete mk.mask;
    return false;
  }
  EventPanCropWnd_RecordUndo(w);
  for (int p = 0; p < mk.mask->PathCount(); ++p) {
    Path* path = mk.mask->PathAt(p);
    for (int i = 0; i < path->AnchorCount(); ++i) {
      Anchor* a = path->AnchorAt(i);
      // Anchors are kept in source pixels, so only the x part of the move is divided by the pixel
      // aspect.
      if (a->selected) a->MoveTo(a->point.x + dx / map.aspect, a->point.y + dy);
    }
  }
  const bool ok = SUCCEEDED(Workspace_StoreMaskKeyframe(w, &mk));
  EventPanCropWnd_EndUndo(w, ok);
  if (ok) Workspace_AfterEdit(w, w->data->flags & kPanCropMaskRowEnabled);
  return ok;
}

bool DeleteSelected(EventPanCropWindow* w) {
  PanCropMaskKeyframe mk;
  if (FAILED(Workspace_ReadMaskCopy(w, &mk)) || !mk.mask) return false;
  int selected = 0;
  for (int p = 0; p < mk.mask->PathCount(); ++p) selected += mk.mask->PathAt(p)->SelectedAnchorCount();
  // The count is tested first, so no undo is opened when nothing is selected.
  if (!selected || FAILED(EventPanCropWnd_BeginUndo(w, kUndoOpMaskKeyframe))) {
    delete mk.mask;
    return false;
  }
  EventPanCropWnd_RecordUndo(w);
  WorkspaceHit none;
  Workspace_ClearHit(&none);
  // Target 4 looks only at the anchors' selected flags, so a cleared hit is enough.
  DeleteTargets(mk.mask, none, 4);
  if (mk.mask->PathCount() == 0) {
    delete mk.mask;
    mk.mask = nullptr;
  }
  const bool ok = SUCCEEDED(Workspace_StoreMaskKeyframe(w, &mk));
  EventPanCropWnd_EndUndo(w, ok);
  if (ok) Workspace_AfterEdit(w, w->data->flags & kPanCropMaskRowEnabled);
  return ok;
}

// Posted rather than sent, so the key handler finishes before the command changes the project.
// Without a main frame nothing happens.
void PostToFrame(UINT command) {
  if (HWND frame = ToolWindows_GetMainFrame()) PostMessageW(frame, WM_COMMAND, command, 0);
}

}  // namespace

IQzMenuChooser* Workspace_InstallMenuChooser(IQzMenuChooser* chooser) { return g_chooser.Install(chooser); }

// True means the key was used up, even if it moved or changed nothing; false leaves it to the
// caller.
bool Workspace_OnKeyDown(EventPanCropWindow* w, UINT key) {
  if (!w->data) return false;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0, alt = GetKeyState(VK_MENU) < 0;
  const bool mask = w->data->currentRow == kRowMask;
  bool toolbar = false;
  switch (key) {
    case 'D':
      if (ctrl || shift || alt) return false;
      // On the mask row the five tools go round, 4 being followed by 0; on the position row the
      // key switches between zoom and normal.
      w->options.tool = mask ? (w->options.tool + 1) % 5 : (w->options.tool == kToolZoom ? kToolNormal : kToolZoom);
      toolbar = true;
      break;
    case 'X':
      if (ctrl || alt) return false;
      // The same key sets and releases the constraint, and it replaces the other axis directly.
      w->options.constraint = w->options.constraint == kConstraintXOnly ? kConstraintFree : kConstraintXOnly;
      toolbar = true;
      break;
    case 'Y':
      if (ctrl) {
        // While an edit is open no undo or redo is posted, but the key still counts as used.
        if (!w->undo.open) PostToFrame(CMD_EDIT_REDO);
        return true;
      }
      if (alt) return false;
      w->options.constraint = w->options.constraint == kConstraintYOnly ? kConstraintFree : kConstraintYOnly;
      toolbar = true;
      break;
    case 'Z':
      if (!ctrl) return false;
      if (!w->undo.open) PostToFrame(shift ? CMD_EDIT_REDO : CMD_EDIT_UNDO);
      return true;
    case VK_F8:
      // Flips the stored option, unlike Shift, which inverts it only while held.
      w->options.optionBits ^= kOptionSnap;
      toolbar = true;
      break;
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
      // A modifier can change what the mouse would do, so hover and cursor are refreshed. The key
      // is still reported as unused.
      if (mask && w->hit.code) {
        Workspace_UpdateHover(w, w->hoverX, w->hoverY, true);
        Workspace_SetCursor(w);
      }
      return false;
    case VK_LEFT:
    case VK_RIGHT:
      // An arrow across the constraint is swallowed without moving anything.
      if (w->options.constraint == kConstraintYOnly) return true;
      Nudge(w, key == VK_LEFT ? -1 : 1, 0);
      break;
    case VK_UP:
    case VK_DOWN:
      if (w->options.constraint == kConstraintXOnly) return true;
      Nudge(w, 0, key == VK_UP ? -1 : 1);
      break;
    case VK_DELETE:
      if (!mask) return false;
      DeleteSelected(w);
      break;
    default: return false;
  }
  if (toolbar) EventPanCropWnd_SyncButtons(w);
  // The mouse has not moved, but the edit or the new tool may have changed what lies under it, so
  // the last position is tested again.
  Workspace_UpdateHover(w, w->hoverX, w->hoverY, true);
  Workspace_SetCursor(w);
  return true;
}

// The counterpart of the modifier case in Workspace_OnKeyDown: letting go of the key needs the
// same refresh.
void Workspace_OnKeyUp(EventPanCropWindow* w, UINT key) {
  if (!w->data || w->data->currentRow != kRowMask || !w->hit.code) return;
  if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) {
    Workspace_UpdateHover(w, w->hoverX, w->hoverY, true);
    Workspace_SetCursor(w);
  }
}

void Workspace_RunMenuCommand(EventPanCropWindow* w, int id, const WorkspaceHit& hit) {
  if (!w->data || id <= 0) return;
  const bool mask = w->data->currentRow == kRowMask;
  // The undo is opened before it is known whether the command applies; a command that does nothing
  // ends it with ok still false.
  if (FAILED(EventPanCropWnd_BeginUndo(w, mask ? kUndoOpMaskKeyframe : kUndoOpPositionKeyframe))) return;
  EventPanCropWnd_RecordUndo(w);
  bool ok = false;
  if (mask) {
    PanCropMaskKeyframe mk;
    if (SUCCEEDED(Workspace_ReadMaskCopy(w, &mk))) {
      // A refused command leaves the copy here to be deleted; an accepted one hands it to the
      // store.
      if (MaskCommand(id, hit, &mk)) ok = SUCCEEDED(Workspace_StoreMaskKeyframe(w, &mk));
      else delete mk.mask;
    }
  } else {
    PanCropPositionKeyframe k;
    EventPanCropWnd_GetCurrentPositionKeyframe(w, &k);
    if (PositionCommand(w, id, &k)) ok = SUCCEEDED(Workspace_StorePositionKeyframe(w, k));
  }
  // The remembered hit may name an anchor or path that the command has just removed.
  Workspace_ClearHit(&w->hit);
  if (ok) Workspace_AfterEdit(w, !mask || (w->data->flags & kPanCropMaskRowEnabled));
  EventPanCropWnd_EndUndo(w, ok);
}

void Workspace_ContextMenu(EventPanCropWindow* w, int x, int y) {
  // Tested before the menu opens and passed on to the command, so the choice acts on what was
  // clicked and not on where the mouse went afterwards.
  WorkspaceHit hit;
  Workspace_HitTest(w, x, y, &hit);
  HMENU menu = w->data->currentRow == kRowMask ? BuildMaskMenu(w, hit) : BuildPositionMenu();
  if (!menu) return;
  // The menu opens four pixels below the click.
  POINT screen{x, y + 4};
  ClientToScreen(w->workspace, &screen);
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  // An answer of 0 means that nothing was chosen.
  const int id = static_cast<int>(QzMenu_Choose(g_chooser.Installed(), menu, w->workspace, screen, TPM_RIGHTBUTTON));
  DestroyMenu(menu);
  if (id > 0) Workspace_RunMenuCommand(w, id, hit);
}
