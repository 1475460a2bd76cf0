// The status bar along the bottom of the main frame: one line of text (menu
// help, or the running job's title), the Cancel button and the done bar while
// a background job runs, and panes on the right (the pending key chord, and
// the recording time left on the project's recording disk).
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;

extern const wchar_t kStatusBarClassName[];  // "QzStatusBar"
constexpr int kStatusBarControlId = 100;
constexpr int kStatusTextLength = 340;
constexpr int kStatusPaneTextLength = 48;
constexpr DWORD kRecordTimeThrottleMs = 5000;

HWND StatusBar_Create(HWND parent, int controlId);
void StatusBar_Destroy(HWND window);
HWND StatusBar_GetWindow();
// The Cancel text's height in the UI font plus 7.
int StatusBar_GetHeight();

void StatusBar_ShowJob(BOOL shown, const wchar_t* text);
BOOL StatusBar_IsJobShown();
// A negative progress is unknown (the bar moves as a marquee).
void StatusBar_SetJobProgress(int progress, UINT current, UINT total);
void StatusBar_SetText(const wchar_t* text);
void StatusBar_SetJobText(const wchar_t* text);
// The texts as they are shown.
const wchar_t* StatusBar_GetText();
const wchar_t* StatusBar_GetJobText();
HWND StatusBar_GetDoneBar();
HWND StatusBar_GetCancelButton();
// Presses the Cancel button as a click does while a job is shown (Escape):
// TRUE when it was there to press.
BOOL StatusBar_PressCancel();

void StatusBar_SetPaneText(int pane, int percent, const wchar_t* text);
// Formats the pane's text; nothing more happens when text and colour are
// unchanged. The text's length.
int StatusBar_FormatPane(int pane, int percent, COLORREF colour, const wchar_t* format, ...);
const wchar_t* StatusBar_GetPaneText(int pane);
COLORREF StatusBar_GetPaneColour(int pane);
int StatusBar_GetPaneFilled(int pane);

// The recording channels of the project: 1 for each record-armed audio track
// with a mono record channel, 2 for each other armed one; 2 when none is armed.
int StatusBar_CountRecordChannels(const QZPROJECT* project);
struct RecordTime {
  int channels;
  uint32_t hours, minutes, seconds;
};
// How long `freeBytes` last at the format, in whole 5-second blocks.
RecordTime StatusBar_ComputeRecordTime(uint64_t freeBytes, int sampleRate, int bitsPerSample, int channels);
// The pane's warning colour: only while recording and under an hour, red
// under 15 minutes, yellow under 30; CLR_INVALID for none.
COLORREF StatusBar_RecordTimeColour(const RecordTime& time, BOOL recording);
// Recomputes (unless `throttled` and the last computation is under 5 s old)
// and shows the record time of the current project.
void StatusBar_UpdateRecordTime(BOOL throttled);
// Pane 0 names the pending first key of a two-key chord ("Ctrl+K"), empty
// while none is pending; the record time is the pane after it.
BOOL StatusBar_HasKeyPane();
void StatusBar_UpdateKeyPane();
int StatusBar_RecordTimePane();
// The tick of the last computation (tests).
DWORD StatusBar_LastRecordTimeTick();
