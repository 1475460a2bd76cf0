/*
 * Holds the process-wide pointers to the frame's context record and window, and does the
 * frame-level work that depends on them: handing a project to the views, composing the title,
 * passing Escape on and queuing start-up commands. The two pointers are set separately and nothing
 * here frees what they refer to. The functions that work on the shared context do nothing without
 * it, so they can be called before the frame exists or after it is gone.
 */
#include "shell/app/framecontext.h"

#include "framework/appprefs.h"
#include "kernel/text/qzprintf.h"
#include "model/core/project.h"
#include "preview/previewwindow/previewcalls.h"
#include "preview/previewwindow/previewwindow.h"
#include "shell/app/framemessages.h"
#include "shell/app/notifywindow.h"
#include "shell/app/programstate.h"
#include "timeline/edit/maintimeline.h"

namespace {

constexpr int kTitleCapacity = 320;

FrameContext* g_context = nullptr;
HWND g_frame = nullptr;

}  // namespace

FrameContext* Frame_GetContext() { return g_context; }
HWND Frame_GetWindow() { return g_frame; }
void Frame_SetContext(FrameContext* context) { g_context = context; }
void Frame_SetWindow(HWND frame) { g_frame = frame; }

// Needs a valid context. A client rectangle starts at 0,0, so its right and bottom are the width
// and height.
FrameLayoutResult Frame_ComputeClientLayout(FrameContext* context) {
  RECT client{};
  GetClientRect(context->frame, &client);
  return Frame_ComputeLayout(context->layoutValues, client.right, client.bottom);
}

void Frame_ShowProject(QZPROJECT* project) {
  if (g_context && g_context->timeline) TrackView_AttachProject(g_context->timeline->ctx, project);
  // The preview's outputs are made again for the project before the one they
  // were made for is freed: their render workers read it.
  VideoPreviewWindow* preview = VideoPreview_Get();
  // Showing the same project again leaves the preview's outputs alone.
  if (preview && preview->ownerRecords[0].project != project) VideoPreview_SetProject(project, 1);
}

void Frame_SetTitlePrefix(const wchar_t* prefix) {
  if (!g_context) return;
  // 64 is the size of titlePrefix; a longer prefix is cut to 63 characters.
  lstrcpynW(g_context->titlePrefix, prefix ? prefix : L"", 64);
  Frame_UpdateTitle();
}

// With prefix "45%", path C:\a\song.x and product P the title reads "45% - song.x - P"; a missing
// prefix or name drops out together with its dash.
void Frame_UpdateTitle() {
  if (!g_context || !g_context->frame) return;
  const wchar_t* product = g_appState.title[0] ? g_appState.title : kProductName;
  // The project's file name without its folder.
  wchar_t name[MAX_PATH] = {};
  if (App_CurrentProject) {
    const wchar_t* path = App_CurrentProject->path;
    const wchar_t* slash = wcsrchr(path, L'\\');
    lstrcpynW(name, slash ? slash + 1 : path, MAX_PATH);
  }
  wchar_t title[kTitleCapacity];
  if (g_context->titlePrefix[0] && name[0]) {
    QzCchPrintF(title, kTitleCapacity, 0, L"%s - %s - %s", g_context->titlePrefix, name, product);
  } else if (g_context->titlePrefix[0] || name[0]) {
    QzCchPrintF(title, kTitleCapacity, 0, L"%s - %s", name[0] ? name : g_context->titlePrefix, product);
  } else {
    lstrcpynW(title, product, kTitleCapacity);
  }
  SetWindowTextW(g_context->frame, title);
}

void Frame_ForwardEscape(const MSG* msg) {
  // The active tool window comes with the dock windows; the job progress
  // window is the one that can be active here.
  if (!g_context || !msg) return;
  HWND active = g_context->jobProgressWindow;
  // A window that the key message was already meant for is skipped, so it does not get a cancel on
  // top of the key.
  if (active && active != msg->hwnd && IsWindow(active)) {
    MSG copy = *msg;
    copy.hwnd = active;
    copy.message = WM_COMMAND;
    copy.wParam = IDCANCEL;
    copy.lParam = 0;
    DispatchMessageW(&copy);
  }
}

void Frame_EnableWindows(FrameContext* context, BOOL enable) {
  if (!context || !context->frame) return;
  // Set before EnableWindow, which sends its messages before it returns, so their handlers already
  // see the new flag.
  App_SetFlag(APPF_FRAME_DISABLED, !enable);
  EnableWindow(context->frame, enable);
}

int Frame_QueueStartupCommand(uint32_t command, uint32_t wait) {
  if (!g_context || !command) return 0;
  const uint32_t limit = g_appPrefs.startup.maxStartupModalDialogs;
  // Both the array size and the preference cap the queue: a preference of 2 uses slots 0 and 1
  // only, and 0 refuses every command.
  for (int i = 0; i < kStartupCommandSlots && static_cast<uint32_t>(i) < limit; ++i) {
    if (!g_context->startupCommands[i].command) {
      g_context->startupCommands[i] = StartupCommand{command, wait};
      return 1;
    }
  }
  return 0;
}

void App_NoUiMessageHook(const wchar_t* text) { NotifyWindow_SendText(g_frame, NOTIFY_MESSAGE_TEXT, text); }
