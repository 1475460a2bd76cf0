/*
 * Fills a property grid with the pan/crop or mask values at the editing cursor and writes the
 * user's changes back under undo. Two static layout tables describe the sections; each section
 * carries a fill routine that pushes model values into the grid and shares one change callback,
 * which ends in ApplyChange. That method opens or continues an undo step, has a helper change a
 * copy of the keyframe, stores the copy, then calls Update so the grid shows what was really
 * stored. The control's `editing` field links these paths: it names the item whose undo step is
 * still open, and the fill code leaves that item's number alone.
 */
#include "motion/pancropwindow/pancroppane.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "framework/appprefs.h"
#include "kernel/ui/qzwheel.h"
#include "model/core/event.h"
#include "motion/pancrop/pancropeval.h"
#include "motion/trackmotion/newkeyframeprefs.h"
#include "motion/pancropwindow/pancropwindow.h"
#include "motion/pancropwindow/workspace.h"
#include "timeline/edit/keyframestrip/keyframestrip.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "ui/propgrid/propgriddouble.h"
#include "ui/propgrid/propgridlist.h"
#include "ui/propgrid/propgridstyle.h"

namespace {

constexpr double kPanCropPanePi = 3.14159265358979323846;
// Degrees per radian. Keyframes hold the rotation in radians while the grid shows degrees, so 90
// typed becomes 90 / 57.2958 = 1.5708.
constexpr double kDegrees = 57.29577951308232;
constexpr double kSizeLimit = 8.0;       // sizes up to 8 frames either way
constexpr double kPanRange = 4.5;        // offsets up to 4.5 frames from the centre
constexpr double kPanCropPanePivotSnap = 0.1;       // a pivot typed this close to the centre goes onto it
constexpr double kPanCropPaneSmall = 0.001;
constexpr int kPanCropPaneId = 1;
constexpr uint32_t kSwitchMaintainAspect = 0x1;  // the event's video switches
// The sections not in each layout, whose expanded bits a layout change keeps.
constexpr int32_t kNotInPosition = 120, kNotInMask = 135;

// The context is the pointer given to SetOwnerContext in the constructor. The cast from void* is
// unchecked, so that pointer has to stay a CPanCropPropertyCtrl*.
CPanCropPropertyCtrl* Pane(void* context) { return static_cast<CPanCropPropertyCtrl*>(context); }
CQzPropertyCtlStyleHandler* Style() { return CQzPropertyCtlStyleHandler::CreateDefault(); }

// The numbers' spinner settings.
struct NumberRow {
  int id;
  double scale, precision, smallStep, largeStep;
  DWORD style;
  const wchar_t* format;
};
// Put looks its settings up here by id. A number item without a row gets neither range nor value,
// so a new PC_NUMBER entry in a layout needs a row here too.
constexpr NumberRow kNumbers[] = {
    {kPcItemWidth, 10, 0.1, 1.0, 0.01, 8, L"$1.1f"},     {kPcItemHeight, 10, 0.1, 1.0, 0.01, 8, L"$1.1f"},
    {kPcItemCentreX, 10, 0.1, 1.0, 0.01, 8, L"$1.1f"},   {kPcItemCentreY, 10, 0.1, 1.0, 0.01, 8, L"$1.1f"},
    {kPcItemAngle, 10, 0.1, 1.0, 0.01, 6, L"$1.1f"},     {kPcItemPivotX, 10, 0.1, 1.0, 0.01, 8, L"$1.1f"},
    {kPcItemPivotY, 10, 0.1, 1.0, 0.01, 8, L"$1.1f"},    {kPcItemSmoothness, 1000, 0.1, 0.1, 0.1, 5, L"$1.1f"},
    {kPcItemMaskX, 10, 0.1, 1.0, 0.01, 8, L"$1.1f"},     {kPcItemMaskY, 10, 0.1, 1.0, 0.01, 8, L"$1.1f"},
    {kPcItemOpacity, 10, 0.1, 1.0, 0.01, 8, L"$1.1f"},   {kPcItemFeather, 10, 0.1, 1.0, 0.01, 8, L"$1.1f"},
    {kPcItemZoom, 10, 0.1, 1.0, 0.01, 5, L"$1.1f"},      {kPcItemOffsetX, 10, 0.1, 1.0, 0.01, 8, L"$1.1f"},
    {kPcItemOffsetY, 10, 0.1, 1.0, 0.01, 8, L"$1.1f"},   {kPcItemGrid, 1, 1, 1.0, 0.01, 2, L"$1.0f"},
};

const NumberRow* NumberOf(int id) {
  for (const NumberRow& r : kNumbers)
    if (r.id == id) return &r;
  return nullptr;
}

// True when there is data, an event to write to and finished initialisation. The fill routines
// show neutral values otherwise, and ApplyChange ignores the change.
bool Attached(const EventPanCropWindow* w) { return w->data && w->event && (w->data->flags & kPanCropInitialised); }
// Falls back to 1.0 without data or when the stored ratio is below 0.001, so the divisions by the
// aspect in ApplyPosition cannot hit zero.
double Aspect(const EventPanCropWindow* w) {
  return w->data && w->data->sourcePixelAspect >= kPanCropPaneSmall ? w->data->sourcePixelAspect : 1.0;
}

void SetFlag(tQZPROPERTYITEM* item, DWORD flag, bool on) {
  if (item) item->flags = on ? (item->flags | flag) : (item->flags & ~flag);
}

// A number's range and value; the item being edited keeps what its editor shows.
void Put(CQzPropertyCtl* grid, int id, double lo, double hi, double neutral, double value, bool enabled = true) {
  // The disabled state is updated even for the item being edited; just the range and value are
  // held back by the test below.
  SetFlag(grid->FindItem(nullptr, id, 0), QZPROPITEM_DISABLED, !enabled);
  auto* d = dynamic_cast<CQzPCCH_Double*>(grid->FindItemHandler(nullptr, id, 0));
  const NumberRow* r = NumberOf(id);
  // Writing to the item under edit would replace the text or drag value the user is working on.
  // ApplyChange runs Update after each accepted change, so this happens on every tick of a drag.
  if (!d || !r || static_cast<CPanCropPropertyCtrl*>(grid)->editing == id) return;
  d->SetParameters(lo, hi, neutral, r->scale, r->precision, r->smallStep, r->largeStep, r->style, r->format);
  d->SetValue(value, TRUE, FALSE);
}

void Choose(CQzPropertyCtl* grid, int id, int index, bool enabled = true) {
  SetFlag(grid->FindItem(nullptr, id, 0), QZPROPITEM_DISABLED, !enabled);
  if (auto* list = dynamic_cast<CQzPCCH_List*>(grid->FindItemHandler(nullptr, id, 0))) list->SetSelection(index, TRUE);
}

// Gives a keyframe in all cases: the one at the cursor, or an initialised one for a 0 by 0 source
// when nothing is attached, so the fill routines need no branch of their own.
PanCropPositionKeyframe PositionOf(EventPanCropWindow* w) {
  PanCropPositionKeyframe k;
  if (Attached(w)) EventPanCropWnd_GetCurrentPositionKeyframe(w, &k);
  else PanCropKeyframe_Init(&k, 0, 0, -1);
  return k;
}

// The one path with a selection (null with none or several).
const Path* SelectedPath(const Mask* mask) {
  const Path* found = nullptr;
  for (int p = 0; mask && p < mask->PathCount(); ++p) {
    const Path* path = mask->PathAt(p);
    // Paths are judged by their selected anchors, not by the path's own selected flag. A second
    // path with selected anchors makes the answer null, since the Path section can show the
    // attributes of a single path.
    if (path->SelectedAnchorCount() == 0) continue;
    if (found) return nullptr;
    found = path;
  }
  return found;
}

// These two map stored values to positions in the list texts of kPathItems. kModes and kTypes in
// ApplyMask are the inverse, so the texts, these functions and those tables must keep the same
// order.
int ModeIndex(int32_t mode) { return mode == kPathPositive ? 0 : mode == kPathNegative ? 1 : 2; }
int FeatherIndex(int32_t type) { return type == kFeatherIn ? 0 : type == kFeatherOut ? 1 : type == kFeatherBoth ? 2 : 3; }

// ---- the sections' update routines ----

void FillPosition(CQzPropertyCtl* grid, tQZPROPERTYITEM*, void* context) {
  EventPanCropWindow* w = Pane(context)->window;
  const PanCropPositionKeyframe k = PositionOf(w);
  // The source size sets the ranges: with a width of 1920 the limits are -15360 to 15360 and the
  // neutral value is 1920. Negative sizes are within range.
  const double W = w->data ? w->data->sourceWidth : 0, H = w->data ? w->data->sourceHeight : 0;
  const WorkspaceBounds& e = w->extent;
  Put(grid, kPcItemWidth, -kSizeLimit * W, kSizeLimit * W, W, k.width);
  Put(grid, kPcItemHeight, -kSizeLimit * H, kSizeLimit * H, H, k.height);
  Put(grid, kPcItemCentreX, e.left, e.right, W / 2, k.centreX);
  Put(grid, kPcItemCentreY, e.top, e.bottom, H / 2, k.centreY);
}

void FillRotation(CQzPropertyCtl* grid, tQZPROPERTYITEM*, void* context) {
  EventPanCropWindow* w = Pane(context)->window;
  const PanCropPositionKeyframe k = PositionOf(w);
  const WorkspaceBounds& e = w->extent;
  Put(grid, kPcItemAngle, -36000, 36000, 0, k.rotation * kDegrees);
  // The neutral value of the pivot is the keyframe's present centre, not the middle of the source,
  // so resetting the item puts the pivot back on the crop's centre.
  Put(grid, kPcItemPivotX, e.left, e.right, k.centreX, k.pivotX);
  Put(grid, kPcItemPivotY, e.top, e.bottom, k.centreY, k.pivotY);
}

void FillKeyframe(CQzPropertyCtl* grid, tQZPROPERTYITEM*, void* context) {
  const PanCropPositionKeyframe k = PositionOf(Pane(context)->window);
  Put(grid, kPcItemSmoothness, 0, 100, NewKeyframe_Smoothness(g_appPrefs.panCropSmoothness) * 100, k.smoothness * 100);
}

void FillSource(CQzPropertyCtl* grid, tQZPROPERTYITEM*, void* context) {
  EventPanCropWindow* w = Pane(context)->window;
  const bool attached = Attached(w);
  // Index 0 is "Yes" in kYesNo, so a set switch selects 0. With nothing attached both lists show
  // "Yes".
  Choose(grid, kPcItemMaintainAspect, !attached || (w->event->video.switches & kSwitchMaintainAspect) ? 0 : 1);
  Choose(grid, kPcItemStretch, !attached || (w->data->flags & kPanCropStretchToFill) ? 0 : 1);
}

void FillWorkspace(CQzPropertyCtl* grid, tQZPROPERTYITEM*, void* context) {
  EventPanCropWindow* w = Pane(context)->window;
  const bool attached = Attached(w);
  const double W = attached ? w->data->sourceWidth : 0, H = attached ? w->data->sourceHeight : 0;
  double lo = 0.125, hi = 8;
  if (attached) Workspace_ZoomLimits(w->data->sourceWidth, w->data->sourceHeight, &lo, &hi);
  // The clamp affects what is shown and leaves the stored zoom as it is. The item is in percent,
  // so a zoom of 0.125 shows as 12.5; ApplyChange divides by 100 on the way back.
  const double zoom = attached ? std::clamp(w->data->zoom, lo, hi) : 1;
  Put(grid, kPcItemZoom, lo * 100, hi * 100, 100, zoom * 100);
  Put(grid, kPcItemOffsetX, -kPanRange * W, kPanRange * W, 0, attached ? w->data->offsetX : 0);
  Put(grid, kPcItemOffsetY, -kPanRange * H, kPanRange * H, 0, attached ? w->data->offsetY : 0);
  Put(grid, kPcItemGrid, 8, 64, 16, attached ? w->data->gridDivisions : 16);
}

void FillMaskPosition(CQzPropertyCtl* grid, tQZPROPERTYITEM*, void* context) {
  EventPanCropWindow* w = Pane(context)->window;
  int selected = 0;
  MaskBox box = MaskBox::Empty();
  if (Attached(w)) {
    PanCropMaskKeyframe mk;
    EventPanCropWnd_GetCurrentMaskKeyframe(w, &mk);
    // Also reports how many anchors are selected. The box has no usable centre when that is zero,
    // so the items then show the source's middle and are disabled.
    if (mk.mask) box = mk.mask->SelectionBounds(false, &selected);
  }
  const double W = w->data ? w->data->sourceWidth : 0, H = w->data ? w->data->sourceHeight : 0;
  const WorkspaceBounds& e = w->extent;
  const bool any = selected > 0;
  Put(grid, kPcItemMaskX, e.left, e.right, W / 2, any ? (box.minX + box.maxX) / 2 : W / 2, any);
  Put(grid, kPcItemMaskY, e.top, e.bottom, H / 2, any ? (box.minY + box.maxY) / 2 : H / 2, any);
}

void FillPath(CQzPropertyCtl* grid, tQZPROPERTYITEM*, void* context) {
  EventPanCropWindow* w = Pane(context)->window;
  const Path* path = nullptr;
  PanCropMaskKeyframe mk{};
  if (Attached(w)) {
    EventPanCropWnd_GetCurrentMaskKeyframe(w, &mk);
    path = SelectedPath(mk.mask);
  }
  const bool one = path != nullptr;
  // A disabled path keeps its Mode item usable so it can be switched on again, while its other
  // attributes are greyed. Without a single selected path all five items are greyed and show
  // defaults.
  const bool active = one && path->mode != kPathDisabled;
  Choose(grid, kPcItemMode, one ? ModeIndex(path->mode) : 0, one);
  Choose(grid, kPcItemAntiAlias, one && !path->antiAlias ? 1 : 0, active);
  Put(grid, kPcItemOpacity, 0, 100, 100, one ? path->opacity * 100 : 100, active);
  Choose(grid, kPcItemFeatherType, one ? FeatherIndex(path->featherType) : 3, active);
  // The feather amount needs an active path and a feather type other than None. It is stored as a
  // fraction, so 0.25 shows as 25, with 50 as the upper limit.
  Put(grid, kPcItemFeather, 0, 50, 0, one ? path->feather * 100 : 0, active && path->featherType != kFeatherNone);
}

// Reduces both kinds of item to a double: a list gives its selected index, a number its value.
// ApplyChange rounds the index back to an integer.
void OnChange(CQzPropertyCtl*, tQZPROPERTYITEM*, tQZPROPERTYITEM* changed, int kind, void* context) {
  double value = 0;
  if (auto* list = dynamic_cast<CQzPCCH_List*>(changed->valueHandler)) value = list->Selection();
  else if (auto* d = dynamic_cast<CQzPCCH_Double*>(changed->valueHandler)) value = d->Value();
  else return;
  Pane(context)->ApplyChange(changed->desc->id, kind, value);
}

// ---- the layouts ----

CQzPropertyCtlControlHandler* MakeNumber() { return CQzPCCH_Double::Create(); }
CQzPropertyCtlControlHandler* MakeList() { return CQzPCCH_List::Create(); }

#define PC_NUMBER(id, name) {id, Style, 0, name, MakeNumber, nullptr, nullptr, nullptr, nullptr, 0}
#define PC_LIST(id, name, texts) {id, Style, 0, name, MakeList, texts, nullptr, nullptr, nullptr, 0}
constexpr const wchar_t* kYesNo = L"Yes\nNo";
// The item and section arrays end with an empty entry instead of carrying a count, so the closing
// {} must stay last.
const tQZPROPERTYDESC kPositionItems[] = {
    PC_NUMBER(kPcItemWidth, L"Width"), PC_NUMBER(kPcItemHeight, L"Height"), PC_NUMBER(kPcItemCentreX, L"X center"),
    PC_NUMBER(kPcItemCentreY, L"Y center"), {}};
const tQZPROPERTYDESC kRotationItems[] = {
    PC_NUMBER(kPcItemAngle, L"Angle"), PC_NUMBER(kPcItemPivotX, L"X center"), PC_NUMBER(kPcItemPivotY, L"Y center"), {}};
const tQZPROPERTYDESC kKeyframeItems[] = {PC_NUMBER(kPcItemSmoothness, L"Smoothness"), {}};
const tQZPROPERTYDESC kSourceItems[] = {PC_LIST(kPcItemMaintainAspect, L"Maintain aspect ratio", kYesNo),
                                        PC_LIST(kPcItemStretch, L"Stretch to fill frame", kYesNo), {}};
const tQZPROPERTYDESC kWorkspaceItems[] = {
    PC_NUMBER(kPcItemZoom, L"Zoom (%)"), PC_NUMBER(kPcItemOffsetX, L"X offset"), PC_NUMBER(kPcItemOffsetY, L"Y offset"),
    PC_NUMBER(kPcItemGrid, L"Grid spacing"), {}};
const tQZPROPERTYDESC kMaskPositionItems[] = {PC_NUMBER(kPcItemMaskX, L"X"), PC_NUMBER(kPcItemMaskY, L"Y"), {}};
const tQZPROPERTYDESC kPathItems[] = {
    PC_LIST(kPcItemMode, L"Mode", L"Positive\nNegative\nDisabled"), PC_LIST(kPcItemAntiAlias, L"Anti-alias", kYesNo),
    PC_NUMBER(kPcItemOpacity, L"Opacity (%)"), PC_LIST(kPcItemFeatherType, L"Feather type", L"In\nOut\nBoth\nNone"),
    PC_NUMBER(kPcItemFeather, L"Feather (%)"), {}};
#undef PC_NUMBER
#undef PC_LIST

// The fill and change callbacks sit on the section, not on its items. OnChange therefore receives
// the changed item separately and reads the id from that.
#define PC_SECTION(id, name, fill, items) {id, Style, 0, name, nullptr, nullptr, OnChange, fill, items, 0}
const tQZPROPERTYDESC kPositionLayout[] = {
    PC_SECTION(kPcSectionPosition, L"Position", FillPosition, kPositionItems),
    PC_SECTION(kPcSectionRotation, L"Rotation", FillRotation, kRotationItems),
    PC_SECTION(kPcSectionKeyframe, L"Keyframe interpolation", FillKeyframe, kKeyframeItems),
    PC_SECTION(kPcSectionSource, L"Source", FillSource, kSourceItems),
    PC_SECTION(kPcSectionWorkspace, L"Workspace", FillWorkspace, kWorkspaceItems),
    {}};
const tQZPROPERTYDESC kMaskLayout[] = {
    PC_SECTION(kPcSectionMaskPosition, L"Position", FillMaskPosition, kMaskPositionItems),
    PC_SECTION(kPcSectionPath, L"Path", FillPath, kPathItems),
    PC_SECTION(kPcSectionWorkspace, L"Workspace", FillWorkspace, kWorkspaceItems),
    {}};
#undef PC_SECTION

// Picks the undo operation from id ranges: 10 to 17 edit the position keyframe, 18 to 29 the mask
// keyframe, and the rest the event's switches or the workspace. ApplyChange also branches on the
// result, so a new item id has to fall in the range of the data it edits.
int OperationOf(int id) {
  if (id >= kPcItemWidth && id <= kPcItemSmoothness) return kUndoOpPositionKeyframe;
  if (id >= kPcItemMaskX && id <= kPcItemFeather) return kUndoOpMaskKeyframe;
  return kUndoOpPanCropChange;
}

// The keyframe's centre, pivot and the extent in square form (x times the
// pixel aspect), where circles stay round.
void SquareForm(const EventPanCropWindow* w, const PanCropPositionKeyframe& k, double c[2], double p[2],
                WorkspaceBounds* e) {
  const double aspect = Aspect(w);
  c[0] = k.centreX * aspect, c[1] = k.centreY;
  p[0] = k.pivotX * aspect, p[1] = k.pivotY;
  *e = Workspace_SquareExtent(w);
}

// Applies a position value; false when nothing changes.
bool ApplyPosition(EventPanCropWindow* w, int id, double v, PanCropPositionKeyframe* k) {
  const double aspect = Aspect(w);
  const double W = w->data->sourceWidth, H = w->data->sourceHeight;
  const bool lock = w->options.optionBits & kOptionLockAspect;
  switch (id) {
    case kPcItemWidth: {
      if (v == k->width) return false;
      // With the aspect locked the other side follows in proportion: 1920 by 1080 with 960 typed
      // as the width gives a height of 1080 * 960 / 1920 = 540. A width of zero has no ratio to
      // keep, so the source's is used, and a source width of zero leaves the height alone. The
      // height must be computed before k->width is overwritten.
      if (lock) k->height = k->width == 0 ? (W != 0 ? v * H / W : k->height) : k->height * v / k->width;
      k->width = v;
      return true;
    }
    case kPcItemHeight: {
      if (v == k->height) return false;
      if (lock) k->width = k->height == 0 ? (H != 0 ? v * W / H : k->width) : k->width * v / k->height;
      k->height = v;
      return true;
    }
    case kPcItemCentreX:
    case kPcItemCentreY: {
      // The centre moves with its pivot, the circle about the pivot through
      // the centre kept inside the workspace.
      const int axis = id == kPcItemCentreX ? 0 : 1;
      const double scale = axis == 0 ? aspect : 1.0;
      double c[2], p[2];
      WorkspaceBounds e;
      SquareForm(w, *k, c, p, &e);
      // The typed value is turned into a move in square form, which the clamp may shorten. With an
      // aspect of 2, centre 100, pivot 120 and 110 typed, d is 220 - 200 = 20; unclamped, the
      // centre becomes 220 / 2 = 110 and the pivot 260 / 2 = 130. A move clamped to zero counts as
      // no change.
      double d = v * scale - c[axis];
      if (axis == 0) Workspace_ClampMoveX(c, e, p, &d);
      else Workspace_ClampMoveY(c, e, p, &d);
      if (d == 0) return false;
      double* centre = axis == 0 ? &k->centreX : &k->centreY;
      double* pivot = axis == 0 ? &k->pivotX : &k->pivotY;
      *centre = (c[axis] + d) / scale, *pivot = (p[axis] + d) / scale;
      return true;
    }
    case kPcItemAngle: {
      const double to = v / kDegrees;
      if (to == k->rotation) return false;
      // The turn is made with x scaled to square pixels and scaled back after it; turning in
      // source pixels would skew the crop when the aspect is not 1. Rotate takes the difference
      // from the present angle, while the angle stored is the full one, so several whole turns are
      // kept and not wrapped.
      PanCropKeyframe_MultiplyX(k, aspect);
      PanCropKeyframe_Rotate(k, to - k->rotation);
      PanCropKeyframe_DivideX(k, aspect);
      k->rotation = to;
      return true;
    }
    case kPcItemPivotX:
    case kPcItemPivotY: {
      // The circle about the pivot through the centre kept inside; a pivot
      // typed close to the centre snaps onto it.
      const int axis = id == kPcItemPivotX ? 0 : 1;
      const double scale = axis == 0 ? aspect : 1.0;
      double c[2], p[2];
      WorkspaceBounds e;
      SquareForm(w, *k, c, p, &e);
      const double want = v * scale - p[axis];
      const double d = axis == 0 ? Workspace_ClampResizeX(c, want, e, p) : Workspace_ClampResizeY(c, want, e, p);
      if (d == 0) return false;
      double to = p[axis] + d;
      // The snap comes after the clamp and is measured in square form. With an aspect of 1 and the
      // centre at 960, a pivot of 960.05 becomes exactly 960.
      if (std::fabs(to - c[axis]) <= kPanCropPanePivotSnap) to = c[axis];
      (axis == 0 ? k->pivotX : k->pivotY) = to / scale;
      return true;
    }
    case kPcItemSmoothness: {
      const double s = std::clamp(v / 100, 0.0, 1.0);
      if (s == k->smoothness) return false;
      k->smoothness = s;
      return true;
    }
    default: return false;
  }
}

// Applies a mask value to the copy; false when nothing changes.
bool ApplyMask(int id, double v, Mask* mask) {
  if (id == kPcItemMaskX || id == kPcItemMaskY) {
    int selected = 0;
    const MaskBox box = mask->SelectionBounds(false, &selected);
    if (!selected) return false;
    // The typed value is the wanted middle of the selection's box, so the whole selection shifts
    // by the difference. Anchors spanning 100 to 300 have their middle at 200; typing 250 moves
    // each selected anchor by 50 and keeps their spacing.
    const double d = id == kPcItemMaskX ? v - (box.minX + box.maxX) / 2 : v - (box.minY + box.maxY) / 2;
    if (d == 0) return false;
    for (int p = 0; p < mask->PathCount(); ++p) {
      Path* path = mask->PathAt(p);
      if (!path->selected) continue;
      for (int i = 0; i < path->AnchorCount(); ++i) {
        Anchor* a = path->AnchorAt(i);
        if (a->selected) a->MoveTo(a->point.x + (id == kPcItemMaskX ? d : 0), a->point.y + (id == kPcItemMaskY ? d : 0));
      }
    }
    // The anchors have moved, so the mask's box must be worked out again before the copy is
    // stored.
    mask->RecalculateBox();
    return true;
  }
  Path* path = const_cast<Path*>(SelectedPath(mask));
  if (!path) return false;
  const int index = static_cast<int>(std::lround(v));
  switch (id) {
    case kPcItemMode: {
      static const int32_t kModes[] = {kPathPositive, kPathNegative, kPathDisabled};
      // The index comes from a list and is clamped before it is used as a subscript, so a list
      // with no selection (a negative index) picks the first entry.
      const int32_t mode = kModes[std::clamp(index, 0, 2)];
      if (mode == path->mode) return false;
      path->SetMode(mode);
      return true;
    }
    case kPcItemAntiAlias: {
      const int32_t on = index == 0 ? 1 : 0;
      if (on == path->antiAlias) return false;
      path->antiAlias = on;
      return true;
    }
    case kPcItemOpacity: {
      const double before = path->opacity;
      path->SetOpacity(v * 0.01);
      // SetOpacity decides what is really stored, so the change is detected by reading the value
      // back instead of comparing with the input.
      return path->opacity != before;
    }
    case kPcItemFeatherType: {
      static const int32_t kTypes[] = {kFeatherIn, kFeatherOut, kFeatherBoth, kFeatherNone};
      const int32_t type = kTypes[std::clamp(index, 0, 3)];
      if (type == path->featherType) return false;
      path->SetFeatherType(type);
      return true;
    }
    case kPcItemFeather: {
      const double f = std::clamp(v / 100, 0.0, 0.5);
      if (f == path->feather) return false;
      path->feather = f;
      return true;
    }
    default: return false;
  }
}

}  // namespace

