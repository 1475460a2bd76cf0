/*
 * Keeps the column of track headers at the left of the strip: it sizes the pane, places a header
 * beside each track row, paints them with the strips above and below, and tells which part lies
 * under a point. Everything works on one TrackListState, whose pointer is held in the pane's raw
 * data. Pane layout, size preferences and creation only mark the headers stale; painting,
 * TrackList_HeaderAt and through it hit testing compare the state with the tracks and the view,
 * and lay the headers out again when they differ. Width and minimised state are mirrored in the
 * editing preferences, so a new strip starts with them.
 */
#include "timeline/headers/tracklistbusarea.h"
#include "timeline/headers/tracklist.h"
#include "timeline/headers/tracklistcompositing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzuifont.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "skins/programelements.h"
#include "skins/skinbitmaps.h"
#include "timeline/envelopes/envelopetoggles.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/headers/audioheaderlayout.h"
#include "timeline/headers/audiosend.h"
#include "timeline/headers/headerglyphs.h"
#include "timeline/headers/headertips.h"
#include "timeline/headers/playrate.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/headers/trackheader.h"
#include "timeline/headers/trackheight.h"
#include "timeline/headers/trackmeters.h"
#include "timeline/headers/trackrouting.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/headers/tracklisttimedisplay.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewtooltip.h"
#include "timeline/view/trackviewwindow.h"
#include "ui/skinlook.h"

