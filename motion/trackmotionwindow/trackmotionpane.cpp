/*
 * Fills a property grid from the track motion set at the window's cursor and writes edited values
 * back inside undo steps. The static tables bind a group to a fill routine, which converts to
 * display units, and to a change routine. Edits of the set pass from OnSetChange, which compares
 * them with the held value, to ApplyEdit or ApplyColour, which open, continue or close a step
 * around the store. View and snap edits go through OnViewChange straight to the window, without a
 * step. The fields editing and refreshEnabled carry the state of a drag between calls, so they
 * must change together with the step.
 */
#include "motion/trackmotionwindow/trackmotionpane.h"

#include <algorithm>
#include <cmath>

#include "framework/appprefs.h"
#include "kernel/ui/qzwheel.h"
#include "motion/trackmotion/newkeyframeprefs.h"
#include "kernel/base/qzlist.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "motion/modelview/modelview.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotion/trackmotioneval.h"
#include "motion/trackmotionwindow/trackmotionwindowparts.h"
#include "ui/propgrid/propgridcolour.h"
#include "ui/propgrid/propgriddouble.h"
#include "ui/propgrid/propgridlist.h"
#include "ui/propgrid/propgridstyle.h"

namespace {

constexpr double kTrackMotionPanePi = 3.14159265358979323846;
// Angles are held in radians and shown in degrees: multiply by this to show, divide to store. A
// held 1.5708 shows as 90.
constexpr double kDegrees = 180.0 / kTrackMotionPanePi;
// Colour channels are floats, so a channel counts as changed when it moves by more than this
// rather than on plain inequality.
constexpr double kColourTolerance = 0.000001;
constexpr double kSmallSize = 0.001;
// Depth of a frame-sized box as a share of its height: with a 1080-pixel frame the neutral depth
// is 54 pixels.
constexpr double kDepthShare = 0.05;
// The phases ApplyEdit and ApplyColour take. They are the pane's own numbers; PhaseOf translates
// the grid's change codes into them.
enum : int { kPhaseChanging = 1, kPhaseCommitted = 2, kPhaseWithdrawn = 3 };

// The cast is unchecked. It holds because the constructor registers the pane itself as the owner
// context.
CTrackMotionPropertyCtrl* Pane(void* context) { return static_cast<CTrackMotionPropertyCtrl*>(context); }
CQzPropertyCtlStyleHandler* Style() { return CQzPropertyCtlStyleHandler::CreateDefault(); }

// A numeric property's set-up and how its value relates to the set.
struct NumberRow {
  int id;
  double s1, s2, s3, s4;
  DWORD flags;
  const wchar_t* format;
};
// A numeric row needs an entry here: without one Put sets no range or value, and OnSetChange drops
// its edits. The s2 column has a second use as the threshold of OnSetChange, so raising it also
// makes the pane ignore larger changes: X must move by more than 0.01 pixel, an orientation angle
// by more than 0.1 degree.
constexpr NumberRow kNumbers[] = {
    {kTmPropBlur, 10, 0.01, 1, 10, 8, L"$1.2f"},      {kTmPropIntensity, 10, 0.01, 1, 10, 8, L"$1.2f"},
    {kTmPropX, 10, 0.01, 1, 10, 12, L"$1.2f"},        {kTmPropY, 10, 0.01, 1, 10, 12, L"$1.2f"},
    {kTmPropZ, 10, 0.01, 1, 10, 12, L"$1.2f"},        {kTmPropWidth, 10, 0.01, 1, 10, 12, L"$1.2f"},
    {kTmPropHeight, 10, 0.01, 1, 10, 12, L"$1.2f"},   {kTmPropDepth, 10, 0.01, 1, 10, 12, L"$1.2f"},
    {kTmPropOrientX, 10, 0.1, 1, 5, 12, L"$1.1f"},    {kTmPropOrientY, 10, 0.1, 1, 5, 12, L"$1.1f"},
    {kTmPropOrientZ, 10, 0.1, 1, 5, 12, L"$1.1f"},    {kTmPropRotX, 10, 0.1, 1, 5, 12, L"$1.1f"},
    {kTmPropRotY, 10, 0.1, 1, 5, 12, L"$1.1f"},       {kTmPropRotZ, 10, 0.1, 1, 5, 12, L"$1.1f"},
    {kTmPropOffX, 10, 0.01, 1, 10, 12, L"$1.2f"},     {kTmPropOffY, 10, 0.01, 1, 10, 12, L"$1.2f"},
    {kTmPropOffZ, 10, 0.01, 1, 10, 12, L"$1.2f"},     {kTmPropSmoothness, 10, 0.1, 1, 10, 12, L"$1.2f"},
    {kTmPropZoom, 10, 0.01, 1, 10, 12, L"$1.2f"},     {kTmPropViewX, 10, 0.01, 1, 10, 12, L"$1.2f"},
    {kTmPropViewY, 10, 0.01, 1, 10, 12, L"$1.2f"},    {kTmPropViewZ, 10, 0.01, 1, 10, 12, L"$1.2f"},
    {kTmPropGrid, 0.5, 2, 2, 10, 8, L"$1.0f"},        {kTmPropSnapAngle, 1, 1, 1, 5, 8, L"$1.0f"},
    {kTmPropLensSeparation, 10, 0.1, 1, 10, 12, L"$1.2f"}, {kTmPropDepthAdjust, 10, 0.1, 1, 10, 12, L"$1.2f"},
};

// Null for ids that have no numeric set-up, such as kTmPropColour and kTmPropCurve, so callers
// test the result.
const NumberRow* NumberOf(int id) {
  for (const NumberRow& r : kNumbers)
    if (r.id == id) return &r;
  return nullptr;
}

struct Frame {
  double w, h, par;
};
// The callers divide by h and par, so FrameSize has to deliver both as non-zero.
Frame FrameOf(const TrackMotionWindow* w) {
  Frame f{};
  tmwindow::FrameSize(w, &f.w, &f.h, &f.par);
  return f;
}

bool Is3D(TrackMotionWindow* w) { return TrackMotionWindow_Is3D(w); }

// Null when the row is absent or its handler is of another kind, for instance the colour row.
CQzPCCH_Double* Number(CQzPropertyCtl* grid, int id) {
  return dynamic_cast<CQzPCCH_Double*>(grid->FindItemHandler(nullptr, id, 0));
}

// Changes the flag alone and leaves the layout as it is; an id that is not in the grid is ignored.
void Show(CQzPropertyCtl* grid, int id, bool shown) {
  if (tQZPROPERTYITEM* item = grid->FindItem(nullptr, id, 0))
    item->flags = shown ? (item->flags & ~QZPROPITEM_HIDDEN) : (item->flags | QZPROPITEM_HIDDEN);
}

// Sets a numeric row's range and value (shown hides it when false).
void Put(CQzPropertyCtl* grid, int id, double lo, double hi, double neutral, double value, bool shown = true) {
  // Visibility comes before the handler test, so it is applied even where no range or value can be
  // set.
  Show(grid, id, shown);
  CQzPCCH_Double* d = Number(grid, id);
  const NumberRow* r = NumberOf(id);
  if (!d || !r) return;
  // The range goes in with every fill because many limits are multiples of the frame size and
  // follow the project.
  d->SetParameters(lo, hi, neutral, r->s1, r->s2, r->s3, r->s4, r->flags, r->format);
  d->SetValue(value, TRUE, FALSE);
}

// ---- fill routines (one per group) ----

void FillFx(CQzPropertyCtl* grid, tQZPROPERTYITEM* item, void* context) {
  TrackMotionWindow* w = Pane(context)->window;
  TrackMotionData* set = tmwindow::Resolve(w);
  // The position row has no shadow or glow settings, so the group is hidden and the reads below
  // are skipped.
  const bool shown = set && w->row != kTrackMotionRowPosition;
  item->flags = shown ? (item->flags & ~QZPROPITEM_HIDDEN) : (item->flags | QZPROPITEM_HIDDEN);
  if (!shown) return;
  TrackMotionFxParams fx{};
  // With no settings at the cursor, the rows show what a freshly initialised keyframe would hold.
  // That keyframe is a local used for display; the set is not changed.
  if (!TrackMotion_GetFxAt(&fx, tmwindow::ProjectOf(w), set, w->row, w->cursor)) {
    TrackMotionAnyKeyframe k;
    TrackMotion_InitKeyframe(&k, w->row, w->cursor, w->parent, tmwindow::ProjectOf(w));
    fx.blur = k.fx.fx.blur, fx.intensity = k.fx.fx.intensity;
    for (int i = 0; i < 4; ++i) fx.colour[i] = k.fx.fx.colour[i];
  }
  Put(grid, kTmPropBlur, 0, 100, 5, fx.blur * 100);
  Put(grid, kTmPropIntensity, 0, 100, 50, fx.intensity * 100);
  if (auto* c = dynamic_cast<CQzPCCH_Color*>(grid->FindItemHandler(nullptr, kTmPropColour, 0))) {
    // The settings hold red, green, blue, alpha, while the pixel type is initialised blue first,
    // hence the swapped indices 2, 1, 0. OnSetChange makes the reverse mapping by member name.
    const tQZDIBPIXEL colour{fx.colour[2], fx.colour[1], fx.colour[0], fx.colour[3]};
    c->SetColor(&colour, TRUE);
  }
}

void FillPosition(CQzPropertyCtl* grid, tQZPROPERTYITEM*, void* context) {
  TrackMotionWindow* w = Pane(context)->window;
  const Frame f = FrameOf(w);
  const bool threeD = Is3D(w);
  tBOUNDINGEDITBOX b;
  tmwindow::RowBox(w, &b);
  // Box units are relative to the frame height; hp is that height in horizontal pixels. Positions
  // count half heights, sizes whole ones: in a 1920 by 1080 frame with par 1, position.x of 1
  // shows as 540 and size.x of 1 shows as 1080. Store applies the inverse, so the two must be
  // changed together.
  const double hp = f.h / f.par;
  Put(grid, kTmPropX, -10 * hp, 10 * hp, 0, b.position.x * hp * 0.5);
  Put(grid, kTmPropY, -10 * f.h, 10 * f.h, 0, b.position.y * f.h * 0.5);
  // Outside 3-D the Z and depth rows still receive their values but are hidden.
  Put(grid, kTmPropZ, -10 * f.h, 10 * f.h, 0, b.position.z * f.h * 0.5, threeD);
  Put(grid, kTmPropWidth, -20 * hp, 20 * hp, f.w, b.size.x * hp);
  Put(grid, kTmPropHeight, -20 * f.h, 20 * f.h, f.h, b.size.y * f.h);
  Put(grid, kTmPropDepth, -20 * f.h, 20 * f.h, kDepthShare * f.h, b.size.z * f.h, threeD);
}

void FillOrientation(CQzPropertyCtl* grid, tQZPROPERTYITEM*, void* context) {
  CTrackMotionPropertyCtrl* pane = Pane(context);
  TrackMotionWindow* w = pane->window;
  const bool threeD = Is3D(w);
  double a[3];
  // Several angle triples can describe one orientation, so taking the angles back out of the box
  // could make the other two rows jump during an edit. While an orientation row is being edited,
  // the triple kept in the window is shown instead.
  if (pane->editing >= kTmPropOrientX && pane->editing <= kTmPropOrientZ) {
    for (int i = 0; i < 3; ++i) a[i] = w->orientationAngles[i];
  } else {
    tBOUNDINGEDITBOX b;
    tmwindow::RowBox(w, &b);
    b.orientation.GetEulerAngles(&a[0], &a[1], &a[2]);
  }
  Put(grid, kTmPropOrientX, -360, 360, 0, a[0] * kDegrees, threeD);
  Put(grid, kTmPropOrientY, -360, 360, 0, a[1] * kDegrees, threeD);
  Put(grid, kTmPropOrientZ, -360, 360, 0, a[2] * kDegrees);
}

void FillRotation(CQzPropertyCtl* grid, tQZPROPERTYITEM*, void* context) {
  TrackMotionWindow* w = Pane(context)->window;
  const Frame f = FrameOf(w);
  const bool threeD = Is3D(w);
  tBOUNDINGEDITBOX b;
  tmwindow::RowBox(w, &b);
  const double hp = f.h / f.par;
  // Rotation is held as plain angles, so several turns survive: the range of 1800 degrees is five
  // turns either way. Orientation has to be decomposed from the box and gets one turn.
  Put(grid, kTmPropRotX, -1800, 1800, 0, b.rotation.x * kDegrees, threeD);
  Put(grid, kTmPropRotY, -1800, 1800, 0, b.rotation.y * kDegrees, threeD);
  Put(grid, kTmPropRotZ, -1800, 1800, 0, b.rotation.z * kDegrees);
  Put(grid, kTmPropOffX, -5 * hp, 5 * hp, 0, b.centreOffset.x * hp * 0.5);
  Put(grid, kTmPropOffY, -5 * f.h, 5 * f.h, 0, b.centreOffset.y * f.h * 0.5);
  Put(grid, kTmPropOffZ, -5 * f.h, 5 * f.h, 0, b.centreOffset.z * f.h * 0.5, threeD);
}

// Null when there is no set, no list for the row, or no keyframe at the index. The result points
// at the list's own item, not at a copy.
const TrackMotionKeyframeHead* KeyframeOf(TrackMotionWindow* w) {
  TrackMotionData* set = tmwindow::Resolve(w);
  const int index = tmwindow::KeyframeIndex(w);
  tQZLIST* list = set ? TrackMotion_RowList(set, w->row) : nullptr;
  return list && index >= 0 && index < list->count ? QzList_Item<TrackMotionKeyframeHead>(list, index) : nullptr;
}

void FillKeyframe(CQzPropertyCtl* grid, tQZPROPERTYITEM*, void* context) {
  TrackMotionWindow* w = Pane(context)->window;
  const TrackMotionKeyframeHead* k = KeyframeOf(w);
  // Without a keyframe the value is 0 and the list shows its first entry; the neutral value comes
  // from the preferences either way.
  Put(grid, kTmPropSmoothness, 0, 100, NewKeyframe_Smoothness(g_appPrefs.trackMotionSmoothness) * 100, k ? k->smoothness * 100 : 0);
  if (auto* list = dynamic_cast<CQzPCCH_List*>(grid->FindItemHandler(nullptr, kTmPropCurve, 0)))
    list->SetSelection(k ? k->curve : 0, TRUE);
}

// The project's camera; a window without a project shows the default one.
QZCAMERASETTINGS CameraOf(TrackMotionWindow* w) {
  QZCAMERASETTINGS c{};
  if (QZPROJECT* p = tmwindow::ProjectOf(w)) Project_GetCameraSettings(p, &c, 0, 0);
  return c;
}

void FillCamera(CQzPropertyCtl* grid, tQZPROPERTYITEM* item, void* context) {
  TrackMotionWindow* w = Pane(context)->window;
  // The lens and depth rows take the same condition as the group, so they are hidden together with
  // it.
  const bool shown = tmwindow::Resolve(w) && Is3D(w) && w->row == kTrackMotionRowPosition;
  item->flags = shown ? (item->flags & ~QZPROPITEM_HIDDEN) : (item->flags | QZPROPITEM_HIDDEN);
  const QZCAMERASETTINGS c = CameraOf(w);
  Put(grid, kTmPropLensSeparation, 0, 50, 0, c.lensSeparation * 100, shown);
  Put(grid, kTmPropDepthAdjust, -50, 50, 0, c.depthAdjust * 100, shown);
}

void FillWorkspace(CQzPropertyCtl* grid, tQZPROPERTYITEM* item, void* context) {
  TrackMotionWindow* w = Pane(context)->window;
  // The active view index may lie outside the array, so it is checked before use. The next line
  // relies on this: a non-null view proves that the index is valid for viewTypes too.
  HWND view = w->activeView >= 0 && w->activeView < kTmViews ? w->views[w->activeView] : nullptr;
  const bool shown = view && w->viewTypes[w->activeView] != 0;
  item->flags = shown ? (item->flags & ~QZPROPITEM_HIDDEN) : (item->flags | QZPROPITEM_HIDDEN);
  double zoom = 0, x = 0, y = 0, z = 0;
  if (!shown || FAILED(ModelView_GetViewValues(view, &zoom, nullptr, nullptr, &x, &y, &z, nullptr))) return;
  const Frame f = FrameOf(w);
  const double hp = f.h / f.par;
  Put(grid, kTmPropZoom, 1, 1000, 50, zoom * 100);
  // View offsets are scaled by the whole frame height, not by half of it as positions are: an x of
  // 1 shows as 1080 in a frame 1080 high with par 1.
  Put(grid, kTmPropViewX, -10 * hp, 10 * hp, 0, x * hp);
  Put(grid, kTmPropViewY, -10 * f.h, 10 * f.h, 0, y * f.h);
  Put(grid, kTmPropViewZ, -10 * f.h, 10 * f.h, 0, z * f.h, Is3D(w));
}

void FillSnap(CQzPropertyCtl* grid, tQZPROPERTYITEM*, void* context) {
  TrackMotionWindow* w = Pane(context)->window;
  Put(grid, kTmPropGrid, 4, 40, 10, w->grid);
  Put(grid, kTmPropSnapAngle, 0, 45, 0, w->snapAngle * kDegrees);
}

// ---- change routines ----

int PhaseOf(int code) {
  // Codes other than final and withdrawn count as a change in progress, which leaves the step
  // open.
  switch (code) {
    case QZPROPCHANGE_FINAL: return kPhaseCommitted;
    case QZPROPCHANGE_WITHDRAWN: return kPhaseWithdrawn;
    default: return kPhaseChanging;
  }
}

// The grid must be the Track Motion pane, as the cast is unchecked. The units and factors have to
// match the fill routines, otherwise OnSetChange would see a difference where nothing was edited.
// View and snap ids give 0, since their edits do not come through here.
double CurrentValue(CQzPropertyCtl* grid, int id) {
  // The value the set holds now, as the fill shows it.
  CTrackMotionPropertyCtrl* pane = static_cast<CTrackMotionPropertyCtrl*>(grid);
  TrackMotionWindow* w = pane->window;
  const Frame f = FrameOf(w);
  const double hp = f.h / f.par;
  tBOUNDINGEDITBOX b;
  tmwindow::RowBox(w, &b);
  double a[3] = {};
  b.orientation.GetEulerAngles(&a[0], &a[1], &a[2]);
  // The row being edited is compared with the kept angles for the same reason as in
  // FillOrientation: a decomposed triple may differ from the one last entered.
  if (id >= kTmPropOrientX && id <= kTmPropOrientZ && pane->editing == id)
    for (int i = 0; i < 3; ++i) a[i] = w->orientationAngles[i];
  TrackMotionFxParams fx{};
  if (id == kTmPropBlur || id == kTmPropIntensity)
    TrackMotion_GetFxAt(&fx, tmwindow::ProjectOf(w), tmwindow::Resolve(w), w->row, w->cursor);
  const TrackMotionKeyframeHead* k = KeyframeOf(w);
  switch (id) {
    case kTmPropX: return b.position.x * hp * 0.5;
    case kTmPropY: return b.position.y * f.h * 0.5;
    case kTmPropZ: return b.position.z * f.h * 0.5;
    case kTmPropWidth: return b.size.x * hp;
    case kTmPropHeight: return b.size.y * f.h;
    case kTmPropDepth: return b.size.z * f.h;
    case kTmPropOrientX: return a[0] * kDegrees;
    case kTmPropOrientY: return a[1] * kDegrees;
    case kTmPropOrientZ: return a[2] * kDegrees;
    case kTmPropRotX: return b.rotation.x * kDegrees;
    case kTmPropRotY: return b.rotation.y * kDegrees;
    case kTmPropRotZ: return b.rotation.z * kDegrees;
    case kTmPropOffX: return b.centreOffset.x * hp * 0.5;
    case kTmPropOffY: return b.centreOffset.y * f.h * 0.5;
    case kTmPropOffZ: return b.centreOffset.z * f.h * 0.5;
    case kTmPropSmoothness: return k ? k->smoothness * 100 : 0;
    case kTmPropCurve: return k ? k->curve : 0;
    case kTmPropBlur: return fx.blur * 100;
    case kTmPropIntensity: return fx.intensity * 100;
    case kTmPropLensSeparation: return CameraOf(w).lensSeparation * 100;
    case kTmPropDepthAdjust: return CameraOf(w).depthAdjust * 100;
    default: return 0;
  }
}

void OnSetChange(CQzPropertyCtl* grid, tQZPROPERTYITEM*, tQZPROPERTYITEM* changed, int code, void* context) {
  CTrackMotionPropertyCtrl* pane = Pane(context);
  const int id = changed->desc->id;
  const int phase = PhaseOf(code);
  // Colour takes its own path because it has four channels, while ApplyEdit carries a single
  // number.
  if (id == kTmPropColour) {
    auto* c = dynamic_cast<CQzPCCH_Color*>(changed->valueHandler);
    if (!c) return;
    const tQZDIBPIXEL& p = c->Color();
    const float colour[4] = {p.red, p.green, p.blue, p.alpha};
    TrackMotionFxParams fx{};
    TrackMotionWindow* w = pane->window;
    TrackMotion_GetFxAt(&fx, tmwindow::ProjectOf(w), tmwindow::Resolve(w), w->row, w->cursor);
    bool differs = false;
    for (int i = 0; i < 4; ++i) differs = differs || std::fabs(fx.colour[i] - colour[i]) > kColourTolerance;
    pane->ApplyColour(differs, phase, colour);
    return;
  }
  double value = 0;
  if (id == kTmPropCurve) {
    auto* list = dynamic_cast<CQzPCCH_List*>(changed->valueHandler);
    if (!list) return;
    value = list->Selection();
    // The curve is a choice, so it is compared as an integer and without a tolerance.
    pane->ApplyEdit(id, static_cast<int>(value) != static_cast<int>(CurrentValue(grid, id)), phase, value);
    return;
  }
  auto* d = dynamic_cast<CQzPCCH_Double*>(changed->valueHandler);
  const NumberRow* r = NumberOf(id);
  if (!d || !r) return;
  value = d->Value();
  // With X held at 100, an entry of 100.005 is within 0.01 and counts as unchanged. It is still
  // passed on, because a commit or withdrawal has to close a pending step even when the value did
  // not move.
  pane->ApplyEdit(id, std::fabs(value - CurrentValue(grid, id)) > r->s2, phase, value);
}

void OnViewChange(CQzPropertyCtl* grid, tQZPROPERTYITEM*, tQZPROPERTYITEM* changed, int, void* context) {
  TrackMotionWindow* w = Pane(context)->window;
  auto* d = dynamic_cast<CQzPCCH_Double*>(changed->valueHandler);
  if (!d) return;
  const Frame f = FrameOf(w);
  const double value = d->Value();
  const int id = changed->desc->id;
  if (id == kTmPropGrid || id == kTmPropSnapAngle) {
    // The grid spacing is a whole number, so 10.4 becomes 10. The snap angle goes back to radians:
    // 45 degrees is stored as 0.7854.
    if (id == kTmPropGrid) w->grid = static_cast<int32_t>(std::lround(value));
    else w->snapAngle = value / kDegrees;
    tmwindow::ApplySnap(w);
    return;
  }
  HWND view = w->activeView >= 0 && w->activeView < kTmViews ? w->views[w->activeView] : nullptr;
  if (!view) return;
  // The current values are read first so that the one edited can be replaced and the others
  // written back unchanged.
  double zoom = 0, x = 0, y = 0, z = 0;
  if (FAILED(ModelView_GetViewValues(view, &zoom, nullptr, nullptr, &x, &y, &z, nullptr))) return;
  switch (id) {
    case kTmPropZoom: zoom = value / 100; break;
    case kTmPropViewX: x = value / (f.h / f.par); break;
    case kTmPropViewY: y = value / f.h; break;
    case kTmPropViewZ: z = value / f.h; break;
    default: return;
  }
  ModelView_SetViewValues(view, &zoom, nullptr, nullptr, &x, &y, &z, nullptr);
  (void)grid;
}

// ---- the table ----

CQzPropertyCtlControlHandler* MakeNumber() { return CQzPCCH_Double::Create(); }

// Rows made by this have no change or fill routine of their own; the group entry in kGroups
// supplies both.
#define TM_NUMBER(id, name) {id, Style, 0, name, MakeNumber, nullptr, nullptr, nullptr, nullptr, 0}
const tQZPROPERTYDESC kFxRows[] = {
    TM_NUMBER(kTmPropBlur, L"Blur"),
    TM_NUMBER(kTmPropIntensity, L"Intensity"),
    {kTmPropColour, Style, 0, L"Color", CQzPCCH_Color::Create, nullptr, nullptr, nullptr, nullptr, 0},
    {},
};
const tQZPROPERTYDESC kPositionRows[] = {
    TM_NUMBER(kTmPropX, L"X"),          TM_NUMBER(kTmPropY, L"Y"),           TM_NUMBER(kTmPropZ, L"Z"),
    TM_NUMBER(kTmPropWidth, L"Width"),  TM_NUMBER(kTmPropHeight, L"Height"), TM_NUMBER(kTmPropDepth, L"Depth"),
    {},
};
// The Z row is captioned Angle because it is the one angle left visible when the set is not 3-D.
const tQZPROPERTYDESC kOrientationRows[] = {
    TM_NUMBER(kTmPropOrientX, L"X"), TM_NUMBER(kTmPropOrientY, L"Y"), TM_NUMBER(kTmPropOrientZ, L"Angle"), {},
};
const tQZPROPERTYDESC kRotationRows[] = {
    TM_NUMBER(kTmPropRotX, L"X"),          TM_NUMBER(kTmPropRotY, L"Y"),          TM_NUMBER(kTmPropRotZ, L"Angle"),
    TM_NUMBER(kTmPropOffX, L"X Offset"),   TM_NUMBER(kTmPropOffY, L"Y Offset"),   TM_NUMBER(kTmPropOffZ, L"Z Offset"),
    {},
};
// The selected index is stored directly as the keyframe's curve, so the order of the names must
// match the stored numbers; inserting a name in the middle would relabel existing keyframes.
const tQZPROPERTYDESC kKeyframeRows[] = {
    TM_NUMBER(kTmPropSmoothness, L"Smoothness"),
    {kTmPropCurve, Style, 0, L"Type", CQzPCCH_List::Create, L"Linear\nHold\nSlow\nFast\nSmooth\nSharp", nullptr,
     nullptr, nullptr, 0},
    {},
};
const tQZPROPERTYDESC kCameraRows[] = {
    TM_NUMBER(kTmPropLensSeparation, L"Lens Separation:"), TM_NUMBER(kTmPropDepthAdjust, L"Depth Adjust:"), {},
};
const tQZPROPERTYDESC kWorkspaceRows[] = {
    TM_NUMBER(kTmPropZoom, L"Zoom"),        TM_NUMBER(kTmPropViewX, L"X Offset"),
    TM_NUMBER(kTmPropViewY, L"Y Offset"),   TM_NUMBER(kTmPropViewZ, L"Z Offset"),
    {},
};
const tQZPROPERTYDESC kSnapRows[] = {
    TM_NUMBER(kTmPropGrid, L"Grid Spacing"), TM_NUMBER(kTmPropSnapAngle, L"Rotation"), {},
};
#undef TM_NUMBER

// The FX group must stay first, because RefreshGroups copies entry 0 to make its two captions. An
// empty entry ends this table and the row tables.
const tQZPROPERTYDESC kGroups[] = {
    {kTmGroupFx, Style, 0, L"2D Shadow", nullptr, nullptr, OnSetChange, FillFx, kFxRows, 0},
    {kTmGroupPosition, Style, 0, L"Position", nullptr, nullptr, OnSetChange, FillPosition, kPositionRows, 0},
    {kTmGroupOrientation, Style, 0, L"Orientation", nullptr, nullptr, OnSetChange, FillOrientation, kOrientationRows,
     0},
    {kTmGroupRotation, Style, 0, L"Rotation", nullptr, nullptr, OnSetChange, FillRotation, kRotationRows, 0},
    {kTmGroupKeyframe, Style, 0, L"Keyframe", nullptr, nullptr, OnSetChange, FillKeyframe, kKeyframeRows, 0},
    {kTmGroupCamera, Style, 0, L"Stereoscopic 3D Camera", nullptr, nullptr, OnSetChange, FillCamera, kCameraRows, 0},
    {kTmGroupWorkspace, Style, 0, L"Workspace", nullptr, nullptr, OnViewChange, FillWorkspace, kWorkspaceRows, 0},
    {kTmGroupSnap, Style, 0, L"Snap Settings", nullptr, nullptr, OnViewChange, FillSnap, kSnapRows, 0},
    {},
};

}  // namespace

