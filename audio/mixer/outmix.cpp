// The bus-strip pane: building the strips from the project's bus list,
// placing them across the pane, the part under the mouse, the mouse, keys,
// focus and selection, the meters and the refresh after project changes.
#include "kernel/text/qzprintf.h"
#include "audio/mixer/outmix.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "audio/enginemeters.h"
#include "audio/engine/mixing/mixmeters.h"
#include "audio/hostmixerengine.h"
#include "audio/mixer/busmenus.h"
#include "audio/mixer/mixersettings.h"
#include "audio/mixer/mixertexts.h"
#include "audio/mixer/mixerwindow.h"
#include "audio/mixer/outputrouting.h"
#include "audio/transportclient.h"
#include "framework/appprefs.h"
#include "kernel/ui/qzfader.h"
#include "kernel/ui/qzmeter.h"
#include "kernel/ui/qzuifont.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busmeters.h"
#include "model/mixer/channelviews.h"
#include "ui/keymap/keycontexts.h"
#include "ui/keymap/keytranslate.h"
#include "ui/skinlook.h"

namespace {

constexpr int kMeterMeasureHeight = 400;
// The channel pair the two-channel meters read: the front (L and R).
constexpr int kFrontPair = 0x3;
constexpr int kInputLevelsSelector = 0x3;

// Both ends count as buttons, so the part numbers between the two bounds must all belong to parts
// that press, capture and run a command on release.
bool IsButtonPart(uint32_t part) { return part >= kPartFirstButton && part <= kPartLastButton; }

BOOL Shift() { return (GetKeyState(VK_SHIFT) & 0x8000) ? TRUE : FALSE; }
BOOL Ctrl() { return (GetKeyState(VK_CONTROL) & 0x8000) ? TRUE : FALSE; }

// The right and bottom edges are outside, so an emptied rectangle contains no point. HitTest
// relies on it: a part that a strip does not have keeps an empty rectangle and cannot be hit.
bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The main timeline window, where keys the mixer does not take go.
HWND TimelineWindow() { return MixerWindow_TimelineWindow(); }

}  // namespace

OutMix::OutMix() {
  hscroll.flags = 0x1A0;
  hscroll.rowId = kRowHScroll;
  header.rowId = kRowHeader;
  rows[3] = &header;
}

// Goes through RemoveStrips so that each bus is left with its strip's saved state rather than with
// a component that points to a dead pane.
OutMix::~OutMix() { RemoveStrips(); }

HRESULT OutMix::Initialise() {
  SetProject(App_CurrentProject);
  return InitRows(FALSE) == 0 ? S_OK : E_FAIL;
}

// The order matters: the settings and the cleared rebuild flag come first, then ApplySkin, because
// BuildStrips takes the label row height from the button image size set there. With rebuild still
// set, BuildStrips would ask for a view reset. A teardown call changes nothing.
BOOL OutMix::Init(TrackMixer*, BOOL teardown) {
  if (teardown) return TRUE;
  showFxFaders = g_mixerSettings.showFxFaders;
  showPreview = g_mixerSettings.showPreview;
  rebuild = FALSE;
  hotControl = RECT{};
  meterRange = g_mixerSettings.meterFloor;
  resetView = FALSE;
  ApplySkin();
  BuildStrips();
  return TRUE;
}

// The old strips go while the old project is still current, and their states go back to its buses.
// Strips are built here only when the window exists; without one, Init builds them later. A null
// project leaves the pane empty with an extent of 0.
void OutMix::SetProject(QZPROJECT* newProject) {
  if (newProject == project) return;
  RemoveStrips();
  project = newProject;
  if (window) {
    BuildStrips();
    SetExtent(GetTotalStripWidth());
    InvalidateRect(window, nullptr, FALSE);
  }
}

// Measures the texts in the skin's font and derives the column widths that the strips lay
// themselves out with. With the fixed 16 pixel images a button is 20 wide and 18 high.
void OutMix::ApplySkin() {
  buttonImageWidth = buttonImageHeight = 16;
  buttonWidth = buttonImageWidth + 4;
  buttonHeight = buttonImageHeight + 2;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, QzGetUIFont(110));
  SIZE extent{};
  GetTextExtentPoint32W(dc, L"-72.0", 5, &extent);
  valueTextWidth = extent.cx;
  valueTextHeight = extent.cy;
  SIZE floorText{}, sample{};
  GetTextExtentPoint32W(dc, L"-Inf", 4, &floorText);
  GetTextExtentPoint32W(dc, L"-96.0", 5, &sample);
  SIZE out{};
  GetTextExtentPoint32W(dc, L"OUT", 3, &out);
  // The font goes back before the release, since a device context must not be released with a
  // borrowed object still selected.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  const int x = std::max(floorText.cx, sample.cx);
  // Two value texts side by side or three buttons, whichever needs more. With 20 pixel buttons and
  // texts 28 wide, 58 is less than 60 and the column becomes 66; with texts 30 wide, 62 is not,
  // and it becomes 68.
  faderMeterColumnWidth = 2 * x + 2 < 3 * buttonWidth ? 3 * buttonWidth + 6 : 2 * x + 8;
  thumbWidth = 12;
  // Two thumbs overlap by one pixel, so with a width of 12 they need 23, more than the 20 of a
  // button; a wider OUT text wins over both.
  faderColumnWidth = std::max({buttonWidth, thumbWidth, 2 * thumbWidth - 1, static_cast<int>(out.cx)});
  labelRowHeight = buttonImageHeight + 5;
  // PlaceStrips skips a strip whose rectangle has not moved, so without the flag the strips would
  // keep the layout made with the old measures.
  for (MixerStrip* strip : strips) strip->flags |= kStripNeedsLayout;
  if (window) InvalidateRect(window, nullptr, FALSE);
}

int OutMix::StripCount() const { return static_cast<int>(strips.size()); }
// Any index outside the list gives null, -1 included, so callers pass on the result of a search or
// a hit test without checking it first.
MixerStrip* OutMix::StripAt(int index) const {
  return index >= 0 && index < StripCount() ? strips[size_t(index)] : nullptr;
}

// Width, hit test, placement, range selection and painting all ask here. A strip counted by one
// and not by another would shift everything to its right.
bool OutMix::IsShown(const MixerStrip* strip) const {
  if (!strip || strip->stripKind == kStripInputBus || strip->hidden) return false;
  return strip->stripKind != kStripPreview || showPreview;
}

