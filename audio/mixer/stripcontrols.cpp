// A strip's controls and what they change: the fader windows and meters are
// made and placed, their positions map to the bus's values in tenths of a dB,
// and a drag, a key or a click writes through the bus's automation interface
// at the transport position (touching the parameter from a drag's begin to
// its end, so that one gesture is one undo step), moving every other
// selected strip with it.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/hostmixerengine.h"
#include "audio/mixer/busmenus.h"
#include "audio/mixer/mixersettings.h"
#include "audio/mixer/outmix.h"
#include "audio/mixer/outputrouting.h"
#include "audio/mixer/pannerdraw.h"
#include "framework/engineprefs.h"
#include "kernel/ui/qzfader.h"
#include "kernel/ui/qzmeter.h"
#include "model/automation/automation.h"
#include "model/automation/pan.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"
#include "model/services/controlsurfacefeed.h"
#include "skins/skincolours.h"
#include "kernel/vocabulary/changecodes.h"
#include "timeline/view/paint/gainlevels.h"

namespace {

// The value source of the strips' writes.
constexpr int32_t kStripSource = 4;
// Steps handed to QzSlider_DefScrollProc for the pan trackbar, in the same hundredths as its
// range, so a line step moves the pan by 0.01 and a page step by 0.10.
constexpr int kTrackbarLine = 1, kTrackbarPage = 10;
// Pan controls and group arithmetic work in whole hundredths: -100 stands for an automation value
// of -1.0 and 100 for 1.0. Values are divided by 100 again just before they are written.
constexpr int32_t kPanFloor = -100, kPanCeiling = 100;

// Picks the first set bit of 0x1, 0x4 and 0x10, so mask 0x3 gives 0x1 and 0x30 gives 0x10. A mask
// with none of them gives 0, which callers test before they read or write that side.
uint32_t LeftGroupBit(uint32_t mask) {
  for (uint32_t bit : {0x1u, 0x4u, 0x10u})
    if (mask & bit) return bit;
  return 0;
}
// The counterpart for the second channel of a pair: 0x3 gives 0x2 and 0x30 gives 0x20. A mono
// centre mask of 0x4 gives 0, so no right-hand trim is touched for it.
uint32_t RightGroupBit(uint32_t mask) {
  for (uint32_t bit : {0x2u, 0x8u, 0x20u})
    if (mask & bit) return bit;
  return 0;
}

// The trim index of a channel mask: L 0, R 1, Ls 2, Rs 3, C 4, LFE 5.
int32_t TrimIndex(uint32_t mask) {
  // Takes a single channel bit, or one of the pairs 0x3 and 0x30, which resolve to their left
  // member. The mask 0xC has no case and would fall to index 0, so the writers split a mask with
  // LeftGroupBit and RightGroupBit first.
  switch (mask) {
    case 0x1: case 0x3: return 0;
    case 0x2: return 1;
    case 0x4: return 4;
    case 0x8: return 5;
    case 0x10: case 0x30: return 2;
    case 0x20: return 3;
    default: return 0;
  }
}

// This and Gain share kFaderFloor as their lower end, so a gain read from the bus can be compared
// directly with a fader position. The write paths rely on that comparison to skip values that have
// not changed.
int32_t Tenths(double gain) { return GainToTenthsDb(gain, kFaderFloor); }
float Gain(int32_t tenths) { return static_cast<float>(TenthsDbToGain(tenths, kFaderFloor)); }
// Rounds to the nearest hundredth using floor, so negative values round properly too. The float
// 0.29f is slightly under 0.29 and becomes 28.999999, which truncation would turn into 28 but this
// turns into 29; -0.29f gives -29. The tiny extra term keeps values that fall just short of a half
// from rounding down.
int32_t PanUnits(float value) { return static_cast<int32_t>(std::floor(value * 100.0 + 1.5e-8 + 0.5)); }

// A missing thumb reads as 0, which is also a valid position, so a caller that must tell the two
// apart has to test the handle itself.
int32_t FaderPosition(HWND thumb) { return thumb ? int32_t(SendMessageW(thumb, kFaderGetPosition, 0, 0)) : 0; }

// Places the thumbs side by side in the rectangle, or hides them when the strip is hidden or the
// rectangle is empty.
void MoveFader(StripFader& f, const RECT& rect, BOOL show) {
  // Stored even when the fader ends up hidden, because MakeStripControls passes this same
  // rectangle back in when the strip is shown again or the windows are remade.
  f.rect = rect;
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  const bool visible = show && w > 0 && h > 0;
  for (int i = 0; i < 2; ++i) {
    HWND thumb = f.thumbs[i];
    if (!thumb) continue;
    if (!visible) {
      ShowWindow(thumb, SW_HIDE);
      continue;
    }
    // The second thumb takes the remainder, so an odd width loses no pixel: with a width of 41 the
    // first thumb gets 20 and the second starts at 20 and gets 21.
    const int half = f.twoThumbs ? w / 2 : w;
    const int x = rect.left + (i == 0 ? 0 : half);
    // The windows are created without WS_VISIBLE, so SWP_SHOWWINDOW is what first makes them
    // appear. SWP_NOACTIVATE keeps a relayout from pulling the activation to a fader.
    SetWindowPos(thumb, nullptr, x, rect.top, f.twoThumbs ? (i == 0 ? half : w - half) : w, h,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
}

// Leaves rect, maximum and twoThumbs as they were. Clearing made is the signal for
// MakeStripControls to build the windows again, and the kept rectangle lets it place them at once.
void DestroyFader(StripFader& f) {
  for (HWND& thumb : f.thumbs) {
    if (thumb) DestroyWindow(thumb);
    thumb = nullptr;
  }
  f.made = FALSE;
}

// Makes a fader of one or two thumbs with ids from `id`.
void MakeFader(HWND owner, StripFader& f, int id, BOOL two, int32_t maximum) {
  // Whatever the fader held before is destroyed first; otherwise the assignments below would
  // overwrite live handles, and going from two thumbs to one would leave the second window behind.
  DestroyFader(f);
  f.twoThumbs = two;
  f.maximum = maximum;
  for (int i = 0; i < (two ? 2 : 1); ++i) {
    // For a child window the menu argument carries the control id, which OnChildScroll later
    // decodes into strip, fader and side. The 1 by 1 size is a placeholder until MoveFader runs.
    f.thumbs[i] = CreateWindowExW(0, kFaderClassName, L"", WS_CHILD, 0, 0, 1, 1, owner,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id + i)), GetModuleHandleW(nullptr),
                                  nullptr);
    // A thumb that could not be created stays null, and the helpers that loop over the thumbs skip
    // null handles.
    if (!f.thumbs[i]) continue;
    SendMessageW(f.thumbs[i], kFaderSetMinimum, 0, kFaderFloor);
    SendMessageW(f.thumbs[i], kFaderSetMaximum, 0, maximum);
    SendMessageW(f.thumbs[i], kFaderSetDefault, 0, 0);
  }
  f.made = TRUE;
}

// The ids are derived from the strip's index, so they must be rewritten when strips are
// renumbered. With a stale id, a scroll notice would be credited to another strip.
void SetFaderIds(StripFader& f, int id) {
  for (int i = 0; i < 2; ++i)
    if (f.thumbs[i]) SetWindowLongPtrW(f.thumbs[i], GWLP_ID, id + i);
}

void SetFaderValues(StripFader& f, int32_t left, int32_t right) {
  // The position is sent just when it differs from what the thumb shows, so the frequent refreshes
  // do not bother faders that stand still. A one-thumb fader has no second window, and its right
  // value is ignored.
  if (f.thumbs[0] && FaderPosition(f.thumbs[0]) != left) SendMessageW(f.thumbs[0], kFaderSetPosition, TRUE, left);
  if (f.thumbs[1] && FaderPosition(f.thumbs[1]) != right) SendMessageW(f.thumbs[1], kFaderSetPosition, TRUE, right);
}

void EnableFader(StripFader& f, BOOL enabled) {
  for (HWND thumb : f.thumbs)
    if (thumb) SendMessageW(thumb, kFaderEnable, enabled, 0);
}

void SetFaderMaximum(StripFader& f, int32_t maximum) {
  // Kept beside the windows' own limit because OnChildScroll clamps the linked thumb against this
  // field.
  f.maximum = maximum;
  for (HWND thumb : f.thumbs)
    if (thumb) SendMessageW(thumb, kFaderSetMaximum, 0, maximum);
}

// A meter is a block of memory drawn inside the owner window, not a child window of its own. The
// strip owns the result and must release it with FreeMeter; when memory runs out the result is
// null, which the callers test for.
QzMeter* MakeMeter(HWND owner, int id, int channels, int32_t floor) {
  auto* meter = static_cast<QzMeter*>(std::calloc(1, MeterInst_GetSize()));
  if (!meter) return nullptr;
  const RECT none{};
  MeterInst_Init(meter, kMeterVertical | (g_mixerSettings.meterLook & kMeterLookBits), &none, owner, id);
  MeterInst_Message(meter, kMeterSetChannels, 0x10000, channels);
  MeterInst_Message(meter, kMeterSetRange, 0x10000, kMeterDefaultRange);
  // A floor of 1 or less counts as not set and selects the default range.
  MeterInst_Message(meter, kMeterSetFloor, 0, floor > 1 ? floor : kMeterDefaultFloor);
  MeterInst_Message(meter, kMeterDefaults, 0, 0);
  Skin_ApplyMeterColors(meter);  // the colour scheme's ranges and texts while it is on
  return meter;
}

void FreeMeter(QzMeter*& meter) {
  if (!meter) return;
  // Deinit must come before the memory is released, since it works on the instance. The pointer is
  // taken by reference and cleared, so a second call does nothing and MakeStripControls sees that
  // a meter is needed.
  MeterInst_Deinit(meter);
  std::free(meter);
  meter = nullptr;
}

void MoveMeter(QzMeter* meter, const RECT& rect) {
  if (meter) MeterInst_Move(meter, &rect);
}

int PanCallback(QzPan* pan, int32_t id, void* data, int code, int32_t value);
void TrackbarCallback(QzSlider* slider, int32_t id, void* data, int code, int32_t position);
void PanDraw(QzPan* pan, HDC dc, const RECT* area, void* data);

}  // namespace