namespace {

constexpr int kFace = 15;
constexpr int kShadow = 16;
constexpr int kLight = 20;
constexpr int kListMinWidth = 12;
constexpr int kListMaxWidth = 16384;
constexpr int kPaneMinWidth = 7;
constexpr int kMinGroupHeaderHeight = 23;
constexpr int kMinHeaderButton = 14;  // a header button never shrinks below this
constexpr int kBusSplitterAbove = 2;  // the bus rows' splitter band starts above their area

// The table is also the pane's identity: TrackList_GetState compares the pane's handlers with this
// address before it reads the raw data as a state pointer.
const TrackViewPaneHandlers kTrackListHandlers = {TrackList_Init,  TrackList_Layout,    TrackList_HitTest,
                                                  TrackList_OnMessage, TrackList_Paint, TrackList_GetCursor,
                                                  nullptr,         TrackList_OnNotify,  TrackList_OnHelp};

// Copies the pointer itself, not the state, into the pane's raw bytes; TrackList_GetState reads it
// back the same way. The state stays owned by TrackList_Init, which frees it on destroy.
void SetState(TrackViewPane* pane, TrackListState* state) { std::memcpy(pane->data.raw, &state, sizeof(state)); }

int TextWidth(HDC dc, const wchar_t* text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
  return size.cx;
}

// An opaque ExtTextOutW without text paints the rectangle in the background colour, so no brush
// has to be made or deleted. The DC keeps that background colour afterwards. Empty or inverted
// rectangles paint nothing.
void Fill(HDC dc, const RECT& r, COLORREF colour) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  SetBkColor(dc, colour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

// The rows rectangle follows the event area, which lays out after this pane.
void UpdateRows(TrackViewContext* ctx, TrackListState* state) {
  // The 5 pixels taken off the right are the same 5 that TrackList_Layout adds to the list's width
  // for the splitter; the two must change together.
  const TrackViewPane& pane = *ctx->panes[kPaneTrackList];
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  state->rows = RECT{pane.rect.left, area.rect.top, pane.rect.right - 5, area.rect.top + area.height};
}

// Makes room for `count` headers and never shrinks. If realloc fails the old array and capacity
// stay valid. The new tail is zeroed because the layout reads the track and pressed fields of a
// slot before filling it. The array can move, so a HeaderLayout pointer must not be kept across a
// growth.
bool Grow(TrackListState* state, int count) {
  if (count <= state->headerCapacity) return true;
  auto* grown = static_cast<HeaderLayout*>(std::realloc(state->headers, sizeof(HeaderLayout) * count));
  if (!grown) return false;
  std::memset(grown + state->headerCapacity, 0, sizeof(HeaderLayout) * (count - state->headerCapacity));
  state->headers = grown;
  state->headerCapacity = count;
  return true;
}

// Works out the height flags over the shown tracks and the routing flags of the project.
void WorkOutFlags(TrackViewContext* ctx, TrackListState* state) {
  uint32_t flags = state->flags & ~(kListEqualHeights | kListHasBuses | kListManyOutputs |
                                    kListStereoOrBuses | kListSendsShown | kListSendsMode);
  flags |= kListEqualHeights | kListHeightsWorkedOut;
  const int count = TrackView_TrackCount(ctx);
  bool allMinimized = count > 0;
  // -1 means that no track other than a video track has been seen yet. Each such track is compared
  // with the one before it: with heights 46, 46 and 68 the second passes and the third clears
  // kListEqualHeights.
  int32_t height = -1;
  for (int i = 0; i < count; ++i) {
    const QZTRACK* track = TrackView_TrackAt(ctx, i);
    if (TrackGroup_IsCollapsedMember(ctx->project, i)) continue;
    if (!(track->flags & kTrackFlagMinimized)) allMinimized = false;
    if (track->type != QZTRACK_VIDEO) {
      if (height >= 0 && track->height != height) flags &= ~kListEqualHeights;
      height = track->height;
    }
    // Both answers can only turn from true to false in this loop, so once both are false the
    // remaining tracks cannot change anything.
    if (!allMinimized && !(flags & kListEqualHeights)) break;
  }
  if (allMinimized) flags |= kListAllMinimized;
  const QZPROJECT* project = ctx->project;
  const int32_t buses = project ? Project_GetBusCount(project) : 0;
  const int32_t sends = project ? Project_GetFxSendCount(project) : 0;
  if (buses > 0) flags |= kListHasBuses | kListStereoOrBuses;
  flags |= sends > 0 ? (kListSendsShown | kListSendsMode) : kListSendsMode;
  state->flags = flags;
  // Sends count up to 32 and buses up to 26: 40 sends and 3 buses give 32 + 3 = 35.
  state->sendCount = std::min(sends, 32) + std::min(buses, 26);
}

// True when the headers no longer match the tracks, the rows or the vertical view.
bool LayoutStale(TrackViewContext* ctx, TrackListState* state) {
  // The rows rectangle must be fresh before it is compared with laidRows, since the event area may
  // have moved since the last header layout.
  UpdateRows(ctx, state);
  if ((state->flags & kListRelayout) || state->headerCount != TrackView_TrackCount(ctx) ||
      state->laidPosition != ctx->verticalPosition || state->laidExtent != ctx->verticalExtent ||
      state->laidHeight != ctx->height || !EqualRect(&state->laidRows, &state->rows))
    return true;
  // The same number of tracks may be other tracks (a project read again, an
  // undo that made its tracks anew): a header never keeps a track that went.
  for (int i = 0; i < state->headerCount; ++i)
    if (state->headers[i].track != TrackView_TrackAt(ctx, i)) return true;
  return false;
}

}  // namespace

const TrackViewPaneHandlers* TrackList_PaneHandlers() { return &kTrackListHandlers; }

// Returns null without a context, when the pane has other handlers, and after destroy has cleared
// the pointer; callers test for that. The track list pane itself must exist, as it is read without
// a check.
TrackListState* TrackList_GetState(const TrackViewContext* ctx) {
  if (!ctx || ctx->panes[kPaneTrackList]->handlers != &kTrackListHandlers) return nullptr;
  TrackListState* state = nullptr;
  std::memcpy(&state, ctx->panes[kPaneTrackList]->data.raw, sizeof(state));
  return state;
}

void TrackList_ComputeMetrics(HDC dc, HeaderMetrics* m) {
  *m = HeaderMetrics{};
  // The metrics were zeroed just above, which the running maxima for glyphs and automation modes
  // rely on. The font is selected here for all the measuring below and the old one is put back at
  // the end, before the callers release the DC.
  HGDIOBJ old = SelectObject(dc, QzGetUIFont(100));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  m->charWidth = std::max<int>(tm.tmAveCharWidth, 1);
  m->charHeight = tm.tmHeight;
  m->nameMargin = 14;
  // The buttons' glyphs are texts in this font: a button holds the tallest and the widest.
  for (const wchar_t* glyph : header_glyphs::kAll) {
    SIZE extent{};
    GetTextExtentPoint32W(dc, glyph, lstrlenW(glyph), &extent);
    m->glyphWidth = std::max<int32_t>(m->glyphWidth, extent.cx);
    m->glyphHeight = std::max<int32_t>(m->glyphHeight, extent.cy);
  }
  // With characters 13 high and glyphs 10 high and 11 wide, the button is max(13, 14, 14, 17) =
  // 17, the label max(10, 15) + 4 = 19, the line max(19, 17) = 19 and the row step 4 * 19 + 10 =
  // 86.
  m->buttonSize = std::max({m->glyphHeight + 3, m->glyphWidth + 3, kMinHeaderButton, m->charHeight + 4});
  m->labelHeight = std::max(m->glyphHeight, m->charHeight + 2) + 4;
  m->secondLine = m->charHeight + 2;
  m->lineHeight = std::max(m->labelHeight, m->buttonSize);
  m->buttonGap = 2;
  m->buttonMargin = kHeaderSpacing;
  m->fourChars = 4 * m->charWidth;
  m->anyWidth = TextWidth(dc, QzGetString(nullptr, 150)) + 4;
  wchar_t text[128];
  int widest = 0;
  for (int32_t type : {static_cast<int32_t>(kControlVolume), static_cast<int32_t>(kControlPan),
                       static_cast<int32_t>(kControlBusSend), static_cast<int32_t>(kControlCompositeLevel),
                       static_cast<int32_t>(kControlFadeToColour)}) {
    // The column must hold the widest of these five texts, so it is measured from the strings in
    // use rather than fixed; otherwise a longer text would not fit.
    TrackControl_FormatLabelAndValue(nullptr, type, FALSE, FALSE, text, 128);
    widest = std::max(widest, TextWidth(dc, text));
  }
  m->labelColumn = widest + 4;
  for (UINT id : {137u, 138u, 139u, 140u, 141u})
    m->automationModeWidth = std::max(m->automationModeWidth, TextWidth(dc, QzGetString(nullptr, id)));
  m->tenChars = 10 * m->charWidth;
  m->prePostWidth = std::max(TextWidth(dc, QzGetString(nullptr, 144)), TextWidth(dc, QzGetString(nullptr, 145)));
  m->outputWidth = TextWidth(dc, QzGetString(nullptr, 1529));
  m->rowStep = 4 * m->lineHeight + 10;
  m->sliderThickness = 16;
  // The group rows' sizes are the user's, within the floors the text and glyphs need.
  const int wanted = std::clamp<int>(g_appPrefs.groupHeaderDesiredHeight, 1, kMaxGroupHeaderHeight);
  // The preference counts only above the floors. A wish of 10 with characters 13 high and glyphs
  // 10 high gives max(10, 21, 16, 23) = 23. The clamp limits the wish alone, so a tall font may
  // still push the row past kMaxGroupHeaderHeight.
  m->groupHeaderHeight = std::max({wanted, m->charHeight + 8, m->glyphHeight + 6, kMinGroupHeaderHeight});
  m->groupLaneWidth = std::clamp<int>(g_appPrefs.groupLaneWidth, 1, kMaxGroupLaneWidth);
  SelectObject(dc, old);
}

namespace {
constexpr uint32_t kVerticalRangeRecount = 4;  // the vertical range counts the rows again
}  // namespace

// Applies changed size preferences to the current main timeline and does nothing when there is
// none. The metrics come first, because the rows counted for the vertical range below include the
// group header height.
void TrackList_ApplySizePreferences() {
  TrackViewContext* ctx = MainTimeline_Current ? MainTimeline_Current->ctx : nullptr;
  TrackListState* state = ctx ? TrackList_GetState(ctx) : nullptr;
  if (!state) return;
  if (HDC dc = GetDC(nullptr)) {
    TrackList_ComputeMetrics(dc, &state->metrics);
    ReleaseDC(nullptr, dc);
  }
  state->flags |= kListRelayout;
  // The headers will move under a mouse that stands still, so the hit found earlier no longer
  // holds.
  ctx->interaction |= kInteractHitStale;
  // The group header rows' height is part of the rows': the vertical range counts them again.
  TrackView_SetVerticalRange(ctx, ctx->verticalPosition, ctx->verticalExtent, kVerticalRangeRecount);
  if (ctx->window) TrackView_InvalidateAll(ctx, 0);
}

// The state keeps pointers into the skin table, not copies, so the table has to stay in place
// while they are in use. TrackList_GetState must already find the state, which is why
// TrackList_Init stores it before calling this.
void TrackList_ApplySkin(TrackViewContext* ctx) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state) return;
  const SkinBitmap* base = g_skinBitmaps.base;
  state->skin = TrackListSkin{&base[kSkinTrackHeader], &base[kSkinSelectedTrackHeader], &base[kSkinTrackGroupHeader],
                              &base[kSkinSelectedTrackGroupHeader], &base[kSkinBackground]};
}

