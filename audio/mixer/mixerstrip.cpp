// The mixer's view context on one bus: its life in the bus's component list,
// its saved state, its channel records on a surround master, its width and
// where its controls go inside the strip.
#include <algorithm>
#include <cstring>

#include "audio/mixer/busmenus.h"
#include "audio/mixer/mixertexts.h"
#include "audio/mixer/outmix.h"
#include "audio/mixer/outputrouting.h"
#include "kernel/ui/qzfader.h"
#include "kernel/ui/qzuifont.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channeledits.h"
#include "model/mixer/channelviews.h"
#include "model/services/controlsurfacefeed.h"
#include "kernel/vocabulary/changecodes.h"

namespace {

// Change kinds the strip hears.
enum : int32_t {
  kChangeRebuild = 0,
  kChangeLevels = 3,
  kChangeLevelsRedraw = 4,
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
  if (r.bottom > innerBottom || r.right <= r.left || r.bottom <= r.top) return RECT{};
  return r;
}

}  // namespace

MixerStrip::MixerStrip(OutMix* owner, MixerChannel* channel) : bus(channel), pane(owner) {
  if (bus) bus->AddRef();
}

MixerStrip::~MixerStrip() {
  if (bus) bus->Release();
}

void MixerStrip::Destroy(BOOL deleteSelf) {
  if (pane) {
    pane->DestroyStripControls(this);
    auto& list = pane->strips;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    for (size_t i = 0; i < list.size(); ++i) list[i]->index = static_cast<int32_t>(i);
  }
  if (deleteSelf) delete this;
}

void MixerStrip::SetMode(int32_t mode) {
  automationMode = mode ? 1 : 0;
  if (bus) ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskAutomationMode, bus);
}

HRESULT MixerStrip::Attach(QZPROJECT* attachTo) {
  project = attachTo;
  stripKind = bus ? bus->GetKind() : 0;
  SetMode(0);
  masterMode = Project_GetMasterBusMode(project);
  Output_GetDisplayName(project, bus, name, ARRAYSIZE(name));
  BuildChannelRecords();
  ComputeWidth();
  return S_OK;
}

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