// The owner pointer is kept but not freed here. The context has to be set before the grid calls a
// fill or change routine, since each of them starts from it.
CTrackMotionPropertyCtrl::CTrackMotionPropertyCtrl(TrackMotionWindow* owner) : CQzPropertyCtl(0.6, 1), window(owner) {
  SetOwnerContext(this);
}

CTrackMotionPropertyCtrl::~CTrackMotionPropertyCtrl() = default;

LRESULT CTrackMotionPropertyCtrl::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A wheel message that the helper has passed on is finished here; handing it to the base as well
  // would make the grid act on it too.
  if (message == WM_MOUSEWHEEL && QzWheel_PassToHover(hwnd, wParam, lParam)) return 0;
  return CQzPropertyCtl::WindowProc(hwnd, message, wParam, lParam);
}

const tQZPROPERTYDESC* TrackMotionPane_Table() { return kGroups; }

void CTrackMotionPropertyCtrl::RefreshGroups() {
  // During a drag refreshEnabled is false, so a refresh cannot overwrite the value under the
  // pointer.
  if (!refreshEnabled || !Window()) return;
  // The FX group is captioned with its row's name.
  if (tQZPROPERTYITEM* fx = FindItem(nullptr, kTmGroupFx, 0)) {
    // The item keeps a pointer to its description, so both variants are static and outlive the
    // call. They differ from the table entry in name alone; the id stays the same and FindItem
    // keeps finding the group.
    static const tQZPROPERTYDESC shadow = [] {
      tQZPROPERTYDESC d = kGroups[0];
      d.name = L"2D Shadow";
      return d;
    }();
    static const tQZPROPERTYDESC glow = [] {
      tQZPROPERTYDESC d = kGroups[0];
      d.name = L"2D Glow";
      return d;
    }();
    fx->desc = window->row == kTrackMotionRowGlow ? &glow : &shadow;
  }
  Relayout();
}

