// The frame's what's-this help mode (command "Help.WhatsThis", Shift+F1): the
// cursor becomes the help cursor and the next click on a menu item, a
// system-menu command, the caption, the status bar or a tool window's control
// shows the help topic for it instead of acting.
#pragma once

#include <windows.h>

#include "kernel/vocabulary/commandids.h"
#include "shell/jobs/helptopic.h"
struct IAppMessageFilter;

struct FrameContext;
struct CommandCall;

constexpr UINT kCommandWhatsThis = CMD_HELP_WHATS_THIS;
constexpr int kHelpTopicStatusBar = 1060;

// Captures the mouse, sets the help cursor and installs the mode's idle
// hook; the result of installing the hook (0 when another hook runs).
int Frame_BeginContextHelpMode(FrameContext* context);
void Frame_EndContextHelpMode(FrameContext* context);
BOOL Frame_IsContextHelpMode(const FrameContext* context);
// Re-addresses key messages to the frame while the mode is on.
BOOL ContextHelp_FilterMessage(MSG* msg, FrameContext* context);
// The message-loop filter the mode installs (ContextHelp_FilterMessage for its frame).
IAppMessageFilter* ContextHelp_MessageFilter();
// Called first by the frame's procedure while the mode is on: 1 consumed.
LRESULT Frame_ContextHelpFilter(FrameContext* context, UINT message, WPARAM wParam, LPARAM lParam);
// The frame's WM_HELP: the topic of the HELPINFO's command.
void Frame_OnHelp(FrameContext* context, const HELPINFO* info);
// The topic of a command, 0 when none.
int Help_TopicForCommand(UINT command);
// The topic of a system command (SC_*), 0 when none.
int Help_TopicForSystemCommand(UINT code);
// The "Help.WhatsThis" command.
HRESULT HelpCommand_WhatsThis(CommandCall* call);

// Opens the topic of a tool-window kind (shell/docking/toolwindowheader.h) for the
// tool window; its result, or 0 when the kind has none.
int ToolWindow_ShowContextHelp(HWND window, int kind);
