/*
 * Chooses, words and shows the tip for the header part under the pointer. TrackList_ShowPartTip
 * asks TrackList_ChooseTip for a kind, a text and a place, then hands a fixed name to the hover
 * tip or shows a value or a full name at once. TrackList_ChooseTip settles the name parts itself
 * and takes the wording of the other parts from TrackList_TooltipText. The list state remembers
 * which immediate tip is up and for which part and track, and the press time kept by
 * TrackList_NotePress holds a cut name back for a while.
 */
#include "timeline/headers/headertips.h"

#include <cwchar>

#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzuifont.h"
#include "model/core/track.h"
#include "timeline/headers/trackheight.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/headers/audioheaderlayout.h"
#include "timeline/headers/audiosend.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/headers/trackheader.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/trackviewtooltip.h"
#include "timeline/view/trackviewwindow.h"

namespace {

constexpr int kHeaderValueTipOffset = 18;  // a value tip shows this far under the pointer
constexpr int kHeaderNameTipMargin = 12;   // a name wider than its box less this is cut
constexpr int kHeaderNameTipInset = 1;     // a full name shows this far up and left of its box
constexpr int kHeaderTipUiFont = 100;
constexpr UINT kIdsHeaderRecordInputTip = 2008;

bool IsNamePart(uint32_t part) { return part == kPartNameBox || part == kPartNumberBox || part == kPartGroupName; }

// The full name a name part shows over its box, or null when the box shows
// it whole.
const wchar_t* CutName(TrackViewContext* ctx, const HeaderLayout* header, uint32_t part, RECT* box) {
  const QZTRACK* track = header->track;
  if (part == kPartGroupName) {
    *box = header->groupName;
    const wchar_t* name = track->groupName;
    return name && name[0] && TrackList_TextIsCut(ctx, name, header->groupName) ? name : nullptr;
  }
  // The number box shows the name over the name box, or over itself when
  // the header has no name box.
  *box = header->nameBox.left < header->nameBox.right ? header->nameBox : header->numberBox;
  const wchar_t* name = track->name;
  // The width is tested against the name box even when that box is absent. An empty box counts as
  // cutting any text, so a header without a name box shows every non-empty name over its number
  // box.
  return name && name[0] && TrackList_TextIsCut(ctx, name, header->nameBox) ? name : nullptr;
}

bool PressIsRecent(const TrackListState* state) {
  // The unsigned subtraction stays right when the tick count wraps to 0. The pressTimed test keeps
  // a list that was never pressed from being measured against a meaningless tick.
  return state && state->pressTimed && GetTickCount() - state->lastPressTick <= GetDoubleClickTime();
}

const RECT* PartRect(const HeaderLayout* header, uint32_t part) {
  // Sliders and name boxes are the parts that get a rectangle here. For the rest the answer is
  // null and the tip's hide rectangle stays empty.
  if (const HeaderSlider* slider = TrackHeader_SliderOf(header, part)) return &slider->rect;
  if (part == kPartNameBox) return &header->nameBox;
  if (part == kPartNumberBox) return &header->numberBox;
  if (part == kPartGroupName) return &header->groupName;
  return nullptr;
}

}  // namespace

bool TrackList_TextIsCut(TrackViewContext* ctx, const wchar_t* text, const RECT& box) {
  if (!text || !text[0]) return false;
  if (box.left >= box.right) return true;
  // The size stays 0 when there is no window or DC to measure with. The text then counts as whole
  // unless the box is narrower than the margin.
  SIZE size{};
  if (ctx && ctx->window) {
    if (HDC dc = GetDC(ctx->window)) {
      HGDIOBJ old = SelectObject(dc, QzGetUIFont(kHeaderTipUiFont));
      GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
      SelectObject(dc, old);
      ReleaseDC(ctx->window, dc);
    }
  }
  // In a box 100 pixels wide the limit is 88: a text of 88 pixels fits and one of 89 is cut.
  return size.cx > box.right - box.left - kHeaderNameTipMargin;
}

