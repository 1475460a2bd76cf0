// File.New's settings: filled from the defaults for new projects, edited in
// the Project Properties sheet in its new-project mode, and made into the
// new project. The one road a new project with chosen settings takes.
#pragma once

#include <windows.h>

#include "model/edit/projectpropswork.h"

struct QZPROJECT;

// The defaults for new projects into `settings` (its summary is made here;
// free it with NewProject_FreeSettings). E_INVALIDARG for null.
HRESULT NewProject_FillDefaults(NewProjectSettings* settings);
void NewProject_FreeSettings(NewProjectSettings* settings);
// Shows the sheet on the settings: 0 when confirmed, 1 when cancelled.
// Unattended runs and tests answer through the New Project answers
// (shell/files/newprojectchoice.h) instead.
int NewProject_AskSettings(HWND owner, NewProjectSettings* settings);
// A project made with the settings; the defaults for new projects stay as
// they were (the sheet's start-all-new box stores them itself). Null when no
// project record could be made.
QZPROJECT* NewProject_CreateFromSettings(const NewProjectSettings& settings);
