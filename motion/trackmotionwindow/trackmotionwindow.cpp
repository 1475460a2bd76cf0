/*
 * Runs the single Track Motion window: its model views, toolbar, preset bar, property pane and
 * keyframe strip, all showing one motion set of one track at one cursor time and row. An edit goes
 * through BeginStep, StoreBox and EndStep, which makes it one undo step, and PushBox and the
 * refresh calls then bring the other parts up to date. The set pointer can be replaced by an undo,
 * so the code calls Resolve to fetch it again from the track before using it. SetSource switches
 * tracks, SwitchMode moves between the 2D and 3D layouts, and a timer picks up changes made
 * elsewhere.
 */
#include "motion/trackmotionwindow/trackmotionwindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <new>

#include <commctrl.h>

#include "framework/appprefs.h"
#include "framework/application.h"
#include "kernel/base/qzlist.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzuifont.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/services/timelineview.h"
#include "model/services/toolwindows.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "model/video/videocontext.h"
#include "model/core/compositing.h"
#include "timeline/headers/trackcompositingmode.h"
#include "motion/modelview/modelview.h"
#include "motion/presets/keyframepresets.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotion/trackmotioneval.h"
#include "motion/trackmotionwindow/trackmotionpane.h"
#include "motion/trackmotionwindow/trackmotionpicture.h"
#include "motion/trackmotionwindow/trackmotionsource.h"
#include "motion/common/buttontips.h"
#include "motion/common/presetbox.h"
#include "motion/trackmotionwindow/trackmotionwindowparts.h"
#include "timeline/edit/keyframestrip/keyframestrip.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "ui/propgrid/propgridactivation.h"
#include "motion/common/motionrefresh.h"
#include "kernel/base/qzservice.h"
#include "kernel/ui/qzwheel.h"

const wchar_t kTrackMotionWindowClass[] = L"Tavro.Class.TrackMotion";

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kViewStyle = 0x27B;
constexpr int kGap = kTmSplitGap;
constexpr int kButtonW = 34, kBarH = 24;
constexpr int kCmdRowFirst = 2000;
constexpr int kButtonFirstId = 1100;
constexpr int kModeButtonId = 1120;
constexpr int kLayoutButtonId = 1121;
constexpr double kEdgeLimit = 0.1;  // view edges stay this far from the area's and each other's
// The settings-store metric of the window's own layouts.
constexpr int kMetricLayouts = 2150;
constexpr int kLeastGrid = 4, kMostGrid = 40;
constexpr int kMostSnapDegrees = 45;

TrackMotionWindow* g_window = nullptr;
QzService<IQzMenuChooser> g_chooser;  // none: the system's popup menu
QzService<IMotionWindowHost> g_host;

const wchar_t* Text(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : fallback;
}

// One toolbar toggle: the bit it flips in the window's state, and its texts.
struct ButtonDef {
  uint32_t bit;
  const wchar_t* label;
  const wchar_t* tip;  // what the button's tooltip names
};
// The position in this table is used as an index elsewhere: it gives the button's control id, its
// slot in the window's buttons array and its place in the command table of
// TrackMotionWindow_RunToolCommand. A reordering has to be made in that table too.
constexpr ButtonDef kButtons[11] = {{kTmRotate, L"Rot", L"Enable Rotation"},
                                    {kTmSnap, L"Snap", L"Enable Snapping"},
                                    {kTmObjectSpace, L"Obj", L"Edit in Object Space"},
                                    {kTmNoMoveX, L"-X", L"Prevent Movement (X)"},
                                    {kTmNoMoveY, L"-Y", L"Prevent Movement (Y)"},
                                    {kTmNoMoveZ, L"-Z", L"Prevent Movement (Z)"},
                                    {kTmLockAspect, L"Asp", L"Lock Aspect Ratio"},
                                    {kTmScaleCentre, L"Ctr", L"Scale About Center"},
                                    {kTmNoScaleX, L"sX", L"Prevent Scaling (X)"},
                                    {kTmNoScaleY, L"sY", L"Prevent Scaling (Y)"},
                                    {kTmNoScaleZ, L"sZ", L"Prevent Scaling (Z)"}};
constexpr const wchar_t* kModeButtonTip = L"Compositing Mode";
constexpr const wchar_t* kLayoutButtonTip = L"3D Layout";

constexpr double kThird = 1.0 / 3.0, kTwoThirds = 2.0 / 3.0;
// Each view is left, top, right and bottom as fractions of the view area, with its type last.
// Layout 0 is the one used in 2D. Slots not listed are zero filled, and a zero type makes Layout
// hide the view.
const TrackMotionLayoutRecord kBuiltInLayouts[kTmLayouts][kTmViews] = {
    {{0, 0, 1, 1, 0, kViewFront}},
    {{0, 0, 1, 1, 0, kViewPerspective}},
    {{0, 0, 0.5, 1, 0, kViewTop}, {0.5, 0, 1, 1, 0, kViewPerspective}},
    {{0, 0, 1, 0.5, 0, kViewTop}, {0, 0.5, 1, 1, 1, kViewPerspective}},
    {{0, 0, 0.5, 0.5, 0, kViewTop}, {0.5, 0, 1, 0.5, 0, kViewLeft}, {0, 0.5, 1, 1, 1, kViewPerspective}},
    {{0, 0, 0.5, 0.5, 0, kViewTop},
     {0.5, 0, 1, 0.5, 0, kViewFront},
     {0, 0.5, 0.5, 1, 1, kViewRight},
     {0.5, 0.5, 1, 1, 1, kViewPerspective}},
    {{0, 0, kThird, 0.35, 0, kViewTop},
     {kThird, 0, kTwoThirds, 0.35, 0, kViewLeft},
     {kTwoThirds, 0, 1, 0.35, 0, kViewFront},
     {0, 0.35, 1, 1, 1, kViewPerspective}},
};

HQZMETRIC Settings() { return MotionSettings_Store(); }

void SetMotionRefresh() { RefreshFlags_Or(kMotionRefreshWord, kMotionRefreshPicture | kMotionRefreshKeyframes); }

void CALLBACK BoxCallback(HWND view, const tBOUNDINGEDITBOX* box, uint32_t mask, void* cookie, int phase);

// Sends the box at the cursor to the views, except the one named, which is the view being dragged
// and already shows it.
void PushBox(TrackMotionWindow* w, HWND except) {
  tmwindow::Resolve(w);
  TrackMotionWindow_UpdatePicture(w);
  // Noting what is now shown keeps OnTimer from refreshing again for this same state.
  w->shownSet = w->set;
  w->shownRevision = w->set ? w->set->revision : 0;
  tBOUNDINGEDITBOX box, parentBox;
  TrackMotionWindow_CurrentBox(w, &box);
  // The views of a shadow or glow row also get the track's Position box, as the parent of the box
  // being edited.
  const bool fxRow = w->row != kTrackMotionRowPosition && w->set;
  if (fxRow)
    TrackMotion_GetBoxAt(&parentBox, tmwindow::ProjectOf(w), w->set, w->parent, kTrackMotionRowPosition, w->cursor,
                         FALSE, 0.0);
  for (HWND v : w->views)
    if (v && v != except) ModelView_SetEditBox(v, &box, fxRow ? &parentBox : nullptr, BoxCallback, w);
}

void RefreshPane(TrackMotionWindow* w) {
  // While the pane is itself updating it is left alone, so an edit coming from it does not rebuild
  // its groups under it.
  if (w->paneCtl && !w->paneUpdating) w->paneCtl->RefreshGroups();
}

// The main timeline is repainted along with the strip, provided it has a window.
void InvalidateStrip(TrackMotionWindow* w) {
  if (w->strip && w->strip->ctx) TrackView_InvalidateAll(w->strip->ctx, 0);
  if (auto* main = static_cast<TrackViewContext*>(TrackView_Current))
    if (main->window) TrackView_InvalidateAll(main, 0);
}

using tmwindow::FillPresets;

// ---- the box callback of the views ----

void CALLBACK BoxCallback(HWND view, const tBOUNDINGEDITBOX* box, uint32_t /*mask*/, void* cookie, int phase) {
  auto* w = static_cast<TrackMotionWindow*>(cookie);
  if (!w || !tmwindow::Resolve(w)) return;
  switch (phase) {
    case kMvPhaseOnce:
      return;
    case kMvPhaseBegin:
      // BeginStep also fails when a step is already open, and then the box of this phase is not
      // stored.
      if (!tmwindow::BeginStep(w)) return;
      tmwindow::StoreBox(w, *box);
      return;
    case kMvPhaseStep:
      // A step that was not opened at the start of the drag is opened here, so no box is stored
      // outside an undo step.
      if (!w->stepOpen && !tmwindow::BeginStep(w)) return;
      tmwindow::StoreBox(w, *box);
      break;
    case kMvPhaseEnd:
      tmwindow::StoreBox(w, *box);
      tmwindow::EndStep(w, true);
      break;
    case kMvPhaseCancel:
      // The box is stored and then the step is rolled back, which can replace the set. All views,
      // the dragged one included, therefore get the restored box before the common refresh below.
      tmwindow::StoreBox(w, *box);
      tmwindow::EndStep(w, false);
      PushBox(w, nullptr);
      break;
    default: return;
  }
  PushBox(w, view);
  RefreshPane(w);
  InvalidateStrip(w);
  SetMotionRefresh();
}

// One complete edit of the box: one undo step.
HRESULT EditBox(TrackMotionWindow* w, const tBOUNDINGEDITBOX& box) {
  // Fails without changing anything when there is no set or when a step, such as a drag, is still
  // open.
  if (!tmwindow::BeginStep(w)) return E_FAIL;
  tmwindow::StoreBox(w, box);
  tmwindow::EndStep(w, true);
  tmwindow::AfterStore(w);
  return S_OK;
}

// ---- layouts ----

RECT Fractions(const TrackMotionLayoutRecord& r) {
  // Whole thousandths make shared edges comparable: 1/3 becomes 333 in both views that meet there,
  // and MoveViewEdge finds the views to move by testing these numbers for equality.
  return RECT{static_cast<LONG>(std::lround(r.left * 1000)), static_cast<LONG>(std::lround(r.top * 1000)),
              static_cast<LONG>(std::lround(r.right * 1000)), static_cast<LONG>(std::lround(r.bottom * 1000))};
}