// Finds the bus's row afresh on every call and gives its automation interface. Preview strips,
// strips without a bus and buses without a row yield null, so callers must test the result before
// use.
CAutomationInterface* OutMix::AutomationOf(MixerStrip* strip) const {
  if (!strip || !strip->bus || strip->stripKind == kStripPreview) return nullptr;
  const ChannelComponentFindArgs find{project, strip->bus, kContextBusTrack, TRUE};
  auto* row = static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
  return row ? row->automation : nullptr;
}

int32_t OutMix::BusAutomationState(MixerStrip* strip) const {
  CAutomationInterface* automation = AutomationOf(strip);
  // No interface counts as automation off, so such strips are not treated as being in read mode.
  return automation ? automation->GetAutomationMode() : kAutomationOff;
}

// ---- making the controls ----

void OutMix::MakeStripControls(MixerStrip* strip) {
  if (!strip || !window) return;
  // Each strip owns a block of kFaderIdStride ids: offsets 0 and 1 are the main fader's thumbs, 2
  // and 3 the input fader's, and from 4 on come two per channel pair. The right thumb of pair 1 is
  // therefore offset 7. OnChildScroll undoes this, so the two must change together.
  const int id = kFaderIdBase + strip->index * kFaderIdStride;
  const BOOL shown = IsShown(strip);
  const BOOL active = IsActive(strip);
  const bool readMode = BusAutomationState(strip) == kAutomationRead;
  bool madeFaders = false;
  if (strip->stripKind != kStripNoOutput) {
    const BOOL assigned = strip->stripKind != kStripPreview && Project_BusHasOutputAssignment(project, strip->bus);
    // Two thumbs edit separate left and right trims. In automation mode the fader edits the one
    // volume parameter, which has no sides, so a single thumb is made.
    const BOOL two = assigned && !strip->automationMode;
    // The assignment is compared as well as the thumb count, because in automation mode the count
    // is one either way and a changed assignment would otherwise go unnoticed.
    const bool remade = !strip->fader.made || strip->fader.twoThumbs != two ||
                        ((strip->flags & kStripFaderAssigned) != 0) != (assigned != FALSE);
    if (remade) {
      MakeFader(window, strip->fader, id, two, strip->automationMode ? kFaderMaxAutomation : kFaderMaxTrim);
      madeFaders = true;
      strip->flags |= kStripNeedsLayout;
      if (strip->automationMode) strip->flags |= kStripFaderAutomation;
      else strip->flags &= ~kStripFaderAutomation;
      if (assigned) strip->flags |= kStripFaderAssigned;
      else strip->flags &= ~kStripFaderAssigned;
    } else {
      SetFaderIds(strip->fader, id);
    }
    // In read mode the recorded automation drives the volume, so its fader is disabled. A fader
    // that shows trims stays usable, as the trims are not what is being played back.
    EnableFader(strip->fader, active && !(strip->automationMode && readMode));
    MoveFader(strip->fader, strip->fader.rect, shown);
    if (!strip->meter) {
      strip->meter = MakeMeter(window, id, strip->MeterChannels(), meterRange);
    } else {
      // An existing meter is kept but refreshed, since the strip's index and its number of
      // channels may both have changed since it was made.
      MeterInst_SetId(strip->meter, id);
      MeterInst_Message(strip->meter, kMeterSetChannels, 0x10000, strip->MeterChannels());
    }
    MoveMeter(strip->meter, strip->meterRect);
    if (strip->meter) MeterInst_Message(strip->meter, kMeterEnable, active, 0);
  }
  // The pan control: surround for a bus that feeds the 5.1 master, the
  // stereo trackbar for one that bypasses it, none otherwise.
  const bool feeds = Project_BusFeedsSurroundMaster(project, strip->bus) != FALSE;
  const bool bypasses = Project_BusBypassesSurroundMaster(project, strip->bus) != FALSE;
  if (!feeds && strip->surroundPan) {
    PanInst_Deinit(strip->surroundPan);
    std::free(strip->surroundPan);
    strip->surroundPan = nullptr;
  }
  if (!bypasses && strip->panTrackbar) {
    FaderInst_Deinit(strip->panTrackbar);
    std::free(strip->panTrackbar);
    strip->panTrackbar = nullptr;
  }
  if (feeds) {
    if (!strip->surroundPan) {
      strip->surroundPan = static_cast<QzPan*>(std::calloc(1, PanInst_GetSize()));
      if (strip->surroundPan) {
        // The control gets the strip's index as its id and the pane as its data. PanCallback uses
        // both to find the strip again, while the draw procedure below is given the strip itself.
        PanInst_Init(strip->surroundPan, 0, &strip->pan, window, strip->index, &PanCallback, this);
        PanInst_SetDrawProc(strip->surroundPan, &PanDraw, strip);
        PanInst_Message(strip->surroundPan, kPanMsgSetLayout, 0,
                        ChannelMask_ToSpeakerMask(ChannelMask_ForOutputCount(Project_GetOutputChannelCount(project))));
        // These must follow the assignment of surroundPan, because both return at once while that
        // pointer is null.
        UpdateSurroundPan(strip, FALSE);
        UpdateFilmPanFlag(strip);
      }
    }
    if (strip->surroundPan) {
      // Done for new and existing controls alike: an old control must learn the strip's current
      // index, or PanCallback would look up the wrong strip and drop the notice.
      PanInst_SetId(strip->surroundPan, strip->index);
      PanInst_Move(strip->surroundPan, &strip->pan);
    }
  } else if (bypasses) {
    if (!strip->panTrackbar) {
      strip->panTrackbar = static_cast<QzSlider*>(std::calloc(1, sizeof(QzSlider)));
      if (strip->panTrackbar) {
        TrackbarInst_Init(strip->panTrackbar, 0, &strip->pan, window, strip->index, &TrackbarCallback, this);
        QzSlider_Message(strip->panTrackbar, kSliderMsgSetMinimum, 0, kPanFloor);
        QzSlider_Message(strip->panTrackbar, kSliderMsgSetMaximum, 0, kPanCeiling);
        QzSlider_Message(strip->panTrackbar, kSliderMsgSetDefault, 0, 0);
        QzSlider_Message(strip->panTrackbar, kSliderMsgSetCentred, 0, 1);
        UpdatePanTrackbar(strip);
      }
    }
    if (strip->panTrackbar) {
      QzSlider_SetId(strip->panTrackbar, strip->index);
      QzSlider_Move(strip->panTrackbar, &strip->pan);
      QzSlider_Message(strip->panTrackbar, kSliderMsgEnable, active && !(strip->automationMode && readMode), 0);
    }
  }
  // The input section of an assignable effect.
  if (strip->stripKind == kStripFxSend) {
    const BOOL two = !strip->automationMode;
    // A mode change alters the thumb count here too, so the input fader is rebuilt instead of
    // adjusted; otherwise just its ids are brought up to date.
    if (!strip->inputFader.made || strip->inputFader.twoThumbs != two) {
      MakeFader(window, strip->inputFader, id + 2, two, kFaderMaxTrim);
      madeFaders = true;
      if (strip->automationMode) strip->flags |= kStripInputAutomation;
      else strip->flags &= ~kStripInputAutomation;
    } else {
      SetFaderIds(strip->inputFader, id + 2);
    }
    // Read mode is not considered, because input levels are written straight to the bus and not
    // through its automation.
    EnableFader(strip->inputFader, active);
    MoveFader(strip->inputFader, strip->inputFader.rect, shown && showFxFaders);
    if (!strip->inputMeter) strip->inputMeter = MakeMeter(window, id + 2, 2, meterRange);
    MoveMeter(strip->inputMeter, strip->inputMeterRect);
  }
  // The channel pairs of a surround master.
  for (int i = 0; i < strip->pairCount; ++i) {
    ChannelPair& pair = strip->pairs[i];
    if (!pair.fader.made) {
      MakeFader(window, pair.fader, id + 4 + 2 * i, pair.channels == 2, kFaderMaxTrim);
      madeFaders = true;
    } else {
      SetFaderIds(pair.fader, id + 4 + 2 * i);
    }
    EnableFader(pair.fader, active);
    // The pair faders edit trims, so they are hidden while the strip shows automation. Their
    // windows and rectangles are kept for the way back.
    MoveFader(pair.fader, pair.fader.rect, shown && !strip->automationMode);
    if (!pair.meter) pair.meter = MakeMeter(window, id + 4 + 2 * i, pair.channels, meterRange);
    MoveMeter(pair.meter, pair.meterRect);
  }
  // New windows start at a default position, so the bus's values are put on them now that the
  // whole set exists.
  UpdateFaderPositions(strip);
  // Done when fader windows were actually created, since the list of controls is unchanged when
  // existing ones were just moved.
  if (madeFaders) FindSkinnedControls();
}

