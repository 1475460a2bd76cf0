// Moves settings between the project-properties working copy and its targets:
// an open project, the settings record of a new project and the program's
// defaults for new projects; the display text of a video format preset. The
// pages that show the working copy are the shell's (shell/files/projectproperties/projectpropertiespage.h).
#pragma once

#include <windows.h>

#include "model/edit/projectpropswork.h"

// Resource strings.
enum : UINT {
  IDS_PROJECT_PROPERTIES = 16045,
  IDS_NEW_PROJECT = 16047,
  IDS_VIDEO_PRESET_NAME = 17157,
};

// Fills the working copy from the project it points to; 1, or E_POINTER
// without copy or project, or the failure of a copy (the working copy keeps
// what it had).
HRESULT ProjectProperties_FillFromProject(ProjectPropertiesWorkingCopy* work);
// Fills the working copy from its new-project record and marks the record as
// being edited; 1, or E_POINTER.
HRESULT ProjectProperties_FillFromDefaults(ProjectPropertiesWorkingCopy* work);
// Applies the first dirty page to the new-project record: 1 when a page was
// applied, 0 when none was (or its values were unchanged), E_POINTER.
HRESULT ProjectProperties_ApplyToDefaults(ProjectPropertiesWorkingCopy* work);
// Stores the working copy's values as the defaults new projects are created with; 1, or E_POINTER.
HRESULT ProjectProperties_SaveAsDefaults(const ProjectPropertiesWorkingCopy* work);
// The subfolder name of a folder class (media 2, prerender 5 and so on):
// the project's own name for it, else the default; 260 characters.
void ProjectFolders_GetName(const QZPROJECT* project, int folderClass, wchar_t* name);
// Frees what the working copy owns (its summary).
void ProjectProperties_FreeWorkingCopy(ProjectPropertiesWorkingCopy* work);

// "<name> (<width>x<height>, <rate> fps)" into the destination, cut to fit;
// the number of characters written (0 for no room or no preset).
int VideoPreset_FormatName(wchar_t* destination, int capacity, const QZVIDEOPRESET* preset);