// The project's camera as the views show it: its field of view and eye (the
// default camera while the project names no usable one).
ModelViewCamera ProjectCamera(TrackMotionWindow* w) {
  QZCAMERASETTINGS c;
  c.Init(kModelViewDefaultFieldOfView, 1);
  if (QZPROJECT* p = tmwindow::ProjectOf(w)) Project_GetCameraSettings(p, &c, 0, 0);
  // The project's values are used only if field of view and position are both usable; otherwise
  // the whole camera goes back to the default rather than mixing the two.
  if (!Camera_IsUsableFieldOfView(c.fieldOfView) || !Camera_IsUsablePosition(c)) c.Init(kModelViewDefaultFieldOfView, 1);
  return c;
}

// The Camera view's changes are the project camera's field of view and eye:
// written at once (no undo step), the project marked changed and the picture
// shown again.
void CALLBACK CameraCallback(HWND, const ModelViewCamera* camera, uint32_t, void* cookie, int) {
  auto* w = static_cast<TrackMotionWindow*>(cookie);
  QZPROJECT* project = w ? tmwindow::ProjectOf(w) : nullptr;
  if (!project || !camera) return;
  QZCAMERASETTINGS c{};
  Project_GetCameraSettings(project, &c, 0, 0);
  // A callback that brings the camera the project already has must not mark the project as
  // changed.
  if (c.fieldOfView == camera->fieldOfView && c.x == camera->x && c.y == camera->y && c.z == camera->z) return;
  c.fieldOfView = camera->fieldOfView;
  c.x = camera->x, c.y = camera->y, c.z = camera->z;
  Project_SetCameraSettings(project, &c);
  Project_MarkModifiedWithoutUndo(project);
  RefreshFlags_Or(kMotionRefreshWord, kMotionRefreshPicture);
}

// The field of view the Perspective view starts at: the preference
// (radians), 50 degrees while it is not usable.
double PerspectiveFieldOfView() {
  const double fov = g_appPrefs.trackMotionFieldOfView;
  return Camera_IsUsableFieldOfView(fov) ? fov : kModelViewDefaultFieldOfView;
}

// A view set up for its type: the Perspective view at the camera of the
// field-of-view preference drawn back to twice its distance, the Camera view
// through the project's camera (or, restored, at the default camera, which
// the project camera takes at the view's next change).
void InitView(TrackMotionWindow* w, int i, bool restore = false) {
  HWND v = w->views[i];
  if (!v) return;
  ModelView_SetStyle(v, kViewStyle, 0xFFFF);
  // The track's own set is shown in the project's aspect, a parent set in a square one.
  const double aspect = w->track && !w->parent ? TrackMotion_ProjectAspect(tmwindow::ProjectOf(w)) : 1.0;
  if (w->viewTypes[i] == kViewCamera) {
    const ModelViewCamera camera = restore ? ModelView_CameraFor(kModelViewDefaultFieldOfView) : ProjectCamera(w);
    ModelView_SetViewType(v, w->viewTypes[i], aspect, &camera, CameraCallback, w);
  } else if (w->viewTypes[i] == kViewPerspective) {
    ModelViewCamera camera = ModelView_CameraFor(PerspectiveFieldOfView());
    // Doubling z moves the eye twice as far out along that axis while the field of view stays as
    // chosen.
    camera.z *= 2;
    // No callback is given here, so moving the Perspective view leaves the project's camera
    // untouched; only the Camera view writes to it.
    ModelView_SetViewType(v, w->viewTypes[i], aspect, &camera, nullptr, nullptr);
  } else {
    ModelView_SetViewType(v, w->viewTypes[i], aspect, nullptr, nullptr, nullptr);
  }
  // The toggles, grid and snap angle are handed over after each set-up, so a view whose type
  // changed follows the toolbar like the others.
  ModelView_SetConstraints(v, w->state, 0xFFFFFFFF);
  ModelView_SetViewValues(v, nullptr, &w->grid, nullptr, nullptr, nullptr, nullptr, &w->snapAngle);
}

// The view area: right of the pane, below the bars, above the strip.
RECT ViewArea(const TrackMotionWindow* w) {
  RECT c;
  GetClientRect(w->window, &c);
  const int top = kGap + kBarH + kGap + kBarH + kGap;
  // The strip may not rise above three gaps below the bars. In a very low window the view area
  // therefore still keeps a height of two gaps instead of turning negative.
  const int stripTop = std::max(top + 3 * kGap, static_cast<int>(c.bottom) - w->stripHeight - kGap);
  return RECT{kGap + w->paneWidth + kGap, top, c.right - kGap, stripTop - kGap};
}

// Places all child windows from the client size, pane width, strip height and view fractions. It
// reads which buttons are visible, so it has to run after a change of visibility; SyncButtons
// calls it last for that reason.
void Layout(TrackMotionWindow* w) {
  if (!w->window) return;
  RECT c;
  GetClientRect(w->window, &c);
  // The preset bar.
  int x = kGap;
  MoveWindow(w->presetLabel, x, kGap + 4, 50, kBarH - 6, TRUE);
  x += 52;
  // The combo takes the room the two buttons leave, but at least 40 pixels, so a narrow window
  // never gives it a negative width.
  const int comboRight = std::max(x + 40, static_cast<int>(c.right) - kGap - 2 * kButtonW - 2);
  MoveWindow(w->presetCombo, x, kGap, comboRight - x, PresetBox_ClosedHeight(w->presetCombo), TRUE);
  MoveWindow(w->presetButtons[0], comboRight + 1, kGap, kButtonW, kBarH - 2, TRUE);
  MoveWindow(w->presetButtons[1], comboRight + 2 + kButtonW, kGap, kButtonW, kBarH - 2, TRUE);
  // The toolbar.
  const int barTop = kGap + kBarH + kGap;
  x = kGap;
  MoveWindow(w->modeButton, x, barTop, 110, kBarH - 2, TRUE);
  x += 112;
  if (IsWindowVisible(w->layoutButton)) {
    MoveWindow(w->layoutButton, x, barTop, 90, kBarH - 2, TRUE);
    x += 92;
  }
  for (HWND b : w->rowButtons) {
    // A hidden button takes no room, so the ones after it close up.
    if (!IsWindowVisible(b)) continue;
    MoveWindow(b, x, barTop, 70, kBarH - 2, TRUE);
    x += 72;
  }
  x += 8;
  for (int i = 0; i < 11; ++i) {
    if (!IsWindowVisible(w->buttons[i])) continue;
    MoveWindow(w->buttons[i], x, barTop, kButtonW, kBarH - 2, TRUE);
    x += kButtonW + 1;
  }
  const RECT area = ViewArea(w);
  const int top = area.top;
  MoveWindow(w->pane, kGap, top, w->paneWidth, std::max(0, static_cast<int>(area.bottom) - top), TRUE);
  ShowWindow(w->pane, w->paneWidth > 0 ? SW_SHOWNA : SW_HIDE);
  if (HWND strip = KeyframeStrip_Window(w->strip))
    MoveWindow(strip, kGap, area.bottom + kGap, std::max(1, static_cast<int>(c.right) - 2 * kGap),
               std::max(1, static_cast<int>(c.bottom) - static_cast<int>(area.bottom) - 2 * kGap), TRUE);
  const double aw = area.right - area.left, ah = area.bottom - area.top;
  for (int i = 0; i < kTmViews; ++i) {
    const RECT& f = w->viewFractions[i];
    // A slot without a type, an empty rectangle or an area with no room hides the view instead of
    // moving it to a bad size.
    if (!w->viewTypes[i] || f.right <= f.left || f.bottom <= f.top || aw <= 0 || ah <= 0) {
      ShowWindow(w->views[i], SW_HIDE);
      continue;
    }
    // Turns thousandths into a pixel edge. At 500 of an area 800 wide starting at 0 the edge is
    // 400: the view on its right starts half a gap later and the view on its left ends half a gap
    // earlier. The strip left free belongs to this window, which is what lets it receive the
    // splitter's mouse messages. At 0 and 1000 no gap is taken.
    auto edge = [&](int per, double size, int origin, bool low) {
      const double v = origin + size * per / 1000.0;
      if (per == 0 || per == 1000) return static_cast<int>(v);
      return static_cast<int>(low ? v + kGap / 2 : v - kGap / 2);
    };
    const int l = edge(f.left, aw, area.left, true), t = edge(f.top, ah, area.top, true);
    const int r = edge(f.right, aw, area.left, false), b = edge(f.bottom, ah, area.top, false);
    MoveWindow(w->views[i], l, t, std::max(1, r - l), std::max(1, b - t), TRUE);
    ShowWindow(w->views[i], SW_SHOWNA);
  }
}

// Makes a layout of the window's own table current and sets its views up. The places of the layout
// shown before are lost unless StoreViews has run first.
void LoadViews(TrackMotionWindow* w, int layout) {
  w->viewsLoaded = true;
  w->layout = std::clamp(layout, 0, kTmLayouts - 1);
  for (int i = 0; i < kTmViews; ++i) {
    w->viewTypes[i] = w->layouts[w->layout][i].type;
    w->viewFractions[i] = Fractions(w->layouts[w->layout][i]);
    InitView(w, i);
  }
}

// The current views' places back into the table (once a layout was loaded).
void StoreViews(TrackMotionWindow* w) {
  // Before the first load the view slots hold no layout, and writing them back would spoil the
  // table just read from the settings.
  if (!w->viewsLoaded) return;
  for (int i = 0; i < kTmViews; ++i) {
    TrackMotionLayoutRecord& r = w->layouts[w->layout][i];
    r.type = w->viewTypes[i];
    const RECT& f = w->viewFractions[i];
    r.left = f.left / 1000.0, r.top = f.top / 1000.0, r.right = f.right / 1000.0, r.bottom = f.bottom / 1000.0;
  }
}

const wchar_t* LayoutName(int layout) {
  static const wchar_t* const kNames[kTmLayouts] = {L"2D",          L"Single View",  L"Two Views",  L"Two Views Stacked",
                                                     L"Three Views", L"Four Views",   L"Four Views Wide"};
  // Only the fallback's index is clamped; the text id is built from the number as given.
  return Text(static_cast<UINT>(kTmCmdLayoutFirst + layout), kNames[std::clamp(layout, 0, kTmLayouts - 1)]);
}

