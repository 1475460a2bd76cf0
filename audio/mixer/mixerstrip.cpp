// The mixer's view context on one bus: its life in the bus's component list,
// its saved state, its channel records on a surround master, its width and
// where its controls go inside the strip.
#include <algorithm>
#include <cstring>

#include "audio/mixer/busmenus.h"
#include "audio/mixer/mixertexts.h"
#include "audio/mixer/outmix.h"
#include "framework/engineprefs.h"
#include "audio/mixer/outputrouting.h"
#include "kernel/ui/qzfader.h"
#include "kernel/ui/qzuifont.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channeledits.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"
#include "model/mixer/mixervisibility.h"
#include "model/services/controlsurfacefeed.h"
#include "kernel/vocabulary/changecodes.h"

namespace {

// Change kinds the strip hears.
enum : int32_t {
  kChangeRebuild = 0,
  kChangeLevels = 3,
  kChangeLevelsRedraw = 4,
  // OnChange treats the codes from here to kChangeLastEnable, 5 to 8, as one range: each of them
  // refreshes the enable state.
  kChangeFirstEnable = 5,
  kChangeLastEnable = 8,
  kChangeFormat = 9,
  kChangePan = 10,
  kChangePanType = 11,
  kChangeAutomationControls = 13,
  kChangeAutomationMode = 14,
  kChangeChannelLock = 15,
  kChangeSurroundMode = 16,
  kChangeSelection = 23,
};

constexpr int kMinFaderHeight = 36;
constexpr int kTrackbarHeight = 14;

int TextHeight(int font, const wchar_t* text) { return QzGetUIFontTextHeight(font, text); }

int TextWidth(int font, const wchar_t* text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, QzGetUIFont(font));
  SIZE size{};
  GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

// A rectangle that fits above the inner bottom, else an empty one.
RECT Fit(const RECT& r, int innerBottom) {
  // A control that would cross the inner bottom is dropped whole instead of being cut. An empty
  // rectangle is the sign for not placed, which the layout functions test with IsRectEmpty.
  if (r.bottom > innerBottom || r.right <= r.left || r.bottom <= r.top) return RECT{};
  return r;
}

}  // namespace

// The strip holds a reference on its bus from here to the destructor. The pane pointer is plain,
// so the pane must outlive the strip's use of it or the pointer must be set to null.
MixerStrip::MixerStrip(OutMix* owner, MixerChannel* channel) : bus(channel), pane(owner) {
  if (bus) bus->AddRef();
}

MixerStrip::~MixerStrip() {
  if (bus) bus->Release();
}

// The controls go while the strip is still in the pane's list; the strips that are left are
// renumbered so that index keeps matching the position in the list. With a null pane both steps
// are skipped. The delete comes last, as no member may be touched after it.
void MixerStrip::Destroy(BOOL deleteSelf) {
  if (pane) {
    pane->DestroyStripControls(this);
    auto& list = pane->strips;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    for (size_t i = 0; i < list.size(); ++i) list[i]->index = static_cast<int32_t>(i);
  }
  if (deleteSelf) delete this;
}

// The bus's row in the track view decides; for a bus without such a row the strip's own
// automationMode is the answer.
int32_t MixerStrip::RowShowsAutomation() const {
  const ChannelComponentFindArgs find{project, bus, kContextBusTrack, FALSE};
  const auto* row = bus ? static_cast<const STrackViewBusContext*>(Channel_FindComponent(&find)) : nullptr;
  return row ? (row->showAutomationControls ? 1 : 0) : automationMode;
}

int MixerStrip::MeterChannels() const { return stripKind == kStripMaster && g_enginePrefs.masterShowMono ? 1 : 2; }

// A non-zero mode is stored as 1. The control surface is told even when nothing changed, and width
// and controls are left to the caller.
void MixerStrip::SetMode(int32_t mode) {
  automationMode = mode ? 1 : 0;
  if (bus) ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskAutomationMode, bus);
}

// The order matters: stripKind must be known before the records are built, and ComputeWidth adds
// up the records and reads automationMode, so it comes last.
HRESULT MixerStrip::Attach(QZPROJECT* attachTo) {
  project = attachTo;
  stripKind = bus ? bus->GetKind() : 0;
  // A new strip shows the controls its bus row shows.
  SetMode(RowShowsAutomation());
  hidden = Bus_IsHiddenInMixer(project, bus);
  masterMode = Project_GetMasterBusMode(project);
  Output_GetDisplayName(project, bus, name, ARRAYSIZE(name));
  BuildChannelRecords();
  ComputeWidth();
  return S_OK;
}