// False means that nothing was painted from the skin, either for want of an element or because
// tiling failed; TrackList_Paint then falls back to the program fill and after that to a plain
// colour.
bool TrackList_FillSkin(HDC dc, const RECT& rect, const SkinBitmap* element) {
  return element && SkinBitmap_Tile(dc, rect, *element);
}

bool TrackList_FillSkin(HDC dc, const RECT& rect, POINT origin, const SkinBitmap* element) {
  return element && SkinBitmap_Tile(dc, rect, origin, *element);
}

// Serves both ends of the pane's life: with `destroy` it takes everything down, otherwise it
// builds the state. Creation returns 0 when memory or the texts cannot be had, and frees the state
// so that the pane is left without one.
int TrackList_Init(TrackViewContext* ctx, TrackViewPane* pane, int destroy) {
  if (destroy) {
    TrackListState* state = TrackList_GetState(ctx);
    if (!state) return 1;
    // The shared texts pointer leads into this state, so it has to be dropped before the state is
    // freed. It is cleared only while it is still this list's; another list may have set its own
    // since.
    if (TrackControl_GetTexts() == &state->texts) TrackControl_SetTexts(nullptr);
    TrackHeader_FreeTexts(&state->texts);
    TrackMeters_Destroy(ctx, state);
    std::free(state->headers);
    std::free(state->gangBases);
    std::free(state->heldPan);
    std::free(state);
    // Clearing the pointer makes later TrackList_GetState calls return null instead of freed
    // memory.
    SetState(pane, nullptr);
    TrackHeight_InstallRows(ctx, false);
    return 1;
  }
  // Adding a send envelope moves the multipurpose slider of the headers there are now.
  EnvelopeToggles_SetSendSlider(TrackHeader_SendSlider());
  // Zeroed memory gives each field not set below its starting value; Grow depends on it, as
  // realloc of a null array with capacity 0 makes the first allocation.
  auto* state = static_cast<TrackListState*>(std::calloc(1, sizeof(TrackListState)));
  if (!state) return 0;
  if (FAILED(TrackHeader_LoadTexts(&state->texts))) {
    std::free(state);
    return 0;
  }
  TrackControl_SetTexts(&state->texts);
  if (HDC dc = GetDC(nullptr)) {
    TrackList_ComputeMetrics(dc, &state->metrics);
    ReleaseDC(nullptr, dc);
  }
  // The column's width and minimised state are the main timeline's
  // preferences, kept between strips and runs.
  AppEditingPrefs& stored = g_appPrefs.editing;
  // A stored width no larger than the minimised one cannot serve as the normal width to restore
  // to, so the default replaces it in the preferences too, and the list starts unminimised.
  if (stored.trackListWidth <= kListMinimizedWidth) {
    stored.trackListWidth = kListDefaultWidth;
    stored.trackListMinimized = 0;
  }
  state->width = stored.trackListWidth;
  state->minimized = stored.trackListMinimized ? TRUE : FALSE;
  state->colourCount = kTrackColourCount;
  state->rate = 0.0;
  state->normalRate = 1.0;
  state->audioParameter = kControlPan;
  state->audioSendParameter = kControlFxSend;
  state->videoParameter = kControlFadeToColour;
  state->videoParameterCount = 1;
  state->videoBusParameter = 131;
  // Zero would name the first row or track, so these four need -1 to mean none.
  state->firstVisible = -1;
  state->anchorTrack = -1;
  state->dragTrack = -1;
  state->dropIndex = -1;
  // The flag makes the first staleness check lay the headers out.
  state->flags = kListRelayout;
  SetState(pane, state);
  TrackList_ApplySkin(ctx);
  TrackHeight_InstallRows(ctx, true);
  return 1;
}