void OutMix::DestroyStripControls(MixerStrip* strip) {
  if (!strip) return;
  DestroyFader(strip->fader);
  DestroyFader(strip->inputFader);
  FreeMeter(strip->meter);
  FreeMeter(strip->inputMeter);
  // Runs over the full array rather than pairCount, so controls left in slots beyond the current
  // count are released too. Empty slots pass through the helpers harmlessly.
  for (int i = 0; i < kMaxChannelPairs; ++i) {
    DestroyFader(strip->pairs[i].fader);
    FreeMeter(strip->pairs[i].meter);
  }
  if (strip->surroundPan) {
    PanInst_Deinit(strip->surroundPan);
    std::free(strip->surroundPan);
    strip->surroundPan = nullptr;
  }
  if (strip->panTrackbar) {
    FaderInst_Deinit(strip->panTrackbar);
    std::free(strip->panTrackbar);
    strip->panTrackbar = nullptr;
  }
  // Comes last, so that the search no longer meets the windows destroyed above.
  FindSkinnedControls();
}

// ---- values ----

float OutMix::GetStripVolume(MixerStrip* strip, BOOL trim, uint32_t mask) {
  if (!strip) return 0.0f;
  if (strip->stripKind == kStripPreview) {
    QzMixerEngine* engine = HostMixer_GetEngine();
    // With no engine running the preview strip reads as full level, 1.0, instead of silence.
    return engine ? static_cast<float>(engine->GetPreviewLevel()) : 1.0f;
  }
  CAutomationInterface* automation = AutomationOf(strip);
  if (!automation) return 0.0f;
  if (!trim) return automation->GetValueAtCursor(kParamVolume, 0);
  return automation->GetValue(kParamVolumeTrim, TrimIndex(mask));
}

// A trim mask may name both sides: 0x3 writes the same gain to indexes 0 and 1, while 0x10 writes
// index 2 alone.
void OutMix::SetStripVolume(MixerStrip* strip, float gain, BOOL trim, uint32_t mask) {
  if (!strip) return;
  if (strip->stripKind == kStripPreview) {
    HostMixerEngine_SetPreviewLevel(gain);
    g_enginePrefs.defaultPreviewLevel = gain;
    // The preview level does not go through an automation interface, so the control surface has to
    // be told of the change from here.
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskVolume | 0x800, strip->bus);
    return;
  }
  CAutomationInterface* automation = AutomationOf(strip);
  if (!automation) return;
  // Raised for the span of the pane's own write. The early returns stand above it; a return added
  // between this and the decrement would leave the count raised for good.
  ++writing;
  if (!trim) {
    automation->SetValueAtCursor(kParamVolume, 0, kStripSource, gain, TRUE);
  } else {
    if (const uint32_t bit = LeftGroupBit(mask)) automation->SetValueAtCursor(kParamVolumeTrim, TrimIndex(bit), kStripSource, gain, TRUE);
    if (const uint32_t bit = RightGroupBit(mask)) automation->SetValueAtCursor(kParamVolumeTrim, TrimIndex(bit), kStripSource, gain, TRUE);
  }
  --writing;
}