// Safe to call with nothing pending: the step is then left alone and the grid is merely refreshed.
// With keepDisplay the refresh is skipped, as when ApplyEdit moves straight on to another
// property.
void CTrackMotionPropertyCtrl::EndEdit(bool keepDisplay) {
  const bool pending = editing != 0;
  editing = 0;
  refreshEnabled = true;
  if (pending && window->stepOpen) tmwindow::EndStep(window, true);
  if (!keepDisplay) RefreshGroups();
}

uint32_t CTrackMotionPropertyCtrl::ExpansionMask() const {
  uint32_t mask = 0;
  for (int i = 0; i < GetItemCount(); ++i) {
    const tQZPROPERTYITEM* item = GetItem(i);
    // The group id is the bit number, so ids must stay below 32. Groups 1 and 4 expanded give 2 +
    // 16 = 18.
    if (item->level == 0 && (item->flags & QZPROPITEM_EXPANDED)) mask |= 1u << item->desc->id;
  }
  return mask;
}

// A group whose bit is missing is collapsed, not left as it was: 62 has bits 1 to 5 set, so it
// opens those groups and closes the workspace, snap and camera groups.
void CTrackMotionPropertyCtrl::SetExpansionMask(uint32_t mask) {
  for (int i = 0; i < GetItemCount(); ++i) {
    tQZPROPERTYITEM* item = GetItem(i);
    if (item->level != 0) continue;
    if (mask & (1u << item->desc->id))
      item->flags |= QZPROPITEM_EXPANDED;
    else
      item->flags &= ~QZPROPITEM_EXPANDED;
  }
  RefreshLayout(FALSE, -1);
}