// Sections 1 to 4 use bits 0 to 3, while 6 to 8 use the bit of their own number. These bits make
// up options.sectionBits, so changing the mapping would give stored words another meaning.
int PanCropPane_SectionBit(int section) { return section <= kPcSectionMaskPosition ? section - 1 : section; }

CPanCropPropertyCtrl::CPanCropPropertyCtrl(EventPanCropWindow* owner) : CQzPropertyCtl(0.6, 1), window(owner) {
  SetOwnerContext(this);
}

CPanCropPropertyCtrl::~CPanCropPropertyCtrl() = default;

void CPanCropPropertyCtrl::ReadBackExpansion() {
  // Before the first layout is installed there are no items to read, and going on would clear the
  // expanded bits held in the options.
  if (shownLayout < 0) return;
  int32_t bits = 0;
  for (int i = 0; i < GetItemCount(); ++i) {
    const tQZPROPERTYITEM* item = GetItem(i);
    if (item->level == 0 && (item->flags & QZPROPITEM_EXPANDED)) bits |= 1 << PanCropPane_SectionBit(item->desc->id);
  }
  const int32_t keep = shownLayout == 0 ? kNotInPosition : kNotInMask;
  // Bits of sections that are not shown are carried over. With Position and Workspace expanded,
  // bits is 0x101; if Path (0x40) was expanded in the mask layout, the result is 0x141. Workspace
  // is in both layouts, so its bit is taken from the grid each time.
  window->options.sectionBits = bits | (window->options.sectionBits & keep);
}