float OutMix::GetInputLevel(MixerStrip* strip, int channel) {
  if (!strip || !strip->bus) return 0.0f;
  // Channels are counted from 1 by the callers and from 0 by the bus: 2 reads index 1, and other
  // numbers read index 0.
  return static_cast<float>(strip->bus->GetInputLevel(channel == 2 ? 1 : 0));
}

void OutMix::SetInputLevel(MixerStrip* strip, float gain, int channel) {
  if (!strip || !strip->bus) return;
  ++writing;
  Bus_SetInputLevel(project, strip->bus, gain, channel, FALSE);
  --writing;
}

// Reads the bus and sets the thumbs, the reverse of the notify methods. It writes nothing back to
// the bus, so it is also used to show the other strips of a group after they have been moved.
void OutMix::UpdateFaderPositions(MixerStrip* strip) {
  if (!strip || !window) return;
  if (strip->fader.made) {
    int32_t l = 0, r = 0;
    // One thumb means one value for both sides: the volume in automation mode, otherwise the left
    // trim.
    if (strip->automationMode || !strip->fader.twoThumbs) {
      l = r = Tenths(GetStripVolume(strip, !strip->automationMode, 0x1));
    } else {
      l = Tenths(GetStripVolume(strip, TRUE, 0x1));
      r = Tenths(GetStripVolume(strip, TRUE, 0x2));
    }
    SetFaderValues(strip->fader, l, r);
  }
  for (int i = 0; i < strip->pairCount; ++i) {
    ChannelPair& pair = strip->pairs[i];
    if (!pair.fader.made) continue;
    const uint32_t lb = LeftGroupBit(pair.mask), rb = RightGroupBit(pair.mask);
    // A pair may hold a single channel. Mask 0x4 has just a left bit and reads index 4; the right
    // value then copies the left.
    const int32_t l = Tenths(GetStripVolume(strip, TRUE, lb ? lb : rb));
    const int32_t r = rb && lb ? Tenths(GetStripVolume(strip, TRUE, rb)) : l;
    SetFaderValues(pair.fader, l, r);
  }
  if (strip->inputFader.made) {
    const int32_t l = Tenths(GetInputLevel(strip, 1)), r = Tenths(GetInputLevel(strip, 2));
    SetFaderValues(strip->inputFader, l, strip->inputFader.twoThumbs ? r : l);
  }
  RedrawPart(strip->readout);
  RedrawPart(strip->inputReadout);
}

// ---- fader notices ----

LRESULT OutMix::OnChildScroll(UINT message, WPARAM wParam, LPARAM lParam) {
  // Turns a thumb's scroll message into a call for the right strip and fader. It moves the thumb,
  // carries a linked second thumb along, then passes on both positions and a bit mask of the sides
  // that moved.
  HWND thumb = reinterpret_cast<HWND>(lParam);
  if (message != WM_VSCROLL || !thumb) return 0;
  const int id = GetDlgCtrlID(thumb) - kFaderIdBase;
  if (id < 0) return 0;
  MixerStrip* strip = StripAt(id / kFaderIdStride);
  // The place inside the strip's block of ids. For example 7 is the right thumb of pair 1, as (7 -
  // 4) / 2 is 1 and (7 - 4) % 2 is 1.
  const int which = id % kFaderIdStride;
  if (!strip) return 0;
  StripFader* f = which < 2 ? &strip->fader : which < 4 ? &strip->inputFader : &strip->pairs[(which - 4) / 2].fader;
  const int pair = which >= 4 ? (which - 4) / 2 : -1;
  // Rejects a notice from a slot beyond the current pairs before the pair is used below.
  if (pair >= strip->pairCount) return 0;
  const int side = which < 4 ? which % 2 : (which - 4) % 2;
  const int code = LOWORD(wParam);
  // Must be read before Fader_DefScrollProc moves the thumb, because the difference between the
  // two positions is what a linked thumb follows. Begin and end notices move nothing, so both
  // values are equal for them.
  const int32_t before = FaderPosition(thumb);
  const int32_t now = code == kFaderEnd || code == kFaderBegin ? before : Fader_DefScrollProc(message, wParam, lParam, 1, 10);
  // Bit 1 stands for the left side and bit 2 for the right. A fader with one thumb keeps 3, as its
  // value counts for both.
  uint32_t moved = 3;
  BOOL locked = TRUE;
  if (which < 2) locked = strip->channelsUnlocked ? FALSE : TRUE;
  else if (which < 4) locked = (strip->state[kStripStateWord] & kStateInputUnlocked) ? FALSE : TRUE;
  else locked = strip->pairs[pair].locked;
  if (f->twoThumbs) {
    if (locked && now != before) {
      HWND other = f->thumbs[1 - side];
      // The linked thumb moves by the same distance, which keeps the balance: left going from -60
      // to -30 takes a right thumb at -100 to -70. At either end of the range the clamp stops it
      // and the distance between the two shrinks.
      const int32_t moveTo = std::clamp(FaderPosition(other) + (now - before), kFaderFloor, f->maximum);
      SendMessageW(other, kFaderSetPosition, TRUE, moveTo);
    }
    moved = locked ? 3u : (side == 0 ? 1u : 2u);
  }
  const int32_t left = FaderPosition(f->thumbs[0]);
  const int32_t right = f->thumbs[1] ? FaderPosition(f->thumbs[1]) : left;
  if (which >= 2 && which < 4) OnInputFaderNotify(strip, code, left, right, moved);
  else OnFaderNotify(strip, pair, code, left, right, moved);
  return 0;
}

namespace {

// The strip's touch of its fader parameters: automation volume, or the trim
// channels of a mask.
void TouchFader(CAutomationInterface* automation, const MixerStrip* strip, int pair, BOOL on) {
  if (!automation) return;
  // A pair of -1 means the strip's main fader, which alone switches between volume and trims; the
  // pair faders are trims in both modes.
  if (strip->automationMode && pair < 0) {
    automation->TouchAtCursor(kParamVolume, 0, kStripSource, on, FALSE);
    return;
  }
  // The same mask selects the channels for touch and release, so each parameter touched at the
  // begin is released at the end. A mask of 0xC covers indexes 4 and 5, and 0x4 covers index 4
  // alone.
  const uint32_t mask = pair < 0 ? 0x3 : strip->pairs[pair].mask;
  if (const uint32_t l = LeftGroupBit(mask)) automation->TouchAtCursor(kParamVolumeTrim, TrimIndex(l), kStripSource, on, FALSE);
  if (const uint32_t r = RightGroupBit(mask)) automation->TouchAtCursor(kParamVolumeTrim, TrimIndex(r), kStripSource, on, FALSE);
}

}  // namespace