// Takes a value in display units and writes it in the set's units, the inverse of the fills. It
// opens no step itself; ApplyEdit does so beforehand.
void CTrackMotionPropertyCtrl::Store(int property, double value) {
  TrackMotionWindow* w = window;
  TrackMotionData* set = tmwindow::Resolve(w);
  if (!set) return;
  const Frame f = FrameOf(w);
  const double hp = f.h / f.par;
  if (property == kTmPropSmoothness || property == kTmPropCurve) {
    const int index = tmwindow::KeyframeIndex(w);
    tQZLIST* list = TrackMotion_RowList(set, w->row);
    if (!list || index < 0 || index >= list->count) return;
    auto* k = QzList_Item<TrackMotionKeyframeHead>(list, index);
    if (property == kTmPropSmoothness) k->smoothness = std::clamp(value / 100, 0.0, 1.0);
    else k->curve = static_cast<int32_t>(value);
    return;
  }
  if (property == kTmPropLensSeparation || property == kTmPropDepthAdjust) {
    // The camera is the project's, seen by every track: the step keeps it
    // beside the track (once, as it was before the edit), so that undo and a
    // withdrawn drag take it back.
    QZPROJECT* project = tmwindow::ProjectOf(w);
    if (!project) return;
    UndoRecordProjectPart(project, kUndoKindCamera, FALSE);
    QZCAMERASETTINGS c = CameraOf(w);
    if (property == kTmPropLensSeparation) c.lensSeparation = std::clamp(value, 0.0, 50.0) / 100;
    else c.depthAdjust = std::clamp(value, -50.0, 50.0) / 100;
    Project_SetCameraSettings(project, &c);
    return;
  }
  if (property == kTmPropBlur || property == kTmPropIntensity) {
    TrackMotionFxParams fx{};
    if (!TrackMotion_GetFxAt(&fx, tmwindow::ProjectOf(w), set, w->row, w->cursor)) return;
    if (property == kTmPropBlur) fx.blur = value / 100;
    else fx.intensity = value / 100;
    TrackMotion_SetKeyframeFx(&fx, set, w->row, w->cursor);
    return;
  }
  tBOUNDINGEDITBOX row;
  tmwindow::RowBox(w, &row);
  // Sets one axis, in box units. With the aspect locked, the other two follow so that the
  // proportions stay.
  auto setSize = [&](int axis, double size) {
    double* s[3] = {&row.size.x, &row.size.y, &row.size.z};
    const double old = *s[axis];
    *s[axis] = size;
    if (!(w->state & kTmLockAspect)) return;
    // Normally the others scale by new over old: width going from 1 to 2 turns a height of 0.5
    // into 1. An old size near zero gives no usable ratio, so the frame's proportions are used
    // instead.
    if (std::fabs(old) > kSmallSize) {
      for (int i = 0; i < 3; ++i)
        if (i != axis) *s[i] *= size / old;
      return;
    }
    // Rebuilt from the frame.
    if (axis == 0) row.size.y = size * f.h / (f.par * f.w), row.size.z = kDepthShare * row.size.y;
    // For example, in a 1920 by 1080 frame with par 1, a height of 1080 pixels is size 1, which
    // gives a width of 1.778, or 1920 pixels, and a depth of 0.05.
    if (axis == 1) row.size.x = size * f.par * f.w / f.h, row.size.z = kDepthShare * size;
    if (axis == 2) row.size.y = size / kDepthShare, row.size.x = row.size.y * f.par * f.w / f.h;
  };
  double angles[3];
  switch (property) {
    case kTmPropX: row.position.x = value / hp * 2; break;
    case kTmPropY: row.position.y = value / f.h * 2; break;
    case kTmPropZ: row.position.z = value / f.h * 2; break;
    case kTmPropWidth: setSize(0, value / hp); break;
    case kTmPropHeight: setSize(1, value / f.h); break;
    case kTmPropDepth: setSize(2, value / f.h); break;
    case kTmPropRotX: row.rotation.x = value / kDegrees; break;
    case kTmPropRotY: row.rotation.y = value / kDegrees; break;
    case kTmPropRotZ: row.rotation.z = value / kDegrees; break;
    case kTmPropOffX: row.centreOffset.x = value / hp * 2; break;
    case kTmPropOffY: row.centreOffset.y = value / f.h * 2; break;
    case kTmPropOffZ: row.centreOffset.z = value / f.h * 2; break;
    case kTmPropOrientX:
    case kTmPropOrientY:
    case kTmPropOrientZ:
      if (editing == property) {
        for (int i = 0; i < 3; ++i) angles[i] = w->orientationAngles[i];
      } else {
        row.orientation.GetEulerAngles(&angles[0], &angles[1], &angles[2]);
      }
      angles[property - kTmPropOrientX] = value / kDegrees;
      row.orientation.SetEulerAngles(angles[0], angles[1], angles[2]);
      // Kept so that the next store of the same drag starts from the entered angles rather than
      // from a decomposition.
      for (int i = 0; i < 3; ++i) w->orientationAngles[i] = angles[i];
      break;
    default: return;
  }
  // The row's box is what the pane shows; stored relative for the shadow and glow rows.
  if (w->row != kTrackMotionRowPosition) {
    tBOUNDINGEDITBOX base;
    TrackMotion_GetBoxAt(&base, tmwindow::ProjectOf(w), set, w->parent, kTrackMotionRowPosition, w->cursor, FALSE,
                         0.0);
    base.Merge(row);
    row = base;
  }
  tmwindow::StoreBox(w, row);
}

