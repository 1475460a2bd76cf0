// The command properties dialog (187) and the marker bar's use of it.
#pragma once

#include <windows.h>

#include <string>

#include "framework/appprefs.h"
#include "render/cmdtemplates/cmdtemplates.h"

struct CommandMarkerDialogData;
struct ICommandMarkerDialog;

// Who shows the dialog's help topic (the program's help); with none
// installed, help asks for nothing.
struct ICommandPropertiesHelp {
  virtual void ShowHelp(HWND dialog, int topic) = 0;

 protected:
  ~ICommandPropertiesHelp() = default;
};
// Installs the help (null takes it back); the one replaced.
ICommandPropertiesHelp* CommandPropertiesDlg_InstallHelp(ICommandPropertiesHelp* help);
// Who runs the dialog until it hides (the program's main loop, with the
// dialog as its modeless dialog): it is handed over hidden, and the loop
// shows it once its owner takes no input; with none installed the dialog
// runs its own loop with the owner disabled.
struct ICommandPropertiesLoop {
  virtual void Run(HWND dialog, HWND owner) = 0;

 protected:
  ~ICommandPropertiesLoop() = default;
};

// Installs the loop (null takes it back); the one replaced.
ICommandPropertiesLoop* CommandPropertiesDlg_InstallLoop(ICommandPropertiesLoop* loop);

// The dialog's help topic, for F1 and the caption's help button.
constexpr int kCommandPropertiesHelpTopic = 90019;

// Runs the dialog modeless over the owner through the installed loop, the
// position shown in the time format: S_OK on OK, QZ_E_CANCELLED on Cancel (a second call closes the open
// dialog with Cancel and answers QZ_E_CANCELLED), QZ_E_NOWINDOW when the
// dialog cannot be made. The record is read back on OK and on Cancel alike.
HRESULT CommandPropertiesDlg_Run(HWND owner, CommandEditRecord* record, const QZTIMESETTINGS* format);
// The open dialog, or null; the command of the last dialog closed.
HWND CommandPropertiesDlg_Window();
const wchar_t* CommandPropertiesDlg_LastCommand();

// A caption command's comment turned into caption markup: the parameter
// (empty when the text gives no caption) and the comment in pop-on markup
// unless it was written in markup already. False when there is no markup.
bool CommandProperties_CaptionMarkup(const std::wstring& comment, int captionKind, std::wstring* parameter,
                                     std::wstring* newComment);

// The marker bar's command marker dialog through this one.
HRESULT CommandProperties_MarkerBarDialog(HWND owner, CommandMarkerDialogData* data);
// The same as the service start-up installs (timeline/rulers/markerbardialogs.h).
ICommandMarkerDialog* CommandProperties_MarkerBarDialogService();
