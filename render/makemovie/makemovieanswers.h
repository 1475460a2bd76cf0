// Answers the wizard and the data CD's options dialog in their place (the
// frame's tests, which send every command): while installed, neither comes up.
#pragma once

#include <windows.h>

struct IMakeMovieAnswers {
  // The wizard of the title string would run: the run's result.
  virtual HRESULT AnswerWizard(UINT titleId) = 0;
  // The data CD's options dialog would come up: S_OK as confirmed, else as cancelled.
  virtual HRESULT AnswerDataCdOptions() = 0;

 protected:
  ~IMakeMovieAnswers() = default;
};

// Installs the answers (null takes them back) and returns the ones replaced.
IMakeMovieAnswers* MakeMovie_InstallAnswers(IMakeMovieAnswers* answers);
IMakeMovieAnswers* MakeMovie_Answers();