// Applies a main or pair fader's notice to its strip and, for the main fader of a selected strip,
// to the other selected strips. A drag arrives as begin, moves and end, while a direct set arrives
// as one notice that does the work of all three.
void OutMix::OnFaderNotify(MixerStrip* strip, int pair, int code, int32_t left, int32_t right, uint32_t moved) {
  if (!strip || !strip->bus || strip->stripKind == kStripInputBus) return;
  CAutomationInterface* automation = AutomationOf(strip);
  // Paired with EndGroupEdit at the bottom. The code between has no early return, so the bracket
  // is closed on every path.
  if (automation) automation->BeginGroupEdit();
  const int32_t maximum = strip->automationMode && pair < 0 ? kFaderMaxAutomation : kFaderMaxTrim;
  left = std::clamp(left, kFaderFloor, maximum);
  right = std::clamp(right, kFaderFloor, maximum);
  auto apply = [&](MixerStrip* s, int p, int32_t l, int32_t r, uint32_t sides) {
    if (s->automationMode && p < 0) {
      const float gain = Gain(l);
      // Gains below the range also read as kFaderFloor, so comparing tenths alone would find
      // nothing to do at the bottom. The second test still lets the write through when the stored
      // gain is not exactly 0.
      if (Tenths(GetStripVolume(s, FALSE, 0x1)) != l || (l <= kFaderFloor && GetStripVolume(s, FALSE, 0x1) != 0.0f))
        SetStripVolume(s, gain, FALSE, 0x1);
      return;
    }
    const uint32_t mask = p < 0 ? 0x3 : s->pairs[p].mask;
    const uint32_t lb = LeftGroupBit(mask), rb = RightGroupBit(mask);
    if (p >= 0 && s->pairs[p].channels == 1) {
      // The lone channel may sit on the left or the right bit. Either way its value arrives as l,
      // since a one-thumb fader reports the same position twice.
      const uint32_t bit = lb ? lb : rb;
      if (Tenths(GetStripVolume(s, TRUE, bit)) != l) SetStripVolume(s, Gain(l), TRUE, bit);
      return;
    }
    // A side is written when it was moved and its value differs in tenths. An unlocked drag of one
    // thumb thus leaves the other channel's parameter alone.
    if ((sides & 1) && lb && Tenths(GetStripVolume(s, TRUE, lb)) != l) SetStripVolume(s, Gain(l), TRUE, lb);
    if ((sides & 2) && rb && Tenths(GetStripVolume(s, TRUE, rb)) != r) SetStripVolume(s, Gain(r), TRUE, rb);
  };
  // Notes where every selected strip stands before anything is written. It must therefore run
  // before apply, or the dragged strip's own move would be missing from the differences.
  auto startGroup = [&](bool withTouches) {
    group = {};
    if (!strip->Selected() || strip->stripKind == kStripPreview) return;
    group.running = TRUE;
    group.moved = moved;
    for (MixerStrip* s : strips) {
      if (!s->Selected() || s->stripKind == kStripPreview || s->stripKind == kStripInputBus) continue;
      // Taken for the dragged strip as well, before it is skipped as a member, because group.left
      // and group.right are copied from it below.
      s->refLeft = Tenths(GetStripVolume(s, !s->automationMode, 0x1));
      s->refRight = s->automationMode ? s->refLeft : Tenths(GetStripVolume(s, TRUE, 0x2));
      if (s == strip) continue;
      group.members.push_back(s);
      if (withTouches) TouchFader(AutomationOf(s), s, -1, TRUE);
    }
    group.left = strip->refLeft;
    group.right = strip->refRight;
  };
  auto moveGroup = [&]() {
    // Pair faders move their own strip alone, as other strips need not have the same pairs.
    if (!group.running || pair >= 0) return;
    for (MixerStrip* s : group.members) {
      const int32_t top = s->automationMode ? kFaderMaxAutomation : kFaderMaxTrim;
      int32_t l = s->refLeft, r = s->refRight;
      // Measured from the start of the drag and not from the last notice. A member that ran into
      // its limit regains its old distance when the drag turns back: from a start 50 below the
      // top, 80 up stops at the top, and back to 30 up puts it 20 below.
      const int32_t dl = left - group.left, dr = right - group.right;
      if (s->channelsUnlocked) {
        if (moved & 1) l += dl;
        if (moved & 2) r += dr;
      } else {
        // A member with linked channels gets one shift for both: the average of the sides that
        // moved. With dl 20 and dr 10 that is 15; with just the left moved it is 20. A one-sided
        // shift is thus not halved.
        const int sides = ((moved & 1) ? 1 : 0) + ((moved & 2) ? 1 : 0);
        const int32_t average = sides ? ((moved & 1 ? dl : 0) + (moved & 2 ? dr : 0)) / sides : 0;
        l += average;
        r += average;
      }
      l = std::clamp(l, kFaderFloor, top);
      r = std::clamp(r, kFaderFloor, top);
      apply(s, -1, l, s->automationMode ? l : r, 3);
      UpdateFaderPositions(s);
    }
  };
  auto endGroup = [&](bool withTouches) {
    if (!group.running) return;
    if (withTouches)
      for (MixerStrip* s : group.members) TouchFader(AutomationOf(s), s, -1, FALSE);
    group = {};
  };
  switch (code) {
    case kFaderBegin:
      TouchFader(automation, strip, pair, TRUE);
      if (!group.running) startGroup(true);
      break;
    // A single set without a begin or an end, so the group is opened and closed around it and no
    // touches are made.
    case kFaderThumbSet:
      startGroup(false);
      apply(strip, pair, left, right, moved);
      moveGroup();
      endGroup(false);
      break;
    // Releases the dragged strip's parameters first, then those of the members; endGroup also
    // clears the group so that the next drag takes new starting values.
    case kFaderEnd:
      TouchFader(automation, strip, pair, FALSE);
      endGroup(true);
      break;
    default:
      apply(strip, pair, left, right, moved);
      moveGroup();
      break;
  }
  if (automation) automation->EndGroupEdit(FALSE);
  if (code != kFaderBegin && code != kFaderEnd) {
    // A strip that is not selected edits alone: its value moved, its thumbs show it.
    RedrawPart(pair < 0 ? strip->readout : strip->pairs[pair].readoutRect);
  }
}

// Input levels have no automation interface to touch or group, so this method records an undo step
// itself before the first change and then writes to the buses directly.
void OutMix::OnInputFaderNotify(MixerStrip* strip, int code, int32_t left, int32_t right, uint32_t moved) {
  if (!strip || strip->stripKind != kStripFxSend) return;
  left = std::clamp(left, kFaderFloor, kFaderMaxTrim);
  right = std::clamp(right, kFaderFloor, kFaderMaxTrim);
  auto apply = [&](MixerStrip* s, int32_t l, int32_t r, uint32_t sides) {
    if ((sides & 1) && Tenths(GetInputLevel(s, 1)) != l) SetInputLevel(s, Gain(l), 1);
    if ((sides & 2) && Tenths(GetInputLevel(s, 2)) != r) SetInputLevel(s, Gain(r), 2);
  };
  if (code == kFaderBegin || code == kFaderThumbSet) {
    // One undo step for the input levels of the drag's strips.
    std::vector<MixerChannel*> recorded{strip->bus};
    if (!group.running && strip->Selected()) {
      group = {};
      group.running = TRUE;
      group.input = TRUE;
      group.moved = moved;
      for (MixerStrip* s : strips) {
        if (!s->Selected() || s->stripKind != kStripFxSend) continue;
        s->refLeft = Tenths(GetInputLevel(s, 1));
        s->refRight = Tenths(GetInputLevel(s, 2));
        if (s != strip) {
          group.members.push_back(s);
          recorded.push_back(s->bus);
        }
      }
      group.left = strip->refLeft;
      group.right = strip->refRight;
    }
    // Must come before any level is written, so that the old levels are the ones recorded. The
    // list holds the dragged strip's bus and those of the members, which makes the whole gesture
    // one step.
    Bus_RecordInputLevelsForUndo(project, strip->bus, recorded.data(), static_cast<int32_t>(recorded.size()));
  }
  if (code != kFaderEnd && code != kFaderBegin) {
    apply(strip, left, right, moved);
    // The input flag keeps a running group of main faders from being moved by an input fader,
    // since both kinds share the one group record.
    if (group.running && group.input)
      for (MixerStrip* s : group.members) {
        const bool unlocked = (s->state[kStripStateWord] & kStateInputUnlocked) != 0;
        const int32_t dl = left - group.left, dr = right - group.right;
        int32_t l = s->refLeft, r = s->refRight;
        if (unlocked) {
          if (moved & 1) l += dl;
          if (moved & 2) r += dr;
        } else {
          const int sides = ((moved & 1) ? 1 : 0) + ((moved & 2) ? 1 : 0);
          // As with the main faders, linked inputs take the average of the moved sides: 30 on the
          // left and 10 on the right shift both by 20.
          const int32_t average = sides ? ((moved & 1 ? dl : 0) + (moved & 2 ? dr : 0)) / sides : 0;
          l += average;
          r += average;
        }
        apply(s, std::clamp(l, kFaderFloor, kFaderMaxTrim), std::clamp(r, kFaderFloor, kFaderMaxTrim), 3);
        UpdateFaderPositions(s);
      }
    RedrawPart(strip->inputReadout);
  }
  if (code == kFaderEnd || code == kFaderThumbSet) group = {};
}

