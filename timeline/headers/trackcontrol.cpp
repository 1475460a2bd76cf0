/*
 * Formats, reads and writes the values behind the track header controls. A control type is mapped
 * to an automation parameter and an index, which for sends is the send's number. Reads and writes
 * go through the track's automation object when it has one and through the stored track value
 * otherwise. Label and value texts are built from one shared text table; until it is set those
 * formatters give empty text. In-place editing lays an edit window beside the label and passes the
 * typed text to the same parameter mapping, inside one undo step.
 */
#include "timeline/headers/trackcontrol.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <new>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/automation/automation.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/mixer/audioproperties.h"
#include "model/services/transport.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "model/storage/trackstream.h"
#include "kernel/ui/qzuifont.h"
#include "timeline/view/paint/gainlevels.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "ui/controls/numbercolour.h"
#include "ui/skinlook.h"

// The text constants are positions in this table, so the order matters as much as the ids:
// inserting or moving an id shifts the texts after it. An id may appear twice, as 16734 does, and
// then gets a copy in both places.
const UINT kTrackHeaderTextIds[kTrackHeaderTextCount] = {
    16037, 16038, 16036, 16040, 16039, 17124, 17125, 16157, 142,   16160, 16158, 143,   147,   16161, 16162,
    16163, 16159, 17754, 17865, 17866, 17945, 17946, 17947, 17867, 17868, 17869, 17647, 152,   17755, 151,
    16730, 16731, 2257,  2256,  2259,  16732, 16733, 16734, 2008,  16735, 16736, 16738, 16739, 16740, 16741,
    16804, 16742, 16743, 16747, 16748, 16749, 16750, 16751, 16765, 16766, 16767, 16768, 16769, 16759, 16744,
    16745, 17831, 18078, 16553, 17344, 16551, 16550, 148,   149,   153,   154,   145,   144,   1530,  146,
    17827, 17830, 16457, 16458, 16482, 17690, 18077, 16734, 2011,  2006,  2007,  2012,  2010};
static_assert(kTrackHeaderTextCount == 88, "the header text table has 88 entries");

