// The small dialogs of the timeline's paste and range edits: Paste Repeat
// (how many copies, end to end or a chosen number of units apart), Insert
// Time (how much time to insert, the last confirmed length offered again)
// and the generated-media question (whether pasted copies get generators of
// their own). Paste Repeat's spacing is a number in one of thirteen units
// (minutes down to thirty-second-note triplets) and its count is clamped to
// 1..the maximum-pastes preference; Insert Time reads the strip's time format
// as a duration. Text that does not read as a number or a time gets an error
// box and the dialog stays open.
#pragma once

#include <windows.h>

#include <cstdint>

#include "framework/appprefs.h"

// Control ids.
enum : WORD {
  kPasteRepeatCountEdit = 1001,
  kPasteRepeatEndToEnd = 1002,
  kPasteRepeatSpaced = 1003,
  kPasteRepeatSpacingEdit = 1004,
  kPasteRepeatUnitCombo = 1005,
  kPasteRepeatCountSpinner = 1302,    // beside the count: steps it by one
  kPasteRepeatSpacingSpinner = 1305,  // beside the spacing: steps it by whole units
  kInsertTimeLengthEdit = 1011,
};

// Strings of the dialogs.
enum : UINT {
  kIdsPasteRepeatTitle = 46300,
  kIdsPasteRepeatCount = 46301,
  kIdsPasteRepeatEndToEnd = 46302,
  kIdsPasteRepeatSpaced = 46303,
  kIdsPasteRepeatBadCount = 46304,
  kIdsPasteRepeatBadSpacing = 46305,
  kIdsInsertTimeTitle = 46306,
  kIdsInsertTimeLength = 46307,
  kIdsInsertTimeBadLength = 46308,
  kIdsDialogOk = 46309,
  kIdsDialogCancel = 46310,
  kIdsPasteRepeatUnitFirst = 46315,  // the unit names follow in unit order
};

// The units of Paste Repeat's spacing, in list order.
enum PasteRepeatUnit : int32_t {
  kPasteUnitMinutes = 0,
  kPasteUnitSeconds = 1,
  kPasteUnitMilliseconds = 2,
  kPasteUnitFrames = 3,
  kPasteUnitMeasures = 4,
  kPasteUnitQuarters = 5,
  kPasteUnitQuarterTriplets = 6,
  kPasteUnitEighths = 7,
  kPasteUnitEighthTriplets = 8,
  kPasteUnitSixteenths = 9,
  kPasteUnitSixteenthTriplets = 10,
  kPasteUnitThirtySeconds = 11,
  kPasteUnitThirtySecondTriplets = 12,
  kPasteUnitCount = 13,
};

// Length of one unit in milliseconds under the time format (tempo, beat note,
// beats per measure, frame rate); 0 for an unknown unit or a format that
// gives the unit no length (no tempo, no frame rate).
double PasteRepeatUnit_Milliseconds(const QZTIMESETTINGS* format, int32_t unit);

constexpr int32_t kPasteRepeatMaxCount = 9999;
constexpr double kPasteRepeatMaxSpacing = 65536.0;  // in the chosen unit
constexpr double kPasteRepeatMinSpinnerSpacing = 1.0;  // the spacing spinner's least value

// The question asked when pasted events play generated media.
enum : WORD {
  kGeneratedMediaNewInstances = 1021,
  kGeneratedMediaShare = 1022,
};
enum : UINT {
  kIdsGeneratedMediaTitle = 46311,
  kIdsGeneratedMediaText = 46312,
  kIdsGeneratedMediaNewInstances = 46313,
  kIdsGeneratedMediaShare = 46314,
};

// The question, with *answer (1 new instances, 0 share) preselected: 0 OK
// with *answer set, 1 cancelled, negative when the dialog could not be made.
int GeneratedMediaDialog_Show(HWND owner, int32_t* answer);


// The stored defaults and last choices of Paste Repeat (in the preference block).
extern PasteRepeatSettings& g_pasteRepeatSettings;

// *spacing is in 100-ns units, *evenSpacing 1 end to end, *unit the unit the
// spacing is shown in (0..12, out of range taken as minutes). 0 OK (the
// values updated), 1 cancelled, negative when the dialog could not be made.
int PasteRepeatDialog_Show(HWND owner, const QZTIMESETTINGS* format, int32_t* count, double* spacing,
                           int32_t* evenSpacing, int32_t* unit);
// Offers the length confirmed last in this process (0 at first), whatever
// *length holds, in the format with its ruler offset dropped (measures and
// beats read as a length). 0 OK (*length updated, positive), 1 cancelled,
// negative when the dialog could not be made.
int InsertTimeDialog_Show(HWND owner, const QZTIMESETTINGS* format, int64_t* length);
// The length Insert Time offers next.
int64_t InsertTimeDialog_LastLength();

// Answers the dialogs in their place (the frame's tests): it gets which
// dialog would show and returns its result (0 OK with the values as they
// are, 1 cancel).
enum PasteDialogKind : int { kPasteRepeatDialogKind = 1, kInsertTimeDialogKind = 2, kGeneratedMediaDialogKind = 3 };
struct IPasteDialogAnswers {
  virtual int AnswerPasteDialog(PasteDialogKind kind) = 0;

 protected:
  ~IPasteDialogAnswers() = default;
};
// Installs the answers (null takes them back: the dialogs show); returns the
// ones they replace.
IPasteDialogAnswers* PasteDialogs_InstallAnswers(IPasteDialogAnswers* answers);