// Takes the list's width plus 5 for the splitter from the left of `free` and leaves the rest to
// the panes that follow. A width of 200 asks for 205, cut down if the event area would get less
// than kEventAreaMinWidth, but not below 0. Without a state the default width is used.
void TrackList_Layout(TrackViewContext* ctx, TrackViewPane* pane, RECT* free) {
  TrackListState* state = TrackList_GetState(ctx);
  const int freeWidth = free->right - free->left;
  const int listWidth = state ? (state->minimized ? kListMinimizedWidth : state->width) : kListDefaultWidth;
  int width = listWidth + 5;
  if (width < kPaneMinWidth) width = kPaneMinWidth;
  else width = std::min(width, freeWidth - kEventAreaMinWidth);
  width = std::max(width, 0);
  pane->rect.left = free->left;
  pane->rect.top = free->top;
  pane->width = width;
  pane->height = std::max<int>(free->bottom - free->top, 0);
  free->left += width;
  if (state) state->flags |= kListRelayout;
}

// Fills one header slot per track, in track order, and then records the view it was done for,
// which LayoutStale compares later. Headers are placed in a first pass and compositing connectors
// in a second, since a connector needs the position of a later row.
void TrackList_LayoutHeaders(TrackViewContext* ctx) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state) return;
  UpdateRows(ctx, state);
  TrackView_KeepChoiceValid(ctx);
  const int count = TrackView_TrackCount(ctx);
  // On failure the old headers and their count remain. The count then still differs from the
  // number of tracks, so LayoutStale stays true and the next use tries again.
  if (!Grow(state, count)) return;
  // Pressed buttons belong to a track, not to a row.
  for (int i = count; i < state->headerCount; ++i) state->headers[i] = HeaderLayout{};
  for (int i = 0; i < count; ++i) {
    QZTRACK* track = TrackView_TrackAt(ctx, i);
    HeaderLayout& header = state->headers[i];
    if (header.track != track) header.pressed = 0;
    TrackRowLayout row{};
    if (!TrackView_LayoutTrackRow(ctx, i, &row) || TrackGroup_IsCollapsedMember(ctx->project, i)) {
      header = HeaderLayout{};
      // Even a header that shows nothing keeps its track, because LayoutStale compares this
      // pointer with the track at the index; a null here would make each check ask for a new
      // layout.
      header.track = track;
      continue;
    }
    // A group's tracks stand beside its bracket column; its first track has
    // the group header row above its own.
    const bool grouped = TrackGroup_IsInGroup(ctx->project, i);
    // The header track of a collapsed group: the group row still shows, but the track's own row is
    // hidden. It is laid out with no height and then emptied.
    const bool collapsedHeader = grouped && Track_IsHiddenByGroup(track);
    RECT body = row.eventArea;
    if (collapsedHeader) body.bottom = body.top;
    TrackHeader_Layout(state, track, &body, &header, grouped ? state->metrics.groupLaneWidth : 0);
    if (collapsedHeader) {
      header = HeaderLayout{};
      header.track = track;
    }
    // Must come after the header is emptied for a collapsed group, or the group row placed here
    // would be wiped out.
    TrackHeader_LayoutGroupRow(state, &row.groupHeader, grouped && !collapsedHeader, &header);
    // A track can nest when the level open to a child at this index is at least one deeper than
    // its own. With an open level of 1, a track at level 0 passes (1 >= 1) and one at level 1 does
    // not (1 >= 2). Negative levels count as 0.
    header.canNest = track->type == QZTRACK_VIDEO &&
                     Compositing_ChildLevelAt(ctx, i) >= std::max(track->video.compositingLevel, 0) + 1;
  }
  state->headerCount = count;
  TrackMeters_Place(ctx, state);
  // Compositing parents: the connector down the column their children stand indented in.
  for (int i = 0; i < count; ++i) {
    HeaderLayout& parent = state->headers[i];
    if (!parent.track || parent.track->type != QZTRACK_VIDEO) continue;
    const int last = Compositing_FamilyEnd(ctx, i);
    if (last <= i || parent.body.left >= parent.body.right) continue;
    const HeaderLayout& child = state->headers[last];
    // An emptied child header has a bottom of 0, so the maximum falls back to the parent's own
    // bottom and no connector is made. With a parent ending at 100 and the last child at 168, it
    // runs from 100 to 168.
    const int bottom = std::max<int>(child.body.bottom, parent.body.bottom);
    if (bottom > parent.body.bottom)
      parent.childConnector = RECT{parent.minimize.left, parent.body.bottom, parent.minimize.left + kCompositingIndent, bottom};
  }
  state->firstVisible = TrackView_RowAtUnits(ctx, ctx->verticalPosition);
  // These are the values LayoutStale compares. A new condition that moves headers needs its value
  // kept here and tested there, or scrolling and resizing would leave old positions in use.
  state->laidPosition = ctx->verticalPosition;
  state->laidExtent = ctx->verticalExtent;
  state->laidHeight = ctx->height;
  state->laidRows = state->rows;
  state->flags &= ~kListRelayout;
  ctx->interaction |= kInteractHitStale;
}

