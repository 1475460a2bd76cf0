/*
 * Shows the time settings in the ruler page's controls and reads them back, clamping typed numbers
 * and keeping the stored value where a text is no number. After the first fill, a command or a
 * spinner step reads what it needs into the settings and rewrites the start time where its text
 * depends on what changed. The start time needs the most care: it is text in the chosen format, so
 * the format must be known before the text is read. The settings belong to the caller, and nothing
 * is kept here between calls.
 */
#include "shell/files/projectproperties/projectpropertiesruler.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>

#include "kernel/text/qzlang.h"
#include "timeline/view/layout/timerulertext.h"

namespace {

constexpr double kTempoMin = 1.0, kTempoMax = 240.0, kTempoStart = 120.0;
constexpr int kBeatsMin = 1, kBeatsMax = 64, kBeatsStart = 4;
constexpr int kProjectPropertiesRulerTextChars = 260;

struct TimeFormatRow {
  UINT nameId;
  int32_t code;
};
// The ruler formats in the order the page offers them.
constexpr TimeFormatRow kFormats[] = {
    {17075, kTimeFormatSamples},       {17076, kTimeFormatTime},        {17077, kTimeFormatSeconds},
    {17078, kTimeFormatTimeAndFrames}, {17079, kTimeFormatAbsoluteFrames}, {17080, kTimeFormatMeasures},
    {17086, kTimeFormatFeet16mm},      {17087, kTimeFormatFeet35mm},    {17857, kTimeFormatSmpteIvtc},
    {17085, kTimeFormatSmpteFilm},     {17084, kTimeFormatSmpteEbu},    {17081, kTimeFormatSmpteNonDrop},
    {17083, kTimeFormatSmpteDrop},     {17082, kTimeFormatSmpte30},
};
constexpr TimeFormatRow kCdTime{1593, kTimeFormatCdTime};
// The names and the values below are matched by position, and the position is also the row in the
// list, so both arrays must keep the same length and order.
constexpr UINT kBeatNoteNames[] = {17069, 17070, 17071, 17072, 17073, 17074};
constexpr uint16_t kBeatNotes[] = {1, 2, 4, 8, 16, 32};

std::wstring ProjectPropertiesRulerText(UINT id) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text ? text : L"";
}

std::wstring ProjectPropertiesRulerItemText(HWND page, int control) {
  wchar_t text[kProjectPropertiesRulerTextChars] = {};
  GetDlgItemTextW(page, control, text, kProjectPropertiesRulerTextChars);
  return text;
}

