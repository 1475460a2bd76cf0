/*
 * Turns the display's mode into the strings and character counts a pane is drawn from, and loads
 * and stores the preferences behind them. Setting a mode runs the whole chain: label, status text,
 * time text, text length, then width, each step reading what the earlier ones left in the pane.
 * The time comes from the transport, the cursor or a sync generator, and is formatted in the
 * project's format or in one built for the source. The preferences are one global record, which
 * the width calculation may also correct.
 */
#include "shell/transport/timedisplaytext.h"

#include <algorithm>
#include <cwchar>

#include "audio/transportclient.h"
#include "audio/transportengine.h"
#include "audio/transportoperations.h"
#include "audio/transportsync.h"
#include "kernel/text/qzlang.h"
#include "kernel/transport/qztransportclock.h"
#include "midi/midisync.h"
#include "model/core/project.h"
#include "shell/app/framecontext.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewtypes.h"

TimeDisplayPrefs g_timeDisplayPrefs;

namespace {

constexpr int32_t kMidiClockSubdivision = 24;  // the clock's position counts 24 parts of a beat
// Time formats 0, 11 and 12 (samples and units) show long numbers.
constexpr int32_t kLongNumberWidth = 13;

// A string that fails to load leaves an empty text, so the caller's buffer never keeps the
// previous mode's words.
void CopyString(UINT id, wchar_t* out, int capacity) {
  if (!QzLoadString(nullptr, id, out, capacity) && capacity > 0) out[0] = 0;
}

// The preference's numbering of an incoming code's format (the generator's 0 24, 1 25, 2 29.97 drop, 3 30).
int32_t PreferenceCodeOf(int32_t generatorFormat) {
  // The two numberings run differently, so a heard format has to pass through here before
  // TimeDisplay_TimeCodeFormat: 25 frames becomes 3, which selects 25.0 there. An unknown format
  // becomes 0, which matches no entry and ends as non-drop at 30.
  switch (generatorFormat) {
    case kMidiTimeCode24: return 4;
    case kMidiTimeCode25: return 3;
    case kMidiTimeCode2997Drop: return 2;
    case kMidiTimeCode30: return 1;
    case kMidiTimeCode2997: return 5;
    default: return 0;
  }
}

// The main timeline's strip, or null.
const TrackViewContext* TimeDisplayTextMainView() {
  FrameContext* frame = Frame_GetContext();
  return frame && frame->timeline ? frame->timeline->ctx : nullptr;
}

// Recording counts as running even when the playing bit is clear.
bool TimelineRuns() { return (TransportClient_GetState() & (kTransportPlaying | kTransportRecording)) != 0; }

int64_t TransportPosition() {
  uint32_t format = QZTF_TIME;
  return TransportClient_GetPositionAs(&format);
}

// The main view's format wins over the current project's, and the application default serves when
// there is neither.
QZTIMESETTINGS ProjectFormat() {
  if (const TrackViewContext* view = TimeDisplayTextMainView()) return view->timeFormat;
  if (App_CurrentProject) return App_CurrentProject->time;
  return g_appPrefs.defaultTime;
}

// The values under the display's settings key.
enum : int {
  // These numbers are the names the values are stored under; renumbering them would make existing
  // settings load into the wrong fields.
  kMetricMode = 1,
  kMetricTextColor = 2,
  kMetricBackgroundColor = 3,
  kMetricFont = 4,
  kMetricWidth = 5,
  kMetricLazyPaint = 6,
  kMetricPaintOffscreen = 7,
};

}  // namespace

void TimeDisplayPrefs_Load(HQZMETRIC key) {
  if (!key) return;
  const TimeDisplayPrefs factory;
  TimeDisplayPrefs& p = g_timeDisplayPrefs;
  int32_t v = 0;
  // The record is written only when the read succeeds, so a failed read keeps the mode already
  // set.
  if (SUCCEEDED(QzGetMetricEx(key, kMetricMode, &v, factory.mode, 0, kTimeDisplayModeCount - 1))) p.mode = v;
  p.textColor = COLORREF(QzGetMetric(key, kMetricTextColor, int32_t(factory.textColor)));
  p.backgroundColor = COLORREF(QzGetMetric(key, kMetricBackgroundColor, int32_t(factory.backgroundColor)));
  wchar_t font[LF_FACESIZE] = {};
  // An empty stored name keeps the current font. The copy stops one short of the array's end,
  // leaving the last element as the zero its initialiser put there, which terminates a name of
  // full length.
  if (SUCCEEDED(QzGetMetricStringEx(key, kMetricFont, font, LF_FACESIZE, factory.font)) && font[0])
    wcsncpy(p.font, font, LF_FACESIZE - 1);
  if (SUCCEEDED(QzGetMetricEx(key, kMetricWidth, &v, factory.widthChars, kTimeDisplayMinWidth, kTimeDisplayMaxWidth)))
    p.widthChars = v;
  p.lazyPaint = QzGetMetric(key, kMetricLazyPaint, factory.lazyPaint) ? 1 : 0;
  p.paintOffscreen = QzGetMetric(key, kMetricPaintOffscreen, factory.paintOffscreen) ? 1 : 0;
}