// Returns the header at the index, laying out first if anything changed, or null when the index is
// out of range. The pointer leads into the state's array: use it at once, since a later layout may
// refill or move it.
HeaderLayout* TrackList_HeaderAt(TrackViewContext* ctx, int index) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state) return nullptr;
  if (LayoutStale(ctx, state)) TrackList_LayoutHeaders(ctx);
  if (index < 0 || index >= state->headerCount) return nullptr;
  return &state->headers[index];
}

// Paints from the outside in: edges, top strip, bottom strip and bus rows, then the track rows
// under a clip, and the splitter last. Header rectangles are brought up to date just before the
// rows are painted, so scrolling alone needs no layout call.
void TrackList_Paint(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state || pane->width < 1 || pane->height < 1) return;
  UpdateRows(ctx, state);
  const RECT& p = pane->rect;
  const RECT& rows = state->rows;
  // Right edge.
  Fill(dc, RECT{p.right - 1, rows.top, p.right, rows.bottom}, Skin_GetColor(kFace));
  Fill(dc, RECT{p.right - 1, p.top, p.right, rows.top}, Skin_GetColor(kShadow));
  Fill(dc, RECT{p.right - 1, rows.bottom, p.right, p.bottom}, Skin_GetColor(kShadow));
  Fill(dc, RECT{p.left, p.top, p.right, p.top + 1}, Skin_GetColor(kLight));
  // Top strip.
  RECT top = {p.left, p.top, p.right - 1, rows.top};
  if (!WSkyn_PaintProgramFill(nullptr, dc, WSKYN_ID_TRACKLIST_STRIP, top)) Fill(dc, top, Skin_GetColor(kFace));
  if (top.bottom > top.top) DrawEdge(dc, &top, EDGE_SUNKEN, BF_RECT);
  TrackList_PaintTopStrip(ctx, dc, &top);
  WorkOutFlags(ctx, state);
  // Bottom strip: the playback-rate controls, below the bus rows' headers.
  const RECT busArea = TrackList_BusAreaRect(ctx);
  // The playback-rate strip starts below the bus rows when there are any, otherwise directly below
  // the track rows. TrackList_HitTest works out the same top, and both must agree for clicks to
  // land on what is drawn.
  const int bottomTop = busArea.bottom > busArea.top ? busArea.bottom : rows.bottom;
  RECT bottom = {p.left, bottomTop, p.right - kSplitterWidth, p.bottom};
  const RECT bottomStrip{p.left, bottomTop, p.right - 1, p.bottom};
  if (!WSkyn_PaintProgramFill(nullptr, dc, WSKYN_ID_TRACKLIST_STRIP, bottomStrip))
    Fill(dc, bottomStrip, Skin_GetColor(kFace));
  PlayRate_Layout(state, &bottom);
  PlayRate_Paint(dc, state, QzGetUIFont(100));
  if (busArea.bottom > busArea.top) TrackList_BusAreaPaint(ctx, dc, clip);
  if (LayoutStale(ctx, state)) TrackList_LayoutHeaders(ctx);
  // Track rows.
  RECT area{};
  if (IntersectRect(&area, clip, &rows)) {
    // The background fill lies over all the rows (a gradient runs their whole height), painted where they need it.
    const int beforeBackground = SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    if (!TrackList_FillSkin(dc, area, state->skin.background) &&
        !WSkyn_PaintProgramFill(nullptr, dc, WSKYN_ID_TRACKLIST_BACKGROUND, rows))
      Fill(dc, area, Skin_GetColor(kShadow));
    RestoreDC(dc, beforeBackground);
    const int save = SaveDC(dc);
    // Keeps headers that are partly scrolled out of view from painting over the strips above and
    // below.
    IntersectClipRect(dc, rows.left, rows.top, rows.right, rows.bottom);
    HFONT font = QzGetUIFont(100);
    for (int i = 0; i < state->headerCount; ++i) {
      const HeaderLayout& header = state->headers[i];
      RECT overlap{}, whole{};
      // The union is needed because the header of a collapsed group has an empty body and only its
      // group row; testing the body alone would leave it unpainted.
      UnionRect(&whole, &header.body, &header.groupRow);
      if (!IntersectRect(&overlap, &whole, &area)) continue;
      TrackHeader_Paint(dc, state, &header, i, i == ctx->focusTrack, font);
    }
    // A compositing family's connector runs down its video tracks only: the
    // headers of other tracks between them keep their own pixels.
    const int beforeConnectors = SaveDC(dc);
    // Excluding rectangles can only shrink the clip, so the DC state saved above is restored after
    // the connectors; otherwise the closing bracket and the drop line would be cut out over these
    // headers too.
    for (int i = 0; i < state->headerCount; ++i) {
      const HeaderLayout& header = state->headers[i];
      if (!header.track || header.track->type == QZTRACK_VIDEO) continue;
      RECT whole{};
      UnionRect(&whole, &header.body, &header.groupRow);
      ExcludeClipRect(dc, whole.left, whole.top, whole.right, whole.bottom);
    }
    for (int i = 0; i < state->headerCount; ++i) TrackHeader_PaintConnector(dc, &state->headers[i]);
    RestoreDC(dc, beforeConnectors);
    // The bracket of a group that ends the list closes with an edge.
    if (state->headerCount > 0) {
      const HeaderLayout& last = state->headers[state->headerCount - 1];
      if (last.groupColumn.left < last.groupColumn.right && TrackGroup_IsInGroup(ctx->project, state->headerCount - 1)) {
        RECT column = last.groupColumn;
        column.right += 2;
        DrawEdge(dc, &column, EDGE_RAISED, BF_RECT);
      }
    }
    TrackList_PaintDropLine(ctx, dc);
    RestoreDC(dc, save);
  }
  // Splitter.
  Fill(dc, RECT{p.right - kSplitterWidth, p.top + 1, p.right - 1, p.bottom}, Skin_GetColor(kFace));
  RECT edge = {p.right - kSplitterWidth, rows.top - 1, p.right - 1, rows.bottom + 1};
  DrawEdge(dc, &edge, EDGE_RAISED, BF_LEFT | BF_RIGHT);
}