// The two live flags are written over their bits in a copy. The other bits and words go out just
// as state holds them, so values that are not interpreted here survive a load and a save.
void MixerStrip::GetSavedState(uint32_t words[kMixStripStateWords]) const {
  std::memcpy(words, state, sizeof state);
  words[kStripStateWord] &= ~(kStateChannelsUnlocked | kStateAutomation);
  if (channelsUnlocked) words[kStripStateWord] |= kStateChannelsUnlocked;
  if (automationMode) words[kStripStateWord] |= kStateAutomation;
}

void MixerStrip::ApplySavedState(const uint32_t words[kMixStripStateWords]) {
  std::memcpy(state, words, sizeof state);
  channelsUnlocked = (state[kStripStateWord] & kStateChannelsUnlocked) ? 1 : 0;
  SetMode((state[kStripStateWord] & kStateAutomation) ? 1 : 0);
}

// Works in three stages: the cached kind, name and hidden flag are refreshed and the strip's own
// data follows the code; then the controls are updated; last the width is measured again. Of
// these, the control updates are the stage that looks at the pane's writing count.
void MixerStrip::OnChange(QZPROJECT* changed, int32_t code) {
  SNotifiedBusContext::OnChange(changed, code);
  if (changed) project = changed;
  stripKind = bus ? bus->GetKind() : 0;
  Output_GetDisplayName(project, bus, name, ARRAYSIZE(name));
  OutMix* p = pane;
  const int32_t wasHidden = hidden;
  hidden = Bus_IsHiddenInMixer(project, bus);
  switch (code) {
    case kChangeAutomationControls:
      // The bus row's automation controls were shown or hidden: the strip follows.
      automationMode = RowShowsAutomation();
      break;
    case kBusChangeHiddenInMixer:
      if (p && wasHidden != hidden) p->OnStripShownChanged(this);
      break;
    case kChangeRebuild: BuildChannelRecords(); break;
    case kChangeFormat:
      BuildChannelRecords();
      if (p && stripKind == kStripBus && Project_GetMasterBusMode(project) == kMasterModeSurround)
        p->DestroyStripControls(this);
      break;
    case kChangeSelection:
      if (p) p->RedrawPart(label);
      break;
    default: break;
  }
  // While the pane is writing, its faders and pan controls are not moved by changes that come back
  // to the strip; the enable state is still refreshed, in the branch below.
  if (p && p->writing == 0) {
    switch (code) {
      case kChangeLevels: p->UpdateFaderPositions(this); break;
      case kChangeLevelsRedraw:
        p->UpdateFaderPositions(this);
        p->RedrawPart(whole);
        break;
      case kChangePan:
        if (surroundPan) p->UpdateSurroundPan(this, TRUE);
        else p->UpdatePanTrackbar(this);
        break;
      case kChangePanType:
      case kChangeSurroundMode: p->UpdateFilmPanFlag(this); break;
      case kChangeAutomationControls: p->OnAutomationModeChanged(this); break;
      case kChangeAutomationMode: p->ApplyReadModeEnable(this); break;
      case kChangeChannelLock:
        for (HWND thumb : fader.thumbs)
          if (thumb) InvalidateRect(thumb, nullptr, FALSE);
        p->RedrawPart(lock);
        break;
      default:
        if (code >= kChangeFirstEnable && code <= kChangeLastEnable) p->UpdateEnableState(this);
        break;
    }
  } else if (p && code >= kChangeFirstEnable && code <= kChangeLastEnable) {
    p->UpdateEnableState(this);
  }
  masterMode = Project_GetMasterBusMode(project);
  const int before = width;
  // Kind, records and automationMode may have changed above, and each of them enters the width, so
  // the comparison has to wait until here.
  ComputeWidth();
  if (p && before != width) {
    flags |= kStripNeedsLayout;
    p->rebuild = FALSE;
    if (p->window) InvalidateRect(p->window, nullptr, FALSE);
  }
}