// ---- pans ----

void OutMix::UpdatePanTrackbar(MixerStrip* strip) {
  if (!strip || !strip->panTrackbar) return;
  CAutomationInterface* automation = AutomationOf(strip);
  if (!automation) return;
  const float x = automation->GetValueAtCursor(strip->automationMode ? kParamPan : kParamPanTrim, 0);
  QzSlider_Message(strip->panTrackbar, kSliderMsgSetPosition, TRUE, PanUnits(x));
  RedrawPart(strip->panText);
}

// Puts the bus's pan on the surround control. With keepMode TRUE just the position and speakers
// are refreshed, which suits playback and group moves; FALSE also sets whether the control is
// automated and enabled.
void OutMix::UpdateSurroundPan(MixerStrip* strip, BOOL keepMode) {
  if (!strip || !strip->surroundPan) return;
  CAutomationInterface* automation = AutomationOf(strip);
  if (!automation) return;
  const BOOL automated = Bus_IsControlAutomated(strip->bus, 3);
  QzPanPosition p{};
  p.x = automation->GetValueAtCursor(automated ? kParamPan : kParamPanTrim, 0);
  p.y = automation->GetValueAtCursor(automated ? kParamSurroundFrontBack : kParamSurroundFrontBackTrim, 0);
  p.word = -1;
  p.speakers = ChannelMask_ToSpeakerMask(Bus_GetSurroundChannelMask(strip->bus));
  PanInst_Message(strip->surroundPan, kPanMsgSetPosition, 0, reinterpret_cast<LPARAM>(&p));
  if (!keepMode) {
    PanInst_Message(strip->surroundPan, kPanMsgSetAutomation, 0, automated);
    // Disabled just when both hold: the pan is automated and the bus is in read mode. A trim pan
    // can still be edited during playback.
    PanInst_Message(strip->surroundPan, kPanMsgSetEnabled, 0,
                    !(automated && automation->GetAutomationMode() == kAutomationRead));
  }
  RedrawPart(strip->pan);
}

void OutMix::UpdateFilmPanFlag(MixerStrip* strip) {
  if (!strip || strip->panTrackbar || !strip->surroundPan || Track_IsLfeOnly(strip->bus)) return;
  PanInst_Message(strip->surroundPan, kPanMsgSetFilm, 0, strip->bus->Controls().panType == 5);
  RedrawPart(strip->pan);
}

namespace {

int PanCallback(QzPan* pan, int32_t id, void* data, int code, int32_t value) {
  auto* pane = static_cast<OutMix*>(data);
  MixerStrip* strip = pane ? pane->StripAt(id) : nullptr;
  // The id is merely an index, so the strip found must also own the control that called. This
  // drops notices that arrive while the ids and the strips do not match.
  if (!strip || strip->surroundPan != pan) return 0;
  if (code == kPanCodeKey) return 0;
  if (code == kPanCodeSpeakers) {
    const uint32_t old = Bus_GetSurroundChannelMask(strip->bus);
    // The LFE bit 0x8 is taken over from the old mask, so choosing speakers in the panner does not
    // clear it. An old mask of 0x3F with new speakers of 0x3 gives 0xB.
    Bus_SetSurroundChannelMask(pane->project, strip->bus, (old & 0x8) | ChannelMask_FromSpeakerMask(uint32_t(value)));
    return 1;
  }
  pane->OnSurroundPanNotify(strip, code, FALSE);
  return 1;
}

void TrackbarCallback(QzSlider* slider, int32_t id, void* data, int code, int32_t position) {
  auto* pane = static_cast<OutMix*>(data);
  MixerStrip* strip = pane ? pane->StripAt(id) : nullptr;
  if (!strip || strip->panTrackbar != slider) return;
  pane->OnPanTrackbarNotify(strip, code, position);
}

void PanDraw(QzPan* pan, HDC dc, const RECT* area, void* data) {
  auto* strip = static_cast<MixerStrip*>(data);
  if (!strip || !strip->bus) return;
  // Position comes from the control itself, so the picture follows the pointer, while centre, pan
  // type and channels come from the bus.
  SurroundPanner_DrawSpeakerGains(dc, area, pan->x, pan->y, strip->bus->GetPan().center, strip->bus->Controls().panType,
                                  Bus_GetSurroundChannelMask(strip->bus), FALSE);
}

}  // namespace

// Handles both a drag with begin and end and a lone key step or click. The strip's value is
// written from the control's new position, and the other selected strips follow by the same
// distance in hundredths.
void OutMix::OnPanTrackbarNotify(MixerStrip* strip, int code, int32_t position) {
  CAutomationInterface* automation = AutomationOf(strip);
  if (!automation) return;
  const int32_t type = strip->automationMode ? kParamPan : kParamPanTrim;
  automation->BeginGroupEdit();
  ++writing;
  if (code == kSliderCodeBegin) automation->TouchAtCursor(type, 0, kStripSource, TRUE, FALSE);
  if (code == kSliderCodeEnd) automation->TouchAtCursor(type, 0, kStripSource, FALSE, FALSE);
  // Opens a group on a begin and also on a lone step that had none. Tracking and end notices do
  // not open one, because the starting values must be read before the first change.
  if (!groupPan.running && code != kSliderCodeTrack && code != kSliderCodeEnd) {
    groupPan = {};
    if (strip->Selected() && strip->stripKind != kStripPreview) {
      groupPan.running = TRUE;
      groupPan.x = PanUnits(automation->GetValueAtCursor(type, 0));
      for (MixerStrip* s : strips) {
        if (s == strip || !s->Selected() || s->stripKind == kStripPreview) continue;
        CAutomationInterface* other = AutomationOf(s);
        if (!other) continue;
        // Each strip uses the pan or the pan trim by its own mode, so a group may mix the two; the
        // differences are applied in hundredths either way.
        s->refPanX = PanUnits(other->GetValueAtCursor(s->automationMode ? kParamPan : kParamPanTrim, 0));
        groupPan.members.push_back(s);
        if (code == kSliderCodeBegin) other->TouchAtCursor(s->automationMode ? kParamPan : kParamPanTrim, 0, kStripSource, TRUE, FALSE);
      }
    }
  }
  if (code != kSliderCodeEnd && code != kSliderCodeBegin) {
    const int32_t now = QzSlider_DefScrollProc(strip->panTrackbar, code, position, kTrackbarLine, kTrackbarPage);
    automation->SetValueAtCursor(type, 0, kStripSource, now / 100.0f, TRUE);
    if (groupPan.running)
      for (MixerStrip* s : groupPan.members) {
        CAutomationInterface* other = AutomationOf(s);
        // Like the fader groups, this counts from the start: a member that began at 90 while the
        // dragged pan goes from 10 to 30 would reach 110 and is held at 100.
        const int32_t x = std::clamp(s->refPanX + (now - groupPan.x), kPanFloor, kPanCeiling);
        if (other) other->SetValueAtCursor(s->automationMode ? kParamPan : kParamPanTrim, 0, kStripSource, x / 100.0f, TRUE);
        UpdatePanTrackbar(s);
      }
    RedrawPart(strip->pan);
    RedrawPart(strip->panText);
  }
  // An end closes the group, and so does a lone step right after its write. Without that, the next
  // key press would reuse the old starting values.
  if (code != kSliderCodeTrack && code != kSliderCodeBegin && groupPan.running) {
    for (MixerStrip* s : groupPan.members)
      if (CAutomationInterface* other = AutomationOf(s))
        other->TouchAtCursor(s->automationMode ? kParamPan : kParamPanTrim, 0, kStripSource, FALSE, FALSE);
    groupPan = {};
  }
  --writing;
  automation->EndGroupEdit(FALSE);
}

