// The small dialogs of the timeline's paste and range edits: Paste Repeat
// (how many copies, end to end or a chosen time apart), Insert Time (how
// much time to insert) and the generated-media question (whether pasted
// copies get generators of their own). Times are shown and read in the strip's
// time format; a value the format does not read, or a count out of range,
// gets an error box and the dialog stays open.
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
};

constexpr int32_t kPasteRepeatMaxCount = 9999;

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

// 0 OK (the values updated), 1 cancelled, negative when the dialog could not be made.
int PasteRepeatDialog_Show(HWND owner, const QZTIMESETTINGS* format, int32_t* count, double* spacing,
                           int32_t* evenSpacing);
// 0 OK (*length updated, positive), 1 cancelled, negative when the dialog could not be made.
int InsertTimeDialog_Show(HWND owner, const QZTIMESETTINGS* format, int64_t* length);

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