// The exact codes are looked up first because they also hold the pane bit, which the mask test
// would answer with 8. For example 0x10011, the pane bit with part 17, gives 6. A code with
// neither bit gives 0.
int TrackView_DropTrackListKind(uint32_t hitCode) {
  constexpr uint32_t kListPaneBit = 0x10000;
  constexpr uint32_t kListOrHeaderBits = 0x10040;
  constexpr uint32_t kPartTimeDisplayGrip = 17;
  struct Kind {
    uint32_t code;
    int kind;
  };
  static constexpr Kind kKinds[] = {{kListPaneBit | kPartSplitter, 7},
                                    {kListPaneBit | kPartTimeDisplayGrip, 6},
                                    {kListPaneBit | kPartTimeDisplay, 5}};
  for (const Kind& k : kKinds)
    if (hitCode == k.code) return k.kind;
  if (hitCode & kListOrHeaderBits) return 8;
  return (hitCode & kListPaneBit) ? 9 : 0;
}

// Returns the part under the point, and on the way fills the timeline's hit record and shows or
// hides the header tip. The order of the tests decides overlaps: the splitter wins over its whole
// height, then the top strip, the bus rows, the bottom strip and finally the headers.
uint32_t TrackList_HitTest(TrackViewContext* ctx, TrackViewPane* pane, int x, int y) {
  TrackListState* state = TrackList_GetState(ctx);
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  // Reset before any return, so that a point outside the headers does not leave the track of an
  // earlier hit in the record.
  if (timeline) timeline->hit = EventHitRecord{kTrackNone, nullptr, -1, nullptr};
  if (!state) return 0;
  UpdateRows(ctx, state);
  auto noTip = [&](uint32_t part) {
    TrackList_HideHeaderTip(ctx, state);
    return part;
  };
  // The grip reaches one pixel past the pane: with a right edge at 205, x = 205 still counts.
  if (x >= pane->rect.right - kSplitterWidth && x < pane->rect.right + 1) return noTip(kPartSplitter);
  if (y < state->rows.top) return noTip(TrackList_IsTimeDisplayDocked() ? kPartTimeDisplay : kPartTopStrip);
  // The bus rows' headers below the track rows (from the splitter band above them).
  const RECT busArea = TrackList_BusAreaRect(ctx);
  if (busArea.bottom > busArea.top && y >= busArea.top - kBusSplitterAbove && y < busArea.bottom) {
    const uint32_t part = TrackList_BusAreaHitTest(ctx, x, y);
    state->tipShown = TRUE;
    return part;
  }
  if (y >= state->rows.bottom) {
    const int bottomTop = busArea.bottom > busArea.top ? busArea.bottom : state->rows.bottom;
    const RECT bottom = {pane->rect.left, bottomTop, pane->rect.right - kSplitterWidth, pane->rect.bottom};
    // Hit testing may come before the next paint, so the rate controls are placed here as well,
    // but only when their strip has changed.
    if (!EqualRect(&state->laidBottom, &bottom)) {
      PlayRate_Layout(state, &bottom);
      state->laidBottom = bottom;
    }
    return noTip(PlayRate_PartAt(state, x, y));
  }
  // Looking up the row two pixels higher makes the resize grip straddle the row's edge. For a row
  // ending at 100, y = 101 is looked up as 99 and still finds that row, and the test against
  // bottom - 2 accepts 98 to 101; y = 102 belongs to the next row.
  const int index = TrackView_TrackIndexAtY(ctx, std::max<int>(y - 2, pane->rect.top));
  HeaderLayout* header = TrackList_HeaderAt(ctx, index);
  if (!header || !header->track || TrackGroup_IsCollapsedMember(ctx->project, index)) return noTip(kPartHeader);
  if (timeline) {
    timeline->hit.trackIndex = index;
    timeline->hit.track = header->track;
  }
  TrackRowLayout row{};
  // While a track is maximised, or its own row is hidden by its group, the edge answers as plain
  // header, so the sizing cursor is not offered there.
  if (TrackView_LayoutTrackRow(ctx, index, &row) && y >= row.row.bottom - 2)
    return noTip(TrackView_IsTrackMaximized(ctx) || Track_IsHiddenByGroup(header->track) ? kPartHeader
                                                                                       : kPartTrackBottom);
  // A parent's connector runs down beside its children's rows.
  for (int i = index - 1; i >= 0; --i) {
    // The connector belongs to a parent but lies beside the rows of its children, so the rows
    // above are searched upwards and a hit is recorded for the parent instead of the row under the
    // mouse.
    HeaderLayout* parent = TrackList_HeaderAt(ctx, i);
    const RECT& c = parent ? parent->childConnector : RECT{};
    if (c.left < c.right && x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
      if (timeline) {
        timeline->hit.trackIndex = i;
        timeline->hit.track = parent->track;
      }
      return noTip(kPartChildConnector);
    }
  }
  const uint32_t part = TrackHeader_PartAt(header, x, y);
  TrackList_ShowPartTip(ctx, state, header, index, part, x, y);
  return part;
}