void TrackList_ChooseTip(TrackViewContext* ctx, const TrackListState* state, const HeaderLayout* header,
                         uint32_t part, int x, int y, HeaderTip* tip) {
  *tip = HeaderTip{};
  if (!header || !header->track) return;
  const RECT* rect = PartRect(header, part);
  if (rect) tip->hide = *rect;
  if (IsNamePart(part)) {
    RECT box{};
    const wchar_t* name = CutName(ctx, header, part, &box);
    // Within the double-click time after a press, a cut name falls through to the box's own name,
    // which goes through the hover tool instead of appearing at once over the box.
    if (name && !PressIsRecent(state)) {
      tip->kind = kHeaderTipFullName;
      lstrcpynW(tip->text, name, 256);
      tip->at = POINT{box.left - kHeaderNameTipInset, box.top - kHeaderNameTipInset};
      return;
    }
    // Shown whole, or pressed a moment ago: the box's own name.
    const int entry = part == kPartGroupName ? kTextGroupName : part == kPartNameBox ? kTextTrackName : kTextTrackNumber;
    lstrcpynW(tip->text, TrackHeader_Text(entry), 256);
    tip->kind = tip->text[0] ? kHeaderTipFixed : kHeaderTipNone;
    return;
  }
  TrackList_TooltipText(ctx, header, part, tip->text, 256);
  if (!tip->text[0]) return;
  // On an audio track whose header has a slider mode box, the second slider gets its fixed name,
  // not a value. TrackList_TooltipText tests the same condition to pick the wording, so the two
  // must be changed together or a name would show as a value tip.
  if (TrackHeader_SliderOf(header, part) && !(part == kPartSlider2 && header->track->type == QZTRACK_AUDIO &&
                                              header->sliderMode.left < header->sliderMode.right)) {
    tip->kind = kHeaderTipValue;
    // With the pointer at (40, 100) the tip goes to (40, 118).
    tip->at = POINT{x, y + kHeaderValueTipOffset};
    return;
  }
  tip->kind = kHeaderTipFixed;
}

void TrackList_HideHeaderTip(TrackViewContext* ctx, TrackListState* state) {
  // Acts only on a tip that TrackList_ShowPartTip recorded as immediate. A fixed name is not
  // recorded, so it is left alone here.
  if (!state || !state->tipShown) return;
  TrackView_HideToolTip(ctx);
  state->tipShown = FALSE;
}

void TrackList_ShowPartTip(TrackViewContext* ctx, TrackListState* state, const HeaderLayout* header, int index,
                           uint32_t part, int x, int y) {
  HeaderTip tip;
  TrackList_ChooseTip(ctx, state, header, part, x, y, &tip);
  if (tip.kind == kHeaderTipNone) return TrackList_HideHeaderTip(ctx, state);
  if (tip.kind == kHeaderTipFixed) {
    TrackView_ShowHoverTip(ctx, tip.text);
    state->tipShown = FALSE;
    return;
  }
  // Another control's tip goes first, so that this one goes when the
  // pointer leaves this control.
  if (state->tipShown && (state->tipPart != part || state->tipTrack != index)) TrackView_HideToolTip(ctx);
  TrackView_ClearHoverTip(ctx);
  TrackView_ShowToolTip(ctx, tip.at.x, tip.at.y, tip.text, &tip.hide);
  // These three fields let the next pointer move tell whether it is still on the same control. If
  // so, the tip is shown again with its new text and place without being hidden first.
  state->tipShown = TRUE;
  state->tipPart = part;
  state->tipTrack = index;
}

void TrackList_NotePress(TrackListState* state) {
  if (!state) return;
  state->lastPressTick = GetTickCount();
  state->pressTimed = TRUE;
}