// Walks the project's bus list and keeps a strip that this pane already has, so its focus and
// anchor flags survive a refresh; other buses get a new strip. The strips end up in bus list
// order, without the input buses.
void OutMix::BuildStrips() {
  mixerTypeOne = Mixer_GetMixerType(nullptr) == 1;
  if (!project) return;
  // The header row's two texts of the recording format.
  WAVEFORMATEX format{};
  if (Project_GetRecordFileFormat(project, &format) >= 0) {
    QzPrintF(header.format, Mixer_Text(IDS_MIXER_FORMAT), static_cast<int>(format.nSamplesPerSec),
             static_cast<int>(format.wBitsPerSample));
    // The division drops the fraction: 48000 gives 48, and 44100 gives 44.
    QzPrintF(header.shortFormat, Mixer_Text(IDS_MIXER_FORMAT_SHORT), static_cast<int>(format.nSamplesPerSec / 1000),
             static_cast<int>(format.wBitsPerSample));
  }
  // The meter's frame and preferred width for a two-channel meter.
  meterFrame = 2;
  meterPreferredWidth = 2 * 6 + 2 * meterFrame;
  labelRowHeight = buttonImageHeight + 5;
  tQZLIST* list = Project_GetBusList(project);
  std::vector<MixerStrip*> built;
  for (int32_t i = 0; list && i < list->count; ++i) {
    MixerChannel* bus = *QzList_Item<MixerChannel*>(list, i);
    if (!bus || bus->GetKind() == kMixerInputBus) continue;
    const ChannelComponentFindArgs find{project, bus, kContextMixerStrip, FALSE};
    // The component found may be a MixerStrip or the plain context that RemoveStrips leaves on a
    // bus. The dynamic cast below tells them apart, and a strip of another pane is treated like a
    // plain context.
    auto* found = static_cast<SMixViewBusContext*>(Channel_FindComponent(&find));
    auto* strip = dynamic_cast<MixerStrip*>(found);
    if (strip && strip->pane != this) strip = nullptr;
    if (!strip) {
      // The saved state a bus kept while no mixer showed it goes to its new strip.
      uint32_t kept[kMixStripStateWords] = {};
      // The state is copied out before the new component is created under the same context kind.
      // After that, found serves just as a null test and is not read through again.
      if (found) found->GetSavedState(kept);
      strip = dynamic_cast<MixerStrip*>(Channel_CreateComponent(project, bus, kContextMixerStrip));
      if (!strip || strip->pane != this) break;  // no memory, or no maker: the loop ends
      if (found) strip->ApplySavedState(kept);
      // What the bus row showed meanwhile wins over the kept state.
      strip->automationMode = strip->RowShowsAutomation();
    } else {
      strip->OnChange(project, 0);
    }
    built.push_back(strip);
  }
  // The list is replaced in one go after the loop. If the loop ended early, the strips built so
  // far are shown and the later buses have none.
  strips = built;
  for (int i = 0; i < StripCount(); ++i) {
    // A strip's index must equal its place in the list: press codes, focus, anchor and selection
    // carry the index and turn it back into a strip with StripAt.
    strips[size_t(i)]->index = i;
    if (window) MakeStripControls(strips[size_t(i)]);
  }
  UpdateOutputNames();
  // With rebuild set, resetView is raised instead of invalidating. Paint, which calls here for
  // that flag, looks at resetView right afterwards and sets the view within the same paint.
  if (!rebuild) {
    if (window) InvalidateRect(window, nullptr, FALSE);
  } else {
    resetView = TRUE;
  }
  rebuild = FALSE;
  if (window) {
    // The extent comes before the placement, because PlaceStrips works from the scroll position
    // that belongs to it.
    SetExtent(GetTotalStripWidth());
    PlaceStrips();
  }
}

// Swaps every strip for a plain context holding its saved state, which BuildStrips picks up when a
// mixer shows the bus again.
void OutMix::RemoveStrips() {
  // Works on a copy, since each removal takes a strip out of the member list and would upset a
  // loop over it.
  std::vector<MixerStrip*> gone = strips;
  for (MixerStrip* strip : gone) {
    if (!strip->bus) continue;
    // The bus keeps the strip's saved state for the project's file and the next mixer.
    auto* kept = new (std::nothrow) SMixViewBusContext();
    // Must run before the removal, which destroys the strip. If the allocation failed, the strip
    // is still removed and its state is lost.
    if (kept) strip->GetSavedState(kept->state);
    MixerChannel* bus = strip->bus;
    // The reference keeps the bus alive from the removal of one component to the adding of the
    // other.
    bus->AddRef();
    const ChannelComponentRemoveArgs remove{bus, kContextMixerStrip};
    Channel_RemoveComponent(&remove);  // destroys the strip, which leaves the list
    const ChannelComponentAddArgs add{bus, kept};
    // A context that the bus did not accept still belongs to this method, so it is destroyed here.
    if (kept && FAILED(Channel_AddComponent(&add))) kept->Destroy(TRUE);
    bus->Release();
  }
  strips.clear();
}

// A changed bus list rebuilds everything and covers the master mode change, so both bits together
// cause one rebuild. Bus settings and mute or solo are tested separately, because they can arrive
// along with either and need the faders and enable states refreshed.
void OutMix::OnRefresh(uint32_t mask1, uint32_t /*mask3*/) {
  if (mask1 & QZCHANGE_BUSES) {
    BuildStrips();
    UpdateEnableStates();
    if (window) InvalidateRect(window, nullptr, TRUE);
    ResetMeters();
    SetExtent(GetTotalStripWidth());
    header.UpdateButtons();
  } else if (mask1 & QZCHANGE_MASTER_MODE) {
    BuildStrips();
    if (window) InvalidateRect(window, nullptr, FALSE);
  }
  if (mask1 & (QZCHANGE_BUS_SETTING | QZCHANGE_MUTE_SOLO)) {
    UpdateOutputNames();
    for (MixerStrip* strip : strips) {
      UpdateFaderPositions(strip);
      UpdateEnableState(strip);
    }
  }
}

// Each shown strip takes one extra column for the gap, the last one too: widths of 80 and 100 give
// 182. StripIndexAtX, PlaceStrips and EnsureVisible count the same way and must stay in step.
int OutMix::GetTotalStripWidth() const {
  int total = 0;
  for (const MixerStrip* strip : strips)
    if (IsShown(strip)) total += strip->width + 1;
  return total;
}

// Walks the widths rather than the placed rectangles, so it also holds before PlaceStrips has run
// after a scroll. With the content at 0, a position of 50 and widths of 80 and 100, the first
// strip answers for -50 to 30 and the second for 31 to 131; the gap column counts to the strip on
// its left.
int OutMix::StripIndexAtX(int x) const {
  int at = content.left - position;
  for (int i = 0; i < StripCount(); ++i) {
    const MixerStrip* strip = strips[size_t(i)];
    if (!IsShown(strip)) continue;
    const int next = at + strip->width + 1;
    if (x >= at && x < next) return i;
    at = next;
  }
  return -1;
}

void OutMix::PlaceStrips() {
  int at = content.left - position;
  const int bottom = content.bottom;
  for (MixerStrip* strip : strips) {
    if (!IsShown(strip)) {
      // Emptying the rectangle makes the comparison below fail once the strip is shown again, so
      // it gets a fresh layout even in its old place.
      strip->whole = RECT{};
      strip->LayoutControls(RECT{});
      continue;
    }
    const RECT r = {at, content.top, at + strip->width, bottom};
    at += strip->width + 1;
    // Laying out moves a strip's controls, so it is done just for strips that moved, changed size
    // or were flagged.
    if (!EqualRect(&r, &strip->whole) || (strip->flags & kStripNeedsLayout)) {
      strip->whole = r;
      // The frame takes its edge and the bottom margin.
      RECT inside = r;
      // A strip 80 wide and 300 high at the origin leaves its controls 1 to 79 across and 1 to 296
      // down.
      inside.bottom -= 3;
      InflateRect(&inside, -1, -1);
      strip->LayoutControls(inside);
      strip->flags &= ~kStripNeedsLayout;
    }
  }
}