void MixerStrip::BuildChannelRecords() {
  const int32_t mode = Project_GetMasterBusMode(project);
  // The thumbs and meters of the old records go first, while pairCount still tells how many there
  // are. A record owns its meter, which is released with free and so must come from the C heap.
  if (mode != builtMasterMode && pairCount && pane) {
    for (int i = 0; i < pairCount; ++i) {
      ChannelPair& p = pairs[i];
      for (HWND& thumb : p.fader.thumbs) {
        if (thumb) DestroyWindow(thumb);
        thumb = nullptr;
      }
      p.fader.made = FALSE;
      if (p.meter) {
        std::free(p.meter);
        p.meter = nullptr;
      }
    }
  }
  const int previous = pairCount;
  pairCount = 0;
  if (stripKind == kStripMaster && mode == kMasterModeSurround) {
    struct Record {
      uint32_t mask;
      int32_t channels;
      UINT longName, shortName;
    };
    static const Record kRear = {0x30, 2, IDS_STRIP_REAR_LONG, IDS_STRIP_REAR_SHORT};
    static const Record kCentre = {0x4, 1, IDS_STRIP_CENTRE_LONG, IDS_STRIP_CENTRE_SHORT};
    static const Record kLfe = {0x8, 1, IDS_STRIP_LFE_LONG, IDS_STRIP_LFE_SHORT};
    static const Record kRearCentre = {0x10000, 1, IDS_STRIP_REAR_CENTRE_LONG, IDS_STRIP_REAR_CENTRE_SHORT};
    std::vector<Record> records;
    // The list order is the column order from left to right. A count that is not listed, such as 2
    // or 8, gives no extra columns. The longest list has four records, which pairs must be able to
    // hold.
    switch (Project_GetOutputChannelCount(project)) {
      case 3: records = {kCentre}; break;
      case 4: records = {kRear}; break;
      case 5: records = {kRear, kCentre}; break;
      case 6: records = {kRear, kCentre, kLfe}; break;
      case 7: records = {kRear, kCentre, kRearCentre, kLfe}; break;
      default: break;
    }
    for (const Record& r : records) {
      ChannelPair& p = pairs[pairCount];
      // A record keeps its lock state when position and mask both agree with the previous build,
      // and starts locked otherwise. Going from 6 to 7 output channels, the first two keep theirs,
      // the third changes its mask from 0x8 to 0x10000 and is locked, and the fourth is new and
      // locked.
      if (pairCount >= previous || p.mask != r.mask) p.locked = TRUE;
      p.mask = r.mask;
      p.channels = r.channels;
      p.longName = r.longName;
      p.shortName = r.shortName;
      ++pairCount;
    }
  }
  builtMasterMode = mode;
}

void MixerStrip::ComputeWidth() {
  if (!pane) return;
  const int u = pane->buttonImageWidth;
  const int margin = pane->meterFrame, meterW = pane->meterPreferredWidth, colW = pane->faderColumnWidth;
  // Five button images, one for each button LayoutNameAndButtons can place, and 26 more: 106 for
  // images 16 wide.
  const int minimum = 5 * u + 26;
  meterWidth = meterW;
  switch (stripKind) {
    case kStripMaster:
      if (pairCount) {
        // These sums mirror the columns of LayoutChannelPairs and must change with them. With
        // margin 4, meter 20, fader column 24 and six channels they are 54 for the front, 52 for
        // the rear pair and 42 for each single channel, 190 in all; automation mode drops the
        // extra faders and gives 106.
        int w = colW + 2 * margin + meterW + 2;
        for (int i = 0; i < pairCount; ++i) {
          w += margin + (pairs[i].channels == 1 ? meterW / 2 : meterW);
          if (!automationMode) w += margin + colW;
        }
        width = std::max(w, minimum);
        break;
      }
      [[fallthrough]];
    case kStripBus:
    case kStripSoftSynth: width = std::max(colW + 2 * margin + meterW + 6, minimum); break;
    case kStripFxSend: width = std::max(4 * margin + 2 * colW + 2 * meterW + 6, minimum); break;
    case kStripPreview:
      width = pane->showPreview ? colW + 2 * margin + meterW + 6 : 0;
      if (pane->showPreview) lstrcpynW(name, Mixer_Text(IDS_STRIP_PREVIEW), ARRAYSIZE(name));
      break;
    default: width = std::max(colW + 2 * margin + meterW + 6, minimum); break;
  }
}