// Brings toolbar, row buttons, captions and view constraints in line with the state, row and mode,
// then lays the window out again. The buttons do not check themselves, so this is where their
// check marks are set.
void SyncButtons(TrackMotionWindow* w) {
  const bool threeD = TrackMotionWindow_Is3D(w);
  for (int i = 0; i < 11; ++i) {
    // Movement and scaling along Z have no meaning in 2D, so those two toggles are hidden there.
    const bool zButton = kButtons[i].bit == kTmNoMoveZ || kButtons[i].bit == kTmNoScaleZ;
    ShowWindow(w->buttons[i], zButton && !threeD ? SW_HIDE : SW_SHOWNA);
    SendMessageW(w->buttons[i], BM_SETCHECK, (w->state & kButtons[i].bit) ? BST_CHECKED : BST_UNCHECKED, 0);
    EnableWindow(w->buttons[i], w->set != nullptr);
  }
  for (int r = 0; r < 3; ++r) {
    SendMessageW(w->rowButtons[r], BM_SETCHECK, r == w->row ? BST_CHECKED : BST_UNCHECKED, 0);
    // In 3D only the Position row exists, and the shadow and glow buttons go away.
    ShowWindow(w->rowButtons[r], r == 0 || !threeD ? SW_SHOWNA : SW_HIDE);
  }
  // The compositing button shows the mode's name; the layout button hides in 2-D.
  wchar_t name[128] = L"";
  if (w->track) {
    const QZCOMPOSITINGBLOCK& block = w->track->video.blocks[w->parent ? 1 : 0];
    if (!CompositingMode_GetName(name, 128, block.mode, block.compositor) || !name[0])
      lstrcpynW(name, L"Compositing Mode", 128);
  }
  SetWindowTextW(w->modeButton, name);
  SetWindowTextW(w->layoutButton, LayoutName(w->layout));
  ShowWindow(w->layoutButton, threeD ? SW_SHOWNA : SW_HIDE);
  for (HWND v : w->views) ModelView_SetConstraints(v, w->state, 0xFFFFFFFF);
  Layout(w);
}

// Loads the layout that fits the set's dimension. In 3D that is the last 3D layout used; in 2D it
// is layout 0, with rotation about X and Y locked. The old places are stored before the new ones
// are loaded, and the box is pushed afterwards because the views have been set up anew.
void SwitchMode(TrackMotionWindow* w) {
  if (TrackMotionWindow_Is3D(w)) {
    w->state &= ~kTmNoRotateXY;
    StoreViews(w);
    LoadViews(w, w->layout3D);
  } else {
    w->state |= kTmNoRotateXY;
    StoreViews(w);
    LoadViews(w, 0);
  }
  SyncButtons(w);
  PushBox(w, nullptr);
}

void SetSource(TrackMotionWindow* w, QZTRACK* track, bool parent) {
  // The pane's edit and any open step belong to the old track, so both are finished while the
  // window still points at it.
  if (w->paneCtl) w->paneCtl->EndEdit(true);
  if (w->stepOpen) tmwindow::EndStep(w, true);
  w->track = track;
  w->parent = parent;
  w->set = nullptr;
  if (track) {
    // A reference to the block's own pointer, so a set made here is attached to the track by the
    // assignment below.
    void*& motion = track->video.blocks[parent ? 1 : 0].motion;
    // A track that never had this kind of motion gets a fresh set. If it cannot be initialised it
    // is deleted, the block stays empty and the window shows the track without a set.
    if (!motion) {
      auto* set = new (std::nothrow) TrackMotionData{};
      if (set && SUCCEEDED(TrackMotion_Init(set, track, parent ? 1.0 : TrackMotion_ProjectAspect(track->project),
                                            parent, TRUE))) {
        motion = set;
      } else {
        delete set;
      }
    }
    w->set = static_cast<TrackMotionData*>(motion);
    if (w->set && !TrackMotion_IsPresent(w->set)) w->set = nullptr;
    // The row comes from the set's own selection, limited to the rows its mode has.
    w->row = w->set ? TrackMotion_GetRow(w->set, TrackMotion_GoverningMode(w->set), w->set->selectedRow) : 0;
    wchar_t title[200];
    wchar_t name[120] = L"";
    if (track->name) lstrcpynW(name, track->name, 120);
    swprintf(title, 200, parent ? L"%ls: Parent Motion - %ls" : L"%ls: %ls", Text(17309, L"Track Motion"), name);
    SetWindowTextW(w->window, title);
    if (w->host) SetWindowTextW(w->host, title);
    if (w->set) w->set->cursor = w->cursor;
  }
  KeyframeSourceDesc source;
  // Without a set the descriptor gets no track, and the strip below is given no source at all.
  TrackMotion_MakeKeyframeSource(&source, w->set ? track : nullptr, parent ? TRUE : FALSE);
  if (w->strip) {
    KeyframeStrip_SetSource(w->strip, w->set ? &source : nullptr);
    if (w->set) {
      KeyframeStrip_SetCurrentRow(w->strip, w->row, TRUE);
      TrackView_SetCursorAndCenter(w->strip->ctx, w->cursor, FALSE);
    }
  }
  // Done after the track, set and row are settled, since the 2D or 3D choice, the captions and the
  // box all depend on them.
  SwitchMode(w);
  FillPresets(w);
  RefreshPane(w);
}

// The remembered track found again by its id in the current project, or the
// window closed when the project has none.
void FinishReopen(TrackMotionWindow* w) {
  w->reopenPending = false;
  QZTRACK* track = App_CurrentProject ? Project_FindTrackById(App_CurrentProject, w->reopenTrackId) : nullptr;
  if (!track || track->type != QZTRACK_VIDEO) {
    // Posted rather than destroyed on the spot, so the timer handler that called this returns
    // while the window still exists.
    PostMessageW(w->window, WM_CLOSE, 0, 0);
    return;
  }
  SetSource(w, track, w->reopenParent);
  // SetSource has taken the row from the set's own selection, so the remembered row is put back
  // after it.
  if (w->set) TrackMotionWindow_SetRow(w, w->reopenRow);
  TrackMotionWindow_Refresh(w);
}

// Makes a visible child at a placeholder size; Layout gives it its real place.
HWND MakeChild(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, DWORD ex = 0) {
  HWND h = CreateWindowExW(ex, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (h && QzGetUIFont(100)) SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(QzGetUIFont(100)), FALSE);
  return h;
}

// The source's owner: cursor moves and edits from the keyframe strip.
class SourceOwner final : public ITrackMotionSourceOwner {
 public:
  void OnSourceCursor(const KeyframeSourceDesc* desc, int64_t time, BOOL) override {
    TrackMotionWindow* w = g_window;
    // The strip's source may belong to another track than the one shown, and its messages are then
    // ignored.
    if (!w || !w->track || desc->owner != w->track) return;
    if (TrackMotionData* set = tmwindow::Resolve(w)) {
      // The source stores the new row in the set before it calls here, so a row change in the
      // strip arrives this way as well.
      w->row = TrackMotion_GetRow(set, TrackMotion_GoverningMode(set), set->selectedRow);
      // A negative time asks only for the display to follow and leaves the cursor alone.
      if (time >= 0) w->cursor = time;
    }
    SyncButtons(w);
    PushBox(w, nullptr);
    RefreshPane(w);
    FillPresets(w);
  }
  // The refresh bits are not raised here, because TrackMotionSource_Refresh raises them itself
  // after this call.
  void OnSourceChanged(const KeyframeSourceDesc* desc) override {
    TrackMotionWindow* w = g_window;
    if (!w || !w->track || desc->owner != w->track) return;
    PushBox(w, nullptr);
    RefreshPane(w);
    InvalidateStrip(w);
  }
};
SourceOwner g_owner;

// The workspace is kept in the preference block, which the validation keeps
// in range when it is loaded; the window still bounds what it lays out.
void LoadSettings(TrackMotionWindow* w) {
  w->paneWidth = std::max(3 * kGap, static_cast<int>(g_appPrefs.trackMotionPaneWidth));
  w->stripHeight = std::max(3 * kGap, static_cast<int>(g_appPrefs.trackMotionStripHeight));
  const int32_t layout = g_appPrefs.trackMotionLayout3D;
  // Layout 0 is for 2D only, so a stored 0 or less becomes 1 and a number too high becomes the
  // last layout.
  w->layout3D = layout <= 0 ? 1 : std::min(layout, kTmLayouts - 1);
  w->state = g_appPrefs.trackMotionToolbar;
  // The pivot bit is not a setting of its own: it is on exactly when object space is off, so it is
  // derived again on loading.
  w->state = (w->state & ~static_cast<uint32_t>(kTmPivot)) | ((w->state & kTmObjectSpace) ? 0u : kTmPivot);
  w->grid = std::clamp(g_appPrefs.trackMotionGrid, kLeastGrid, kMostGrid);
  // Kept in the preferences as whole degrees and here in radians: 15 degrees becomes about 0.2618,
  // and SaveSettings rounds it back to 15.
  w->snapAngle = std::clamp(g_appPrefs.trackMotionSnapDegrees, 0, kMostSnapDegrees) * kPi / 180.0;
  TrackMotionWindow_LoadLayouts(w);
}

void SaveSettings(TrackMotionWindow* w) {
  if (w->paneCtl) g_appPrefs.trackMotionGroupMask = w->paneCtl->ExpansionMask();
  g_appPrefs.trackMotionPaneWidth = w->paneWidth;
  g_appPrefs.trackMotionStripHeight = w->stripHeight;
  // The rotation lock follows from the mode and the pivot bit from object space, so neither is
  // saved.
  g_appPrefs.trackMotionToolbar = w->state & ~static_cast<uint32_t>(kTmNoRotateXY | kTmPivot);
  g_appPrefs.trackMotionGrid = w->grid;
  g_appPrefs.trackMotionSnapDegrees = static_cast<int32_t>(std::lround(w->snapAngle * 180.0 / kPi));
  g_appPrefs.trackMotionLayout3D = std::clamp(w->layout3D, 1, kTmLayouts - 1);
  TrackMotionWindow_SaveLayouts(w);
}