void CPanCropPropertyCtrl::Update() {
  if (!Window()) return;
  const int layout = window->data && window->data->currentRow == kRowMask ? 1 : 0;
  if (layout != shownLayout) {
    // The order matters: the pending edit is closed and the expansion read while the old items and
    // the old shownLayout are still in place, because SetItems replaces the items.
    EndEdit();
    ReadBackExpansion();
    SetItems(layout ? kMaskLayout : kPositionLayout, 0x7fffffff);
    shownLayout = layout;
    for (int i = 0; i < GetItemCount(); ++i) {
      tQZPROPERTYITEM* item = GetItem(i);
      if (item->level == 0)
        SetFlag(item, QZPROPITEM_EXPANDED, window->options.sectionBits & (1 << PanCropPane_SectionBit(item->desc->id)));
    }
  }
  Relayout();
}

LRESULT CPanCropPropertyCtrl::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEWHEEL && QzWheel_PassToHover(hwnd, wParam, lParam)) return 0;
  return CQzPropertyCtl::WindowProc(hwnd, message, wParam, lParam);
}

void CPanCropPropertyCtrl::EndEdit() {
  if (!editing) return;
  // Cleared before the undo step ends, so a call that comes back here meanwhile finds nothing
  // pending and the item can be written again.
  editing = 0;
  if (window->undo.open) EventPanCropWnd_EndUndo(window, window->undo.changed);
}