namespace {

// Counted in characters, not bytes.
constexpr int kTextBlockStep = 256;
constexpr int kNameMax = 64;

// Borrowed, not owned. TrackHeader_FreeTexts clears it when it frees this very table.
const TrackHeaderTexts* g_texts = nullptr;

const wchar_t* Text(int entry) { return TrackHeader_Text(entry); }

// The upper end is excluded: base 10 with count 26 covers 10 to 35.
bool IsIndexed(int32_t type, int32_t base, int32_t count) { return type >= base && type < base + count; }

// Pans are stored as floats: 0.01f is a little below 0.01, and truncating it
// would lose the step a slider just wrote. The truncation leaves a ten
// thousandth of a percent to the float's rounding.
constexpr double kPercentSlack = 1e-4;
int32_t TruncatePercent(double value) {
  return static_cast<int32_t>(value * 100.0 + (value < 0.0 ? -kPercentSlack : kPercentSlack));
}
// Rounds to the nearest step, halves away from zero: 0.1234 at scale 1000 gives 123.
int32_t RoundTo(double value, double scale) { return static_cast<int32_t>(std::lround(value * scale)); }

// Without an automation object the value is constant, and the time plays no part.
float ReadParamAt(const QZTRACK* track, int32_t parameter, int32_t index, int64_t time) {
  if (track->automation) return track->automation->GetValueAt(parameter, index, time);
  return Track_GetAutomationValue(track, parameter, index);
}

// The value under the transport position, so the same control can read differently as playback
// moves on.
float ReadParam(const QZTRACK* track, int32_t parameter, int32_t index) {
  return ReadParamAt(track, parameter, index, TransportClient_GetPosition(0));
}

// The parameter pair of a control with its index; false for a control without one.
bool ParameterPair(int32_t type, int32_t* pair, int32_t* index) {
  *index = 0;
  // The index is the distance from the start of the control's range: kControlBusSend + 2 gives
  // index 2. Record, LFE and fade to colour have no pair and return false with `pair` untouched,
  // so callers must test the result before using it.
  if (type == kControlVolume) *pair = kParamVolume;
  else if (type == kControlPan) *pair = kParamPan;
  else if (type == kControlFrontBack) *pair = kParamSurroundFrontBack;
  else if (type == kControlCentre) *pair = kParamSurroundCenter;
  else if (type == kControlCompositeLevel) *pair = kParamCompositeLevel;
  else if (IsIndexed(type, kControlBusSend, 26)) *pair = kParamBusSendLevel, *index = type - kControlBusSend;
  else if (IsIndexed(type, kControlFxSend, 32)) *pair = kParamFxSendLevel, *index = type - kControlFxSend;
  else if (IsIndexed(type, kControlBusSendPan, 64)) *pair = kParamBusSendPan, *index = type - kControlBusSendPan;
  else if (IsIndexed(type, kControlFxSendPan, 64)) *pair = kParamFxSendPan, *index = type - kControlFxSendPan;
  else return false;
  return true;
}

// Relies on the static parameter being numbered directly after its automation parameter. A new
// pair must keep that order.
int32_t Variant(int32_t pair, BOOL automation) { return automation ? pair : pair + 1; }

int Length(const wchar_t* text) { return static_cast<int>(wcslen(text)); }

// Returns the length 0, so a formatter can clear its text and report it in one statement.
int Empty(wchar_t* text) {
  text[0] = 0;
  return 0;
}

// The table text is itself the format string and receives one integer, so the entry passed in must
// be a text with a single integer placeholder.
int FormatInt(wchar_t* text, int capacity, int entry, int32_t value) {
  QzCchPrintF(text, capacity, 0, Text(entry), value);
  return Length(text);
}

// "Centre", or the positive or negative text with the percentage.
int FormatSigned(wchar_t* text, int capacity, int32_t p, int positive, int negative) {
  // The side is told by the choice of text, not by a minus sign: -25 prints the negative entry
  // with 25.
  if (!g_texts) return Empty(text);
  if (p == 0) {
    QzCchPrintF(text, capacity, 0, L"%s", Text(kTextCentre));
    return Length(text);
  }
  return p > 0 ? FormatInt(text, capacity, positive, p) : FormatInt(text, capacity, negative, -p);
}

// A gain of 0.5 is about -6.02 dB, thus -60 tenths, and reads "-6.0 dB".
int FormatGain(wchar_t* text, int capacity, double gain) {
  return TrackControl_FormatDb(GainToTenthsDb(gain, kControlDbFloor), text, capacity);
}

// Needs both a surround master bus and a surround panned track. The plain pan value is then left
// blank by TrackControl_FormatValue.
bool SurroundHidesPan(const QZTRACK* track) {
  const QZPROJECT* project = track->project;
  return project && project->audioProps && project->audioProps->masterBusMode == kMasterModeSurround &&
         Track_IsSurroundPanned(track);
}

// The upper limit depends on which value the header shows: the automation value has a maximum of
// its own.
int32_t VolumeMax(const QZTRACK* track) {
  return TrackControl_ShowsAutomation(track) ? kControlVolumeMaxAutomation : kControlVolumeMax;
}

// Chooses between automation and stored value as ReadParamAt does, so a written value is read back
// from the same place. The narrowing to float is what the percent slack above allows for.
void WriteParam(QZTRACK* track, int32_t parameter, int32_t index, double value) {
  const float v = static_cast<float>(value);
  if (track->automation) track->automation->SetValueAtCursor(parameter, index, kHeaderValueSource, v, FALSE);
  else Track_StoreAutomationValue(track, parameter, index, v);
}

}  // namespace

// Packs the texts into one block that the table owns and TrackHeader_FreeTexts releases. The table
// is reset without freeing what it held, so a filled table must be freed before it is loaded
// again.
HRESULT TrackHeader_LoadTexts(TrackHeaderTexts* table) {
  if (!table) return E_POINTER;
  *table = TrackHeaderTexts{};
  size_t capacity = 0, used = 0;
  size_t offsets[kTrackHeaderTextCount];
  wchar_t* block = nullptr;
  for (int i = 0; i < kTrackHeaderTextCount; ++i) {
    const wchar_t* source = QzGetString(nullptr, kTrackHeaderTextIds[i]);
    const size_t length = wcslen(source) + 1;
    // A loop, because one step may not be enough: a text of 600 characters needs 601 places and
    // takes an empty block to 768 in three steps.
    while (used + length > capacity) {
      auto* grown = static_cast<wchar_t*>(std::realloc(block, (capacity + kTextBlockStep) * sizeof(wchar_t)));
      if (!grown) {
        // A failed realloc leaves the old block allocated, so it must be freed here. The table is
        // still empty at this point and holds no stale pointers.
        std::free(block);
        return E_OUTOFMEMORY;
      }
      block = grown;
      capacity += kTextBlockStep;
    }
    wmemcpy(block + used, source, length);
    // Kept as an offset, since a pointer into the block would dangle after the next realloc that
    // moves it.
    offsets[i] = used;
    used += length;
  }
  // The block may have moved while it grew: point at it only now.
  for (int i = 0; i < kTrackHeaderTextCount; ++i) table->text[i] = block + offsets[i];
  table->block = block;
  return S_OK;
}