// Builds the children of a new window; false as soon as one that is needed cannot be made. The
// created flag is set last, and OnDestroy saves settings only when it is set.
bool Create(TrackMotionWindow* w, HWND window) {
  w->window = window;
  // Fires every 200 milliseconds and drives OnTimer, which notices replaced sets and finishes a
  // pending reopen.
  SetTimer(window, 1, 200, nullptr);
  HINSTANCE inst = GetModuleHandleW(nullptr);
  LoadSettings(w);
  // Registers the views' window class, which must exist before the loop below creates windows of
  // it.
  if (!ModelViewClassInitialize(inst, kModelViewClass)) return false;
  for (int i = 0; i < kTmViews; ++i)
    if (!(w->views[i] = CreateWindowExW(WS_EX_CLIENTEDGE, kModelViewClass, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP,
                                        0, 0, 10, 10, window,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTmViewFirstId + i)), inst, nullptr)))
      return false;
  static const wchar_t* kRows[3] = {L"Position", L"2D Shadow", L"2D Glow"};
  for (int r = 0; r < 3; ++r)
    if (!(w->rowButtons[r] = MakeChild(window, L"BUTTON", kRows[r], BS_CHECKBOX | BS_PUSHLIKE, kCmdRowFirst + r)))
      return false;
  for (int i = 0; i < 11; ++i)
    if (!(w->buttons[i] =
              MakeChild(window, L"BUTTON", kButtons[i].label, BS_CHECKBOX | BS_PUSHLIKE, kButtonFirstId + i)))
      return false;
  if (!(w->modeButton = MakeChild(window, L"BUTTON", L"", BS_PUSHBUTTON, kModeButtonId))) return false;
  if (!(w->layoutButton = MakeChild(window, L"BUTTON", L"", BS_PUSHBUTTON, kLayoutButtonId))) return false;
  // Each toolbar button names what it does under the pointer.
  w->tips = ButtonTips_Create(window);
  for (int i = 0; i < 11; ++i) ButtonTips_Add(w->tips, w->buttons[i], kButtons[i].tip);
  ButtonTips_Add(w->tips, w->modeButton, kModeButtonTip);
  ButtonTips_Add(w->tips, w->layoutButton, kLayoutButtonTip);
  // The preset bar.
  if (!(w->presetLabel = MakeChild(window, L"STATIC", Text(17288, L"Preset:"), 0, kTmPresetLabelId))) return false;
  if (!(w->presetCombo = MakeChild(window, L"COMBOBOX", L"", kPresetBoxStyle, kTmPresetComboId)))
    return false;
  if (!(w->presetButtons[0] = MakeChild(window, L"BUTTON", L"Save", BS_PUSHBUTTON, kTmCmdSavePreset))) return false;
  if (!(w->presetButtons[1] = MakeChild(window, L"BUTTON", L"Del", BS_PUSHBUTTON, kTmCmdDeletePreset))) return false;
  // The property pane.
  w->paneCtl = new (std::nothrow) CTrackMotionPropertyCtrl(w);
  if (!w->paneCtl) return false;
  if (FAILED(w->paneCtl->Create(window, kTmPaneId, 0))) return false;
  w->pane = w->paneCtl->Window();
  w->paneCtl->SetItems(TrackMotionPane_Table(), 0x7fffffff);
  w->paneCtl->SetExpansionMask(g_appPrefs.trackMotionGroupMask);
  // The keyframe strip.
  if (FAILED(KeyframeStrip_Create(&w->strip, window, kTmStripId))) return false;
  // Installed after the views, pane and strip exist, since the owner's callbacks touch all of
  // them.
  TrackMotionSource_SetOwner(&g_owner);
  w->created = true;
  return true;
}

void ApplyToggle(TrackMotionWindow* w, int index) {
  // Flips the button's bit; SyncButtons then hands the new state to the views and redraws the
  // check marks.
  w->state ^= kButtons[index].bit;
  // The pivot can be dragged while not editing in object space.
  if (kButtons[index].bit == kTmObjectSpace)
    w->state = (w->state & ~static_cast<uint32_t>(kTmPivot)) | ((w->state & kTmObjectSpace) ? 0u : kTmPivot);
  SyncButtons(w);
}

// Shows the commands of one view at a screen point and runs the chosen one for that view, which
// need not be the active one.
void ViewMenu(TrackMotionWindow* w, int view, POINT screen) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  const struct {
    int id;
    UINT text;
    const wchar_t* fallback;
  } kItems[] = {{kTmCmdRestoreView, 1945, L"Restore View"},     {kTmCmdMatchCamera, 1946, L"Match Project Camera"},
                {0, 0, nullptr},                                {kTmCmdRestoreBox, 1947, L"Restore Box"},
                {kTmCmdRestoreRotation, 1948, L"Restore Rotation"}, {kTmCmdRestoreSize, 1949, L"Restore Size"},
                {kTmCmdRestoreCentre, 1950, L"Restore Center"},  {0, 0, nullptr},
                {kTmCmdFlipH, 1951, L"Flip Horizontal"},        {kTmCmdFlipV, 1952, L"Flip Vertical"},
                {kTmCmdMatchOutput, 1953, L"Match Output Aspect"}, {kTmCmdSquare, 1954, L"Make Square Aspect"}};
  for (const auto& item : kItems) {
    // An id of 0 in the table stands for a separator.
    if (!item.id) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    // Matching the project's camera is offered in the Perspective view only, and the aspect
    // commands for the Position row only. RunCommand tests the view type again, as the command can
    // also arrive by another way.
    if (item.id == kTmCmdMatchCamera && w->viewTypes[view] != kViewPerspective) continue;
    if ((item.id == kTmCmdMatchOutput || item.id == kTmCmdSquare) && w->row != kTrackMotionRowPosition) continue;
    AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(item.id), Text(item.text, item.fallback));
  }
  const int id = tmwindow::ChooseFromMenu(w, menu, screen);
  DestroyMenu(menu);
  if (id > 0) TrackMotionWindow_RunCommand(w, id, view);
}

// The view type menu of a view's label.
void ViewTypeMenu(TrackMotionWindow* w, int view, POINT screen) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  static const wchar_t* const kTypes[8] = {L"Left", L"Top", L"Right", L"Bottom", L"Front", L"Back", L"Perspective",
                                           L"Camera"};
  // Menu ids are the type number plus 44621, so Top, type 2, is 44623 and the range test below
  // accepts types 1 to 8.
  for (int t = 1; t <= 8; ++t)
    AppendMenuW(menu, MF_STRING | (w->viewTypes[view] == t ? MF_CHECKED : 0), static_cast<UINT_PTR>(44621 + t),
                kTypes[t - 1]);
  const int id = tmwindow::ChooseFromMenu(w, menu, screen);
  DestroyMenu(menu);
  if (id >= 44622 && id <= 44629) {
    w->viewTypes[view] = id - 44621;
    // The view is set up for its new type, the type is kept in the layout table, and the box is
    // sent again to the view made anew.
    InitView(w, view);
    StoreViews(w);
    PushBox(w, nullptr);
  }
}

LRESULT OnNotify(TrackMotionWindow* w, const NMHDR* n) {
  // The sender's control id gives the view's index; notifications from other children are answered
  // with 0.
  const int view = static_cast<int>(n->idFrom) - kTmViewFirstId;
  if (view < 0 || view >= kTmViews) return 0;
  tBOUNDINGEDITBOX b, def;
  switch (static_cast<int>(n->code)) {
    case static_cast<int>(NM_SETFOCUS):
      // The focused view becomes the target of menu and key commands that name no view.
      w->activeView = view;
      RefreshPane(w);
      return 0;
    case MVN_VIEWCHANGED:
      RefreshPane(w);
      return 0;
    case MVN_LABELCLICK: {
      const auto* mv = reinterpret_cast<const ModelViewNotify*>(n);
      ViewTypeMenu(w, view, {mv->words[0], mv->words[1]});
      return 0;
    }
    case MVN_CONTEXTMENU:
    case MVN_CONTEXTMENU_BACKGROUND: {
      const auto* mv = reinterpret_cast<const ModelViewNotify*>(n);
      ViewMenu(w, view, {mv->words[0], mv->words[1]});
      return 0;
    }
    case MVN_DBLCLK_BOX:
      TrackMotionWindow_CurrentBox(w, &b);
      TrackMotion_DefaultBox(&def, w->row, w->parent, tmwindow::ProjectOf(w));
      // Puts position plus centre offset back at the default place. With a default of 0 and an
      // offset of 0.25 the position becomes -0.25, and the size and rotation stay.
      b.position.x = def.position.x - b.centreOffset.x;
      b.position.y = def.position.y - b.centreOffset.y;
      b.position.z = def.position.z - b.centreOffset.z;
      EditBox(w, b);
      return 0;
    case MVN_DBLCLK_RING:
      TrackMotionWindow_CurrentBox(w, &b);
      TrackMotion_DefaultBox(&def, w->row, w->parent, tmwindow::ProjectOf(w));
      // Only the turning is reset; place, size and pivot are kept.
      b.rotation = def.rotation, b.orientation = def.orientation;
      EditBox(w, b);
      return 0;
    case MVN_DBLCLK_PIVOT: {
      TrackMotionWindow_CurrentBox(w, &b);
      TrackMotion_DefaultBox(&def, w->row, w->parent, tmwindow::ProjectOf(w));
      // The box turns about its pivot into the same place, then the pivot resets.
      QZMATRIXDP m;
      QzMatrixDP_MakeIdentity(&m);
      const QZVECTORDP x{1, 0, 0, 0}, y{0, 1, 0, 0}, z{0, 0, 1, 0};
      QzMatrixDP_Rotate(&m, &x, b.rotation.x);
      QzMatrixDP_Rotate(&m, &y, b.rotation.y);
      QzMatrixDP_Rotate(&m, &z, b.rotation.z);
      // The offset is negated and turned with the box, and the sum added below is the shift that
      // moving the pivot would cause. Without rotation the two parts cancel. After a half turn
      // about Z an x offset of 0.25 turns into +0.25 once negated, so the position moves by 0.5.
      QZVECTORDP off{-b.centreOffset.x, -b.centreOffset.y, -b.centreOffset.z, 0};
      QzMatrixDP_TransformInPlace(&off, &m);
      b.position.x += b.centreOffset.x + off.x;
      b.position.y += b.centreOffset.y + off.y;
      b.position.z += b.centreOffset.z + off.z;
      // Reset only now, because the three lines above still need the old offset.
      b.centreOffset = def.centreOffset;
      EditBox(w, b);
      return 0;
    }
    default: return 0;
  }
}

