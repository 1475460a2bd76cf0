// Painting one strip: its frame, the label with the bus's icon and name, the
// buttons in their states, the automation mode text, the pan area, the
// meters and the level read-outs. The fader windows paint themselves.
#include <algorithm>
#include <cmath>

#include "kernel/text/qzprintf.h"
#include "audio/hostmixerfxbypass.h"
#include "audio/mixer/busmenus.h"
#include "audio/mixer/mixertexts.h"
#include "audio/mixer/outmix.h"
#include "audio/mixer/outputrouting.h"
#include "kernel/ui/qzfader.h"
#include "kernel/ui/qzmeter.h"
#include "kernel/ui/qzuifont.h"
#include "model/automation/automation.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channeledits.h"
#include "skins/programelements.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/paint/gainlevels.h"
#include "ui/skinlook.h"

namespace {

constexpr COLORREF kWriteModeText = RGB(163, 81, 96);
// The skin's colour indices of a selected label and of the inactive text.
constexpr int kSelectedBack = 13, kSelectedBackNoFocus = 3, kSelectedText = 14;
constexpr int kLabelText = 18;
constexpr int kReadoutGap = 3;  // between the two thumbs' read-outs
constexpr COLORREF kMuteText = RGB(192, 0, 0);
// The faces of a muted bus's mute button and of a soloed bus's solo button.
constexpr COLORREF kMutedFace = RGB(236, 150, 60), kSoloedFace = RGB(240, 212, 72);

// Takes the rectangle by value, so the callers' layout rectangles stay as they are. DT_NOPREFIX
// keeps an ampersand in a bus name from turning into an underline, and DT_SINGLELINE is what lets
// DT_VCENTER work.
void DrawTextIn(HDC dc, const wchar_t* text, RECT r, UINT format) {
  DrawTextW(dc, text, -1, &r, format | DT_SINGLELINE | DT_NOPREFIX);
}

// Uses the same floor that the callers pass to Mixer_FormatTenths, so a level at the bottom of the
// scale and its text agree. The two must be changed together.
int32_t StripPaintTenths(double gain) { return GainToTenthsDb(gain, kFaderFloor); }

}  // namespace

// An empty rectangle means the strip has no such button, so callers pass their rectangles
// unchecked. The strip's index sits above the low eight bits and the part below, as in hotCode and
// pressedCode: part 5 of strip 3 is 0x305. A part number must therefore stay below 256.
void OutMix::PaintButton(HDC dc, MixerStrip* strip, const RECT& rect, uint32_t part, const wchar_t* glyph,
                         bool checked, bool enabled, COLORREF lit) {
  if (IsRectEmpty(&rect)) return;
  const uint32_t code = (uint32_t(strip->index) << 8) | part;
  ToolButtonState state{};
  state.enabled = enabled;
  state.hot = hotCode == code;
  state.pressed = pressedCode == code;
  state.checked = checked;
  DrawToolButtonFace(dc, &rect, state);
  // The lit colour goes between face and frame and one pixel inside the edge: earlier, the face
  // would cover it, and later, it could cover the frame. CLR_INVALID leaves a checked button with
  // its plain face.
  if (checked && lit != CLR_INVALID) {
    RECT face = rect;
    InflateRect(&face, -1, -1);
    const COLORREF old = SetBkColor(dc, lit);
    // With ETO_OPAQUE and no characters this fills the rectangle with the background colour,
    // without creating a brush.
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &face, nullptr, 0, nullptr);
    SetBkColor(dc, old);
  }
  DrawToolButtonFrame(dc, &rect, state);
  HGDIOBJ old = SelectObject(dc, QzGetUIFont(110));
  SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  RECT r = rect;
  if (state.pressed) OffsetRect(&r, 1, 1);
  DrawTextIn(dc, glyph, r, DT_CENTER | DT_VCENTER);
  SelectObject(dc, old);
}