void TrackHeader_FreeTexts(TrackHeaderTexts* table) {
  if (!table) return;
  // The shared pointer goes first, so later lookups give empty texts instead of reading freed
  // memory.
  if (g_texts == table) g_texts = nullptr;
  std::free(table->block);
  *table = TrackHeaderTexts{};
}

// Keeps the pointer and makes no copy: the table must stay alive until it is replaced here or
// freed with TrackHeader_FreeTexts.
void TrackControl_SetTexts(const TrackHeaderTexts* table) { g_texts = table; }
const TrackHeaderTexts* TrackControl_GetTexts() { return g_texts; }

// Never null: without a table, or with an entry out of range, the text is empty, which is also
// harmless as a format string.
const wchar_t* TrackHeader_Text(int entry) {
  if (!g_texts || entry < 0 || entry >= kTrackHeaderTextCount || !g_texts->text[entry]) return L"";
  return g_texts->text[entry];
}

int TrackControl_FormatDb(int32_t tenths, wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return 0;
  // The sign is printed separately because integer division loses it: -5 tenths gives 0 and 5, and
  // must read "-0.5 dB". Values at or below the floor share one text.
  if (tenths <= kControlDbFloor) QzCchPrintF(text, capacity, 0, L"-Inf dB");
  else QzCchPrintF(text, capacity, 0, L"%s%d.%d dB", tenths < 0 ? L"-" : L"", std::abs(tenths) / 10,
                   std::abs(tenths) % 10);
  return Length(text);
}

// The flag decides which variant of a parameter pair the header shows and edits. A null track
// counts as not showing automation.
BOOL TrackControl_ShowsAutomation(const QZTRACK* track) {
  return track && (track->flags & QZTRACK_F_AUTOMATION_CTRLS) ? TRUE : FALSE;
}

int TrackControl_FormatValue(const QZTRACK* track, BOOL automation, int32_t type, BOOL staticVariant,
                             wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return 0;
  if (!g_texts) return Empty(text);
  // A request for the static variant wins over the automation display.
  const BOOL useAutomation = automation && !staticVariant;
  if (!track) {
    // Representative texts of the widest kind, for measuring columns.
    if (type == kControlVolume || IsIndexed(type, kControlBusSend, 26)) return TrackControl_FormatDb(-599, text, capacity);
    if (type == kControlPan) return FormatInt(text, capacity, kTextPercentRight, 100);
    if (type == kControlFrontBack) return FormatInt(text, capacity, kTextPercentFront, 100);
    if (type == kControlLfe) return TrackControl_FormatDb(GainToTenthsDb(1.0, kControlDbFloor), text, capacity);
    if (type == kControlCentre) return TrackControl_FormatDb(0, text, capacity);
    if (type == kControlCompositeLevel) {
      QzCchPrintF(text, capacity, 0, L"$0.1f %%", 100.0);
      return Length(text);
    }
    if (type == kControlFadeToColour) return FormatInt(text, capacity, kTextPercentTop, 100);
    if (IsIndexed(type, kControlFxSend, 32)) return TrackControl_FormatDb(kControlDbFloor, text, capacity);
    if (IsIndexed(type, kControlBusSendPan, 64) || IsIndexed(type, kControlFxSendPan, 64))
      return FormatInt(text, capacity, kTextPercentLeft, 100);
    return Empty(text);
  }
  int32_t pair = 0, index = 0;
  switch (type) {
    case kControlRecord:
      // The record control has no value text of its own; the audio headers
      // draw the record level beside it.
      return Empty(text);
    case kControlLfe:
      // Read straight from the track's audio parameters, without automation; a track that is not
      // audio formats a gain of 0.
      return FormatGain(text, capacity, track->type == QZTRACK_AUDIO ? track->audio.params[2] : 0.0);
    case kControlFadeToColour: {
      // Fade to colour has no static twin here, so `staticVariant` makes no difference to it. The
      // sign selects the top or bottom text, and 0 reads as none.
      const int32_t f = RoundTo(ReadParam(track, kParamFadeToColor, 0), 100.0);
      if (f == 0) {
        QzCchPrintF(text, capacity, 0, L"%s", Text(kTextNone));
        return Length(text);
      }
      return f > 0 ? FormatInt(text, capacity, kTextPercentTop, f) : FormatInt(text, capacity, kTextPercentBottom, -f);
    }
    default:
      break;
  }
  if (!ParameterPair(type, &pair, &index)) return Empty(text);
  // `pair` names the automation parameter; Variant moves it to the static one when that is wanted.
  // The switch below can therefore go by `pair` for both.
  const float value = ReadParam(track, Variant(pair, useAutomation), index);
  switch (pair) {
    case kParamVolume:
    case kParamSurroundCenter:
    case kParamBusSendLevel:
    case kParamFxSendLevel:
      return FormatGain(text, capacity, value);
    case kParamPan:
      // In a surround project the left and right percentage does not describe the track's
      // position, so the text stays empty.
      if (SurroundHidesPan(track)) return Empty(text);
      return FormatSigned(text, capacity, TruncatePercent(value), kTextPercentRight, kTextPercentLeft);
    case kParamSurroundFrontBack:
      return FormatSigned(text, capacity, TruncatePercent(value), kTextPercentFront, kTextPercentRear);
    case kParamBusSendPan:
    case kParamFxSendPan:
      return FormatSigned(text, capacity, TruncatePercent(value), kTextPercentRight, kTextPercentLeft);
    case kParamCompositeLevel:
      QzCchPrintF(text, capacity, 0, L"$0.1f %%", static_cast<double>(static_cast<float>(value * 100.0f)));
      return Length(text);
    default:
      return Empty(text);
  }
}