MixerStrip* OutMix::GetFocusedStrip() const {
  for (MixerStrip* strip : strips)
    if (strip->flags & kStripFocused) return strip;
  return nullptr;
}

int OutMix::GetFocusedIndex() const {
  const MixerStrip* focused = GetFocusedStrip();
  return focused ? focused->index : -1;
}

int OutMix::GetAnchorIndex() const {
  for (const MixerStrip* strip : strips)
    if (strip->flags & kStripAnchor) return strip->index;
  return -1;
}

// At most one strip carries the anchor. An index without a strip clears it, and the next Shift
// range then starts at its own target.
void OutMix::SetAnchor(int index) {
  for (MixerStrip* strip : strips) strip->flags &= ~kStripAnchor;
  if (MixerStrip* strip = StripAt(index)) strip->flags |= kStripAnchor;
}

// Returns early when the strip already has the asked state, so the callers that loop over all
// strips reach the project and redraw labels just for real changes.
void OutMix::SelectStrip(int index, BOOL selected) {
  MixerStrip* strip = StripAt(index);
  if (!strip || strip->Selected() == (selected ? TRUE : FALSE)) return;
  Bus_SetSelected(project, strip->bus, selected);
  RedrawPart(strip->label);
}

// Takes the ends in either order: from 4 to 2 selects 2, 3 and 4. A from of -1 (no anchor) selects
// the target alone. Without add, everything else is deselected, including hidden strips inside the
// range.
void OutMix::SelectRange(int from, int to, BOOL add) {
  if (from < 0) from = to;
  const int lo = std::min(from, to), hi = std::max(from, to);
  for (int i = 0; i < StripCount(); ++i) {
    const bool inRange = i >= lo && i <= hi && IsShown(strips[size_t(i)]);
    if (inRange) SelectStrip(i, TRUE);
    else if (!add) SelectStrip(i, FALSE);
  }
}

// Clears the old flag before setting the new one, which keeps the focus on one strip at a time. An
// index without a strip takes the focus away altogether, while a hidden preview strip is refused
// and the old focus stays.
void OutMix::SetFocusStrip(int index) {
  MixerStrip* target = StripAt(index);
  if (target && target->stripKind == kStripPreview && !showPreview) return;
  MixerStrip* old = GetFocusedStrip();
  if (old == target) return;
  if (old) {
    old->flags &= ~kStripFocused;
    RedrawPart(old->label);
  }
  if (!target) return;
  target->flags |= kStripFocused;
  RedrawPart(target->label);
  if (target->surroundPan) PanInst_Message(target->surroundPan, kPanMsgTakeFocus, 0, 0);
}

// A plain click selects this strip alone, Ctrl toggles it, Shift selects from the anchor, and both
// keys add that range to the selection. Shift leaves the anchor where it is, so repeated Shift
// clicks stretch or shrink the same range.
void OutMix::ClickStrip(int index, UINT keys) {
  MixerStrip* strip = StripAt(index);
  if (!strip) return;
  if (keys & MK_SHIFT) {
    SelectRange(GetAnchorIndex(), index, (keys & MK_CONTROL) ? TRUE : FALSE);
  } else {
    if (keys & MK_CONTROL) {
      SelectStrip(index, strip->Selected() ? FALSE : TRUE);
    } else {
      for (int i = 0; i < StripCount(); ++i) SelectStrip(i, i == index ? TRUE : FALSE);
    }
    SetAnchor(index);
  }
  SetFocusStrip(index);
}

// Returns 0 when the view moved, 1 when it did not have to or the strip is hidden, and
// E_INVALIDARG for an index without a strip.
int OutMix::EnsureVisible(int index) {
  MixerStrip* target = StripAt(index);
  if (!target) return E_INVALIDARG;
  if (!IsShown(target)) return 1;
  int leftEdge = 0;
  for (int i = 0; i < index; ++i)
    if (IsShown(strips[size_t(i)])) leftEdge += strips[size_t(i)]->width + 1;
  const int rightEdge = leftEdge + target->width;
  int target0 = position;
  // With a viewport of 200 at position 0, a strip from 162 to 242 moves the view to 42. The left
  // edge is tested last, so a strip wider than the viewport shows its beginning.
  if (rightEdge > position + viewport) target0 = rightEdge - viewport;
  if (leftEdge < target0) target0 = leftEdge;
  if (target0 == position) return 1;
  SetView(target0, page, 0);
  // The rectangles depend on the scroll position, so they are moved before the window paints at
  // once below.
  PlaceStrips();
  if (window) {
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
  }
  return 0;
}

MixerStrip* OutMix::FindStrip(const MixerChannel* bus) const {
  for (MixerStrip* strip : strips)
    if (strip->bus == bus) return strip;
  return nullptr;
}

MixerStrip* OutMix::StripOfBusIndex(int32_t kind, int32_t busIndex) const {
  for (MixerStrip* strip : strips)
    if (strip->bus && strip->bus->GetKind() == kind && strip->bus->GetIndex() == busIndex) return strip;
  return nullptr;
}

// The preview strip counts as active whatever its bus says; the other strips ask their bus.
BOOL OutMix::IsActive(const MixerStrip* strip) const {
  if (!strip || !strip->bus) return FALSE;
  if (strip->stripKind == kStripPreview) return TRUE;
  return strip->bus->IsActive();
}

// ---- the part under a point ----

