// Answers the drive library's burn dialogs in their place (the frame's
// tests, which send every command): while installed, no dialog comes up.
#pragma once

#include <windows.h>

struct IDiscAnswers {
  // A burn dialog would come up (track-at-once or disc-at-once): S_OK burns
  // with what the block holds, a failure is the dialog's result.
  virtual HRESULT AnswerBurnDialog(bool trackAtOnce) = 0;

 protected:
  ~IDiscAnswers() = default;
};

// Installs the answers (null takes them back) and returns the ones replaced.
IDiscAnswers* Disc_InstallAnswers(IDiscAnswers* answers);
IDiscAnswers* Disc_Answers();