namespace {

// The strip's inner edges and the top of the next free row.
struct StripRows {
  int left, right, bottom, y;
};

// The layout fills in only what it places, so the rectangles are emptied first. The loop covers
// the whole pairs array and not just pairCount, so a record that is no longer in use keeps no
// stale place.
void ClearControlRects(MixerStrip* s) {
  s->label = s->nameRect = s->meterRect = s->readout = s->mute = s->solo = s->fx = s->output = s->lock = s->inputLock =
      s->automationSettings = s->automationArea = s->pan = s->panText = s->inputMeterRect = s->inputReadout =
          s->outLabel = s->inLabel = s->frontLabel = RECT{};
  s->fader.rect = s->inputFader.rect = RECT{};
  for (int i = 0; i < kMaxChannelPairs; ++i) {
    ChannelPair& pair = s->pairs[i];
    pair.fader.rect = pair.meterRect = pair.lockRect = pair.labelRect = pair.readoutRect = RECT{};
  }
}

// The name row, the buttons (output, FX, automation, mute, solo; a preview
// strip has only the output's) and the automation row.
void LayoutNameAndButtons(MixerStrip* s, const OutMix& p, bool preview, StripRows* rows) {
  const int nameHeight = std::max(TextHeight(100, L"Ag"), 16) + 4;
  s->label = Fit(RECT{rows->left, rows->y + 1, rows->right, rows->y + 1 + nameHeight}, rows->bottom);
  s->nameRect = s->label;
  if (!preview && !IsRectEmpty(&s->nameRect)) s->nameRect.left += 16 + 3;
  // y moves on even when the row did not fit, so in a low strip the rows under a dropped one are
  // dropped too.
  rows->y += 1 + nameHeight;
  int x = rows->left;
  // An absent button takes no room and the next ones move left; a button that does not fit still
  // uses up its width.
  auto button = [&](RECT* out, bool present) {
    if (!present) return;
    *out = Fit(RECT{x, rows->y, x + p.buttonWidth, rows->y + p.buttonHeight}, rows->bottom);
    // rows->right lies 2 inside the strip, so the last button may reach the strip's own right
    // edge.
    if (out->right > rows->right + 2) *out = RECT{};
    x += p.buttonWidth;
  };
  button(&s->output, Output_HasChoice(s->project, s->bus) != FALSE);
  button(&s->fx, !preview);
  button(&s->automationSettings, !preview);
  button(&s->mute, !preview);
  button(&s->solo, !preview);
  rows->y += p.buttonHeight + 1;
  if (!preview) {
    const int h = TextHeight(100, L"Auto Touch") + 2;
    s->automationArea = Fit(RECT{rows->left, rows->y, rows->right, rows->y + h}, rows->bottom);
    rows->y += h + 1;
  }
}

// The row kept for the pan control (top -1: none).
struct PanRow {
  int top = -1, height = 0;
};

// The pan row, for a bus that feeds the master mix: an odd height of up to
// three text lines, when it leaves two thirds of the rest.
PanRow ReservePanRow(const MixerStrip* s, bool preview, bool surround, StripRows* rows) {
  PanRow row;
  if (s->stripKind != kStripMaster && !preview && !Project_BusHasOutputAssignment(s->project, s->bus)) {
    int h = std::min(3 * TextHeight(100, L"Ag"), (rows->right - rows->left) - 8);
    if (!(h & 1)) --h;
    // Three lines of 14 pixels give 42, made odd as 41; that needs at least 126 pixels below,
    // because 41 must be less than a third of them in whole numbers. A very narrow strip makes the
    // height negative and gets no row.
    if (h > 0 && h < (rows->bottom - rows->y) / 3) {
      row.top = rows->y;
      row.height = h;
      rows->y += h;
    }
  }
  rows->y += surround ? 3 : 1;
  return row;
}

// The columns from left to right, each with its label row above: faders
// end over the label row at the bottom, meters over the value text.
class StripColumns {
 public:
  // x_ is the right edge of the last column. Fader and Meter move it on while Label does not, so a
  // column's label has to be asked for before the column itself.
  StripColumns(const OutMix& p, const StripRows& rows)
      : margin_(p.meterFrame), columnWidth_(p.faderColumnWidth), lockSide_(p.buttonHeight - 2), bottom_(rows.bottom),
        faderBottom_(rows.bottom - p.labelRowHeight), meterBottom_(rows.bottom - p.valueTextHeight), x_(rows.left),
        top_(rows.y), textHeight_(TextHeight(110, L"Vol") + 4) {}

  int Top() const { return top_; }
  // Under the label row.
  int BelowLabel() const { return top_ + textHeight_; }
  int FaderBottom() const { return faderBottom_; }
  int MeterBottom() const { return meterBottom_; }
  int Bottom() const { return bottom_; }