LPCWSTR TrackList_GetCursor(TrackViewContext*, TrackViewPane*, uint32_t hitCode) {
  // A hit code carries the pane in its high word and the part in its low word; codes of other
  // panes get the arrow.
  const uint32_t part = hitCode & 0xFFFF;
  if ((hitCode >> 16) != kPaneTrackList) return IDC_ARROW;
  if (part == kPartSplitter) return IDC_SIZEWE;
  if (part == kPartTrackBottom || part == 38 || part == 2055) return IDC_SIZENS;
  return IDC_ARROW;
}

UINT TrackList_HelpTopicAt(const TrackViewContext* ctx, int x, int y) {
  const TrackListState* state = TrackList_GetState(ctx);
  if (state && TrackList_IsTimeDisplayDocked()) {
    const RECT& r = state->timeDisplay;
    if (r.left < r.right && x >= r.left && x < r.right && y >= r.top && y < r.bottom) return kTimeDisplayHelpTopic;
  }
  return kTrackListHelpTopic;
}

LRESULT TrackList_OnHelp(TrackViewContext* ctx, TrackViewPane*, WPARAM wparam, LPARAM lparam) {
  // The point comes in client coordinates; the strip's help slot opens the topic.
  return TrackList_HelpTopicAt(ctx, static_cast<int>(wparam), static_cast<int>(lparam));
}