// Runs the step for one property: nothing pending means a complete or a new step, otherwise the
// open one is continued or closed. Without a set nothing happens.
void CTrackMotionPropertyCtrl::ApplyEdit(int property, bool changed, int phase, double value) {
  TrackMotionWindow* w = window;
  if (!tmwindow::Resolve(w)) return;
  const int op = property == kTmPropSmoothness || property == kTmPropCurve ? kTmUndoKeyframeOp : kTmUndoOp;
  // A real change to another property first commits the pending edit, so that the two become
  // separate undo steps.
  if (changed && editing && editing != property) EndEdit(true);
  if (!editing) {
    if (!changed) return;
    if (phase == kPhaseCommitted) {
      // One complete step.
      if (!tmwindow::BeginStep(w, op)) return;
      Store(property, value);
      tmwindow::EndStep(w, true);
      tmwindow::AfterStore(w);
      EndEdit(false);
      return;
    }
    // With no edit pending there is no step to take back.
    if (phase == kPhaseWithdrawn) return;
    if (!tmwindow::BeginStep(w, op)) return;
    editing = property;
    // Set before AfterStore, so that a refresh during the drag returns early.
    refreshEnabled = false;
    Store(property, value);
    tmwindow::AfterStore(w);
    return;
  }
  // The pending property.
  switch (phase) {
    case kPhaseCommitted:
      Store(property, value);
      // The step is closed and refreshing allowed again before AfterStore, so the pane can show
      // the committed value.
      tmwindow::EndStep(w, true);
      editing = 0;
      refreshEnabled = true;
      tmwindow::AfterStore(w);
      return;
    case kPhaseWithdrawn:
      Store(property, value);
      // Closing with false withdraws the step instead of committing it. The window is then
      // refreshed as a whole, as the set no longer holds what the drag displayed.
      tmwindow::EndStep(w, false);
      editing = 0;
      refreshEnabled = true;
      TrackMotionWindow_Refresh(w);
      return;
    default:
      if (!changed) return;
      // Later values of a drag go into the step already open, so a whole drag is undone at once.
      tmwindow::RecordAgain(w);
      Store(property, value);
      tmwindow::AfterStore(w);
      return;
  }
}