// ---- the compositing-mode and layout buttons ----

POINT BelowButton(HWND button) {
  RECT r;
  GetWindowRect(button, &r);
  return POINT{r.left, r.bottom};
}

// Offers the modes for the block being edited, own or parent, with the current one passed in for
// marking.
void CompositingMenu(TrackMotionWindow* w) {
  if (!w->track) return;
  const QZCOMPOSITINGBLOCK& block = w->track->video.blocks[w->parent ? 1 : 0];
  HMENU menu = CompositingMode_CreateMenu(block.mode, block.compositor);
  if (!menu) return;
  const int id = tmwindow::ChooseFromMenu(w, menu, BelowButton(w->modeButton));
  DestroyMenu(menu);
  if (id > 0) TrackMotionWindow_SetCompositingMode(w, id);
}

void LayoutMenu(TrackMotionWindow* w) {
  if (!TrackMotionWindow_Is3D(w)) return;
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  // Starts at 1 because layout 0 belongs to 2D, where this menu is not shown.
  for (int layout = 1; layout < kTmLayouts; ++layout)
    AppendMenuW(menu, MF_STRING | (w->layout == layout ? MF_CHECKED | MFT_RADIOCHECK : 0),
                static_cast<UINT_PTR>(kTmCmdLayoutFirst + layout), LayoutName(layout));
  const int id = tmwindow::ChooseFromMenu(w, menu, BelowButton(w->layoutButton));
  DestroyMenu(menu);
  if (id >= kTmCmdLayoutFirst && id <= kTmCmdLayoutLast) TrackMotionWindow_SetLayout(w, id - kTmCmdLayoutFirst);
}

// ---- splitters ----

// Which splitter a client point is on: 1 the pane's edge, 2 the strip's, 3 an
// inner edge between views (*edge: view * 4 + side: 0 left, 1 top, 2 right, 3 bottom).
int SplitterAt(TrackMotionWindow* w, POINT p, int* edge) {
  const RECT area = ViewArea(w);
  if (p.y >= area.top && p.y < area.bottom && p.x >= area.left - kGap && p.x < area.left) return 1;
  // Only the height is tested, so the strip's splitter can be caught across the full width of the
  // window.
  if (p.y >= area.bottom && p.y < area.bottom + kGap) return 2;
  if (!PtInRect(&area, p)) return 0;
  const double aw = area.right - area.left, ah = area.bottom - area.top;
  for (int i = 0; i < kTmViews; ++i) {
    if (!w->viewTypes[i]) continue;
    const RECT& f = w->viewFractions[i];
    const double l = area.left + aw * f.left / 1000.0, r = area.left + aw * f.right / 1000.0;
    const double t = area.top + ah * f.top / 1000.0, b = area.top + ah * f.bottom / 1000.0;
    const bool inY = p.y >= t && p.y < b, inX = p.x >= l && p.x < r;
    // Right and bottom edges are reported, never left or top ones: an inner edge is found through
    // the view before it. An edge at 1000 is the area's own border and cannot be moved. The right
    // edge of view 2 gives 2 * 4 + 2 = 10, which MoveViewEdge splits again into view and side.
    if (inY && f.right < 1000 && std::fabs(p.x - r) <= kGap / 2 + 1) return *edge = i * 4 + 2, 3;
    if (inX && f.bottom < 1000 && std::fabs(p.y - b) <= kGap / 2 + 1) return *edge = i * 4 + 3, 3;
  }
  return 0;
}

// Moves an inner edge between views to the point: every view edge at the
// same place moves with it, kept kEdgeLimit from the area's and the
// neighbouring edges.
void MoveViewEdge(TrackMotionWindow* w, int edge, POINT p) {
  const RECT area = ViewArea(w);
  const int view = edge / 4, side = edge % 4;
  const bool vertical = side == 2;
  const double size = vertical ? area.right - area.left : area.bottom - area.top;
  if (size <= 0) return;
  // The old value is what identifies the edge: all views whose side has this number move together.
  // In the four-view layout the vertical edge at 500 therefore moves in both rows.
  const LONG old = vertical ? w->viewFractions[view].right : w->viewFractions[view].bottom;
  double v = ((vertical ? p.x - area.left : p.y - area.top) / size);
  // The neighbours: views touching the edge on either side.
  double lo = kEdgeLimit, hi = 1.0 - kEdgeLimit;
  for (int i = 0; i < kTmViews; ++i) {
    if (!w->viewTypes[i]) continue;
    const RECT& f = w->viewFractions[i];
    const LONG a = vertical ? f.left : f.top, b = vertical ? f.right : f.bottom;
    // A view ending at the edge limits how far it goes back, one starting there how far it goes
    // on. With edges at 333 and 667, the first can move from 100 up to 567, so the middle view
    // keeps a tenth of the area.
    if (b == old) lo = std::max(lo, a / 1000.0 + kEdgeLimit);
    if (a == old) hi = std::min(hi, b / 1000.0 - kEdgeLimit);
  }
  // When the views are packed so tightly that no place satisfies both limits, the edge stays put;
  // clamping with crossed limits would also be undefined.
  if (lo > hi) return;
  v = std::clamp(v, lo, hi);
  const LONG moved = static_cast<LONG>(std::lround(v * 1000));
  for (int i = 0; i < kTmViews; ++i) {
    RECT& f = w->viewFractions[i];
    LONG& a = vertical ? f.left : f.top;
    LONG& b = vertical ? f.right : f.bottom;
    if (a == old) a = moved;
    if (b == old) b = moved;
  }
  // The table is updated with each move, so switching layouts or saving keeps the dragged places.
  StoreViews(w);
  Layout(w);
}

// Follows a splitter from press to release. True means the message was used; otherwise it goes on
// to default handling.
bool OnSplitterMouse(TrackMotionWindow* w, UINT message, LPARAM lParam) {
  // The coordinates are signed: with the mouse captured the pointer can leave the window to the
  // left or above, which gives negative values.
  const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    case WM_LBUTTONDOWN: {
      int edge = -1;
      const int kind = SplitterAt(w, p, &edge);
      if (!kind) return false;
      w->splitDrag = kind;
      w->splitEdge = edge;
      w->splitFrom = p;
      // The size at the press is kept and each move is measured from there, so dragging past a
      // limit and back does not shift the splitter against the pointer.
      w->splitStart = kind == 1 ? w->paneWidth : w->stripHeight;
      SetCapture(w->window);
      return true;
    }
    case WM_MOUSEMOVE: {
      if (!w->splitDrag) return false;
      RECT c;
      GetClientRect(w->window, &c);
      if (w->splitDrag == 1) {
        // Pressed at x 210 with a pane 200 wide, a move to 260 asks for 250. The result keeps at
        // least three gaps, and the outer max keeps the upper limit from falling below the lower
        // one.
        w->paneWidth = std::clamp(w->splitStart + static_cast<int>(p.x - w->splitFrom.x), 3 * kGap,
                                  std::max(3 * kGap, static_cast<int>(c.right) - 3 * kGap));
      } else if (w->splitDrag == 2) {
        const int room = static_cast<int>(c.bottom) - (kGap + kBarH + kGap + kBarH + kGap) - 3 * kGap;
        // The movement is subtracted because the strip lies at the bottom and grows as the pointer
        // goes up.
        w->stripHeight = std::clamp(w->splitStart - static_cast<int>(p.y - w->splitFrom.y), 3 * kGap,
                                    std::max(3 * kGap, room));
      } else {
        MoveViewEdge(w, w->splitEdge, p);
        return true;
      }
      Layout(w);
      return true;
    }
    case WM_LBUTTONUP:
      if (!w->splitDrag) return false;
      w->splitDrag = 0;
      ReleaseCapture();
      return true;
    default: return false;
  }
}

// Over a splitter the pointer shows which way it moves (true: set).
bool SetSplitterCursor(TrackMotionWindow* w, HWND window) {
  POINT p;
  // The cursor message carries no position, so it is asked for and converted to client
  // coordinates.
  GetCursorPos(&p);
  ScreenToClient(window, &p);
  int edge = -1;
  const int kind = SplitterAt(w, p, &edge);
  if (!kind) return false;
  // The pane's edge and a view's right edge move sideways; the strip's edge and a view's bottom
  // edge move up and down.
  const bool vertical = kind == 1 || (kind == 3 && edge % 4 == 2);
  SetCursor(LoadCursorW(nullptr, vertical ? IDC_SIZEWE : IDC_SIZENS));
  return true;
}

// The preset box and buttons, the menus' commands and the toggles; script
// commands go to the main frame, the rest to the active view.
void OnCommand(TrackMotionWindow* w, WPARAM wParam) {
  // Routes a command by its id range; the tests run from the window's own controls outwards, and
  // what is left goes to the active view. RunCommand turns down ids it does not know.
  const int id = LOWORD(wParam);
  if (id == kTmPresetComboId) {
    // The preset is applied when the user accepts an entry, not while moving through the open
    // list.
    if (HIWORD(wParam) == CBN_SELENDOK) {
      const int item = static_cast<int>(SendMessageW(w->presetCombo, CB_GETCURSEL, 0, 0));
      if (item >= 0) tmwindow::SelectPreset(w, item);
    } else if (HIWORD(wParam) == CBN_DROPDOWN || HIWORD(wParam) == CBN_CLOSEUP) {
      PresetBox_SizeForList(w->presetCombo, HIWORD(wParam) == CBN_DROPDOWN);
    }
    return;
  }
  if (id == kTmCmdSavePreset) {
    tmwindow::SavePreset(w);
    return;
  }
  if (id == kTmCmdDeletePreset) {
    tmwindow::DeletePreset(w);
    return;
  }
  if (id == kModeButtonId) {
    CompositingMenu(w);
    return;
  }
  if (id == kLayoutButtonId) {
    LayoutMenu(w);
    return;
  }
  if (id >= kCmdRowFirst && id < kCmdRowFirst + 3) {
    TrackMotionWindow_SetRow(w, id - kCmdRowFirst);
    return;
  }
  if (id >= kButtonFirstId && id < kButtonFirstId + 11) {
    ApplyToggle(w, id - kButtonFirstId);
    return;
  }
  if (id >= kTmCmdLayoutFirst && id <= kTmCmdLayoutLast) {
    TrackMotionWindow_SetLayout(w, id - kTmCmdLayoutFirst);
    return;
  }
  if (id >= CMD_TRACK_COMPOSITE_ADD && id <= CMD_TRACK_COMPOSITE_CUSTOM) {
    TrackMotionWindow_SetCompositingMode(w, id);
    return;
  }
  // Scripting commands go to the main frame.
  if (id >= CMD_SCRIPT_FIRST && id <= CMD_SCRIPT_LAST) {
    if (HWND frame = ToolWindows_GetMainFrame()) PostMessageW(frame, WM_COMMAND, wParam, 0);
    return;
  }
  TrackMotionWindow_RunCommand(w, id, w->activeView);
}