namespace {

// The panes take the column's new width and repaint.
void TrackListWidthChanged(TrackViewContext* ctx) {
  // The window itself has not changed size, so its present client size is passed on merely to lay
  // the panes out again. TrackList_Layout reads the state's width and minimised flag, so callers
  // must set them first.
  RECT client{};
  GetClientRect(ctx->window, &client);
  TrackView_OnSize(ctx, SIZE_RESTORED, client.right, client.bottom);
  TrackView_InvalidateAll(ctx, 0);
}

// A list minimised to its splitter shows no header to take keys: when the
// strip has the keys on a pane other than the event area, they go there.
void TrackListGiveUpKeys(TrackViewContext* ctx) {
  if (ctx->window && GetFocus() == ctx->window && TrackView_GetFocusPane(ctx) != kPaneEventArea)
    TrackView_SetFocusPane(ctx, kPaneEventArea);
}

}  // namespace

// Sets the normal width and mirrors it in the preferences. A width of 11 minimises the list, 12 is
// the least accepted, and 20000 becomes 16384.
void TrackView_SetTrackListWidth(TrackViewContext* ctx, int32_t width) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state) return;
  // Narrower than the least width minimises the list; the normal width is kept for restoring.
  if (width < kListMinWidth) {
    TrackView_SetTrackListMinimized(ctx, TRUE);
    return;
  }
  width = std::min(width, kListMaxWidth);
  // An equal width is still carried out while the list is minimised, because setting a width also
  // restores the list.
  if (width == state->width && !state->minimized) return;
  state->width = g_appPrefs.editing.trackListWidth = width;
  state->minimized = FALSE;
  g_appPrefs.editing.trackListMinimized = 0;
  TrackListWidthChanged(ctx);
}

// Both values are reduced to true or false before comparing, as a BOOL may hold any non-zero
// number. The width is left untouched, so restoring returns to it.
void TrackView_SetTrackListMinimized(TrackViewContext* ctx, BOOL minimized) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state || (state->minimized != FALSE) == (minimized != FALSE)) return;
  state->minimized = minimized ? TRUE : FALSE;
  g_appPrefs.editing.trackListMinimized = minimized ? 1 : 0;
  // The keys move to the event area before the new layout and repaint, so these already see the
  // final focus pane.
  if (minimized) TrackListGiveUpKeys(ctx);
  TrackListWidthChanged(ctx);
}

void TrackView_ToggleTrackListMinimized(TrackViewContext* ctx) {
  TrackListState* state = TrackList_GetState(ctx);
  if (state) TrackView_SetTrackListMinimized(ctx, !state->minimized);
}