// An unselected label gets no fill here, so the strip's background has to be painted first, as
// PaintStrip does. A selected one is filled with a colour that depends on whether the mixer has
// the focus.
void OutMix::PaintLabel(HDC dc, MixerStrip* strip) {
  if (!(strip->flags & kStripPainted) || IsRectEmpty(&strip->label)) return;
  RECT r = strip->label;
  const bool selected = strip->Selected() != FALSE;
  if (selected) {
    HBRUSH back = CreateSolidBrush(Skin_GetColor(hasFocus ? kSelectedBack : kSelectedBackNoFocus));
    FillRect(dc, &r, back);
    DeleteObject(back);
    SetTextColor(dc, Skin_GetColor(kSelectedText));
  } else {
    SetTextColor(dc, Skin_GetColor(kLabelText));
  }
  if (strip->stripKind != kStripPreview) {
    // Centres a 16 pixel icon in the label's height: in a label 24 high it starts (24 - 16) / 2 =
    // 4 pixels down.
    const POINT at = {r.left, r.top + (r.bottom - r.top - 16) / 2};
    Bus_DrawIcon(dc, at, strip->bus);
  }
  RECT text = strip->nameRect;
  text.left += 2;
  DrawTextIn(dc, strip->name, text, DT_LEFT | DT_VCENTER | DT_END_ELLIPSIS);
  if ((strip->flags & kStripFocused) && hasFocus) {
    // DrawFocusRect inverts pixels, so a second call over the same label without repainting the
    // background would erase the mark.
    RECT focus = r;
    DrawFocusRect(dc, &focus);
  }
}

// Shows the inactive text, one level or two levels. The font and text colour stay selected in the
// device context afterwards, so code that draws text next must choose its own.
void OutMix::PaintReadout(HDC dc, MixerStrip* strip) {
  if (IsRectEmpty(&strip->readout)) return;
  const bool inactive = !IsActive(strip) && strip->stripKind != kStripPreview;
  if (inactive) {
    SelectObject(dc, QzGetUIFont(100));
    SetTextColor(dc, kMuteText);
    DrawTextIn(dc, Mixer_Text(IDS_STRIP_INACTIVE), strip->readout, DT_CENTER | DT_TOP);
    return;
  }
  SelectObject(dc, QzGetUIFont(110));
  SetTextColor(dc, Skin_GetColor(kLabelText));
  wchar_t text[32];
  // Two numbers need a strip in trim mode, with an output assignment and a fader with two thumbs.
  // The remaining cases show the level of mask 0x1 alone.
  const bool one = strip->automationMode || strip->stripKind == kStripPreview ||
                   !Project_BusHasOutputAssignment(project, strip->bus) || !strip->fader.twoThumbs;
  if (one) {
    const int32_t t = StripPaintTenths(GetStripVolume(strip, !strip->automationMode, 0x1));
    Mixer_FormatTenths(t, kFaderFloor, nullptr, text, 32);
    DrawTextIn(dc, text, strip->readout, DT_CENTER | DT_TOP);
    return;
  }
  RECT left = strip->readout, right = strip->readout;
  // The numbers meet at the middle of the meter, not of the read-out. With a meter from 40 to 60
  // the middle is 50, so the left text ends at 47 and the right one starts at 53.
  const int mid = (strip->meterRect.left + strip->meterRect.right) / 2;
  left.right = mid - kReadoutGap;
  right.left = mid + kReadoutGap;
  Mixer_FormatTenths(StripPaintTenths(GetStripVolume(strip, TRUE, 0x1)), kFaderFloor, nullptr, text, 32);
  DrawTextIn(dc, text, left, DT_RIGHT | DT_TOP);
  Mixer_FormatTenths(StripPaintTenths(GetStripVolume(strip, TRUE, 0x2)), kFaderFloor, nullptr, text, 32);
  DrawTextIn(dc, text, right, DT_LEFT | DT_TOP);
}