  // A label over the next column, `width` wide.
  RECT Label(int width) const { return Fit(RECT{x_ + margin_, top_, x_ + margin_ + width, top_ + textHeight_ - 4}, bottom_); }
  RECT Label() const { return Label(columnWidth_); }

  // A meter column of an even width.
  RECT Meter(int top, int width) {
    RECT r = {x_ + margin_, top, x_ + margin_ + width, meterBottom_};
    // An odd width gives up its leftmost pixel, 15 becoming 14; the right edge stays, so the next
    // column does not move.
    if ((r.right - r.left) & 1) ++r.left;
    x_ = r.right;
    return Fit(r, bottom_);
  }
  // A fader column; empty when too short for a fader.
  RECT Fader(int top) {
    RECT r = {x_ + margin_, top, x_ + margin_ + columnWidth_, faderBottom_};
    // Moved on before the height test, so a fader that is dropped still leaves its gap and the
    // meter beside it keeps its place.
    x_ = r.right;
    if (r.bottom - r.top < kMinFaderHeight) return RECT{};
    return Fit(r, bottom_);
  }
  // The lock button centred under a fader.
  RECT LockUnder(const RECT& fader) const {
    const int cx = (fader.left + fader.right) / 2;
    return Fit(RECT{cx - lockSide_ / 2, faderBottom_ + 2, cx - lockSide_ / 2 + lockSide_, faderBottom_ + 2 + lockSide_},
               bottom_);
  }

 private:
  const int margin_, columnWidth_, lockSide_, bottom_, faderBottom_, meterBottom_;
  int x_;
  const int top_, textHeight_;
};

// An FX send's input columns: its fader with the input lock, and its meter.
void LayoutSendInput(MixerStrip* s, const OutMix& p, StripColumns* columns) {
  s->inLabel = columns->Label();
  s->inputFader.rect = columns->Fader(columns->BelowLabel());
  if (!IsRectEmpty(&s->inputFader.rect)) s->inputLock = columns->LockUnder(s->inputFader.rect);
  s->inputMeterRect = columns->Meter(columns->Top(), p.meterPreferredWidth);
  if (!IsRectEmpty(&s->inputMeterRect))
    s->inputReadout = Fit(RECT{s->inputMeterRect.left - 8, columns->MeterBottom(), s->inputMeterRect.right + 8,
                               columns->Bottom()},
                          columns->Bottom() + 1);
}

// The strip's own fader (with its lock on the master or an assigned bus)
// and meter, and the readout under them.
void LayoutMainColumns(MixerStrip* s, const OutMix& p, const RECT& strip, StripColumns* columns) {
  if (s->stripKind == kStripFxSend) s->outLabel = columns->Label();
  s->fader.rect = columns->Fader(columns->BelowLabel());
  const bool assigned = Project_BusHasOutputAssignment(s->project, s->bus) && s->stripKind != kStripPreview;
  // Automation mode leaves the space under the fader free; on a surround master the readout goes
  // there.
  if (!IsRectEmpty(&s->fader.rect) && (s->stripKind == kStripMaster || assigned) && !s->automationMode)
    s->lock = columns->LockUnder(s->fader.rect);
  int meterTop = columns->Top();
  if (s->pairCount) {
    s->frontLabel = columns->Label(p.meterPreferredWidth + 8);
    meterTop = columns->BelowLabel();
  }
  s->meterRect = columns->Meter(meterTop, p.meterPreferredWidth);
  const int faderBottom = columns->FaderBottom(), meterBottom = columns->MeterBottom(), bottom = columns->Bottom();
  if (s->pairCount && s->automationMode && !IsRectEmpty(&s->fader.rect))
    s->readout = RECT{s->fader.rect.left - 6, faderBottom, s->fader.rect.right + 6, bottom};
  else if (!IsRectEmpty(&s->meterRect))
    s->readout = RECT{std::max(strip.left + 1, static_cast<LONG>(s->meterRect.left - 12)), meterBottom,
                      std::min(strip.right - 1, static_cast<LONG>(s->meterRect.right + 12)), bottom};
  if (IsRectEmpty(&s->meterRect)) s->readout = RECT{};
}

// A surround master's channel records: each its label, fader (a pair with
// its lock) and meter, a single channel's meter half as wide.
void LayoutChannelPairs(MixerStrip* s, const OutMix& p, StripColumns* columns) {
  for (int i = 0; i < s->pairCount; ++i) {
    ChannelPair& pair = s->pairs[i];
    pair.labelRect = columns->Label();
    if (!s->automationMode) {
      pair.fader.rect = columns->Fader(columns->BelowLabel());
      if (pair.channels == 2 && !IsRectEmpty(&pair.fader.rect)) pair.lockRect = columns->LockUnder(pair.fader.rect);
    }
    const int w = pair.channels == 1 ? p.meterPreferredWidth / 2 : p.meterPreferredWidth;
    pair.meterRect = columns->Meter(columns->BelowLabel(), w);
    if (!s->automationMode && !IsRectEmpty(&pair.meterRect))
      pair.readoutRect = RECT{pair.meterRect.left - 6, columns->MeterBottom(), pair.meterRect.right + 6, columns->Bottom()};
  }
}

// The pan control in its row: a square surround panner over the meter for a
// bus that feeds a surround master, else a trackbar with its text under it.
void LayoutPan(MixerStrip* s, const StripRows& rows, const PanRow& row, bool surround) {
  // Needs the meter and fader rectangles, so it runs after the columns; the row itself was set
  // aside before them by ReservePanRow.
  if (row.top < 0) return;
  const int left = rows.left, right = rows.right, bottom = rows.bottom;
  const bool feedsSurround = surround && Project_BusFeedsSurroundMaster(s->project, s->bus);
  if (feedsSurround && !IsRectEmpty(&s->meterRect)) {
    const int side = row.height;
    const int cx = (s->meterRect.left + s->meterRect.right) / 2;
    // The inner max keeps the upper bound from falling below left when the panner is wider than
    // the strip, since std::clamp needs its bounds in order.
    int l = std::clamp(cx - side / 2, left, std::max(left, right - side));
    s->pan = Fit(RECT{l, row.top + 1, l + side, row.top + 1 + side}, bottom);
  } else if (!IsRectEmpty(&s->fader.rect)) {
    // The trackbar runs from the left inner edge to the meter's right edge, or to the fader's if
    // the meter was dropped. It is at least 40 wide but cut at the right inner edge.
    const int r = IsRectEmpty(&s->meterRect) ? s->fader.rect.right : s->meterRect.right;
    s->pan = Fit(RECT{left, row.top + 1, std::max<int>(r, left + 40), row.top + 1 + kTrackbarHeight}, bottom);
    s->pan.right = std::min<LONG>(s->pan.right, right);
    const int textHeight = TextHeight(110, L"Center");
    s->panText = Fit(RECT{s->pan.left, s->pan.bottom, s->pan.right, s->pan.bottom + textHeight}, bottom);
  }
}

}  // namespace