// A reopen waits for the open step to end; an undo step or a script may
// have replaced or changed the set.
void OnTimer(TrackMotionWindow* w) {
  // Waits while a step is open, since switching tracks would end that step.
  if (w->reopenPending && !w->stepOpen) {
    FinishReopen(w);
    return;
  }
  if (!w->stepOpen && w->track) {
    const TrackMotionData* before = w->shownSet;
    const int revision = w->shownRevision;
    // The set is compared by address and by revision, which catches both a replaced set and one
    // edited in place. Refresh ends up in PushBox, which notes the new values, so one change
    // causes one refresh.
    if (tmwindow::Resolve(w) != before || (w->set && w->set->revision != revision)) TrackMotionWindow_Refresh(w);
  }
}

// Ends an open edit and step, keeps the settings, and frees the window.
void OnDestroy(TrackMotionWindow* w, HWND window) {
  // The order matters here: the pane's edit is finished first as it may still write to the set,
  // the step is closed next, and the settings are saved while the pane can still tell which groups
  // are open.
  if (w->paneCtl) w->paneCtl->EndEdit(true);
  if (w->stepOpen) tmwindow::EndStep(w, true);
  // A window that was never made whole keeps nothing.
  if (w->created) SaveSettings(w);
  // Taken out before the strip is destroyed, so nothing the strip does while closing comes back to
  // this window.
  TrackMotionSource_SetOwner(nullptr);
  ButtonTips_Destroy(&w->tips);
  if (w->strip) {
    KeyframeStrip_Destroy(w->strip);
    w->strip = nullptr;
  }
  if (w->paneCtl) {
    if (w->paneCtl->Window()) DestroyWindow(w->paneCtl->Window());
    delete w->paneCtl;
    w->paneCtl = nullptr;
  }
  for (HWND& v : w->views)
    if (v) DestroyWindow(v), v = nullptr;
  // Comes after the views are destroyed, since a window class cannot be unregistered while windows
  // of it exist.
  ModelViewClassTerminate(GetModuleHandleW(nullptr), kModelViewClass);
  if (g_window == w) g_window = nullptr;
  // Messages still follow after this one, and with the pointer cleared they find no window data
  // instead of freed memory.
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  delete w;
}

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until the creation message has stored it and again after destruction, so the cases that
  // use it test it first.
  auto* w = reinterpret_cast<TrackMotionWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_CREATE:
      w = static_cast<TrackMotionWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
      return Create(w, window) ? 0 : -1;
    case WM_SIZE:
      if (w) Layout(w);
      return 0;
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(window, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    // Only over a splitter is the cursor chosen here; elsewhere the default handling picks it.
    case WM_SETCURSOR:
      if (w && LOWORD(lParam) == HTCLIENT && SetSplitterCursor(w, window)) return TRUE;
      break;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      if (w && OnSplitterMouse(w, message, lParam)) return 0;
      break;
    case WM_NOTIFY:
      if (w) return OnNotify(w, reinterpret_cast<const NMHDR*>(lParam));
      break;
    case WM_MOUSEWHEEL:
      // A wheel that reaches the window (from a button with the keyboard)
      // goes to the part under the pointer.
      if (QzWheel_PassToHover(window, wParam, lParam)) return 0;
      break;
    case WM_COMMAND:
      if (!w) break;
      OnCommand(w, wParam);
      return 0;
    case WM_KEYDOWN:
      if (w && TrackMotionWindow_OnKey(w, static_cast<UINT>(wParam), lParam)) return 0;
      // Keys the window has no use for go on to the main timeline (Space plays).
      if (auto* timeline = static_cast<TrackViewContext*>(TrackView_Current); timeline && timeline->window)
        return SendMessageW(timeline->window, message, wParam, lParam);
      return 1;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
      // The clipboard commands of the views act on the strip's keyframes.
      if (HWND strip = w ? KeyframeStrip_Window(w->strip) : nullptr) return SendMessageW(strip, message, wParam, lParam);
      return 0;
    case WM_GETMINMAXINFO:
      // This message can arrive before the window data is attached, so it uses constants only.
      reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {100, 200};
      return 0;
    case WM_CLOSE:
      // While the pane's editor still holds the close back, nothing is destroyed and a later close
      // has to be asked for.
      if (w && PropGrid_CloseWaitsForEditor(w->paneCtl, &w->closeToldEditor, window)) return 0;
      // With a host it is the host that goes, and its own destruction takes this window along.
      DestroyWindow(w && w->host ? w->host : window);
      return 0;
    case WM_TIMER:
      if (w) OnTimer(w);
      return 0;
    case WM_DESTROY:
      KillTimer(window, 1);
      if (w) OnDestroy(w, window);
      return 0;
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The host keeps the window filling its client area.
LRESULT CALLBACK HostProc(HWND host, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  TrackMotionWindow* w = g_window;
  // The host can outlive the window data, so it acts only while the current window names it as its
  // host.
  const bool ours = w && w->host == host;
  switch (message) {
    case WM_SIZE:
      // The window gets the area the host reports as its content, not the whole client area.
      if (ours && w->window && g_host) {
        const RECT r = g_host->ContentRect(host);
        MoveWindow(w->window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
      }
      break;
    case WM_CLOSE:
      if (ours && PropGrid_CloseWaitsForEditor(w->paneCtl, &w->closeToldEditor, host)) return 0;
      break;
    case WM_DESTROY:
      if (ours && w->window) DestroyWindow(w->window);
      break;
    case WM_NCDESTROY:
      // A subclass has to be removed before its window is gone, and this is the last message the
      // window receives.
      RemoveWindowSubclass(host, &HostProc, 1);
      break;
  }
  return DefSubclassProc(host, message, wParam, lParam);
}

}  // namespace

// ---- the parts' shared functions ----

namespace tmwindow {

QZPROJECT* ProjectOf(const TrackMotionWindow* w) { return w && w->track ? w->track->project : nullptr; }

// Fetches the set again from the track and stores it in the window. Pointers taken from an earlier
// call must not be used after anything that can undo or replace the set. A set that is not present
// gives null.
TrackMotionData* Resolve(TrackMotionWindow* w) {
  if (!w->track) return w->set = nullptr;
  auto* set = static_cast<TrackMotionData*>(w->track->video.blocks[w->parent ? 1 : 0].motion);
  if (set && !TrackMotion_IsPresent(set)) set = nullptr;
  return w->set = set;
}

// The project's frame size and pixel aspect. Without a project the result is 720 by 480. With a
// project but no valid format the height stays 480 and the width follows from the project's
// aspect: 1.5 gives 720.
void FrameSize(const TrackMotionWindow* w, double* width, double* height, double* pixelAspect) {
  *width = 720, *height = 480, *pixelAspect = 1.0;
  const QZPROJECT* project = ProjectOf(w);
  if (!project) return;
  auto* p = const_cast<QZPROJECT*>(project);
  tQZVIDEOEXTENSION ext{};
  int32_t frame[2] = {0, 0};
  Project_GetVideoFormat(p, Project_GetActiveVideoContext(p, FALSE), nullptr, &ext, frame, nullptr, nullptr, nullptr);
  if (frame[0] > 0 && frame[1] > 0) {
    *width = frame[0], *height = frame[1], *pixelAspect = ext.pixelAspect > 0.001 ? ext.pixelAspect : 1.0;
    return;
  }
  *width = *height * TrackMotion_ProjectAspect(project);
}

// Opens one undo step and records the track before anything changes. Steps do not nest: false when
// one is already open or when there is no set to edit.
bool BeginStep(TrackMotionWindow* w, int op) {
  if (!Resolve(w) || w->stepOpen) return false;
  if (FAILED(UndoBegin(ProjectOf(w), op, Text(17199, L"Track Motion")))) return false;
  UndoRecordTrack(ProjectOf(w), w->track, kUndoKindVideoTrackData, 0);
  w->stepOpen = true;
  return true;
}

void RecordAgain(TrackMotionWindow* w) {
  if (w->stepOpen && w->track) UndoRecordTrack(ProjectOf(w), w->track, kUndoKindVideoTrackData, 0);
}

// Commits or rolls back the open step. It needs the window's track to find the project, so the
// track must not be cleared before this has run.
void EndStep(TrackMotionWindow* w, bool commit) {
  if (!w->stepOpen) return;
  if (commit) {
    UndoMarkModified(ProjectOf(w));
    if (w->track)
      if (auto* own = static_cast<TrackMotionData*>(w->track->video.blocks[0].motion))
        Revision_Bump(own->revision);
  }
  // The last argument asks for a rollback, so it is the opposite of commit.
  UndoEnd(ProjectOf(w), commit ? FALSE : TRUE);
  w->stepOpen = false;
}

// Writes the box into the row at the cursor under the project lock. It opens no undo step and
// refreshes nothing; callers put it between BeginStep and EndStep.
void StoreBox(TrackMotionWindow* w, const tBOUNDINGEDITBOX& box) {
  if (!Resolve(w)) return;
  ProjectLockGuard lock(ProjectOf(w), QZLOCK_MODIFY);
  TrackMotion_SetKeyframeBox(w->set, w->row, w->cursor, &box, TRUE);
}

void SetRefreshBits() { SetMotionRefresh(); }

// The refresh after an edit that did not come from a dragged view, so all views get the box.
void AfterStore(TrackMotionWindow* w) {
  PushBox(w, nullptr);
  RefreshPane(w);
  InvalidateStrip(w);
  SetMotionRefresh();
}

int KeyframeIndex(TrackMotionWindow* w) {
  TrackMotionData* set = Resolve(w);
  const tQZLIST* list = set ? TrackMotion_RowList(set, w->row) : nullptr;
  if (!list || !list->count) return -1;
  const int at = TrackMotion_FindAtOrBefore(list, w->cursor);
  // With keyframes at 100 and 200 a cursor at 150 gives the first one. A cursor at 50 has none
  // before it, so the one after it is taken, again the first. Only an empty or missing list gives
  // -1.
  return at >= 0 ? at : TrackMotion_FindAfter(list, w->cursor);
}

void RowBox(TrackMotionWindow* w, tBOUNDINGEDITBOX* box) {
  TrackMotionData* set = Resolve(w);
  TrackMotion_GetBoxAt(box, ProjectOf(w), set, w->parent, w->row, w->cursor, FALSE, 0.0);
}

// Hands changed grid and snap values to the views that exist; the toggles are not touched.
void ApplySnap(TrackMotionWindow* w) {
  for (HWND v : w->views)
    if (v) ModelView_SetViewValues(v, nullptr, &w->grid, nullptr, nullptr, nullptr, nullptr, &w->snapAngle);
}

int ChooseFromMenu(TrackMotionWindow* w, HMENU menu, POINT screen) {
  return static_cast<int>(QzMenu_Choose(g_chooser.Installed(), menu, w->window, screen, 0));
}

}  // namespace tmwindow

TrackMotionWindow* TrackMotionWindow_Get() { return g_window; }

bool TrackMotionWindow_Is3D(const TrackMotionWindow* w) {
  // Read from the track: an undo step may have replaced the set.
  if (!w || !w->track) return false;
  const auto* set = static_cast<const TrackMotionData*>(w->track->video.blocks[w->parent ? 1 : 0].motion);
  return TrackMotion_IsPresent(set) && TrackMotion_Is3D(set);
}

// Makes the window if there is none, otherwise turns the existing one to the given track and set.
// E_FAIL after a successful creation means that the track has no usable set; the window then stays
// open without one.
HRESULT TrackMotionWindow_Show(QZTRACK* track, BOOL parent, int64_t time) {
  if (!track) return E_POINTER;
  if (!g_window) {
    HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kTrackMotionWindowClass;
    // The class stays registered after a window closes, so finding it already there on the next
    // opening is no error.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return E_FAIL;
    auto* w = new (std::nothrow) TrackMotionWindow;
    if (!w) return E_OUTOFMEMORY;
    g_window = w;
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Two thirds of the screen less a margin, centred: 1920 by 1080 gives 1226 by 634 at 347, 223.
    // Small screens still get at least 640 by 420.
    const int width = std::max(640, (sw - 80) * 2 / 3), height = std::max(420, (sh - 128) * 2 / 3);
    const RECT place{(sw - width) / 2, (sh - height) / 2, (sw - width) / 2 + width, (sh - height) / 2 + height};
    const wchar_t* title = Text(17309, L"Track Motion");
    // Without an installed host, or when it makes none, the window opens as a tool window of its
    // own.
    HWND host = g_host ? g_host->MakeHost(title, place) : nullptr;
    HWND window = nullptr;
    if (host) {
      w->host = host;
      const RECT r = g_host->ContentRect(host);
      window = CreateWindowExW(WS_EX_CONTROLPARENT, kTrackMotionWindowClass, title,
                               WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, host, nullptr, inst, w);
      if (window) SetWindowSubclass(host, &HostProc, 1, 0);
    } else {
      window = CreateWindowExW(WS_EX_TOOLWINDOW, kTrackMotionWindowClass, title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                               place.left, place.top, width, height, ToolWindows_GetMainFrame(), nullptr, inst, w);
    }
    if (!window) {
      g_window = nullptr;
      if (host) DestroyWindow(host);
      delete w;
      return E_FAIL;
    }
    if (!host) ShowWindow(window, SW_SHOWNORMAL);
  } else if (g_window->host && g_host) {
    g_host->ActivateHost(g_window->host);
  }
  TrackMotionWindow* w = g_window;
  // The strip starts at the timeline's cursor only while it follows the timeline.
  w->cursor = g_appPrefs.keyframeSyncMode ? std::max<int64_t>(0, time) : 0;
  SetSource(w, track, parent != FALSE);
  if (w->views[0]) SetFocus(w->views[0]);
  return w->set ? S_OK : E_FAIL;
}

// Lets go of the track but remembers how to find it: its id, the set kind and the row.
// FinishReopen, called from the timer, looks the id up in the project that is current by then.
void TrackMotionWindow_ReopenLater(TrackMotionWindow* w) {
  if (!w || !w->track || w->reopenPending) return;
  w->reopenPending = true;
  w->reopenTrackId = w->track->id;
  w->reopenParent = w->parent;
  w->reopenRow = w->row;
  // Clears the track and the parent flag, which is why both were remembered first.
  SetSource(w, nullptr, false);
  // The picture's event and take are the old project's.
  w->pictureEvent = nullptr;
  w->pictureTake = nullptr;
  w->picturePosition = -1;
  w->shownSet = nullptr;
}

void TrackMotionWindow_Close() {
  // Destroying the host destroys the window inside it; without a host the window itself is
  // destroyed.
  if (g_window) DestroyWindow(g_window->host ? g_window->host : g_window->window);
}

void TrackMotionWindow_CloseForTrack(QZTRACK* track) {
  if (!g_window || !track || g_window->track != track) return;
  // The track is going: nothing may reach it before the window closes.
  if (g_window->paneCtl) g_window->paneCtl->EndEdit(true);
  if (g_window->stepOpen) tmwindow::EndStep(g_window, true);
  // Cleared after the edit and the step have ended, as both still need the track. From here on
  // Resolve gives null and the commands do nothing.
  g_window->track = nullptr;
  g_window->set = nullptr;
  if (g_window->strip) KeyframeStrip_SetSource(g_window->strip, nullptr);
  for (HWND v : g_window->views) ModelView_SetEditBox(v, nullptr, nullptr, nullptr, nullptr);
  // Posted, so the caller can go on removing its track before the window actually closes.
  PostMessageW(g_window->window, WM_CLOSE, 0, 0);
}

void TrackMotion_RefreshTrack(QZTRACK* track) {
  TrackMotionWindow* w = g_window;
  if (!w || !track || w->track != track) return;
  tmwindow::Resolve(w);
  // The set may have changed between 2D and 3D, and a shadow or glow row is not available in 3D.
  if (w->set) w->row = TrackMotion_GetRow(w->set, TrackMotion_GoverningMode(w->set), w->row);
  SwitchMode(w);
  if (w->strip && w->set) KeyframeStrip_SetCurrentRow(w->strip, w->row, TRUE);
  RefreshPane(w);
  FillPresets(w);
}

void TrackMotionWindow_Refresh(TrackMotionWindow* w) {
  if (!w) return;
  tmwindow::Resolve(w);
  PushBox(w, nullptr);
  RefreshPane(w);
  InvalidateStrip(w);
  FillPresets(w);
}

// Moves the window to a time, with negative times taken as 0. The set remembers the cursor too,
// and the strip is moved only when it has a source.
void TrackMotionWindow_SetCursor(TrackMotionWindow* w, int64_t time) {
  if (!w) return;
  w->cursor = std::max<int64_t>(0, time);
  if (TrackMotionData* set = tmwindow::Resolve(w)) set->cursor = w->cursor;
  if (w->strip && w->strip->hasSource) TrackView_SetCursorAndCenter(w->strip->ctx, w->cursor, FALSE);
  PushBox(w, nullptr);
  RefreshPane(w);
  FillPresets(w);
}

void TrackMotionWindow_SetRow(TrackMotionWindow* w, int row) {
  if (!w || !tmwindow::Resolve(w)) return;
  const int r = TrackMotion_GetRow(w->set, TrackMotion_GoverningMode(w->set), row);
  // A row the mode does not have falls back to the nearest one it gives, or to Position when there
  // is none.
  w->row = r >= 0 ? r : kTrackMotionRowPosition;
  w->set->selectedRow = w->row;
  if (w->strip) {
    // The strip's descriptor holds its own copy of the row, which has to follow the window's.
    w->strip->keys.desc.currentRow = w->row;
    TrackView_InvalidateAll(w->strip->ctx, 0);
  }
  SyncButtons(w);
  PushBox(w, nullptr);
  RefreshPane(w);
  FillPresets(w);
}

// The box the views show and the commands start from: the keyframe value at the cursor. For a
// shadow or glow row it is merged onto the track's Position box, so it appears where the track is
// at that moment.
void TrackMotionWindow_CurrentBox(TrackMotionWindow* w, tBOUNDINGEDITBOX* box) {
  if (!tmwindow::Resolve(w)) {
    box->SetToDefault();
    return;
  }
  TrackMotionAnyKeyframe k;
  TrackMotion_GetKeyframeAt(w->set, w->row, w->cursor, &k);
  *box = k.head.box;
  if (w->row != kTrackMotionRowPosition) {
    tBOUNDINGEDITBOX base;
    TrackMotion_GetBoxAt(&base, tmwindow::ProjectOf(w), w->set, w->parent, kTrackMotionRowPosition, w->cursor, FALSE,
                         0.0);
    tBOUNDINGEDITBOX merged = base;
    merged.Merge(*box);
    *box = merged;
  }
}

// Runs one menu or key command. The box commands change a copy of the current box and store it
// through EditBox as one undo step; the two view commands return early and leave the keyframes
// alone.
HRESULT TrackMotionWindow_RunCommand(TrackMotionWindow* w, int command, int view) {
  if (!w || !tmwindow::Resolve(w)) return E_UNEXPECTED;
  tBOUNDINGEDITBOX b, d;
  TrackMotionWindow_CurrentBox(w, &b);
  TrackMotion_DefaultBox(&d, w->row, w->parent, tmwindow::ProjectOf(w));
  // The default of a shadow or glow row is merged onto the Position box just as the current box
  // is, so the two can be compared and copied from each other.
  if (w->row != kTrackMotionRowPosition) {
    tBOUNDINGEDITBOX base;
    TrackMotion_GetBoxAt(&base, tmwindow::ProjectOf(w), w->set, w->parent, kTrackMotionRowPosition, w->cursor, FALSE,
                         0.0);
    base.Merge(d);
    d = base;
  }
  switch (command) {
    case kTmCmdRestoreBox: b = d; break;
    case kTmCmdRestoreCentre:
      b.position.x = d.position.x - b.centreOffset.x;
      b.position.y = d.position.y - b.centreOffset.y;
      b.position.z = d.position.z - b.centreOffset.z;
      break;
    // A flip is a negative size, so flipping twice restores the box.
    case kTmCmdFlipH: b.size.x = -b.size.x; break;
    case kTmCmdFlipV: b.size.y = -b.size.y; break;
    case kTmCmdMatchOutput:
    case kTmCmdSquare: {
      const double e = command == kTmCmdSquare ? 1.0 : d.size.x / d.size.y;
      // The shorter side is kept and the other computed from it, with the signs preserved so that
      // a flip survives. Made square, a size of 2 by -1 becomes 1 by -1. For an output aspect of
      // 1.5 a size of 1 by 2 becomes 1 by about 0.667.
      if (std::fabs(b.size.y) > std::fabs(b.size.x)) b.size.y = std::copysign(std::fabs(b.size.x) / e, b.size.y);
      else b.size.x = std::copysign(std::fabs(b.size.y) * e, b.size.x);
      break;
    }
    case kTmCmdRestoreSize: b.size = d.size; break;
    case kTmCmdRestoreRotation: b.rotation = d.rotation, b.orientation = d.orientation; break;
    case kTmCmdRestoreView:
      if (view >= 0 && view < kTmViews) InitView(w, view, true), PushBox(w, nullptr);
      return S_OK;
    case kTmCmdMatchCamera: {
      // The Perspective view looks through the project's camera.
      if (view < 0 || view >= kTmViews || w->viewTypes[view] != kViewPerspective) return S_FALSE;
      // The camera is copied once. The Perspective view has no callback to the project, so moving
      // it afterwards does not change the project's camera.
      const ModelViewCamera camera = ProjectCamera(w);
      return ModelView_SetViewValues(w->views[view], nullptr, nullptr, &camera.fieldOfView, &camera.x, &camera.y,
                                     &camera.z, nullptr);
    }
    default: return E_INVALIDARG;
  }
  return EditBox(w, b);
}

// Handles commands that come from outside the window, such as keys. True means the command was
// recognised, even if the layout asked for does not fit the current mode.
bool TrackMotionWindow_RunToolCommand(TrackMotionWindow* w, UINT command) {
  if (!w) return false;
  // The toggles' commands in the order of the window's check buttons.
  static constexpr UINT kToggleCommands[11] = {
      CMD_TRACK_MOTION_TOGGLE_ENABLE_ROTATION, CMD_TRACK_MOTION_TOGGLE_ENABLE_SNAP,
      CMD_TRACK_MOTION_TOGGLE_OBJECT_SPACE,    CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_X,
      CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_Y,     CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_Z,
      CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_ASPECT, CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_CENTER,
      CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_SCALE_X, CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_SCALE_Y,
      CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_SCALE_Z};
  // Checks only that the counts agree; the order has to be kept by hand.
  static_assert(std::size(kToggleCommands) == std::size(kButtons), "one command a check button");
  for (size_t i = 0; i < std::size(kToggleCommands); ++i)
    if (kToggleCommands[i] == command) {
      ApplyToggle(w, static_cast<int>(i));
      return true;
    }
  if (command >= CMD_TRACK_MOTION_3D_LAYOUT_1 && command <= CMD_TRACK_MOTION_3D_LAYOUT_6) {
    // Relies on the layout commands being numbered in step with kTmCmdLayoutFirst.
    TrackMotionWindow_SetLayout(w, static_cast<int>(command) - kTmCmdLayoutFirst);
    return true;
  }
  return false;
}

HRESULT TrackMotionWindow_SetLayout(TrackMotionWindow* w, int layout) {
  if (!w || layout < 0 || layout >= kTmLayouts) return E_INVALIDARG;
  const bool threeD = TrackMotionWindow_Is3D(w);
  // The two sides are equal exactly when they clash: layout 0 in 3D gives true and true, layout 3
  // in 2D gives false and false.
  if ((layout == 0) == threeD) return S_FALSE;  // the 2-D layout only in 2-D, the others only in 3-D
  // Keeps places dragged in the layout being left before the new one overwrites the view slots.
  StoreViews(w);
  LoadViews(w, layout);
  // Only a 3D layout is remembered, so a visit to 2D comes back to it.
  if (threeD) w->layout3D = layout;
  SyncButtons(w);
  PushBox(w, nullptr);
  FillPresets(w);
  return S_OK;
}

HRESULT TrackMotionWindow_SetCompositingMode(TrackMotionWindow* w, int command) {
  if (!w || !w->track) return E_UNEXPECTED;
  GUID compositor{};
  const int32_t mode = Compositing_CommandToMode(static_cast<UINT>(command), &compositor);
  if (mode == QZCOMPMODE_NONE) return E_INVALIDARG;
  // What is being typed in the pane is taken over first, so it does not end up inside the step
  // opened below.
  if (w->paneCtl) w->paneCtl->EndEdit(true);
  // Noted before the change, because a mode can turn the motion from 2D to 3D or back.
  const bool was3D = TrackMotionWindow_Is3D(w);
  QZPROJECT* project = tmwindow::ProjectOf(w);
  // The mode, the conversion of the motion and the revision in one step.
  if (FAILED(UndoBegin(project, kTmUndoModeOp, Text(17454, L"Compositing Mode")))) return E_FAIL;
  const HRESULT hr = Track_SetCompositingMode(nullptr, w->track, w->parent ? TRUE : FALSE, mode, compositor,
                                              w->window);
  // Only S_OK counts as a change; other results close the step without marking the project
  // modified.
  if (hr == S_OK && w->track) {
    UndoMarkModified(project);
    if (auto* own = static_cast<TrackMotionData*>(w->track->video.blocks[0].motion))
      Revision_Bump(own->revision);
  }
  UndoEnd(project, FALSE);
  // The conversion may have replaced the set, so it is fetched again before the row and mode are
  // read.
  tmwindow::Resolve(w);
  // A change of dimension needs another layout and perhaps another row. Otherwise a new caption
  // and button state are enough, and the views keep their cameras.
  if (TrackMotionWindow_Is3D(w) != was3D) {
    if (w->set) w->row = TrackMotion_GetRow(w->set, TrackMotion_GoverningMode(w->set), w->row);
    SwitchMode(w);
  } else {
    SyncButtons(w);
  }
  if (w->strip && w->set) KeyframeStrip_SetCurrentRow(w->strip, w->row, TRUE);
  RefreshPane(w);
  FillPresets(w);
  SetMotionRefresh();
  return hr;
}

void TrackMotionWindow_SaveLayouts(TrackMotionWindow* w) {
  if (!w) return;
  // The current layout's places live in the view slots until they are stored, so this comes before
  // the write.
  StoreViews(w);
  // The table is written as raw memory, and LoadLayouts accepts it only at exactly this size; a
  // change to the record makes older tables fall back to the built-in ones.
  if (HQZMETRIC key = Settings()) QzSetMetricBinary(key, kMetricLayouts, w->layouts, sizeof(w->layouts));
}

namespace {

// A stored table is used only when every layout places at least one view of
// a known type inside the view area.
bool UsableLayouts(const TrackMotionLayoutRecord (&table)[kTmLayouts][kTmViews]) {
  for (const auto& layout : table) {
    int views = 0;
    for (const TrackMotionLayoutRecord& r : layout) {
      if (r.type < kViewNone || r.type > kViewCamera) return false;
      // An unused slot is skipped without looking at its rectangle.
      if (r.type == kViewNone) continue;
      // All tests ask for what must hold, so a value that is not a number fails them and the table
      // is rejected.
      const bool inside = r.left >= 0 && r.top >= 0 && r.right <= 1 && r.bottom <= 1 && r.left < r.right &&
                          r.top < r.bottom;
      if (!inside) return false;
      ++views;
    }
    if (!views) return false;
  }
  return true;
}

}  // namespace

void TrackMotionWindow_LoadLayouts(TrackMotionWindow* w) {
  if (!w) return;
  DWORD size = sizeof(w->layouts);
  HQZMETRIC key = Settings();
  // The read goes straight into the window's table, so any failure replaces the whole table with
  // the built-in one; a partly read or partly usable table is never kept.
  if (!key || FAILED(QzGetMetricBinary(key, kMetricLayouts, w->layouts, &size)) || size != sizeof(w->layouts) ||
      !UsableLayouts(w->layouts))
    std::memcpy(w->layouts, kBuiltInLayouts, sizeof(w->layouts));
}

const TrackMotionLayoutRecord (*TrackMotionWindow_BuiltInLayouts())[kTmViews] { return kBuiltInLayouts; }

KeyframeStrip* TrackMotionWindow_Strip(TrackMotionWindow* w) { return w ? w->strip : nullptr; }

IQzMenuChooser* TrackMotionWindow_InstallMenuChooser(IQzMenuChooser* chooser) { return g_chooser.Install(chooser); }

void TrackMotionWindow_InstallHost(IMotionWindowHost* host) { g_host.Install(host); }

// Repaints the strip when keyframes changed anywhere. It only invalidates and raises no refresh
// bits itself, so it cannot set off another round.
void TrackMotionWindow_OnRefreshFlags(const uint32_t words[4]) {
  TrackMotionWindow* w = g_window;
  if (!w || !w->set || !words) return;
  if ((words[kMotionRefreshWord] & kMotionRefreshKeyframes) && w->strip && w->strip->ctx)
    TrackView_InvalidateAll(w->strip->ctx, 0);
}

void TrackMotionWindow_SetSettings(HQZMETRIC settings) { MotionSettings_SetStore(settings); }

HQZMETRIC TrackMotionWindow_Settings() { return Settings(); }
