// The current project's life through the File commands and the command line:
// asking to save changes, making a new project, opening a project file in
// place of the current one and saving it under its own or a new name.
#pragma once

#include <windows.h>

#include "interchange/open/missingmedia.h"

struct QZPROJECT;

// Resource strings of these operations.
enum : UINT {
  IDS_SAVE_CHANGES = 16121,       // "Save changes to %s?"
  IDS_OPEN_NOT_A_PROJECT = 45211,  // detail line: the file is no project file
};

// Asks to save a modified current project: Yes saves it (under a new name
// when it has none), No goes on, Cancel (when allowed) stops. TRUE to go on;
// FALSE when the user cancelled or the save failed (the project is kept).
// In no-window mode nothing is asked and the answer is TRUE.
BOOL Project_PromptSaveChanges(BOOL cancelAllowed);

// Nothing of the project is left to save: its state now is the saved one.
void App_MarkProjectClean(QZPROJECT* project);

// Replaces the current project by a new empty one (after the save prompt
// when `ask`): S_OK, 1 when the user cancelled, E_OUTOFMEMORY.
HRESULT App_NewProject(BOOL ask);
// As App_NewProject, the new project's settings chosen in the New Project
// dialog when `showDialog` (never in an unattended run): QZ_E_CANCELLED when
// the user cancels the dialog, and the current project stays.
HRESULT App_NewProjectFromDialog(BOOL ask, BOOL showDialog);

// Opens the project file in place of the current project (after the save
// prompt): S_OK, QZ_S_MEDIAMISSING when media are missing, 1 when the user
// cancelled. A missing file, a file that is no project file or one that does
// not read fails and leaves the current project as it was.
HRESULT App_OpenProjectFile(const wchar_t* path);
// The two ends of that open around the read, for a read that runs as a job
// of its own (shell/files/projectloadjob.h). Before it: the file is checked
// and the user asked to save changes: S_OK with the full path in `full`
// (MAX_PATH characters), 1 when the user kept the current project, or why
// the file does not open (a file that is no project file adds its line to
// the error details). After it: the project read from `full` (`read`
// S_OK or QZ_S_MEDIAMISSING, the read's details given to this thread) has
// its missing media resolved and becomes the current project in place of
// the one it replaces, which is destroyed; the boxes of what the read left
// out follow. Its result as App_OpenProjectFile's; on a failure `opened`
// is destroyed and the current project stays.
HRESULT App_PrepareProjectOpen(const wchar_t* path, wchar_t* full);
HRESULT App_AdoptOpenedProject(QZPROJECT* opened, const wchar_t* full, HRESULT read, int damagedLeftOut);
// A project made for an import into a new project (File > Open of an AAF
// file) once the import has run: made the current one, untitled, in place
// of the current one; destroyed when the import failed (`imported`), the
// current project then as it was. S_OK, or the failure.
HRESULT App_AdoptImportedProject(QZPROJECT* fresh, HRESULT imported);
// The project's media that are not where it says: looked for, and the user
// asked about the rest (interchange/open/missingmedia.h: MissingMedia_Resolve);
// a run the command line ends leaves the rest offline, and one without a
// user interface fails (E_FAIL) with their paths sent to its notify window.
// `onCancel` as MissingMedia_Resolve takes it.
HRESULT App_ResolveMissingMedia(QZPROJECT* project, int* failures,
                                MissingCancel onCancel = MissingCancel::kAskAgain);
// The project's audio builds the peaks it has not got yet (when waveforms are
// shown and not only for the visible events).
void App_BuildMissingPeaks(QZPROJECT* project);
// Start-up is over (the program came to the foreground once it was up): from
// now on added media build their peaks, and the current project's media that
// came before build theirs.
void App_CompleteStartup();

// Saves the current project under its own name, or asks for one (the save
// dialog) while it is untitled. QZ_E_CANCELLED when the user cancelled.
HRESULT App_SaveProject();
// Saves the current project under `path`, which becomes its name.
HRESULT App_SaveProjectAs(const wchar_t* path);
// Asks for a name (the save dialog) and saves under it; the dialog's
// "with copied media" type copies the media first (App_SaveProjectAsWithMedia).
HRESULT App_SaveProjectAsChosen();
// Copies the current project's media files into the folder of `path` (never
// over a file there: a numbered name instead), switches the project to the
// copies in one undo step and saves it under `path`. A failed copy is
// reported and the project is saved with its media where they were.
HRESULT App_SaveProjectAsWithMedia(const wchar_t* path);

// The path shown in error boxes for the last open or save (a program-wide
// buffer valid until the next call).
const wchar_t* App_LastFileOperationPath();