void MixerStrip::LayoutControls(const RECT& strip) {
  ClearControlRects(this);
  if (!pane || IsRectEmpty(&strip)) {
    // An empty strip still goes through MakeStripControls, which then finds the cleared rectangles
    // and not those of the last layout.
    if (pane) pane->MakeStripControls(this);
    return;
  }
  StripRows rows{strip.left + 2, strip.right - 2, strip.bottom - 2, strip.top + 1};
  const OutMix& p = *pane;
  const bool preview = stripKind == kStripPreview;
  LayoutNameAndButtons(this, p, preview, &rows);
  const bool surround = Project_GetMasterBusMode(project) == kMasterModeSurround;
  const PanRow panRow = ReservePanRow(this, preview, surround, &rows);
  StripColumns columns(p, rows);
  // Comes before the main columns because both take their places from the same cursor: the input
  // stands to the left of the send's own fader.
  if (stripKind == kStripFxSend) LayoutSendInput(this, p, &columns);
  // A strip of this kind has neither fader nor meter, so LayoutPan also finds nothing to stand
  // beside and places no pan control.
  if (stripKind != kStripNoOutput) LayoutMainColumns(this, p, strip, &columns);
  LayoutChannelPairs(this, p, &columns);
  LayoutPan(this, rows, panRow, surround);
  pane->MakeStripControls(this);
}

// The mixer's strip of a bus, null without one.
MixerStrip* MixerStrip_Of(QZPROJECT* project, MixerChannel* bus) {
  const ChannelComponentFindArgs find{project, bus, kContextMixerStrip, FALSE};
  return dynamic_cast<MixerStrip*>(Channel_FindComponent(&find));
}