uint32_t OutMix::HitTest(TrackMixer*, int x, int y) {
  // Besides the part it returns, the test leaves hitStrip, the tooltip text and, for buttons and
  // locks, hotControl for the mouse handling. For other parts hotControl keeps its old value, so
  // it may be read just after a button hit.
  hitStrip = StripIndexAtX(x);
  MixerStrip* strip = StripAt(hitStrip);
  tipText[0] = 0;
  // An empty text raises no tooltip flags, and a long one is cut to the buffer.
  auto tip = [&](const wchar_t* text) {
    if (!text || !text[0]) return;
    lstrcpynW(tipText, text, ARRAYSIZE(tipText));
    paneFlags |= kPaneTooltipWanted | kPaneTooltipTextChanged;
  };
  auto hot = [&](const RECT& r) { hotControl = r; };
  if (!strip) return kPartNone;
  if (Inside(strip->fader.rect, x, y)) {
    tip(Mixer_Text(IDS_STRIP_FADER));
    return kPartFader;
  }
  if (Inside(strip->pan, x, y)) {
    if (strip->surroundPan) tip(Mixer_Text(IDS_STRIP_SURROUND_PAN));
    else if (strip->panTrackbar) tip(Mixer_Text(IDS_STRIP_BUS_PAN));
    return kPartPan;
  }
  for (int i = 0; i < strip->pairCount; ++i) {
    ChannelPair& p = strip->pairs[i];
    wchar_t text[128];
    if (Inside(p.fader.rect, x, y)) {
      QzPrintF(text, Mixer_Text(IDS_STRIP_PAIR_FADER), Mixer_Text(p.longName));
      tip(text);
      // The pair number is added to the part's base, and OnMeterMouse subtracts it again for the
      // meters. It allows for four pairs, so a fifth would run out of its range.
      return kPartPairFader + uint32_t(i);
    }
    if (Inside(p.meterRect, x, y)) {
      QzPrintF(text, Mixer_Text(IDS_STRIP_PAIR_METER), Mixer_Text(p.longName));
      tip(text);
      return kPartPairMeter + uint32_t(i);
    }
    if (p.channels == 2 && Inside(p.lockRect, x, y)) {
      QzPrintF(text, Mixer_Text(p.locked ? IDS_STRIP_UNLOCK_PAIR : IDS_STRIP_LOCK_PAIR), Mixer_Text(p.longName));
      tip(text);
      hot(p.lockRect);
      return kPartPairLock + uint32_t(i);
    }
  }
  if (Inside(strip->inputFader.rect, x, y)) {
    tip(Mixer_Text(IDS_STRIP_INPUT_FADER));
    return kPartInputFader;
  }
  if (Inside(strip->meterRect, x, y)) {
    tip(Mixer_Text(IDS_STRIP_METER));
    return kPartMeter;
  }
  if (Inside(strip->inputMeterRect, x, y)) {
    tip(Mixer_Text(IDS_STRIP_INPUT_METER));
    return kPartInputMeter;
  }
  struct Button {
    const RECT* rect;
    uint32_t part;
  };
  // The rectangles are looked up through pointers into this strip, and the first match wins where
  // two of them overlap.
  const Button buttons[] = {{&strip->output, kPartOutput}, {&strip->mute, kPartMute}, {&strip->solo, kPartSolo},
                            {&strip->fx, kPartFx},         {&strip->automationSettings, kPartAutomationSettings},
                            {&strip->automationArea, kPartAutomationMode}, {&strip->lock, kPartLock},
                            {&strip->inputLock, kPartInputLock}};
  for (const Button& b : buttons) {
    if (!Inside(*b.rect, x, y)) continue;
    hot(*b.rect);
    switch (b.part) {
      case kPartOutput: {
        wchar_t text[260];
        Output_GetTargetText(project, strip->bus, text, ARRAYSIZE(text));
        tip(text);
        break;
      }
      case kPartMute: tip(Mixer_Text(IDS_STRIP_MUTE)); break;
      case kPartSolo: tip(Mixer_Text(IDS_STRIP_SOLO)); break;
      case kPartFx:
        tip(Mixer_Text(strip->stripKind == kStripMaster   ? IDS_STRIP_MASTER_FX
                       : strip->stripKind == kStripFxSend ? IDS_STRIP_FX_SEND_FX
                                                          : IDS_STRIP_BUS_FX));
        break;
      case kPartAutomationSettings: tip(Mixer_Text(IDS_STRIP_AUTOMATION_SETTINGS)); break;
      case kPartAutomationMode: tip(Mixer_Text(IDS_STRIP_AUTOMATION_MODE)); break;
      case kPartLock: tip(Mixer_Text(strip->channelsUnlocked ? IDS_STRIP_LOCK_CHANNELS : IDS_STRIP_UNLOCK_CHANNELS)); break;
      case kPartInputLock:
        tip(Mixer_Text((strip->state[kStripStateWord] & kStateInputUnlocked) ? IDS_STRIP_LOCK_INPUT
                                                                              : IDS_STRIP_UNLOCK_INPUT));
        break;
      default: break;
    }
    return b.part;
  }
  // The name comes before the whole label, since a press on it can arm a rename while the rest of
  // the label just selects.
  if (Inside(strip->nameRect, x, y)) {
    tip(strip->name[0] ? strip->name : Mixer_Text(IDS_STRIP_BUS_NAME));
    return kPartLabelText;
  }
  if (Inside(strip->label, x, y)) {
    tip(strip->name[0] ? strip->name : Mixer_Text(IDS_STRIP_BUS_NAME));
    switch (strip->stripKind) {
      case kStripMaster: return kPartLabelArea + 1;
      case kStripBus: return kPartLabelArea + 2;
      case kStripFxSend: return kPartLabelArea + 3;
      case kStripPreview: return kPartLabelArea + 4;
      default: return kPartLabelArea;
    }
  }
  return kPartNone;
}

// ---- mouse ----

bool OutMix::OnPanMouse(MixerStrip* strip, UINT message, WPARAM wParam, LPARAM lParam) {
  // Returns true when the strip has a pan control, which then gets the message or a menu in its
  // place. A strip with neither control returns false, and OnMouse goes on with its ordinary
  // handling.
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  if (strip->panTrackbar) {
    if (message == WM_RBUTTONDOWN && Project_BusBypassesSurroundMaster(project, strip->bus)) {
      POINT at = {x, y};
      ClientToScreen(window, &at);
      Bus_ShowPanTypeMenu(project, strip->bus, window, at);
      return true;
    }
    // The second click of a fast pair reaches the slider as an ordinary press, so quick repeated
    // clicks are not lost.
    if (message == WM_LBUTTONDBLCLK) message = WM_LBUTTONDOWN;
    QzSlider_Message(strip->panTrackbar, message, wParam, lParam);
    return true;
  }
  if (strip->surroundPan) {
    // With the left button down a drag may be going on, so the right press goes to the control
    // instead of opening a menu over it.
    if (message == WM_RBUTTONDOWN && !(wParam & MK_LBUTTON)) {
      POINT at = {x, y};
      ClientToScreen(window, &at);
      Bus_ShowSurroundPanMenu(project, strip->bus, window, at);
      RedrawPart(strip->pan);
      return true;
    }
    const LRESULT taken = PanInst_Message(strip->surroundPan, message, wParam, lParam);
    // The control sees the double click first, and the panner window opens when it did not take
    // it.
    if (message == WM_LBUTTONDBLCLK && !taken)
      MixerWindow_OpenSurroundPanner(strip->bus, window, &strip->pan, Bus_IsControlAutomated(strip->bus, 3));
    return true;
  }
  return false;
}

bool OutMix::OnMeterMouse(MixerStrip* strip, uint32_t part, UINT message, WPARAM wParam, LPARAM lParam) {
  if (part != kPartMeter && part != kPartInputMeter && !(part >= kPartPairMeter && part < kPartPairMeter + 4))
    return false;
  // Pairs without a meter give null here. The message still counts as handled, so a click over a
  // meter area neither selects the strip nor starts a press.
  QzMeter* meter = part == kPartMeter ? strip->meter : part == kPartInputMeter ? strip->inputMeter
                                                                              : strip->pairs[part - kPartPairMeter].meter;
  // A right release or the menu key over a meter opens the meter's own menu.
  if (message == WM_RBUTTONUP || message == WM_CONTEXTMENU) {
    POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // A right release carries client coordinates, while the menu key has no useful mouse position
    // and takes the place kept in menuRequest.
    if (message == WM_RBUTTONUP) ClientToScreen(window, &at);
    else at = menuRequest.screen;
    if (meter) ShowMeterMenu(meter, at);
    return true;
  }
  if (meter && MeterInst_Message(meter, message, wParam, lParam)) RedrawPart(part == kPartMeter ? strip->meterRect : strip->inputMeterRect);
  return true;
}