void ProjectPropertiesRulerAddItem(HWND page, int control, const std::wstring& text, LPARAM data) {
  const LRESULT at = SendDlgItemMessageW(page, control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  if (at >= 0) SendDlgItemMessageW(page, control, CB_SETITEMDATA, at, data);
}

// The format comes from the row's item data and not from its position, so kFormats can be
// reordered without touching the readers; with no row selected the caller's value stands.
int32_t ChosenFormat(HWND page, int32_t otherwise) {
  const LRESULT at = SendDlgItemMessageW(page, IDC_RULER_TIME_FORMAT, CB_GETCURSEL, 0, 0);
  return at >= 0 ? static_cast<int32_t>(SendDlgItemMessageW(page, IDC_RULER_TIME_FORMAT, CB_GETITEMDATA, at, 0))
                 : otherwise;
}

// The tempo typed: clamped to 1..240, an empty text reads as 1; false for text that is no number.
bool ReadTempo(HWND page, double* tempo) {
  const std::wstring text = ProjectPropertiesRulerItemText(page, IDC_RULER_TEMPO);
  double value = kTempoMin;
  if (!text.empty()) {
    wchar_t* end = nullptr;
    value = std::wcstod(text.c_str(), &end);
    if (end == text.c_str()) return false;
  }
  *tempo = std::clamp(value, kTempoMin, kTempoMax);
  return true;
}

void ShowTempo(HWND page, double tempo) {
  wchar_t text[32];
  std::swprintf(text, std::size(text), L"%.3f", tempo);
  SetDlgItemTextW(page, IDC_RULER_TEMPO, text);
}

// The start time is the negated ruler offset, written and read in the
// block's own format without the offset applied.
void ShowStart(HWND page, const QZTIMESETTINGS& time) {
  // With the offset cleared in a copy, the conversion adds nothing of its own; a stored offset of
  // -5 seconds is shown as a start time of 5 seconds.
  QZTIMESETTINGS plain = time;
  plain.rulerOffset = 0;
  wchar_t text[kProjectPropertiesRulerTextChars] = {};
  QzNanoTimeToText(&plain, -time.rulerOffset, text, kProjectPropertiesRulerTextChars);
  SetDlgItemTextW(page, IDC_RULER_START, text);
  EnableWindow(GetDlgItem(page, IDC_RULER_START), time.timeFormat != kTimeFormatCdTime);
}

void ReadStart(HWND page, QZTIMESETTINGS* time) {
  // The start box is disabled for CD time, so its text is not taken and the stored offset stays.
  if (time->timeFormat == kTimeFormatCdTime) return;
  QZTIMESETTINGS plain = *time;
  plain.rulerOffset = 0;
  int64_t start = 0;
  if (SUCCEEDED(QzTextToNanoTime(&plain, ProjectPropertiesRulerItemText(page, IDC_RULER_START).c_str(), &start))) time->rulerOffset = -start;
}

// Everything but the start time, from the controls.
void ReadSettings(HWND page, QZTIMESETTINGS* time) {
  time->timeFormat = ChosenFormat(page, time->timeFormat);
  double tempo = time->tempo;
  if (ReadTempo(page, &tempo)) time->tempo = tempo;
  BOOL ok = FALSE;
  const UINT beats = GetDlgItemInt(page, IDC_RULER_BEATS, &ok, FALSE);
  // Beats are held to 1..64, so 0 is stored as 1 and 100 as 64.
  if (ok) time->beatsPerMeasure = static_cast<uint16_t>(std::clamp<UINT>(beats, kBeatsMin, kBeatsMax));
  const LRESULT note = SendDlgItemMessageW(page, IDC_RULER_BEAT_NOTE, CB_GETCURSEL, 0, 0);
  if (note >= 0 && note < static_cast<LRESULT>(std::size(kBeatNotes))) time->beatNoteValue = kBeatNotes[note];
}

}  // namespace

void RulerPage_Fill(HWND page, const QZTIMESETTINGS& time, bool cdTracks) {
  SendDlgItemMessageW(page, IDC_RULER_TIME_FORMAT, CB_RESETCONTENT, 0, 0);
  int chosen = 0, count = 0;
  auto add = [&](const TimeFormatRow& row) {
    ProjectPropertiesRulerAddItem(page, IDC_RULER_TIME_FORMAT, ProjectPropertiesRulerText(row.nameId), row.code);
    // A stored format the list does not offer, such as CD time in a project without CD tracks,
    // leaves row 0 chosen.
    if (row.code == time.timeFormat) chosen = count;
    ++count;
  };
  for (const TimeFormatRow& row : kFormats) add(row);
  if (cdTracks) add(kCdTime);
  SendDlgItemMessageW(page, IDC_RULER_TIME_FORMAT, CB_SETCURSEL, chosen, 0);
  QZTIMESETTINGS shown = time;
  // The start time has to be written in the format the list really shows, which is not the stored
  // one when row 0 was the fallback.
  shown.timeFormat = ChosenFormat(page, time.timeFormat);
  ShowTempo(page, time.tempo);
  SendDlgItemMessageW(page, IDC_RULER_TEMPO_SPIN, UDM_SETRANGE32, static_cast<WPARAM>(kTempoMin),
                      static_cast<LPARAM>(kTempoMax));
  SendDlgItemMessageW(page, IDC_RULER_TEMPO_SPIN, UDM_SETPOS32, 0, static_cast<LPARAM>(kTempoStart));
  SendDlgItemMessageW(page, IDC_RULER_BEATS_SPIN, UDM_SETRANGE32, kBeatsMin, kBeatsMax);
  SendDlgItemMessageW(page, IDC_RULER_BEATS_SPIN, UDM_SETPOS32, 0, kBeatsStart);
  SetDlgItemInt(page, IDC_RULER_BEATS, time.beatsPerMeasure, FALSE);
  SendDlgItemMessageW(page, IDC_RULER_BEAT_NOTE, CB_RESETCONTENT, 0, 0);
  int note = 0;
  for (size_t i = 0; i < std::size(kBeatNotes); ++i) {
    ProjectPropertiesRulerAddItem(page, IDC_RULER_BEAT_NOTE, ProjectPropertiesRulerText(kBeatNoteNames[i]), kBeatNotes[i]);
    if (kBeatNotes[i] == time.beatNoteValue) note = static_cast<int>(i);
  }
  SendDlgItemMessageW(page, IDC_RULER_BEAT_NOTE, CB_SETCURSEL, note, 0);
  ShowStart(page, shown);
}