// Paints from back to front: background and edge first, then label, buttons, pan area, meters and
// captions. Parts with an empty rectangle are skipped, so the layout decides what a strip shows.
void OutMix::PaintStrip(HDC dc, MixerStrip* strip) {
  RECT frame = strip->whole;
  if (!WSkyn_PaintProgramFill(nullptr, dc, WSKYN_ID_MIXERSTRIP_BACKGROUND, frame))
    FillRect(dc, &frame, Skin_GetBrush(QZSKINCOLOR_FACE));
  frame.bottom -= 3;
  DrawEdge(dc, &frame, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
  PaintLabel(dc, strip);
  const bool preview = strip->stripKind == kStripPreview;
  const int32_t automationState = BusAutomationState(strip);
  // The buttons.
  wchar_t out[16];
  Output_GetButtonGlyph(project, strip->bus, out, ARRAYSIZE(out));
  PaintButton(dc, strip, strip->output, kPartOutput, out, false, true);
  if (!preview) {
    const bool muted = Bus_IsMuted(project, strip->bus, !strip->automationMode);
    // Mute is disabled while the strip shows its automation values and the automation is in read
    // mode. The muted state itself is read for the trim or the automated value, as automationMode
    // says.
    PaintButton(dc, strip, strip->mute, kPartMute, L"M", muted,
                !(strip->automationMode && automationState == kAutomationRead), kMutedFace);
    PaintButton(dc, strip, strip->solo, kPartSolo, L"S", strip->bus->GetSolo() != FALSE, true, kSoloedFace);
    const bool hasChain = (strip->flags & kStripHasFx) != 0;
    // A chain is shown bypassed by its own switch and while every audio
    // effect of the mix is bypassed (Options > Bypass All Audio FX).
    const bool bypassed = hasChain && (HostMixer_IsFxBypassed() || Channel_ChainHasFlaggedPlugIn(strip->bus));
    // The capitals mean a chain that is running; a missing and a bypassed chain both show small
    // letters. The checked state tells something else, that the effects window is open.
    PaintButton(dc, strip, strip->fx, kPartFx, hasChain ? (bypassed ? L"fx" : L"FX") : L"fx",
                (strip->flags & kStripFxWindowOpen) != 0, true);
    static const wchar_t* kModeGlyphs[] = {L"A", L"R", L"W", L"L"};
    CAutomationInterface* automation = AutomationOf(strip);
    // One index serves both the glyphs and the texts below. Write state with a non-zero write mode
    // gives 3, "L" and "Auto Latch"; without it, or without an automation interface, it gives 2,
    // "W" and "Auto Touch".
    const int mode = automationState == kAutomationWrite ? (automation && automation->GetWriteMode() ? 3 : 2)
                                                         : automationState == kAutomationRead ? 1 : 0;
    PaintButton(dc, strip, strip->automationSettings, kPartAutomationSettings, kModeGlyphs[mode],
                strip->automationMode != 0, true);
    if (!IsRectEmpty(&strip->automationArea)) {
      static const wchar_t* kModeTexts[] = {L"Auto Off", L"Auto Read", L"Auto Touch", L"Auto Latch"};
      const bool writing = automationState == kAutomationWrite;
      SelectObject(dc, QzGetUIFont(writing ? 104 : 100));
      SetTextColor(dc, writing ? kWriteModeText : Skin_GetColor(kLabelText));
      // The mode text is no button but uses the same hit code, so an edge appears around it under
      // the mouse. Pressed wins over hot.
      const uint32_t code = (uint32_t(strip->index) << 8) | kPartAutomationMode;
      if (pressedCode == code || hotCode == code) {
        RECT edge = strip->automationArea;
        DrawEdge(dc, &edge, pressedCode == code ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
      }
      DrawTextIn(dc, strip->automationMode ? kModeTexts[mode] : L"Trim", strip->automationArea, DT_CENTER | DT_VCENTER);
    }
  }
  PaintButton(dc, strip, strip->lock, kPartLock, strip->channelsUnlocked ? L"o" : L"=", false, true);
  // The pan area.
  if (!IsRectEmpty(&strip->pan)) {
    // The order of the tests matters: a bus that plays on the LFE alone shows the text even if it
    // also has a pan control.
    if (Track_IsLfeOnly(strip->bus)) {
      FillRect(dc, &strip->pan, Skin_GetBrush(QZSKINCOLOR_FACE));
      SelectObject(dc, QzGetUIFont(104));
      SetTextColor(dc, Skin_GetColor(kLabelText));
      DrawTextIn(dc, L"LFE", strip->pan, DT_CENTER | DT_VCENTER);
    } else if (strip->panTrackbar) {
      QzSlider_Draw(strip->panTrackbar, dc);
      if (!IsRectEmpty(&strip->panText)) {
        const int32_t units = int32_t(QzSlider_Message(strip->panTrackbar, kSliderMsgGetPosition, 0, 0));
        wchar_t text[32];
        // The sign chooses the text and the number is printed without it, so -30 appears as 30 in
        // the left wording.
        if (units < 0) QzPrintF(text, Mixer_Text(IDS_PAN_LEFT), -units);
        else if (units > 0) QzPrintF(text, Mixer_Text(IDS_PAN_RIGHT), units);
        else lstrcpynW(text, Mixer_Text(IDS_PAN_CENTRE), 32);
        SelectObject(dc, QzGetUIFont(110));
        SetTextColor(dc, Skin_GetColor(kLabelText));
        DrawTextIn(dc, text, strip->panText, DT_CENTER | DT_TOP);
      }
    } else if (strip->surroundPan) {
      PanInst_Draw(strip->surroundPan, dc);
    }
  }
  // Meters and read-outs.
  if (strip->meter && !IsRectEmpty(&strip->meterRect)) DrawMeter(dc, strip->meter, FALSE);
  PaintReadout(dc, strip);
  PaintButton(dc, strip, strip->inputLock, kPartInputLock,
              (strip->state[kStripStateWord] & kStateInputUnlocked) ? L"o" : L"=", false, true);
  if (strip->stripKind == kStripFxSend) {
    if (strip->inputMeter && !IsRectEmpty(&strip->inputMeterRect)) DrawMeter(dc, strip->inputMeter, TRUE);
    if (!IsRectEmpty(&strip->inputReadout)) {
      SelectObject(dc, QzGetUIFont(110));
      SetTextColor(dc, Skin_GetColor(kLabelText));
      wchar_t text[32];
      Mixer_FormatTenths(StripPaintTenths(GetInputLevel(strip, 1)), kFaderFloor, nullptr, text, 32);
      DrawTextIn(dc, text, strip->inputReadout, DT_CENTER | DT_TOP);
    }
  }
  // Row captions.
  SelectObject(dc, QzGetUIFont(110));
  SetTextColor(dc, Skin_GetColor(kLabelText));
  if (!IsRectEmpty(&strip->frontLabel)) DrawTextIn(dc, Mixer_Text(IDS_STRIP_FRONT), strip->frontLabel, DT_CENTER | DT_TOP);
  if (!IsRectEmpty(&strip->outLabel)) DrawTextIn(dc, Mixer_Text(IDS_STRIP_OUT), strip->outLabel, DT_CENTER | DT_TOP);
  if (!IsRectEmpty(&strip->inLabel)) DrawTextIn(dc, Mixer_Text(IDS_STRIP_IN), strip->inLabel, DT_CENTER | DT_TOP);
  // The channel pairs of a surround master.
  for (int i = 0; i < strip->pairCount; ++i) {
    ChannelPair& pair = strip->pairs[i];
    SelectObject(dc, QzGetUIFont(110));
    SetTextColor(dc, Skin_GetColor(kLabelText));
    // The pair's column is a fader and a meter wide: the short name fits it in either mode.
    if (!IsRectEmpty(&pair.labelRect)) DrawTextIn(dc, Mixer_Text(pair.shortName), pair.labelRect, DT_CENTER | DT_TOP);
    // The pair's index is added to the part, so the lock of one pair does not light up with
    // another's. A pair with a single channel has nothing to lock.
    if (pair.channels == 2) PaintButton(dc, strip, pair.lockRect, kPartPairLock + uint32_t(i), pair.locked ? L"=" : L"o", false, true);
    if (pair.meter && !IsRectEmpty(&pair.meterRect)) DrawMeter(dc, pair.meter, FALSE);
    if (!IsRectEmpty(&pair.readoutRect)) {
      // Chooses one channel to stand for the pair: bits 0, 2 and 4 are preferred, then the lowest
      // set bit is isolated. Mask 0x30 gives 0x10; mask 0x08 has none of the preferred bits and
      // stays 0x08.
      const uint32_t bit = pair.mask & 0x15 ? pair.mask & 0x15 : pair.mask;
      wchar_t text[32];
      Mixer_FormatTenths(StripPaintTenths(GetStripVolume(strip, TRUE, bit & (0u - bit))), kFaderFloor, nullptr, text, 32);
      DrawTextIn(dc, text, pair.readoutRect, DT_CENTER | DT_TOP);
    }
  }
}