// Starts a press. State 3 arms a command that runs on release, state 1 just holds the capture
// after a selecting click. A second press during the first is ignored.
void OutMix::OnLeftPress(MixerStrip* strip, uint32_t part, UINT message, WPARAM wParam) {
  if (mouseState != 0 || !strip) return;
  if (message == WM_LBUTTONDBLCLK) paneFlags |= kPaneDoubleClick;
  else paneFlags &= ~kPaneDoubleClick;
  pressCode = 0;
  if (part == kPartLabelText) {
    ClickStrip(strip->index, UINT(wParam));
    if (message == WM_LBUTTONDBLCLK && strip->stripKind != kStripPreview) {
      mouseState = 3;
      pressCode = (uint32_t(strip->index) << 8) | kPartLabelText;
      pressRect = strip->nameRect;
    } else {
      mouseState = 1;
    }
  } else if (IsButtonPart(part)) {
    mouseState = 3;
    // Strip and part share one number: strip 2 with part 0x15 gives 0x215, and the release splits
    // it again. Part codes must therefore fit in 8 bits, and 0 stands for nothing armed.
    pressCode = (uint32_t(strip->index) << 8) | part;
    pressRect = hotControl;
    RedrawPart(pressRect);
  } else {
    ClickStrip(strip->index, UINT(wParam));
    mouseState = 1;
  }
  // pressCode stays for the whole press, while pressedCode drops to 0 whenever the mouse leaves
  // the button.
  pressedCode = pressCode;
  SetHotRect(nullptr, 0);
  // With the capture a release outside the window still arrives here, and the press cannot stay
  // stuck.
  SetCapture(window);
}

// A button pressed and released over itself runs its command on its strip
// (Ctrl makes mute and solo exclusive); the name runs Rename.
void OutMix::OnLeftRelease(WPARAM wParam) {
  // If the capture was lost during the press, the command is dropped and just the state is
  // cleared.
  if (GetCapture() != window) {
    mouseState = 0;
    return;
  }
  // Read before the fields are cleared. It is 0 when the mouse was released off the button, so
  // nothing runs then. The clearing comes before ReleaseCapture, which notifies the window before
  // it returns.
  const uint32_t run = mouseState == 3 ? pressedCode : 0;
  mouseState = 0;
  pressedCode = pressCode = 0;
  ReleaseCapture();
  if (!run) return;
  RedrawPart(pressRect);
  // The strip is looked up again by its index, so one that has gone in the meantime gives null and
  // the command is not run.
  MixerStrip* target = StripAt(int(run >> 8));
  uint32_t command = run & 0xFF;
  if (command == kPartLabelText) command = kCmdStripRename;
  else if (command == kPartMute && (wParam & MK_CONTROL)) command = CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE_EXCLUSIVE;
  else if (command == kPartSolo && (wParam & MK_CONTROL)) command = CMD_TRACK_VIEW_TRACK_TOGGLE_SOLO_EXCLUSIVE;
  if (target) {
    SetHotRect(&pressRect, run);
    OnStripCommand(command, target);
  }
}