void MixerStrip::OnChange(QZPROJECT* changed, int32_t code) {
  SNotifiedBusContext::OnChange(changed, code);
  if (changed) project = changed;
  stripKind = bus ? bus->GetKind() : 0;
  Output_GetDisplayName(project, bus, name, ARRAYSIZE(name));
  OutMix* p = pane;
  switch (code) {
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
  ComputeWidth();
  if (p && before != width) {
    flags |= kStripNeedsLayout;
    p->rebuild = FALSE;
    if (p->window) InvalidateRect(p->window, nullptr, FALSE);
  }
}

void MixerStrip::BuildChannelRecords() {
  const int32_t mode = Project_GetMasterBusMode(project);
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
  const int minimum = 5 * u + 26;
  meterWidth = meterW;
  switch (stripKind) {
    case kStripMaster:
      if (pairCount) {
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

void MixerStrip::LayoutControls(const RECT& strip) {
  label = nameRect = meterRect = readout = mute = solo = fx = output = lock = inputLock = automationSettings =
      automationArea = pan = panText = inputMeterRect = inputReadout = outLabel = inLabel = frontLabel = RECT{};
  fader.rect = inputFader.rect = RECT{};
  for (int i = 0; i < kMaxChannelPairs; ++i) {
    pairs[i].fader.rect = pairs[i].meterRect = pairs[i].lockRect = pairs[i].labelRect = pairs[i].readoutRect = RECT{};
  }
  if (!pane || IsRectEmpty(&strip)) {
    if (pane) pane->MakeStripControls(this);
    return;
  }
  const int left = strip.left + 2, right = strip.right - 2, bottom = strip.bottom - 2;
  int y = strip.top + 1;
  const OutMix& p = *pane;
  const bool preview = stripKind == kStripPreview;
  // 1. The name row.
  const int nameHeight = std::max(TextHeight(100, L"Ag"), 16) + 4;
  label = Fit(RECT{left, y + 1, right, y + 1 + nameHeight}, bottom);
  nameRect = label;
  if (!preview && !IsRectEmpty(&nameRect)) nameRect.left += 16 + 3;
  y += 1 + nameHeight;
  // 2. The buttons.
  int x = left;
  auto button = [&](RECT* out, bool present) {
    if (!present) return;
    *out = Fit(RECT{x, y, x + p.buttonWidth, y + p.buttonHeight}, bottom);
    if (out->right > right + 2) *out = RECT{};
    x += p.buttonWidth;
  };
  button(&output, Output_HasChoice(project, bus) != FALSE);
  button(&fx, !preview);
  button(&automationSettings, !preview);
  button(&mute, !preview);
  button(&solo, !preview);
  y += p.buttonHeight + 1;
  if (!preview) {
    const int h = TextHeight(100, L"Auto Touch") + 2;
    automationArea = Fit(RECT{left, y, right, y + h}, bottom);
    y += h + 1;
  }
  // 3. The pan row, for a bus that feeds the master mix.
  const bool surround = Project_GetMasterBusMode(project) == kMasterModeSurround;
  int panRowTop = -1, panRowHeight = 0;
  if (stripKind != kStripMaster && !preview && !Project_BusHasOutputAssignment(project, bus)) {
    int h = std::min(3 * TextHeight(100, L"Ag"), (right - left) - 8);
    if (!(h & 1)) --h;
    if (h > 0 && h < (bottom - y) / 3) {
      panRowTop = y;
      panRowHeight = h;
      y += h;
    }
  }
  y += surround ? 3 : 1;
  // 4. The columns.
  const int margin = p.meterFrame, colW = p.faderColumnWidth;
  const int textH = TextHeight(110, L"Vol") + 4;
  const int faderBottom = bottom - p.labelRowHeight;
  const int meterBottom = bottom - p.valueTextHeight;
  int colX = left;
  auto meterColumn = [&](int top, int w) {
    RECT r = {colX + margin, top, colX + margin + w, meterBottom};
    if ((r.right - r.left) & 1) ++r.left;
    colX = r.right;
    return Fit(r, bottom);
  };
  auto faderColumn = [&](int top) {
    RECT r = {colX + margin, top, colX + margin + colW, faderBottom};
    colX = r.right;
    if (r.bottom - r.top < kMinFaderHeight) return RECT{};
    return Fit(r, bottom);
  };
  const bool hasFader = stripKind != kStripNoOutput;
  if (stripKind == kStripFxSend) {
    inLabel = Fit(RECT{colX + margin, y, colX + margin + colW, y + textH - 4}, bottom);
    inputFader.rect = faderColumn(y + textH);
    if (!IsRectEmpty(&inputFader.rect)) {
      const int s = p.buttonHeight - 2;
      const int cx = (inputFader.rect.left + inputFader.rect.right) / 2;
      inputLock = Fit(RECT{cx - s / 2, faderBottom + 2, cx - s / 2 + s, faderBottom + 2 + s}, bottom);
    }
    inputMeterRect = meterColumn(y, p.meterPreferredWidth);
    if (!IsRectEmpty(&inputMeterRect))
      inputReadout = Fit(RECT{inputMeterRect.left - 8, meterBottom, inputMeterRect.right + 8, bottom}, bottom + 1);
  }
  if (hasFader) {
    if (stripKind == kStripFxSend) outLabel = Fit(RECT{colX + margin, y, colX + margin + colW, y + textH - 4}, bottom);
    fader.rect = faderColumn(y + textH);
    const bool assigned = Project_BusHasOutputAssignment(project, bus) && stripKind != kStripPreview;
    if (!IsRectEmpty(&fader.rect) && (stripKind == kStripMaster || assigned) && !automationMode) {
      const int s = p.buttonHeight - 2;
      const int cx = (fader.rect.left + fader.rect.right) / 2;
      lock = Fit(RECT{cx - s / 2, faderBottom + 2, cx - s / 2 + s, faderBottom + 2 + s}, bottom);
    }
    int meterTop = y;
    if (pairCount) {
      frontLabel = Fit(RECT{colX + margin, y, colX + margin + p.meterPreferredWidth + 8, y + textH - 4}, bottom);
      meterTop = y + textH;
    }
    meterRect = meterColumn(meterTop, p.meterPreferredWidth);
    if (pairCount && automationMode && !IsRectEmpty(&fader.rect))
      readout = RECT{fader.rect.left - 6, faderBottom, fader.rect.right + 6, bottom};
    else if (!IsRectEmpty(&meterRect))
      readout = RECT{std::max(strip.left + 1, static_cast<LONG>(meterRect.left - 12)), meterBottom,
                     std::min(strip.right - 1, static_cast<LONG>(meterRect.right + 12)), bottom};
    if (IsRectEmpty(&meterRect)) readout = RECT{};
  }
  for (int i = 0; i < pairCount; ++i) {
    ChannelPair& pair = pairs[i];
    pair.labelRect = Fit(RECT{colX + margin, y, colX + margin + colW, y + textH - 4}, bottom);
    if (!automationMode) {
      pair.fader.rect = faderColumn(y + textH);
      if (pair.channels == 2 && !IsRectEmpty(&pair.fader.rect)) {
        const int s = p.buttonHeight - 2;
        const int cx = (pair.fader.rect.left + pair.fader.rect.right) / 2;
        pair.lockRect = Fit(RECT{cx - s / 2, faderBottom + 2, cx - s / 2 + s, faderBottom + 2 + s}, bottom);
      }
    }
    const int w = pair.channels == 1 ? p.meterPreferredWidth / 2 : p.meterPreferredWidth;
    pair.meterRect = meterColumn(y + textH, w);
    if (!automationMode && !IsRectEmpty(&pair.meterRect))
      pair.readoutRect = RECT{pair.meterRect.left - 6, meterBottom, pair.meterRect.right + 6, bottom};
  }
  // 5. The pan control in its row.
  if (panRowTop >= 0) {
    const bool feedsSurround = surround && Project_BusFeedsSurroundMaster(project, bus);
    if (feedsSurround && !IsRectEmpty(&meterRect)) {
      const int side = panRowHeight;
      const int cx = (meterRect.left + meterRect.right) / 2;
      int l = std::clamp(cx - side / 2, left, std::max(left, right - side));
      pan = Fit(RECT{l, panRowTop + 1, l + side, panRowTop + 1 + side}, bottom);
    } else if (!IsRectEmpty(&fader.rect)) {
      const int r = IsRectEmpty(&meterRect) ? fader.rect.right : meterRect.right;
      pan = Fit(RECT{left, panRowTop + 1, std::max<int>(r, left + 40), panRowTop + 1 + kTrackbarHeight}, bottom);
      pan.right = std::min<LONG>(pan.right, right);
      const int textHeight = TextHeight(110, L"Center");
      panText = Fit(RECT{pan.left, pan.bottom, pan.right, pan.bottom + textHeight}, bottom);
    }
  }
  pane->MakeStripControls(this);
}

// The mixer's strip of a bus, null without one.
MixerStrip* MixerStrip_Of(QZPROJECT* project, MixerChannel* bus) {
  const ChannelComponentFindArgs find{project, bus, kContextMixerStrip, FALSE};
  return dynamic_cast<MixerStrip*>(Channel_FindComponent(&find));
}