void TimeDisplayPrefs_Store(HQZMETRIC key) {
  if (!key) return;
  const TimeDisplayPrefs& p = g_timeDisplayPrefs;
  QzSetMetric(key, kMetricMode, p.mode);
  QzSetMetric(key, kMetricTextColor, int32_t(p.textColor));
  QzSetMetric(key, kMetricBackgroundColor, int32_t(p.backgroundColor));
  QzSetMetricString(key, kMetricFont, p.font);
  QzSetMetric(key, kMetricWidth, p.widthChars);
  QzSetMetric(key, kMetricLazyPaint, p.lazyPaint);
  QzSetMetric(key, kMetricPaintOffscreen, p.paintOffscreen);
}

QZTIMESETTINGS TimeDisplay_TimeCodeFormat(int32_t code) {
  static const struct {
    int32_t code, format;
    double fps;
  } kFormats[] = {
      {1, kTimeFormatSmpte30, 30.0},           {2, kTimeFormatSmpteDrop, 30000.0 / 1001.0},
      {3, kTimeFormatSmpteEbu, 25.0},          {4, kTimeFormatSmpteFilm, 24.0},
      {5, kTimeFormatSmpteNonDrop, 30000.0 / 1001.0}, {6, kTimeFormatSmpteIvtc, 24000.0 / 1001.0},
  };
  // Starting from the application default fills the fields not set here. Codes outside the table
  // keep 30.0 with the non-drop format, whereas code 5 has the same format at 30000/1001, about
  // 29.97.
  QZTIMESETTINGS format = g_appPrefs.defaultTime;
  format.timeFormat = kTimeFormatSmpteNonDrop;
  format.frameRate = 30.0;
  for (const auto& f : kFormats)
    if (f.code == code) {
      format.timeFormat = f.format;
      format.frameRate = f.fps;
    }
  format.rulerOffset = 0;  // codes are shown as they are sent and heard
  return format;
}

HRESULT TimeDisplay_FormatStatus(TimeDisplayPane* pane) {
  if (!pane) return E_POINTER;
  const uint32_t status = TransportClient_GetStatus();
  // The status word is stored before the mode is looked at, so it is up to date in position mode
  // too, where no text is made.
  pane->status = status;
  UINT id = 0;
  switch (pane->mode) {
    case kTimeDisplayPosition:
      pane->statusText[0] = 0;
      return S_FALSE;
    case kTimeDisplayTimeCodeIn:
      // Several bits may be set at once and the first match wins: 0x00050000, waiting and locked,
      // shows as waiting.
      id = (status & kTimeDisplayStatusWaiting)       ? kStringSyncWaiting
           : (status & kTimeDisplayStatusWrongFormat) ? kStringSyncWrongFormat
           : (status & kTimeDisplayStatusLocked)      ? kStringSyncLocked
                                                      : kStringSyncNotActive;
      break;
    case kTimeDisplayTimeCodeOut:
      id = (status & kTimeDisplayStatusTimeCodeSending) ? kStringSyncOk : kStringSyncNotActive;
      break;
    case kTimeDisplayClockOut:
      id = (status & kTimeDisplayStatusClockSending) ? kStringSyncOk : kStringSyncNotActive;
      break;
    default:
      pane->statusText[0] = 0;
      return E_UNEXPECTED;
  }
  CopyString(id, pane->statusText, kTimeDisplayTextChars);
  return S_OK;
}