// The two-axis version of the trackbar's handler: left-right and front-back are touched, written
// and released together. With quiet TRUE the strip's own parameters are left alone and just the
// members of a running group are moved.
void OutMix::OnSurroundPanNotify(MixerStrip* strip, int code, BOOL quiet) {
  CAutomationInterface* automation = AutomationOf(strip);
  if (!automation || !strip->surroundPan) return;
  const BOOL automated = Bus_IsControlAutomated(strip->bus, 3);
  const int32_t typeX = automated ? kParamPan : kParamPanTrim;
  const int32_t typeY = automated ? kParamSurroundFrontBack : kParamSurroundFrontBackTrim;
  automation->BeginGroupEdit();
  ++writing;
  if (!quiet && code == kPanCodeBegin) {
    automation->TouchAtCursor(typeX, 0, kStripSource, TRUE, FALSE);
    automation->TouchAtCursor(typeY, 0, kStripSource, TRUE, FALSE);
  }
  if (!quiet && code == kPanCodeEnd) {
    automation->TouchAtCursor(typeX, 0, kStripSource, FALSE, FALSE);
    automation->TouchAtCursor(typeY, 0, kStripSource, FALSE, FALSE);
  }
  QzPanPosition p{};
  PanInst_Message(strip->surroundPan, kPanMsgGetPosition, 0, reinterpret_cast<LPARAM>(&p));
  if (code == kPanCodeBegin && !groupPan.running) {
    groupPan = {};
    if (strip->Selected()) {
      groupPan.running = TRUE;
      groupPan.surround = TRUE;
      groupPan.x = PanUnits(p.x);
      groupPan.y = PanUnits(p.y);
      for (MixerStrip* s : strips) {
        if (s == strip || !s->Selected() || s->stripKind == kStripPreview) continue;
        CAutomationInterface* other = AutomationOf(s);
        if (!other) continue;
        // Asked for each strip separately, as a member may be automated while the dragged one is
        // on trim. Touch, write and release choose their parameters by this same test.
        const BOOL otherAutomated = Bus_IsControlAutomated(s->bus, 3);
        s->refPanX = PanUnits(other->GetValueAtCursor(otherAutomated ? kParamPan : kParamPanTrim, 0));
        s->refPanY = PanUnits(other->GetValueAtCursor(otherAutomated ? kParamSurroundFrontBack : kParamSurroundFrontBackTrim, 0));
        groupPan.members.push_back(s);
        other->TouchAtCursor(otherAutomated ? kParamPan : kParamPanTrim, 0, kStripSource, TRUE, FALSE);
        // A member with a pan trackbar has no front-back control, so it takes part with its
        // left-right value alone.
        if (s->surroundPan)
          other->TouchAtCursor(otherAutomated ? kParamSurroundFrontBack : kParamSurroundFrontBackTrim, 0, kStripSource, TRUE, FALSE);
      }
    }
  }
  if (code != kPanCodeBegin && code != kPanCodeEnd) {
    if (!quiet) {
      automation->SetValueAtCursor(typeX, 0, kStripSource, static_cast<float>(p.x), TRUE);
      automation->SetValueAtCursor(typeY, 0, kStripSource, static_cast<float>(p.y), TRUE);
    }
    if (groupPan.running)
      for (MixerStrip* s : groupPan.members) {
        CAutomationInterface* other = AutomationOf(s);
        if (!other) continue;
        const BOOL otherAutomated = Bus_IsControlAutomated(s->bus, 3);
        // If the panner went from 20 to 50, a member that began at -10 goes to 20. Both axes are
        // held within the same range.
        const int32_t x = std::clamp(s->refPanX + PanUnits(p.x) - groupPan.x, kPanFloor, kPanCeiling);
        other->SetValueAtCursor(otherAutomated ? kParamPan : kParamPanTrim, 0, kStripSource, x / 100.0f, TRUE);
        if (s->surroundPan) {
          const int32_t y = std::clamp(s->refPanY + PanUnits(p.y) - groupPan.y, kPanFloor, kPanCeiling);
          other->SetValueAtCursor(otherAutomated ? kParamSurroundFrontBack : kParamSurroundFrontBackTrim, 0, kStripSource,
                                  y / 100.0f, TRUE);
          UpdateSurroundPan(s, TRUE);
        } else {
          UpdatePanTrackbar(s);
        }
      }
  }
  if (code == kPanCodeEnd && groupPan.running) {
    for (MixerStrip* s : groupPan.members)
      if (CAutomationInterface* other = AutomationOf(s)) {
        const BOOL otherAutomated = Bus_IsControlAutomated(s->bus, 3);
        other->TouchAtCursor(otherAutomated ? kParamPan : kParamPanTrim, 0, kStripSource, FALSE, FALSE);
        if (s->surroundPan)
          other->TouchAtCursor(otherAutomated ? kParamSurroundFrontBack : kParamSurroundFrontBackTrim, 0, kStripSource, FALSE, FALSE);
      }
    groupPan = {};
  }
  --writing;
  automation->EndGroupEdit(FALSE);
  RedrawPart(strip->pan);
}

// ---- mute, solo, locks and modes ----

void OutMix::ToggleMute(MixerStrip* strip, BOOL exclusive, BOOL forceTrim) {
  if (!strip || strip->stripKind == kStripPreview) return;
  // A strip in automation mode mutes the automated parameter, unless the caller asks for the trim;
  // a strip in trim mode uses the trim regardless.
  const BOOL trim = forceTrim || !strip->automationMode;
  const int32_t type = trim ? kParamMuteTrim : kParamMute;
  CAutomationInterface* automation = AutomationOf(strip);
  if (!automation) return;
  // The recorded mutes are in charge when the bus plays back its automation, so a click is
  // ignored.
  if (BusAutomationState(strip) == kAutomationRead && Bus_IsControlAutomated(strip->bus, 3)) return;
  // The value that results is handed to the other selected strips as it is. They all end up in the
  // state of the clicked strip instead of flipping one by one.
  const float value = Bus_ToggleMute(project, strip->bus, trim, exclusive);
  if (!exclusive && strip->Selected())
    for (MixerStrip* s : strips) {
      if (s == strip || !s->Selected() || s->stripKind == kStripPreview) continue;
      if (CAutomationInterface* other = AutomationOf(s)) other->SetValueAtCursor(type, 0, kStripSource, value, TRUE);
    }
  // Every strip's button is redrawn, because an exclusive mute can affect buses other than this
  // one.
  for (MixerStrip* s : strips) RedrawPart(s->mute);
}