// Works from hit and hitStrip as the last hit test left them rather than testing the point again.
// The pan area and the meters get their messages first, and what they do not take reaches the
// switch.
LRESULT OutMix::OnMouse(TrackMixer*, UINT message, WPARAM wParam, LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  const uint32_t part = hit & kRowPartMask;
  MixerStrip* strip = StripAt(hitStrip);
  // Drops a press without running its command, and redraws the whole pane because a button may
  // still be drawn pressed.
  if (message == WM_CANCELMODE) {
    pressedCode = 0;
    mouseState = 0;
    if (GetCapture() == window) ReleaseCapture();
    InvalidateRect(window, nullptr, FALSE);
    return 0;
  }
  if (message == WM_LBUTTONDOWN && GetFocus() != window) SetFocus(window);
  // The pan area: the trackbar or the surround pan control takes the mouse.
  if (strip && part == kPartPan && message != WM_CONTEXTMENU && OnPanMouse(strip, message, wParam, lParam)) return 0;
  // Meters take their own clicks; a right release opens the pane's menu.
  if (strip && OnMeterMouse(strip, part, message, wParam, lParam)) return 0;
  switch (message) {
    case WM_CONTEXTMENU: {
      const uint32_t asked = menuRequest.hit & kRowPartMask;
      if (asked == kPartFx && strip) {
        Bus_ShowFxMenu(project, strip->bus, window, menuRequest.screen, &strip->fx);
        RedrawPart(strip->fx);
      } else if (asked == kPartFader && strip && IsActive(strip)) {
        ShowFaderMenu(strip, menuRequest.screen);
      } else {
        ShowPaneMenu();
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (GetCapture() == window) {
        if (mouseState == 3) {
          // While a button is held, the code switches between armed and 0 as the mouse crosses its
          // edge, with one redraw per crossing.
          const uint32_t now = Inside(pressRect, x, y) ? pressCode : 0;
          if (now != pressedCode) {
            pressedCode = now;
            RedrawPart(pressRect);
          }
        }
        return 0;
      }
      if (IsButtonPart(part) && strip) SetHotRect(&hotControl, (uint32_t(strip->index) << 8) | part);
      else SetHotRect(nullptr, 0);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      OnLeftPress(strip, part, message, wParam);
      return 0;
    case WM_LBUTTONUP:
      OnLeftRelease(wParam);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      if (GetFocus() != window) SetFocus(window);
      // A right press on a strip outside the selection selects it first, so that the menu applies
      // to it. On a selected strip the selection stays, which lets a menu act on several strips.
      if (strip && !strip->Selected()) ClickStrip(strip->index, UINT(wParam) & ~MK_RBUTTON);
      if (!(wParam & MK_LBUTTON)) {
        SetCapture(window);
        paneFlags |= kPaneViewChanged;
      }
      return 0;
    case WM_RBUTTONUP:
      // The menu opens just for a right press that began here and kept the capture, and not while
      // the left button is down.
      if (!(wParam & MK_LBUTTON) && GetCapture() == window) {
        ReleaseCapture();
        POINT at = {x, y};
        ClientToScreen(window, &at);
        ShowContextMenu(at.x, at.y, hit, FALSE);
      }
      return 0;
    default:
      break;
  }
  return 0;
}

BOOL OutMix::OnHelp(TrackMixer*) { return FALSE; }

// ---- keys and focus ----

namespace {

// The place `steps` strips away from `from` among the shown strips, clamped
// (wrapping when asked), or -1 without shown strips.
int StepShown(const OutMix* pane, int from, int steps, bool wrap) {
  // Steps through the shown strips alone. A start that is not among them, -1 included, counts as
  // the first.
  std::vector<int> shown;
  for (int i = 0; i < pane->StripCount(); ++i)
    if (pane->IsShown(pane->StripAt(i))) shown.push_back(i);
  if (shown.empty()) return -1;
  int at = 0;
  for (size_t i = 0; i < shown.size(); ++i)
    if (shown[i] == from) at = int(i);
  const int n = int(shown.size());
  int target = at + steps;
  // The remainder of a negative number is negative in C++, hence the second addition: with three
  // shown strips, one step back from the first gives -1, then 2, the last one.
  if (wrap) target = ((target % n) + n) % n;
  else target = std::clamp(target, 0, n - 1);
  return shown[size_t(target)];
}

}  // namespace

// A key is offered to the mixer's key bindings first, then to the fixed keys in the switch, and
// what neither takes is posted to the timeline window. Key releases go there too.
LRESULT OutMix::OnKey(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_KEYDOWN) {
    if (message == WM_KEYUP) {
      if (HWND timeline = TimelineWindow()) PostMessageW(timeline, message, wParam, lParam);
    }
    return 0;
  }
  const UINT key = UINT(wParam);
  if (tQZLIST* bindings = KeyMap_BuiltInList(QZKEYCTX_MIXER)) {
    DWORD prefix = KeyMap_GetPendingChord();
    UINT command = 0;
    int shift = 0, ctrl = 0, alt = 0, repeat = 0;
    KeyMap_TranslateKey(bindings, key, lParam, &prefix, &command, &shift, &ctrl, &alt, &repeat);
    // A non-zero prefix means that the key began a chord. It is remembered, and the next key
    // completes it.
    if (prefix) {
      KeyMap_SetActiveContext(prefix, bindings, window, nullptr);
      return 0;
    }
    // Small values and the key's own code are not commands, so those keys go on to the switch.
    if (command > 0xFF && command != key) {
      RunCommand(command, UINT((shift ? 2 : 0) | (ctrl ? 4 : 0) | (alt ? 8 : 0)), lParam);
      return 0;
    }
  }
  // Auto-repeat can fold several presses into one message. The count in the low word turns them
  // into as many steps, and a count of 0 still makes one.
  const int repeatCount = std::max<int>(1, LOWORD(lParam));
  const int focused = GetFocusedIndex();
  MixerStrip* strip = GetFocusedStrip();
  const BOOL shift = Shift(), ctrl = Ctrl();
  // Ctrl alone moves the focus and leaves the selection. Tab passes selectOnly because Shift gives
  // its direction there and must not stretch a range. A target of -1 does nothing.
  auto moveTo = [&](int target, bool selectOnly) {
    if (target < 0) return;
    if (selectOnly) {
      for (int i = 0; i < StripCount(); ++i) SelectStrip(i, i == target ? TRUE : FALSE);
      SetAnchor(target);
    } else if (shift) {
      SelectRange(GetAnchorIndex(), target, ctrl);
    } else if (!ctrl) {
      for (int i = 0; i < StripCount(); ++i) SelectStrip(i, i == target ? TRUE : FALSE);
      SetAnchor(target);
    }
    SetFocusStrip(target);
    EnsureVisible(target);
  };
  switch (key) {
    case VK_TAB:
      if (ctrl) {
        if (HWND timeline = TimelineWindow()) SetFocus(timeline);
        return 0;
      }
      moveTo(StepShown(this, focused, shift ? -repeatCount : repeatCount, true), true);
      return 0;
    // A step as long as the whole list is clamped at the end, which makes it a jump to the first
    // or last shown strip.
    case VK_HOME: moveTo(StepShown(this, focused, -StripCount(), false), false); return 0;
    case VK_END: moveTo(StepShown(this, focused, StripCount(), false), false); return 0;
    case VK_RIGHT: moveTo(StepShown(this, focused, repeatCount, false), false); return 0;
    case VK_LEFT: moveTo(StepShown(this, focused, -repeatCount, false), false); return 0;
    case VK_UP:
    case VK_DOWN: {
      if (!strip) return 0;
      // Which thumbs move: both, the left one (Shift) or the right one (Ctrl).
      const uint32_t thumbs = (shift && !ctrl) ? 1u : (ctrl && !shift) ? 2u : 3u;
      // Reads the thumbs, moves the chosen ones by one and sends the result the way a fader would.
      // With thumbs at 10 and 12, Ctrl and Up give 10 and 13 with just the right one marked as
      // moved. A single-thumb fader ignores the modifiers.
      auto step = [&](MixerStrip* s) {
        if (!s->fader.made) return;
        const int code = key == VK_UP ? kFaderLineUp : kFaderLineDown;
        const int32_t l = s->fader.thumbs[0] ? int32_t(SendMessageW(s->fader.thumbs[0], kFaderGetPosition, 0, 0)) : 0;
        const int32_t r = s->fader.thumbs[1] ? int32_t(SendMessageW(s->fader.thumbs[1], kFaderGetPosition, 0, 0)) : l;
        const int32_t d = key == VK_UP ? 1 : -1;
        const uint32_t moved = s->fader.twoThumbs ? thumbs : 3u;
        OnFaderNotify(s, -1, code, (moved & 1) ? l + d : l, (moved & 2) ? r + d : r, moved);
        UpdateFaderPositions(s);
      };
      // A focused strip inside the selection moves all selected strips together. The loop leaves
      // out the preview strip, which is therefore stepped on its own when it has the focus.
      if (strip->Selected()) {
        for (MixerStrip* s : strips)
          if (s->Selected() && s->stripKind != kStripPreview) step(s);
        if (!strip->Selected() || strip->stripKind == kStripPreview) step(strip);
      } else {
        step(strip);
      }
      return 0;
    }
    case VK_DELETE:
      DeleteSelectedBusses();
      return 0;
    case 'X':
      // Ctrl+X and Ctrl+Z are left to the timeline window; the plain keys work on the focused
      // strip, and Shift makes them exclusive.
      if (ctrl) break;
      if (strip) ToggleSolo(strip, shift);
      return 0;
    case 'Z':
      if (ctrl) break;
      if (strip) OnStripCommand(shift ? CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE_EXCLUSIVE : CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE,
                                strip);
      return 0;
    case VK_F2:
      if (strip && strip->stripKind != kStripPreview) OnStripCommand(kCmdStripRename, strip);
      return 0;
    case VK_APPS:
      return DefWindowProcW(window, message, wParam, lParam);
    default:
      if (key >= VK_NUMPAD1 && key <= VK_NUMPAD9 && strip && strip->surroundPan) {
        PanInst_Message(strip->surroundPan, WM_KEYDOWN, wParam, lParam);
        return 0;
      }
      break;
  }
  if (HWND timeline = TimelineWindow()) PostMessageW(timeline, message, wParam, lParam);
  return 0;
}

LRESULT OutMix::RunCommand(UINT command, UINT modifiers, LPARAM) {
  if (command >= 40300 && command <= 40500) {  // not a command: the script commands' block
    if (HWND frame = MixerWindow_FrameWindow()) SendMessageW(frame, WM_COMMAND, command, 1);
    return 0;
  }
  (void)modifiers;
  return OnCommand(command, 0);
}

LRESULT OutMix::OnEditMessage(UINT message, WPARAM, LPARAM) {
  if (message == WM_CLEAR) DeleteSelectedBusses();
  return 0;
}

// The pan controls keep a window handle of their own, so each must be given the new one when the
// pane's window is exchanged.
LRESULT OutMix::OnWindowReplaced(HWND, HWND replacement) {
  for (MixerStrip* strip : strips) {
    if (strip->surroundPan) PanInst_SetOwnerHwnd(strip->surroundPan, replacement);
    if (strip->panTrackbar) strip->panTrackbar->window = replacement;
  }
  return 0;
}

// With no strip focused, the first selected shown strip gets the focus, else the master. The flag
// is set directly, without SetFocusStrip, so a surround pan control is not told; the loop below
// redraws the label.
LRESULT OutMix::OnSetFocus(UINT, WPARAM) {
  hasFocus = TRUE;
  if (!GetFocusedStrip()) {
    int target = -1;
    for (MixerStrip* strip : strips)
      if (strip->Selected() && IsShown(strip)) {
        target = strip->index;
        break;
      }
    if (target < 0)
      for (MixerStrip* strip : strips)
        if (strip->stripKind == kStripMaster) target = strip->index;
    if (target >= 0) StripAt(target)->flags |= kStripFocused;
  }
  for (MixerStrip* strip : strips)
    if (strip->Selected() || (strip->flags & kStripFocused)) RedrawPart(strip->label);
  return 0;
}

LRESULT OutMix::OnKillFocus(UINT, WPARAM) {
  hasFocus = FALSE;
  for (MixerStrip* strip : strips)
    if (strip->Selected() || (strip->flags & kStripFocused)) RedrawPart(strip->label);
  return 0;
}

SIZE OutMix::WantedDockSize() {
  SIZE wanted = TrackMixer::WantedDockSize();
  wanted.cx = GetTotalStripWidth();
  // A pane wider than the base class's wanted height takes that height as its width: with strips
  // of 182 in all, a height of 300 and a client width of 500, it asks for 300.
  if (clientWidth > wanted.cy) wanted.cx = wanted.cy;
  return wanted;
}

LRESULT OutMix::OnNotify(WPARAM, LPARAM lParam) {
  // The local header is the notification and hides the pane's header row of the same name.
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (!header || header->code != TTN_GETDISPINFOW) return 0;
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
  UINT text = 0;
  switch (info->hdr.idFrom) {
    case CMD_INSERT_AUDIO_BUS: text = IDS_MIXER_TIP_INSERT_BUS; break;
    case CMD_MIXER_ADD_FX: text = IDS_MIXER_TIP_INSERT_FX; break;
    case CMD_MIXER_CONFIGURE: text = IDS_MIXER_TIP_PROPERTIES; break;
    case CMD_MIXER_DOWNMIX: text = IDS_MIXER_TIP_DOWNMIX; break;
    case CMD_MIXER_DIM: text = IDS_MIXER_TIP_DIM; break;
    default: return 0;
  }
  lstrcpynW(info->szText, Mixer_Text(text), ARRAYSIZE(info->szText));
  return 0;
}

// Empty rectangles are skipped, so callers may pass the area of a part that the strip does not
// show.
void OutMix::RedrawPart(const RECT& rect) {
  if (window && !IsRectEmpty(&rect)) InvalidateRect(window, &rect, FALSE);
}

// ---- meters ----

namespace {

void BackgroundFace(HDC dc, const RECT* rect, void*) { FillRect(dc, rect, Skin_GetBrush(QZSKINCOLOR_FACE)); }

// The channel count travels in the high word, so two channels give 0x20000. The levels are a local
// array of the caller and must be read during the call.
void Feed(QzMeter* meter, int count, const float* levels) {
  if (meter) MeterInst_Message(meter, kMeterSetLevels, WPARAM(count) << 16, reinterpret_cast<LPARAM>(levels));
}

}  // namespace

void OutMix::DrawMeter(HDC dc, QzMeter* meter, BOOL) {
  if (meter) MeterInst_Draw(meter, dc, &BackgroundFace, this);
}

// Draws the meters straight into the window, without waiting for a paint. Strips that Paint has
// not marked as painted are left out, since they are scrolled away, hidden or not yet drawn.
void OutMix::UpdateMeters(int64_t time, int64_t previewTime) {
  if (!window || !project) return;
  ++meterPasses;
  HDC dc = GetDC(window);
  for (MixerStrip* strip : strips) {
    if (!(strip->flags & kStripPainted) || strip->stripKind == kStripInputBus || !strip->meter) continue;
    const int32_t planBus = Bus_GetPlanIndex(project, strip->bus);
    const int64_t at = strip->stripKind == kStripPreview ? previewTime : time;
    auto read = [&](int selector, float out[2], bool input = false) {
      int32_t clips[2] = {};
      // -1 stands for no signal and is what remains when the bus has no place in the plan or the
      // engine answers anything but S_OK.
      out[0] = out[1] = -1.0f;
      if (planBus == kPlanBusNone) return;
      float levels[2] = {};
      const HRESULT hr = input ? AudioEngine_GetBusInputLevels(planBus, selector, at, levels, clips)
                               : AudioEngine_GetBusLevels(planBus, selector, at, levels, clips);
      if (hr == S_OK) {
        out[0] = levels[0];
        out[1] = levels[1];
      }
    };
    float levels[2];
    read(kFrontPair, levels);
    // A one-channel meter shows the louder of the two front channels.
    if (strip->MeterChannels() == 1) levels[0] = std::max(levels[0], levels[1]);
    Feed(strip->meter, strip->MeterChannels(), levels);
    // The meter is fed even without a rectangle, so its state is current when the layout shows it
    // again.
    if (!IsRectEmpty(&strip->meterRect)) DrawMeter(dc, strip->meter, FALSE);
    for (int i = 0; i < strip->pairCount; ++i) {
      ChannelPair& pair = strip->pairs[i];
      if (!pair.meter) continue;
      // Single channels are read two at a time: a mask of 0x4 followed by a single 0x8 asks for
      // 0xC and takes the first level. Without a single neighbour after it, 0x8 is added in its
      // place.
      const int selector = pair.channels == 2 ? int(pair.mask) : (i + 1 < strip->pairCount && strip->pairs[i + 1].channels == 1
                                                                      ? int(pair.mask | strip->pairs[i + 1].mask)
                                                                      : int(pair.mask) | 0x8);
      float pairLevels[2];
      read(selector, pairLevels);
      if (pair.channels == 2) {
        Feed(pair.meter, 2, pairLevels);
      } else {
        // A single channel: the centre is the first of its pair, the LFE the second.
        const float one = pair.mask == 0x8 ? pairLevels[1] : pairLevels[0];
        Feed(pair.meter, 1, &one);
      }
      if (!IsRectEmpty(&pair.meterRect)) DrawMeter(dc, pair.meter, FALSE);
    }
    if (strip->stripKind == kStripFxSend && strip->inputMeter) {
      float input[2];
      read(kInputLevelsSelector, input, true);
      Feed(strip->inputMeter, 2, input);
      if (!IsRectEmpty(&strip->inputMeterRect)) DrawMeter(dc, strip->inputMeter, TRUE);
    }
  }
  ReleaseDC(window, dc);
}

// Feeds every meter no signal, painted or not, and clears the holds as well when asked. It also
// works without a window, where the meters change their state and nothing is drawn.
void OutMix::ResetMeters(BOOL clearHolds) {
  const float none[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  const auto feedNone = [&](QzMeter* meter, int channels) {
    Feed(meter, channels, none);
    if (clearHolds && meter) MeterInst_Message(meter, kMeterDefaults, 0, 0);
  };
  HDC dc = window ? GetDC(window) : nullptr;
  for (MixerStrip* strip : strips) {
    if (strip->stripKind == kStripInputBus) continue;
    feedNone(strip->meter, 2);
    if (dc && strip->meter && !IsRectEmpty(&strip->meterRect)) DrawMeter(dc, strip->meter, FALSE);
    for (int i = 0; i < strip->pairCount; ++i) {
      feedNone(strip->pairs[i].meter, strip->pairs[i].channels);
      if (dc && strip->pairs[i].meter && !IsRectEmpty(&strip->pairs[i].meterRect)) DrawMeter(dc, strip->pairs[i].meter, FALSE);
    }
    if (strip->stripKind == kStripFxSend) feedNone(strip->inputMeter, 2);
  }
  if (dc) ReleaseDC(window, dc);
}

void OutMix::SetMeterRange(int32_t range) {
  meterRange = range;
  // Kept in the settings too, because Init reads the range from there for the next pane.
  g_mixerSettings.meterFloor = range;
  for (MixerStrip* strip : strips) {
    for (QzMeter* m : {strip->meter, strip->inputMeter})
      if (m) MeterInst_Message(m, kMeterSetFloor, 1, range);
    for (int i = 0; i < strip->pairCount; ++i)
      if (strip->pairs[i].meter) MeterInst_Message(strip->pairs[i].meter, kMeterSetFloor, 1, range);
  }
  if (window) InvalidateRect(window, nullptr, FALSE);
}

void OutMix::SetMeterOptions(uint32_t oldBits, uint32_t newBits) {
  g_mixerSettings.meterLook = newBits & kMeterLookBits;
  // Just the bits that differ are sent. If 0110 becomes 0011, the lowest bit is switched on and
  // the third off, while the shared one is not touched.
  const uint32_t on = newBits & ~oldBits & kMeterLookBits, off = oldBits & ~newBits & kMeterLookBits;
  for (MixerStrip* strip : strips) {
    auto set = [&](QzMeter* m) {
      if (!m) return;
      if (on) MeterInst_Message(m, kMeterSetOptions, on, 1);
      if (off) MeterInst_Message(m, kMeterSetOptions, off, 0);
    };
    set(strip->meter);
    set(strip->inputMeter);
    for (int i = 0; i < strip->pairCount; ++i) set(strip->pairs[i].meter);
  }
  if (window) InvalidateRect(window, nullptr, FALSE);
}

void OutMix::UpdateEnableStates() {
  for (MixerStrip* strip : strips) UpdateEnableState(strip);
}

void OutMix::UpdateOutputNames() {
  for (MixerStrip* strip : strips) {
    const int32_t kind = strip->stripKind;
    // The range test needs the strip kinds from master to soft synth to be consecutive. Kinds
    // outside it lose the effects flag, and for those inside it follows the bus's chain.
    if (kind >= kStripMaster && kind <= kStripSoftSynth) {
      if (strip->bus && strip->bus->GetFxChain()) strip->flags |= kStripHasFx;
      else strip->flags &= ~kStripHasFx;
      if ((kind == kStripFxSend && strip->bus->GetFxChain()) || kind == kStripSoftSynth)
        Output_GetDisplayName(project, strip->bus, strip->name, ARRAYSIZE(strip->name));
    } else {
      strip->flags &= ~kStripHasFx;
    }
    RedrawPart(strip->fx);
  }
}

// ---- painting: placement, then each strip ----

void OutMix::Paint(TrackMixer*, HDC dc, const RECT* rect) {
  // Keeps bitmaps from being mirrored in a right-to-left window. The old layout must go back on
  // both ways out of the method.
  const DWORD oldLayout = SetLayout(dc, LAYOUT_BITMAPORIENTATIONPRESERVED);
  // A postponed rebuild runs before the extent, the view and the placement, as all three depend on
  // the strips.
  if (rebuild) BuildStrips();
  SetExtent(GetTotalStripWidth());
  if (resetView) {
    resetView = FALSE;
    SetView(position, rect->right - rect->left, 3);
  }
  // The strips are drawn at their own widths, so the page is what the
  // content shows: a page left covering the whole extent (the view a pane
  // starts with, before it knows its width) would hide the bar of a pane
  // narrower than its strips.
  if (page > viewport) SetView(position, viewport, 3);
  PlaceStrips();
  RECT meet{};
  if (!IntersectRect(&meet, rect, &content)) {
    SetLayout(dc, oldLayout);
    return;
  }
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldText = GetTextColor(dc);
  const UINT oldAlign = GetTextAlign(dc);
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(100));
  int lastRight = content.left - position;
  for (MixerStrip* strip : strips) {
    if (!IsShown(strip)) {
      // Hidden strips lose the mark, which stops UpdateMeters from drawing into an area they no
      // longer have.
      strip->flags &= ~kStripPainted;
      continue;
    }
    lastRight = strip->whole.right + 1;
    RECT stripMeet{};
    if (!IntersectRect(&stripMeet, &strip->whole, &meet)) {
      // Scrolled out of view: the meter pass leaves it alone.
      if (strip->whole.right <= content.left || strip->whole.left >= content.right) strip->flags &= ~kStripPainted;
      continue;
    }
    strip->flags |= kStripPainted;
    PaintStrip(dc, strip);
  }
  // Fills the space to the right of the last shown strip, limited to the area being painted.
  // Without shown strips the fill starts at the content's scrolled left edge and so covers that
  // whole area.
  if (lastRight < meet.right) {
    RECT rest = {std::max<LONG>(lastRight, meet.left), meet.top, meet.right, meet.bottom};
    FillRect(dc, &rest, Skin_GetBrush(QZSKINCOLOR_FACE));
  }
  // The device context belongs to the caller, so everything changed in it is put back in turn.
  SelectObject(dc, oldFont);
  SetTextAlign(dc, oldAlign);
  SetTextColor(dc, oldText);
  SetBkMode(dc, oldMode);
  SetLayout(dc, oldLayout);
}