int64_t TimeDisplay_FormatTime(const TimeDisplayPane* pane, wchar_t* text, int capacity) {
  // The buffer is emptied before the pane is checked, so a null pane still yields a valid empty
  // string, with 0 returned.
  if (!text || capacity <= 0) return 0;
  text[0] = 0;
  if (!pane) return 0;
  QZTIMESETTINGS format = g_appPrefs.defaultTime;
  int64_t value = 0;
  switch (pane->mode) {
    case kTimeDisplayTimeCodeIn: {
      QzSmpteRecord heard = {};
      Transport_GetSMPTE_MTC(QZT_SMPTE_INCOMING, &heard);
      format = TimeDisplay_TimeCodeFormat(PreferenceCodeOf(heard.format));
      // The heard record supplies only the format; the time shown is the transport's own position.
      value = TransportPosition();
      break;
    }
    case kTimeDisplayTimeCodeOut:
      format = TimeDisplay_TimeCodeFormat(g_appPrefs.midiSync.timeCodeFormat);
      // The test is for S_OK exactly, since S_FALSE would also pass SUCCEEDED. With any other
      // answer the value stays 0 and the text shows time zero.
      if (TransportClient_QuerySync(kMidiSyncTimeCode, TRUE) == S_OK) value = MidiSync_GetPosition(kMidiSyncTimeCode);
      break;
    case kTimeDisplayClockOut:
      format.timeFormat = kTimeFormatMeasures;
      format.signatureExtra = kMidiClockSubdivision;
      if (TransportClient_QuerySync(kMidiSyncClock, TRUE) == S_OK) value = MidiSync_GetPosition(kMidiSyncClock);
      break;
    default: {
      // The play position while the timeline runs, else the cursor.
      format = ProjectFormat();
      const TrackViewContext* view = TimeDisplayTextMainView();
      value = TimelineRuns() ? TransportPosition() : view ? view->cursor : TransportClient_GetCursor();
      // CD time is formatted through the view; without a view it falls to the general conversion
      // below.
      if (view && format.timeFormat == kTimeFormatCdTime) {
        TrackView_FormatPosition(view, value, text, size_t(capacity));
        return value;
      }
      break;
    }
  }
  QzNanoTimeToText(&format, value, text, size_t(capacity));
  return value;
}

int32_t TimeDisplay_WidthChars(const TimeDisplayPane* pane) {
  int32_t width = g_timeDisplayPrefs.widthChars;
  // An out-of-range preference is corrected in the shared record itself, so the next store writes
  // the default width.
  if (width < kTimeDisplayMinWidth || width > kTimeDisplayMaxWidth) {
    width = kTimeDisplayDefaultWidth;
    g_timeDisplayPrefs.widthChars = width;
  }
  if (!pane) return width;
  if (pane->mode == kTimeDisplayTimeCodeIn || pane->mode == kTimeDisplayTimeCodeOut)
    width = std::max(width, kTimeDisplayTimeCodeWidth);
  // The text can push the result past the preference's maximum of 20. With a preference of 9, a
  // time code mode gives 11, and a 13-character text gives 13.
  return std::max(width, pane->textLength);
}

int32_t TimeDisplay_LayoutChars(const TimeDisplayPane* pane) {
  if (!pane) return kTimeDisplayDefaultWidth;
  int32_t chars = pane->widthChars;
  if (pane->mode == kTimeDisplayPosition) {
    // The project's format is read at each call, so a switch to samples widens the layout without
    // the mode being set again: a stored width of 9 becomes 13, or 15 for a 15-character text.
    const int32_t f = ProjectFormat().timeFormat;
    if (f == kTimeFormatSamples || f == kTimeFormatUnits || f == kTimeFormatTenthUnits)
      chars = std::max(chars, kLongNumberWidth);
  }
  return std::max(chars, pane->textLength);
}

void TimeDisplay_SetMode(TimeDisplayPane* pane, int32_t mode) {
  // A pane starts at mode -1, so the first call gets through even for mode 0. Setting the current
  // mode again does not refresh its texts.
  if (!pane || pane->mode == mode || mode < 0 || mode >= kTimeDisplayModeCount) return;
  // The mode must be stored first, because the status, time and width functions below all choose
  // by it.
  pane->mode = mode;
  static const UINT kLabels[kTimeDisplayModeCount] = {0, kStringTimeCodeInLabel, kStringTimeCodeOutLabel,
                                                      kStringClockOutLabel};
  pane->label[0] = 0;
  if (kLabels[mode]) CopyString(kLabels[mode], pane->label, kTimeDisplayLabelChars);
  TimeDisplay_FormatStatus(pane);
  TimeDisplay_FormatTime(pane, pane->timeText, kTimeDisplayTextChars);
  // The length must be taken before the width is computed, or the previous mode's text would
  // decide it.
  pane->textLength = int32_t(wcslen(pane->timeText));
  pane->widthChars = TimeDisplay_WidthChars(pane);
  pane->layout = RECT{};  // the next layout makes the font afresh
}