void OutMix::ToggleSolo(MixerStrip* strip, BOOL exclusive) {
  if (!strip || strip->stripKind == kStripPreview) return;
  const BOOL on = Bus_UpdateSolo(project, strip->bus, exclusive);
  if (!exclusive && strip->stripKind != kStripNoOutput && strip->Selected())
    for (MixerStrip* s : strips) {
      if (s == strip || !s->Selected() || s->stripKind == kStripPreview) continue;
      // Bus_UpdateSolo flips a bus, so it is called just for those whose state differs from the
      // clicked strip. A selected bus that is already soloed stays so when the clicked one turns
      // on.
      if ((s->bus->GetSolo() != FALSE) != (on != FALSE)) Bus_UpdateSolo(project, s->bus, FALSE);
    }
  // A solo changes which strips count as active, so the enabled state of the controls is worked
  // out again before the repaint.
  UpdateEnableStates();
  if (window) InvalidateRect(window, nullptr, FALSE);
}

void OutMix::SetChannelsLocked(MixerStrip* strip, BOOL locked) {
  if (!strip) return;
  if (Bus_SetChannelsUnlocked(project, strip->bus, locked) == 1) {
    // The strip's copy follows once the project has accepted the change. OnChildScroll reads it to
    // decide whether the two thumbs move together.
    strip->channelsUnlocked = locked ? 0 : 1;
    RedrawPart(strip->lock);
  }
}

void OutMix::SetStripAutomationMode(MixerStrip* strip, BOOL on) {
  // Both sides are reduced to true or false before comparing, so a different nonzero value does
  // not count as a change and trigger a rebuild.
  if (!strip || (strip->automationMode != 0) == (on != FALSE)) return;
  if (Bus_SetAutomationMode(project, strip->bus, on) == 1) {
    strip->SetMode(on);
    OnAutomationModeChanged(strip);
  }
}

// Brings a strip's controls in line with its new mode. The value ranges, thumb count, channel
// records and width can all differ between the modes, so it ends by running MakeStripControls
// again.
void OutMix::OnAutomationModeChanged(MixerStrip* strip) {
  if (!strip) return;
  const bool readMode = BusAutomationState(strip) == kAutomationRead;
  const BOOL active = IsActive(strip);
  if (strip->panTrackbar) {
    QzSlider_Message(strip->panTrackbar, kSliderMsgEnable, active && !(strip->automationMode && readMode), 0);
    UpdatePanTrackbar(strip);
  }
  if (strip->surroundPan) UpdateSurroundPan(strip, FALSE);
  const BOOL two = Project_BusHasOutputAssignment(project, strip->bus) && strip->stripKind != kStripPreview &&
                   !strip->automationMode;
  if (strip->fader.made && strip->fader.twoThumbs != two) {
    // Just destroyed here: with made cleared, MakeStripControls below builds the fader with the
    // right count, range and flags.
    DestroyFader(strip->fader);
  } else if (strip->fader.made) {
    SetFaderMaximum(strip->fader, strip->automationMode ? kFaderMaxAutomation : kFaderMaxTrim);
    EnableFader(strip->fader, active && !(strip->automationMode && readMode));
  }
  // The records come first because MakeStripControls walks the channel pairs to make and place
  // their faders.
  strip->BuildChannelRecords();
  strip->ComputeWidth();
  strip->flags |= kStripNeedsLayout;
  MakeStripControls(strip);
  if (window) InvalidateRect(window, nullptr, FALSE);
}

void OutMix::OnStripShownChanged(MixerStrip* strip) {
  if (!strip) return;
  if (!IsShown(strip) && (strip->flags & kStripFocused)) {
    // The focus goes to the first selected strip still shown, else the master.
    strip->flags &= ~kStripFocused;
    int target = -1;
    // The test on target makes the first match win. The second loop runs its search just when no
    // selected strip is shown, and if there is no shown master either, -1 is passed on.
    for (MixerStrip* s : strips)
      if (target < 0 && s->Selected() && IsShown(s)) target = s->index;
    for (MixerStrip* s : strips)
      if (target < 0 && s->stripKind == kStripMaster && IsShown(s)) target = s->index;
    SetFocusStrip(target);
  }
  // Showing or hiding one strip shifts its neighbours, so the layout of all of them is marked as
  // out of date.
  for (MixerStrip* s : strips) s->flags |= kStripNeedsLayout;
  if (!window) return;
  SetExtent(GetTotalStripWidth());
  // Placement has to come before the controls are made, because MakeStripControls moves the
  // windows to the rectangles stored in the strips.
  PlaceStrips();
  for (MixerStrip* s : strips) MakeStripControls(s);
  InvalidateRect(window, nullptr, FALSE);
}

// Called for a changed automation state. A strip in trim mode keeps its fader and trackbar as they
// are, since read mode does not lock trims; the surround control works out its own state.
void OutMix::ApplyReadModeEnable(MixerStrip* strip) {
  if (!strip) return;
  const bool readMode = BusAutomationState(strip) == kAutomationRead;
  const BOOL active = IsActive(strip);
  if (strip->automationMode) {
    EnableFader(strip->fader, active && !readMode);
    if (strip->panTrackbar) QzSlider_Message(strip->panTrackbar, kSliderMsgEnable, active && !readMode, 0);
  }
  if (strip->surroundPan) UpdateSurroundPan(strip, FALSE);
  RedrawPart(strip->mute);
  RedrawPart(strip->automationSettings);
  RedrawPart(strip->automationArea);
}

void OutMix::UpdateEnableState(MixerStrip* strip) {
  if (!strip) return;
  const BOOL active = IsActive(strip);
  const bool readMode = BusAutomationState(strip) == kAutomationRead;
  if (strip->meter) MeterInst_Message(strip->meter, kMeterEnable, active, 0);
  EnableFader(strip->fader, active && !(strip->automationMode && readMode));
  for (int i = 0; i < strip->pairCount; ++i) {
    if (strip->pairs[i].meter) MeterInst_Message(strip->pairs[i].meter, kMeterEnable, active, 0);
    // Pair and input faders depend on the strip being active and not on read mode, in line with
    // how MakeStripControls enables them.
    EnableFader(strip->pairs[i].fader, active);
  }
  if (strip->inputMeter) MeterInst_Message(strip->inputMeter, kMeterEnable, active, 0);
  EnableFader(strip->inputFader, active);
  RedrawPart(strip->whole);
}

// Follows values that change with the transport position. Strips on trim are skipped, as their
// controls do not show automation. The two pan updates return at once for a strip without that
// control, so both can be called.
void OutMix::RefreshAutomatedStrips() {
  for (MixerStrip* strip : strips) {
    if (!strip->automationMode) continue;
    UpdateFaderPositions(strip);
    UpdatePanTrackbar(strip);
    UpdateSurroundPan(strip, TRUE);
    RedrawPart(strip->mute);
  }
}