void TrackList_TooltipText(TrackViewContext* ctx, const HeaderLayout* header, uint32_t part, wchar_t* text,
                           int capacity) {
  // The text is terminated before anything else, so an empty string is the answer for a missing
  // track or an unknown part. The capacity must therefore be at least 1.
  text[0] = 0;
  const QZTRACK* track = header ? header->track : nullptr;
  if (!track) return;
  struct Tip {
    uint32_t part;
    int entry;
  };
  // Parts with one fixed name. Some of them are also tested before the table is searched, because
  // their wording depends on state, and the entry here is then the fallback: a minimized track's
  // kPartMinimize gives kTextRestoreHeight, any other track's gives kTextMinimizeHeight. A new
  // state-dependent test must stay above the search, or the table would answer first.
  static const Tip kTips[] = {{kPartMinimize, kTextMinimizeHeight}, {kPartMaximize, kTextMaximizeHeight},
                              {kPartMute, kTextMute},                 {kPartSolo, kTextSolo},
                              {kPartArm, kTextArm},                   {kPartTrackFx, kTextTrackFx},
                              {kPartTrackMotion, kTextTrackMotion},   {kPartBypassMotionBlur, kTextBypassMotionBlur},
                              {kPartAutomationSettings, kTextAutomationSettings},
                              {kPartMakeChild, kTextMakeChild},       {kPartMakeParent, kTextMakeParent},
                              {kPartNumberBox, kTextTrackNumber},     {kPartPhase, kTextInvertPhase}, {kPartPopupVolume, kTextVolumeFader},
                              {kPartPanControl, kTextSurroundPanner},
                              {kPartOutputMeter, kTextOutputLevel},   {kPartInputMeter, kTextInputLevel},
                              {kPartSliderMode, kTextMultipurposeMode},
                              {kPartCompositingMode, kTextCompositingMode},
                              {kPartParentMotion, kTextParentMotion},
                              {kPartParentCompositing, kTextParentCompositingMode},
                              {kPartKeyframeArea, kTextKeyframes}};
  if (part == kPartSendPlacement) {
    const bool post = AudioHeader_IsSendPostVolume(track, header->slider2.control);
    QzCchPrintF(text, capacity, 0, L"%s", TrackHeader_Text(post ? kTextPostVolumeSend : kTextPreVolumeSend));
    return;
  }
  // A compact button, or one on a track that is not audio, takes the plain name from the table.
  if (part == kPartAutomationSettings && !header->automationCompact && track->type == QZTRACK_AUDIO) {
    // The wide button names the mode beside the button's own text.
    wchar_t mode[64];
    TrackHeader_AutomationModeText(track, mode, 64);
    QzCchPrintF(text, capacity, 0, L"%s: %s", TrackHeader_Text(kTextAutomationSettings), mode);
    return;
  }
  if (part == kPartSlider2 && track->type == QZTRACK_AUDIO &&
      header->sliderMode.left < header->sliderMode.right) {
    QzCchPrintF(text, capacity, 0, L"%s", TrackHeader_Text(kTextMultipurposeSlider));
    return;
  }
  if (part == kPartGroupExpand) {
    QzCchPrintF(text, capacity, 0, L"%s",
                TrackHeader_Text(Track_IsHiddenByGroup(track) ? kTextExpandGroup : kTextCollapseGroup));
    return;
  }
  if (part == kPartGroupName) {
    const bool named = track->groupName && track->groupName[0];
    QzCchPrintF(text, capacity, 0, L"%s",
                named && TrackList_TextIsCut(ctx, track->groupName, header->groupName) ? track->groupName
                                                                                        : TrackHeader_Text(kTextGroupName));
    return;
  }
  if (part == kPartMinimize && (track->flags & kTrackFlagMinimized)) {
    QzCchPrintF(text, capacity, 0, L"%s", TrackHeader_Text(kTextRestoreHeight));
    return;
  }
  if (part == kPartKeyframeButton) {
    QzCchPrintF(text, capacity, 0, L"%s",
                TrackHeader_Text(Track_AreKeyframeRowsExpanded(track) ? kTextCollapseKeyframes : kTextExpandKeyframes));
    return;
  }
  if (part == kPartNumberBox && TrackList_TextIsCut(ctx, header->track->name, header->nameBox)) {
    // The name goes in as an argument and not as the format, so a percent sign in it is shown as
    // it stands.
    QzCchPrintF(text, capacity, 0, L"%s", track->name);
    return;
  }
  if (part == kPartMaximize && TrackView_IsTrackMaximized(ctx)) {
    QzCchPrintF(text, capacity, 0, L"%s", TrackHeader_Text(kTextRestoreHeight));
    return;
  }
  for (const Tip& t : kTips)
    if (t.part == part) {
      QzCchPrintF(text, capacity, 0, L"%s", TrackHeader_Text(t.entry));
      return;
    }
  // The output text is written straight into the caller's buffer, while the input name is first
  // fetched into a local one because it has to be set into a string resource that serves as the
  // format.
  if (part == kPartOutput || part == kPartInput) {
    wchar_t name[128];
    if (part == kPartOutput) {
      AudioHeader_OutputText(track, text, capacity);
    } else {
      AudioHeader_InputText(track, name, 128);
      QzCchPrintF(text, capacity, 0, QzGetString(nullptr, kIdsHeaderRecordInputTip), name);
    }
    return;
  }
  if (part == kPartSlider1 || part == kPartSlider2 || part == kPartPanSlider) {
    // The pointer is used without a test, so TrackHeader_SliderOf must know each of the three
    // parts for this header. An audio track's multipurpose slider has already returned above.
    const HeaderSlider& slider = *TrackHeader_SliderOf(header, part);
    TrackControl_FormatValue(track, TrackControl_ShowsAutomation(track), slider.control, FALSE, text, capacity);
    return;
  }
  // TrackList_ChooseTip does not come this way for a name part, so this serves callers that ask
  // for the text directly.
  if (part == kPartNameBox) {
    // The full name when the box cuts it, else what the box is for.
    QzCchPrintF(text, capacity, 0, L"%s", TrackList_TextIsCut(ctx, header->track->name, header->nameBox) ? track->name : TrackHeader_Text(kTextTrackName));
  }
}