// `track` may be null; it serves only to find the project for bus names. A type without a label
// gives an empty text and length 0.
int TrackControl_FormatLabel(int32_t type, BOOL withNames, wchar_t* text, int capacity, const QZTRACK* track) {
  if (!text || capacity <= 0) return 0;
  if (!g_texts) return Empty(text);
  int entry = -1;
  switch (type) {
    case kControlVolume: entry = kTextVolumeLabel; break;
    case kControlRecord: entry = kTextRecordLabel; break;
    case kControlPan: entry = kTextPanLabel; break;
    case kControlFrontBack: entry = kTextFrontBackLabel; break;
    case kControlLfe: entry = kTextLfeLabel; break;
    case kControlCentre: entry = kTextCentreLabel; break;
    case kControlCompositeLevel: entry = kTextLevelLabel; break;
    case kControlFadeToColour: entry = kTextFadeLabel; break;
    default: break;
  }
  if (entry >= 0) {
    QzCchPrintF(text, capacity, 0, L"%s", Text(entry));
    return Length(text);
  }
  if (IsIndexed(type, kControlBusSend, 26)) {
    const int32_t bus = type - kControlBusSend;
    // Bus 0 is A and bus 25 is Z, which uses up the 26 sends of the range.
    const wchar_t letter = static_cast<wchar_t>(L'A' + bus);
    const QZPROJECT* project = track ? track->project : nullptr;
    // The name is looked up only on request and when a project is known. A missing channel or an
    // empty name falls back to the letter alone.
    const MixerChannel* channel = withNames && project ? Project_GetBus(project, bus) : nullptr;
    const wchar_t* name = channel ? channel->GetName() : nullptr;
    if (name && name[0]) {
      wchar_t shortName[kNameMax + 1];
      // Cuts the name to 64 characters and always terminates it.
      lstrcpynW(shortName, name, kNameMax + 1);
      QzCchPrintF(text, capacity, 0, Text(kTextBusSendNamedLabel), letter, shortName);
    } else {
      QzCchPrintF(text, capacity, 0, Text(kTextBusSendLabel), letter);
    }
    return Length(text);
  }
  // Effect sends are labelled by number; their display names come from the
  // host mixer, which names them once it is part of the program.
  if (IsIndexed(type, kControlFxSend, 32)) return FormatInt(text, capacity, kTextFxSendLabel, type - kControlFxSend + 1);
  if (IsIndexed(type, kControlBusSendPan, 64)) {
    QzCchPrintF(text, capacity, 0, Text(kTextBusPanLabel), static_cast<wchar_t>(L'A' + type - kControlBusSendPan));
    return Length(text);
  }
  if (IsIndexed(type, kControlFxSendPan, 64))
    return FormatInt(text, capacity, kTextFxPanLabel, type - kControlFxSendPan + 1);
  return Empty(text);
}