// The counterpart of ApplyEdit for the four channels, using the same editing and refreshEnabled
// state. The position row has no colour and is turned away.
void CTrackMotionPropertyCtrl::ApplyColour(bool changed, int phase, const float colour[4]) {
  TrackMotionWindow* w = window;
  TrackMotionData* set = tmwindow::Resolve(w);
  if (!set || w->row == kTrackMotionRowPosition) return;
  // An unchanged colour matters only while an edit is pending, because its final phase must still
  // close the step.
  if (!changed && !editing) return;
  auto store = [&] {
    TrackMotionFxParams fx{};
    // The settings are read in full first, so blur and intensity survive when the colour is
    // written.
    if (!TrackMotion_GetFxAt(&fx, tmwindow::ProjectOf(w), set, w->row, w->cursor)) return;
    for (int i = 0; i < 4; ++i) fx.colour[i] = colour[i];
    TrackMotion_SetKeyframeFx(&fx, set, w->row, w->cursor);
  };
  if (!editing) {
    if (!tmwindow::BeginStep(w, kTmUndoOp)) return;
    store();
    if (phase == kPhaseCommitted) {
      tmwindow::EndStep(w, true);
      tmwindow::AfterStore(w);
      return;
    }
    editing = kTmPropColour;
    refreshEnabled = false;
    tmwindow::AfterStore(w);
    return;
  }
  if (phase == kPhaseChanging) tmwindow::RecordAgain(w);
  store();
  if (phase == kPhaseChanging) {
    tmwindow::AfterStore(w);
    return;
  }
  // Commit and withdrawal share this path: the phase decides whether the step is kept, and the
  // pending state is cleared before the window is updated.
  tmwindow::EndStep(w, phase == kPhaseCommitted);
  editing = 0;
  refreshEnabled = true;
  if (phase == kPhaseCommitted) tmwindow::AfterStore(w);
  else TrackMotionWindow_Refresh(w);
}