void RulerPage_Read(HWND page, QZTIMESETTINGS* time) {
  // The order matters: the start text is in the format on show, so that format must be in the
  // settings before the text is read.
  ReadSettings(page, time);
  ReadStart(page, time);
}

bool RulerPage_Command(HWND page, QZTIMESETTINGS* time, int id, int code) {
  switch (id) {
    case IDC_RULER_TIME_FORMAT:
      if (code != CBN_SELCHANGE) return false;
      // The start text is still in the old format here, so it is not read; the stored offset is
      // written out again in the new one.
      ReadSettings(page, time);
      ShowStart(page, *time);
      return true;
    case IDC_RULER_BEATS:
      if (code != EN_CHANGE) return false;
      ReadSettings(page, time);
      // Other beats move the bar lines, so a start written in measures reads differently; in other
      // formats the text is left alone.
      if (time->timeFormat == kTimeFormatMeasures) ShowStart(page, *time);
      return true;
    case IDC_RULER_START:
      if (code == EN_KILLFOCUS) {
        // Reading and then showing puts the text into its normal form, and brings the stored start
        // back when the text did not read.
        ReadSettings(page, time);
        ReadStart(page, time);
        ShowStart(page, *time);
        return false;
      }
      return code == EN_CHANGE;
    case IDC_RULER_TEMPO:
      return code == EN_CHANGE;
    case IDC_RULER_BEAT_NOTE:
      return code == CBN_SELCHANGE;
    default:
      return false;
  }
}

bool RulerPage_Notify(HWND page, QZTIMESETTINGS* time, const NMHDR* header, LRESULT* result) {
  if (!header || header->code != UDN_DELTAPOS) return false;
  const auto* step = reinterpret_cast<const NMUPDOWN*>(header);
  if (header->idFrom == IDC_RULER_TEMPO_SPIN) {
    double tempo = time->tempo;
    if (!ReadTempo(page, &tempo)) tempo = time->tempo;
    // The step is added to the typed value, so 119.5 and a step of 1 give 120.5, while 239.5 stops
    // at 240.
    time->tempo = std::clamp(tempo + step->iDelta, kTempoMin, kTempoMax);
    ShowTempo(page, time->tempo);
    *result = TRUE;  // the spinner keeps no position of its own
    return true;
  }
  if (header->idFrom == IDC_RULER_BEATS_SPIN) {
    BOOL ok = FALSE;
    const int beats = static_cast<int>(GetDlgItemInt(page, IDC_RULER_BEATS, &ok, FALSE));
    const int next = std::clamp((ok ? beats : time->beatsPerMeasure) + step->iDelta, kBeatsMin, kBeatsMax);
    SetDlgItemInt(page, IDC_RULER_BEATS, static_cast<UINT>(next), FALSE);  // EN_CHANGE rewrites the start
    *result = TRUE;
    return true;
  }
  return false;
}