void CPanCropPropertyCtrl::ApplyChange(int id, int kind, double value) {
  EventPanCropWindow* w = window;
  if (!Attached(w)) return;
  if (kind == QZPROPCHANGE_WITHDRAWN) {
    // The value dragged or spun goes back with its step.
    if (editing == id && w->undo.open) {
      // Clearing `editing` first lets the restored value reach the item on the next fill. FALSE
      // rolls the step back, and the current keyframes are then invalidated because they may still
      // hold the withdrawn value.
      editing = 0;
      EventPanCropWnd_EndUndo(w, FALSE);
      EventPanCropWnd_InvalidateCurrentKeyframes(w);
      EventPanCropWnd_Refresh(w, FALSE);
    }
    return;
  }
  const int op = OperationOf(id);
  const bool ownStep = id == kPcItemMaintainAspect || id == kPcItemStretch;
  const bool noStep = id == kPcItemZoom;
  // One step belongs to one item. A change to another item commits the pending step first, even
  // when the new item is the zoom, which opens no step itself.
  if (editing && editing != id) EndEdit();
  bool opened = false;
  // Later ticks of the same drag find `editing` set and reuse the open step, so the whole drag is
  // undone at once. RecordUndo has to run before anything below changes the data.
  if (!noStep && !editing) {
    if (FAILED(EventPanCropWnd_BeginUndo(w, op))) {
      // Nothing has been changed yet; the refresh replaces the rejected input with the stored
      // value.
      Update();
      return;
    }
    EventPanCropWnd_RecordUndo(w);
    opened = true;
  }
  bool stored = false;
  const int index = static_cast<int>(std::lround(value));
  if (op == kUndoOpPositionKeyframe) {
    PanCropPositionKeyframe k;
    EventPanCropWnd_GetCurrentPositionKeyframe(w, &k);
    if (ApplyPosition(w, id, value, &k)) stored = SUCCEEDED(Workspace_StorePositionKeyframe(w, k));
  } else if (op == kUndoOpMaskKeyframe) {
    PanCropMaskKeyframe mk;
    // The mask is edited as a copy. An unchanged copy is deleted here; a changed one is handed to
    // Workspace_StoreMaskKeyframe.
    if (SUCCEEDED(Workspace_ReadMaskCopy(w, &mk)) && mk.mask) {
      if (ApplyMask(id, value, mk.mask)) stored = SUCCEEDED(Workspace_StoreMaskKeyframe(w, &mk));
      else delete mk.mask;
    }
  } else {
    PanCropData* d = w->data;
    switch (id) {
      case kPcItemMaintainAspect: {
        const uint32_t on = index == 0 ? kSwitchMaintainAspect : 0;
        // The comparison has to precede the write on the next line, or the change would go
        // unnoticed. The other workspace values below follow the same pattern.
        stored = (w->event->video.switches & kSwitchMaintainAspect) != on;
        w->event->video.switches = (w->event->video.switches & ~kSwitchMaintainAspect) | on;
        break;
      }
      case kPcItemStretch: {
        const uint32_t on = index == 0 ? kPanCropStretchToFill : 0;
        stored = (d->flags & kPanCropStretchToFill) != on;
        d->flags = (d->flags & ~kPanCropStretchToFill) | on;
        break;
      }
      case kPcItemZoom: stored = d->zoom != value / 100, d->zoom = value / 100; break;
      case kPcItemOffsetX: stored = d->offsetX != value, d->offsetX = value; break;
      case kPcItemOffsetY: stored = d->offsetY != value, d->offsetY = value; break;
      case kPcItemGrid: {
        // Drops any fraction, so 16.9 is stored as 16. The result goes to both the data and the
        // window's options.
        const int32_t g = static_cast<int32_t>(value);
        stored = d->gridDivisions != g;
        d->gridDivisions = g, w->options.gridDivisions = g;
        break;
      }
      default: break;
    }
  }
  // Set but not cleared here, so it adds up over a drag. If the value goes from 100 to 120 and the
  // final notification repeats 120, `stored` is false that time, yet the step is still committed.
  if (stored) w->undo.changed = true;
  // A value being dragged or spun keeps its step open; a typed one, a choice
  // or the end of the drag closes it.
  const bool ends = kind == QZPROPCHANGE_FINAL || ownStep;
  if (opened && !ends) editing = id;
  if (ends && w->undo.open && (opened || editing == id)) {
    editing = 0;
    // A step in which nothing changed is passed FALSE and leaves no entry behind.
    EventPanCropWnd_EndUndo(w, w->undo.changed);
  }
  if (stored) {
    if (op == kUndoOpPanCropChange && !ownStep) {
      Workspace_Invalidate(w, true);
    } else {
      // Decides whether the edit affects the picture: size, centre, angle and the two source
      // switches do, and mask items do while the mask row is enabled. Pivot and smoothness pass
      // false. The test relies on ids 10 to 14 being consecutive.
      const bool picture = (id >= kPcItemWidth && id <= kPcItemAngle) || ownStep ||
                           (op == kUndoOpMaskKeyframe && (w->data->flags & kPanCropMaskRowEnabled));
      Workspace_AfterEdit(w, picture);
      if (w->strip && w->strip->ctx) TrackView_InvalidateAll(w->strip->ctx, 0);
      EventPanCropWnd_SyncPresetCombo(w);
    }
  }
  // Runs even when nothing was stored, so clamped or refused input is replaced by the real value
  // and linked items, such as the height under a locked aspect, follow.
  Update();
}

HWND PanCropPane_Create(EventPanCropWindow* w, HWND parent) {
  auto* pane = new (std::nothrow) CPanCropPropertyCtrl(w);
  if (!pane) return nullptr;
  if (FAILED(pane->Create(parent, kPanCropPaneId, 0))) {
    delete pane;
    return nullptr;
  }
  // Ownership passes to the window here, until PanCropPane_Destroy deletes the control.
  w->paneCtl = pane;
  pane->Update();
  return pane->Window();
}

void PanCropPane_Refresh(EventPanCropWindow* w) {
  if (w && w->paneCtl) w->paneCtl->Update();
}

void PanCropPane_Destroy(EventPanCropWindow* w) {
  CPanCropPropertyCtrl* pane = w ? w->paneCtl : nullptr;
  if (!pane) return;
  // The edit is committed and the expansion saved while the grid still has its items. The window's
  // pointers are cleared before DestroyWindow, so a PanCropPane_Refresh during destruction does
  // nothing, and the object is deleted last because its WindowProc handles the messages sent
  // meanwhile.
  pane->EndEdit();
  pane->ReadBackExpansion();
  w->paneCtl = nullptr;
  w->pane = nullptr;
  if (pane->Window()) DestroyWindow(pane->Window());
  delete pane;
}