int TrackControl_FormatLabelAndValue(const QZTRACK* track, int32_t type, BOOL staticVariant, BOOL withNames,
                                     wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return 0;
  int length = TrackControl_FormatLabel(type, withNames, text, capacity, track);
  // Needs room for the space and the terminator. With capacity 10, a label of 9 characters is
  // returned alone; one of 8 gets the space and leaves a single place, enough for an empty value.
  if (length + 1 >= capacity) return length;
  text[length++] = L' ';
  text[length] = 0;
  length += TrackControl_FormatValue(track, TrackControl_ShowsAutomation(track), type, staticVariant, text + length,
                                     capacity - length);
  return length;
}

void TrackControl_DrawLabelAndValue(HDC dc, const RECT* rect, const QZTRACK* track, int32_t type, HFONT font) {
  if (!dc || !rect) return;
  wchar_t label[128], value[128];
  TrackControl_FormatLabel(type, FALSE, label, 128, track);
  TrackControl_FormatValue(track, TrackControl_ShowsAutomation(track), type, FALSE, value, 128);
  // The font and colours of the device context are put back at the end, since it belongs to the
  // caller. With a null font the one already selected is used.
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  const COLORREF oldText = SetTextColor(dc, Skin_GetColor(18));
  const COLORREF oldBack = SetBkColor(dc, Skin_GetColor(15));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  RECT r = *rect;
  // Where the label and the value would run into each other the value stands alone.
  SIZE labelSize{}, valueSize{}, gap{};
  GetTextExtentPoint32W(dc, label, lstrlenW(label), &labelSize);
  GetTextExtentPoint32W(dc, value, lstrlenW(value), &valueSize);
  GetTextExtentPoint32W(dc, L" ", 1, &gap);
  // With a label of 60 pixels, a gap of 4 and a value of 40, a rectangle 100 wide is too narrow
  // for 104, so only the value is drawn.
  if (labelSize.cx + gap.cx + valueSize.cx <= r.right - r.left)
    DrawTextW(dc, label, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  DrawTextW(dc, value, -1, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SetBkMode(dc, oldMode);
  SetBkColor(dc, oldBack);
  SetTextColor(dc, oldText);
  if (oldFont) SelectObject(dc, oldFont);
}

// Maps the controls that can be set by slider or typing to the parameter actually in use. For
// other controls it returns FALSE with parameter -1 and index 0, so it covers fewer types than the
// formatting code.
BOOL TrackControl_GetParameter(const QZTRACK* track, int32_t type, int32_t* parameter, int32_t* index,
                               BOOL forceStatic) {
  if (!parameter || !index) return FALSE;
  *parameter = -1;
  *index = 0;
  const BOOL automation = TrackControl_ShowsAutomation(track) && !forceStatic;
  int32_t pair = 0;
  // Handled apart because this parameter has no static variant to choose.
  if (type == kControlFadeToColour) {
    *parameter = kParamFadeToColor;
    return TRUE;
  }
  if (type == kControlVolume) pair = kParamVolume;
  else if (type == kControlPan) pair = kParamPan;
  else if (type == kControlCompositeLevel) pair = kParamCompositeLevel;
  else if (IsIndexed(type, kControlBusSend, 26)) pair = kParamBusSendLevel, *index = type - kControlBusSend;
  else if (IsIndexed(type, kControlFxSend, 32)) pair = kParamFxSendLevel, *index = type - kControlFxSend;
  else return FALSE;
  *parameter = Variant(pair, automation);
  return TRUE;
}

int32_t TrackControl_GetSliderValue(int32_t type, const QZTRACK* track) {
  return TrackControl_GetSliderValueAt(type, track, TransportClient_GetPosition(0));
}

// The unit depends on the control: pan in percent, composite level in thousandths (0.5 gives 500),
// volume and sends in tenths of a decibel. An unknown control or null track gives 0, which is also
// a real value, so 0 cannot serve as an error mark.
int32_t TrackControl_GetSliderValueAt(int32_t type, const QZTRACK* track, int64_t time) {
  if (!track) return 0;
  int32_t parameter = 0, index = 0;
  if (!TrackControl_GetParameter(track, type, &parameter, &index)) return 0;
  const double value = ReadParamAt(track, parameter, index, time);
  switch (type) {
    case kControlPan: return TruncatePercent(value);
    case kControlCompositeLevel:
    case kControlFadeToColour: return RoundTo(value, 1000.0);
    default: return GainToTenthsDb(value, kControlDbFloor);  // volume and sends
  }
}

// Returns 1 when a value was written and 0 for a control it does not handle; the composite level
// has its own setter below. Out of range values are clamped, not refused. No undo step is opened
// here, so that is left to the caller.
int TrackControl_SetSliderValue(int32_t type, QZTRACK* track, int32_t value) {
  if (!track) return 0;
  int32_t parameter = 0, index = 0;
  const int32_t maximum = VolumeMax(track);
  if (type == kControlVolume) {
    TrackControl_GetParameter(track, type, &parameter, &index);
    double gain;
    if (value < -601) gain = 0.0;
    else {
      if (value > maximum) value = maximum;
      // 0 gives exactly 1.0 without a trip through pow. From -599 up the gain is 10 to the power
      // of value / 200, so -60 gives about 0.501; -600 and -601 are silence.
      gain = value == 0 ? 1.0 : value < -599 ? 0.0 : std::pow(10.0, value / 200.0);
    }
    WriteParam(track, parameter, 0, gain);
    return 1;
  }
  if (type == kControlPan || type == kControlFadeToColour) {
    TrackControl_GetParameter(track, type, &parameter, &index);
    if (value < -100) value = -100;
    if (value > 100) value = 100;
    WriteParam(track, parameter, 0, value / 100.0);
    return 1;
  }
  if (IsIndexed(type, kControlBusSend, 26) || IsIndexed(type, kControlFxSend, 32)) {
    TrackControl_GetParameter(track, type, &parameter, &index);
    // Sends share the upper limit of the volume, which again depends on whether automation is
    // shown.
    value = value < -601 ? -601 : value > maximum ? maximum : value;
    WriteParam(track, parameter, index, TenthsDbToGain(value, kControlDbFloor));
    return 1;
  }
  return 0;
}

void TrackControl_SetCompositeLevel(QZTRACK* track, int32_t permille) {
  if (!track) return;
  // Clamped before the division, so 1500 writes 1.0 and a negative value 0.0.
  permille = permille < 0 ? 0 : permille > 1000 ? 1000 : permille;
  int32_t parameter = 0, index = 0;
  TrackControl_GetParameter(track, kControlCompositeLevel, &parameter, &index);
  WriteParam(track, parameter, 0, permille / 1000.0);
}

namespace {

constexpr int kTypedChars = 64;

bool EndsWithNoCase(const wchar_t* text, int length, const wchar_t* tail) {
  const int n = lstrlenW(tail);
  // The length is tested first; a text shorter than the tail would otherwise be compared from
  // before its start. The invariant locale keeps the match the same under the user's regional
  // settings.
  return length >= n && CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, text + length - n, n, tail, n) == CSTR_EQUAL;
}

// The typed text without the unit the value text shows (" dB", "%"), so that
// a value text typed back reads as the value; TRUE in `minusInfinity` for the
// floor's own text ("-Inf").
void StripUnit(const wchar_t* text, wchar_t* out, bool* minusInfinity) {
  // Works on a copy of at most 63 characters, so the caller's text is left as it was.
  lstrcpynW(out, text, kTypedChars);
  int length = lstrlenW(out);
  auto trim = [&] {
    while (length > 0 && iswspace(out[length - 1])) out[--length] = 0;
  };
  trim();
  // "-6.0 dB " is trimmed, loses its unit and is trimmed again to "-6.0". The second trim removes
  // the space that stood before the unit.
  if (EndsWithNoCase(out, length, L"dB")) out[length -= 2] = 0;
  else if (length > 0 && out[length - 1] == L'%') out[--length] = 0;
  trim();
  // Leading spaces are skipped only for this test and stay in the output. "-Inf dB" has already
  // become "-Inf", which matches in either case.
  const wchar_t* start = out;
  while (iswspace(*start)) ++start;
  *minusInfinity = lstrcmpiW(start, L"-inf") == 0 || lstrcmpW(start, L"-\u221E") == 0;
}

}  // namespace

bool TrackControl_IsSendLevel(int32_t type) {
  // Relies on the order of the control numbers: bus sends, then effect sends, then bus send pans.
  return (type >= kControlBusSend && type < kControlFxSend) || (type >= kControlFxSend && type < kControlBusSendPan);
}

// Returns 1 only when the value really changed, so the caller can tell whether there is something
// to undo. Text without a unit works as well, since the unit is only removed, never required.
int TrackControl_ApplyTypedValue(int32_t type, QZTRACK* track, const wchar_t* typed, BOOL staticVariant) {
  if (!track || !typed) return 0;
  wchar_t text[kTypedChars];
  bool minusInfinity = false;
  StripUnit(typed, text, &minusInfinity);
  int32_t parameter = 0, index = 0;
  TrackControl_GetParameter(track, type, &parameter, &index, staticVariant);
  if (type == kControlVolume || TrackControl_IsSendLevel(type)) {
    // Volume and send levels read dB the same way, each at its own index.
    if (type == kControlVolume) index = 0;
    // The same limit the slider uses, so typing cannot go beyond what dragging allows.
    const int32_t maximum = VolumeMax(track);
    const int32_t current = GainToTenthsDb(ReadParam(track, parameter, index), kControlDbFloor);
    const double db = minusInfinity ? -60.1
                                    : QzTextToDoubleTokenEx(text, current / 10.0, -60.1, maximum / 10.0, nullptr,
                                                            QZTEXTNUM_CLAMP);
    // Rounds to the tenth the header can show: -6.04 becomes -60 tenths, that is -6.0 dB. The
    // clamp in tenths then keeps rounding from stepping over either limit.
    int32_t tenths = static_cast<int32_t>(std::lround(db * 10.0));
    tenths = tenths < -601 ? -601 : tenths > maximum ? maximum : tenths;
    // Every level at or below the floor is the same silence.
    if (std::max(tenths, kControlDbFloor) == std::max(current, kControlDbFloor)) return 0;
    WriteParam(track, parameter, index, TenthsDbToGain(tenths, kControlDbFloor));
    return 1;
  }
  if (type == kControlCompositeLevel) {
    const double level = ReadParam(track, parameter, 0);
    const int32_t current = RoundTo(level, 1000.0);
    const double percent = QzTextToDoubleTokenEx(text, level * 100.0, 0.0, 100.0, nullptr, QZTEXTNUM_CLAMP);
    // Typed in percent, kept in thousandths: 45.67 becomes 457 and is written as 0.457.
    int32_t permille = static_cast<int32_t>(std::lround(percent * 10.0));
    permille = permille < 0 ? 0 : permille > 1000 ? 1000 : permille;
    // Compared in thousandths, so a typed value that rounds to the current one writes nothing.
    if (permille == current) return 0;
    WriteParam(track, parameter, 0, permille / 1000.0);
    if (track->type == QZTRACK_VIDEO) {
      // One change more, never below 1; past the top it starts again at 1.
      const int32_t revision = track->video.videoRevision;
      track->video.videoRevision = revision > 0 && revision < INT32_MAX ? revision + 1 : 1;
    }
    // Reached only after a real change, so retyping the same level requests no refresh.
    RefreshFlags_Or(REFRESH_WORD_UI, kRefreshCompositeLevelTyped);
    return 1;
  }
  return 0;
}

namespace {

// Limits both the typing and the read buffers, which add one place for the terminator.
constexpr int kEditMaxChars = 40;
// The step of a typed value whose parameter names none of its own.
constexpr int kUndoOpTypedVolume = 103;
constexpr UINT_PTR kEditSubclassId = 0x7E40;

// Allocated for one edit window and deleted when that window gets WM_NCDESTROY. Track and context
// are borrowed and must outlive the window.
struct InPlaceEdit {
  int32_t type;
  QZTRACK* track;
  TrackViewContext* ctx;
  BOOL staticVariant;
  // Set by the first attempt to finish; later ones, such as the focus loss while closing, then do
  // nothing.
  bool done;
};

// The typed value as one undo step of the track; no step when it changes nothing.
void ApplyTypedStep(InPlaceEdit* state, const wchar_t* text) {
  QZTRACK* track = state->track;
  QZPROJECT* project = track->project;
  int32_t parameter = 0, index = 0;
  // Asks with the same `staticVariant` as the later write, so the undo code belongs to the
  // parameter that is really changed.
  TrackControl_GetParameter(track, state->type, &parameter, &index, state->staticVariant);
  const int op = track->automation ? track->automation->GetUndoOp(parameter, index) : 0;
  if (FAILED(UndoBegin(project, op ? op : kUndoOpTypedVolume, nullptr))) return;
  const HRESULT recorded =
      UndoRecordTrack(project, track, track->type == QZTRACK_VIDEO ? kUndoKindVideoTrackData : kUndoKindAudioTrackData, 0);
  // The value is applied only after the track was recorded; a change without its record could not
  // be undone.
  const bool changed = SUCCEEDED(recorded) && TrackControl_ApplyTypedValue(state->type, track, text, state->staticVariant);
  if (changed) UndoMarkModified(project);
  // Also runs when nothing changed or the recording failed, so the begun step is always closed.
  UndoEnd(project, FALSE);
  if (changed && state->ctx) TrackView_InvalidateAll(state->ctx, 0);
}

void FinishEdit(HWND edit, InPlaceEdit* state, bool apply) {
  if (state->done) return;
  // Set before the value is applied, because applying it can move the focus and bring WM_KILLFOCUS
  // back into this function.
  state->done = true;
  if (apply) {
    wchar_t text[kEditMaxChars + 1];
    GetWindowTextW(edit, text, kEditMaxChars + 1);
    ApplyTypedStep(state, text);
  }
  // Posted, not sent: the window and its state survive until the message handler now running has
  // returned.
  PostMessageW(edit, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data) {
  auto* state = reinterpret_cast<InPlaceEdit*>(data);
  switch (message) {
    case WM_GETDLGCODE:
      // Claims the keys for the edit, so dialog keyboard handling does not take Enter and Escape
      // before WM_KEYDOWN sees them.
      return DLGC_WANTALLKEYS | DefSubclassProc(edit, message, wparam, lparam);
    case WM_KEYDOWN:
      if (wparam == VK_RETURN) {
        FinishEdit(edit, state, true);
        return 0;
      }
      if (wparam == VK_ESCAPE) {
        FinishEdit(edit, state, false);
        return 0;
      }
      break;
    case WM_CHAR:
      // The characters of Enter and Escape follow their key messages; a single-line edit would
      // answer them with a beep.
      if (wparam == L'\r' || wparam == 27) return 0;
      break;
    case WM_KILLFOCUS:
      // Leaving the field discards the text; only Enter applies it.
      FinishEdit(edit, state, false);
      break;
    case WM_CLOSE:
      DestroyWindow(edit);
      return 0;
    case WM_NCDESTROY:
      RemoveWindowSubclass(edit, EditProc, kEditSubclassId);
      // WM_NCDESTROY is the last message the window receives, so the state can go here. The call
      // to DefSubclassProc below no longer touches it.
      delete state;
      break;
    default:
      break;
  }
  return DefSubclassProc(edit, message, wparam, lparam);
}

}  // namespace

// S_OK means that the edit is open, not that a value was set; the value is applied later by Enter.
// Controls that TrackControl_ApplyTypedValue cannot read are turned away with S_FALSE.
HRESULT TrackControl_EditValueInPlace(int32_t type, QZTRACK* track, TrackViewContext* ctx, BOOL staticVariant,
                                      const RECT* rect) {
  if (!track || !ctx || !ctx->window || !rect) return E_POINTER;
  if (type != kControlVolume && type != kControlCompositeLevel && !TrackControl_IsSendLevel(type)) return S_FALSE;
  wchar_t label[128], value[kEditMaxChars + 1];
  TrackControl_FormatLabel(type, FALSE, label, 128, track);
  // The edit starts with the text as displayed, unit included; StripUnit removes the unit again
  // when the text is applied.
  TrackControl_FormatValue(track, TrackControl_ShowsAutomation(track), type, staticVariant, value, kEditMaxChars + 1);
  HFONT font = QzGetUIFont(100);
  SIZE extent{};
  // The label is measured in the edit's font so that the edit can start to its right. If no device
  // context is available, the width stays 0 and the edit covers the label.
  if (HDC dc = GetDC(ctx->window)) {
    HGDIOBJ old = SelectObject(dc, font);
    GetTextExtentPoint32W(dc, label, lstrlenW(label), &extent);
    SelectObject(dc, old);
    ReleaseDC(ctx->window, dc);
  }
  // With the rectangle starting at 100 and a label 40 wide, the edit begins at 148. A label wider
  // than the rectangle leaves a width of at least 1 in the call below.
  const int left = rect->left - 2 + extent.cx + 10;
  const int right = rect->right + 8;
  auto* state = new (std::nothrow) InPlaceEdit{type, track, ctx, staticVariant, false};
  if (!state) return E_OUTOFMEMORY;
  HWND edit = CreateWindowExW(0, L"EDIT", value, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, left,
                              rect->top + 1, right > left ? right - left : 1, rect->bottom - rect->top - 2,
                              ctx->window, nullptr, reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(ctx->window,
                                                                                                  GWLP_HINSTANCE)),
                              nullptr);
  if (!edit) {
    // No window has taken over the state yet, so it must be freed here.
    delete state;
    return HRESULT_FROM_WIN32(GetLastError());
  }
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageW(edit, EM_LIMITTEXT, kEditMaxChars, 0);
  // From here on the subclass procedure owns the state and deletes it with the window.
  SetWindowSubclass(edit, EditProc, kEditSubclassId, reinterpret_cast<DWORD_PTR>(state));
  // The whole text is selected, so the first key typed replaces it.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  // Comes after the subclassing, so that the procedure is already in place to notice when the
  // focus is lost again.
  SetFocus(edit);
  return S_OK;
}
