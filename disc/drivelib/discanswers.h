// Answers the drive library's burn dialogs in their place (the frame's
// tests, which send every command): while installed, no dialog comes up.
#pragma once

#include <windows.h>

#include "kernel/vocabulary/results.h"

struct QzDaexParams;

struct IDiscAnswers {
  // A burn dialog would come up (track-at-once or disc-at-once): S_OK burns
  // with what the block holds, a failure is the dialog's result.
  virtual HRESULT AnswerBurnDialog(bool trackAtOnce) = 0;
  // The extraction dialog would come up: S_OK extracts the tracks the
  // answer put into the block (its disc and chosen tracks), a failure is the
  // dialog's result. Unless answered, the dialog is closed.
  virtual HRESULT AnswerExtractDialog(QzDaexParams* params) {
    (void)params;
    return QZ_E_CANCELLED;  // closed by the user
  }

 protected:
  ~IDiscAnswers() = default;
};

// Installs the answers (null takes them back) and returns the ones replaced.
IDiscAnswers* Disc_InstallAnswers(IDiscAnswers* answers);
IDiscAnswers* Disc_Answers();
