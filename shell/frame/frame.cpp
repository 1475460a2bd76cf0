/*
 * Makes, runs and ends the program's main window. Frame_Create allocates a zeroed FrameContext and
 * creates the window; OnCreate stores the context in it and builds the menu, panes and bars.
 * Frame_WndProc then offers a message to the skin manager, context help, the job manager and four
 * handler groups, where an empty optional passes it on, at last to DefWindowProcW. OnInitComplete
 * finishes start-up once its message arrives. OnClose may refuse to close, OnDestroy takes the
 * parts down, and Frame_Teardown frees the context last, because child windows still use it while
 * they are destroyed.
 */
#include "shell/frame/frame.h"

#include <commctrl.h>
#include <dbt.h>
#include <shellapi.h>
#include <windowsx.h>

#include <cstring>
#include <optional>
#include <vector>

#include "audio/engine/engine.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/frame/framepicture.h"
#include "shell/app/startuptrace.h"
#include "audio/engine/recorder.h"
#include "audio/hostmixerlive.h"
#include "audio/mixerhold.h"
#include "audio/transportengine.h"
#include "framework/appprefs.h"
#include "framework/application.h"
#include "framework/skinservice.h"
#include "framework/appstate.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/base/qzmetric.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "mediapool/explorer/explorerpane.h"
#include "model/core/project.h"
#include "model/services/transport.h"
#include "scripting/editor/scripteditor.h"
#include "shell/files/autosave.h"
#include "shell/jobs/busyoverlay.h"
#include "shell/dispatch/commanddispatch.h"
#include "shell/dispatch/commandtable.h"
#include "shell/frame/commandline.h"
#include "shell/frame/toolwindowsmodelservice.h"
#include "shell/frame/contexthelp.h"
#include "shell/app/crashreport.h"
#include "shell/docking/dockframeops.h"
#include "shell/files/filedrop.h"
#include "shell/files/fileassociation.h"
#include "shell/frame/frameactivation.h"
#include "shell/frame/framekeys.h"
#include "shell/frame/handedoverlines.h"
#include "shell/frame/handoverlistener.h"
#include "shell/frame/framenotices.h"
#include "shell/frame/framedocks.h"
#include "shell/app/menuimages.h"
#include "shell/frame/frametoolbar.h"
#include "shell/frame/frametoolbarimages.h"
#include "shell/frame/framemedia.h"
#include "shell/frame/framesurfaces.h"
#include "shell/app/framemessages.h"
#include "shell/jobs/jobmanager.h"
#include "shell/files/lastproject.h"
#include "shell/frame/mainloop.h"
#include "shell/frame/mainmenuprep.h"
#include "shell/frame/menuhelp.h"
#include "shell/frame/menustate.h"
#include "shell/frame/modalloop.h"
#include "shell/app/notifywindow.h"
#include "shell/app/palette.h"
#include "shell/prefs/prefsstore.h"
#include "shell/app/programstate.h"
#include "shell/files/projectfiles.h"
#include "shell/app/shellprefs.h"
#include "shell/app/splashscreen.h"
#include "shell/jobs/statusbar.h"
#include "shell/frame/trackspanerefresh.h"
#include "shell/transport/timedisplay.h"
#include "skins/skinbitmaps.h"
#include "skins/skincolours.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/view/layout/trackviewbarpaint.h"

const wchar_t kMuteOverlayClassName[] = L"Tavro.Class.MuteOverlay";
const wchar_t kMainPaneClassName[] = L"Tavro.Class.MainPane";

namespace {

constexpr int kFramePlacementMetric = 100;
constexpr int kPlacementKind = 2;
constexpr UINT kErrorOperationStartup = 26;
constexpr UINT kErrorOperationCommandLine = 45213;  // "... could not carry out its command line."
constexpr HRESULT kFrameWindowFailed = QZ_E_NOWINDOW;
// The size grip at the bottom right of the client area.
constexpr int kSizeGripPixels = 16;
// Answer to a suspend query that refuses it.
constexpr LRESULT kBroadcastQueryDeny = 0x424D5144;
// Session changes: the console or the remote session was disconnected.
constexpr WPARAM kWtsConsoleDisconnect = 2;
constexpr WPARAM kWtsRemoteDisconnect = 4;
constexpr WPARAM kWtsConsoleConnect = 1, kWtsRemoteConnect = 3, kWtsSessionLogoff = 6;
constexpr UINT kWtsSessionChange = 0x02B1;  // WM_WTSSESSION_CHANGE
// The device list changed: the user-interface mask's bit for the device views.
constexpr uint32_t kRefreshDevicesChanged = 0x2;


// Shows plain black. The class has a null brush, so the fill is done in WM_ERASEBKGND, which
// BeginPaint sends when the background needs erasing.
LRESULT CALLBACK MuteOverlayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty BeginPaint and EndPaint pair validates the window; without it Windows would keep
      // sending WM_PAINT.
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(window, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      return 1;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The main pane holds the Tracks pane and keeps it filling its client area;
// without one it shows the workspace colour.
LRESULT CALLBACK MainPaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until CreateTracksPane has stored the timeline and again once WM_DESTROY has cleared it,
  // so each use below tests it first.
  auto* timeline = reinterpret_cast<MainTimeline*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_SIZE:
      if (timeline) MoveWindow(MainTimeline_Window(timeline), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_SETFOCUS:
      if (timeline) SetFocus(MainTimeline_Window(timeline));
      return 0;
    case WM_PARENTNOTIFY:
      // The low word is the child's event, such as its creation or a mouse button pressed in it.
      if (FrameContext* context = Frame_GetContext()) FrameDocks_OnMainPaneNotify(context, LOWORD(wParam));
      return 0;
    case WM_MENUSELECT:
      // The Tracks pane's menus (the events', the tracks') name their items'
      // help through the frame's status bar.
      if (FrameContext* context = Frame_GetContext())
        Frame_ShowMenuHelp(context, reinterpret_cast<HMENU>(lParam), LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_DESTROY:
      if (timeline) {
        // The pointer is cleared before the timeline goes, so that messages sent to this pane
        // during the destruction no longer reach it. The refresh receiver is also taken back
        // first, as a refresh must not find a destroyed timeline.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        FrameContext* context = Frame_GetContext();
        // When the frame is destroyed this runs after OnDestroy, because a parent gets WM_DESTROY
        // before its children. The context must therefore still be allocated here.
        if (context && context->timeline == timeline) context->timeline = nullptr;
        TracksPane_UnregisterRefresh(timeline);
        MainTimeline_Destroy(timeline);
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT r;
      GetClientRect(window, &r);
      FillRect(dc, &r, GetSysColorBrush(COLOR_APPWORKSPACE));
      EndPaint(window, &ps);
      return 0;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Docks the Tracks pane in the main pane, showing the current project.
bool CreateTracksPane(FrameContext* context) {
  // Returns false only when the timeline cannot be made; OnCreate then fails and no frame comes
  // up. The main pane's window procedure takes over the timeline and destroys it with the pane.
  MainTimeline* timeline = MainTimeline_Create(context->mainPane, App_CurrentProject);
  if (!timeline) return false;
  context->timeline = timeline;
  SetWindowLongPtrW(context->mainPane, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(timeline));
  TracksPane_RegisterRefresh(timeline);
  RECT client{};
  GetClientRect(context->mainPane, &client);
  // The pane got its size before the timeline was attached to it, so the first fit is made by
  // hand; later ones come through WM_SIZE in MainPaneProc.
  MoveWindow(MainTimeline_Window(timeline), 0, 0, client.right, client.bottom, TRUE);
  ShowWindow(MainTimeline_Window(timeline), SW_SHOW);
  return true;
}

// Answers true for a class that is registered already, so a second Frame_Create in the same
// process does not fail on it.
bool RegisterClassOnce(const wchar_t* name, WNDPROC proc, LPCWSTR cursor, HBRUSH background, HICON icon) {
  WNDCLASSEXW wc{sizeof(wc)};
  if (GetClassInfoExW(g_appState.instance, name, &wc)) return true;
  // The query above may have written to the structure, so it is started afresh.
  wc = WNDCLASSEXW{sizeof(wc)};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hInstance = g_appState.instance;
  wc.hCursor = LoadCursorW(nullptr, cursor);
  wc.hbrBackground = background;
  wc.hIcon = icon;
  wc.lpszClassName = name;
  return RegisterClassExW(&wc) != 0;
}

// Also called when only some of the classes were registered; UnregisterClassW just fails for the
// others. It fails as well while a window of the class exists, so the windows have to go first.
void UnregisterClasses(HINSTANCE instance) {
  for (const wchar_t* name : {kFrameClassName, kPlexiClassName, kMuteOverlayClassName, kMainPaneClassName}) {
    UnregisterClassW(name, instance);
  }
}

// Places everything inside the frame from its client size. The status bar comes first because its
// height goes into layoutValues before the toolbar band and the docks are laid out. It runs from
// OnCreate, on WM_SIZE and through Frame_Relayout.
void LayOut(FrameContext* context) {
  if (!context->mainPane) return;
  RECT client{};
  GetClientRect(context->frame, &client);
  // The bar's own visibility counts, not its parent's: a frame laid out before it is shown keeps the bar's room.
  const bool barShown = context->statusBar && (GetWindowLongW(context->statusBar, GWL_STYLE) & WS_VISIBLE);
  const int statusHeight = barShown ? StatusBar_GetHeight() : 0;
  context->layoutValues.statusHeight = statusHeight;
  if (context->statusBar) {
    // With a client height of 700 and a bar of 22 the bar lies at y = 678. A hidden bar counts as
    // height 0 and gives its room to the panes.
    MoveWindow(context->statusBar, 0, client.bottom - statusHeight, client.right, statusHeight, TRUE);
  }
  FrameToolbar_LayoutBand(context);
  FrameDocks_LayoutBand(context);
  if (context->docks) FrameDocks_Layout(context);
  else MoveWindow(context->mainPane, 0, 0, client.right, client.bottom - statusHeight, TRUE);
  // The overlay covers the whole client area, the status bar included.
  if (context->busyOverlay) MoveWindow(context->busyOverlay, 0, 0, client.right, client.bottom, TRUE);
}

// Builds the frame in an order later steps depend on. Returning -1 makes CreateWindowExW destroy
// the window and return null, which Frame_Create reports. With APPF_NO_WINDOW there is no menu,
// Tracks pane or docks, but the main pane and the status bar are still made.
LRESULT OnCreate(HWND window, const CREATESTRUCTW* create) {
  auto* context = static_cast<FrameContext*>(create->lpCreateParams);
  // From this line on Frame_WndProc finds the context and sends messages to the handler groups,
  // even while the rest of this function is still running. Handlers must therefore cope with parts
  // that are still null.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(context));
  context->frame = window;
  Frame_SetContext(context);
  Frame_SetWindow(window);
  MainFrame_ToolWindows.frame = window;  // the model's dialogs (the plug-in chooser among them) centre on it
  if (FAILED(Frame_InitMenuManager(window))) return -1;
  if (!App_HasFlag(APPF_NO_WINDOW)) {
    HMENU menu = LoadMenuW(g_appState.instance, MAKEINTRESOURCEW(kMainMenuResource));
    Frame_PrepareMainMenu(menu);
    if (!menu || !SetMenu(window, menu)) {
      // Once SetMenu has succeeded the window owns the menu and destroys it with itself; only a
      // menu that was not attached is destroyed here.
      if (menu) DestroyMenu(menu);
      return -1;
    }
  }
  context->tooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                                     g_appState.instance, nullptr);
  if (context->tooltip) SendMessageW(context->tooltip, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  context->mainPane = CreateWindowExW(0, kMainPaneClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                                      window, nullptr, g_appState.instance, nullptr);
  if (!context->mainPane) return -1;
  if (!App_HasFlag(APPF_NO_WINDOW) && !CreateTracksPane(context)) return -1;
  if (!App_HasFlag(APPF_NO_WINDOW) && !FrameDocks_Create(context)) return -1;
  SkinBitmaps_LoadForProgram(&g_skinBitmaps, static_cast<int>(g_appPrefs.startup.skinId));
  // The strips' class came first: their scroll-bar sheet is made from the skin's image now that it is loaded.
  TrackView_RefreshBarSheet();
  FrameToolbarImages_Load(window);
  context->statusBar = StatusBar_Create(window, kStatusBarControlId);
  if (!context->statusBar) return -1;
  // Hidden before LayOut runs, since LayOut reads the bar's own visible style to decide how much
  // room it gets.
  if (!g_shellPrefs.statusBarShown) ShowWindow(context->statusBar, SW_HIDE);
  FrameToolbar_Create(context);
  FrameKeys_Load(context);
  // Laid out only now, when the bars, docks and main pane all exist.
  LayOut(context);
  JobManager_SetFrameWindow(window);
  // Without it a hand-over goes to the frame itself, answered once this thread looks at its messages.
  HandOverListener_Start(window, kHandOverAnswerLimitMs);
  AudioEngineHost_SetNotifyWindow(window);
  FrameMedia_Attach(window);
  return 0;
}

// Builds texts such as "Idle: " followed by the product name and version, and passes them to the
// notify window.
void SendNotifyStatus(HWND frame, const wchar_t* what) {
  wchar_t text[256];
  QzCchPrintF(text, 256, 0, L"%s: %s %s", what, kProductName, g_appState.versionText);
  NotifyWindow_SendText(frame, NOTIFY_STATUS_TEXT, text);
}

void ReportCommandLineResult(HWND frame, HRESULT hr) {
  // Only failures are shown. S_FALSE, which means that the line opened nothing, counts as success
  // and stays quiet.
  if (FAILED(hr)) QzErrorHandler_MsgBox(frame, MB_ICONWARNING, kErrorOperationCommandLine, hr, nullptr, QZERRBOX_PENDING);
}

// Has the shape of a FRAMEGUIPROC, so its address can travel in the lParam of
// FRAME_MSG_RUN_ON_GUI; the message's wParam is not needed.
LRESULT OfferRecovery(WPARAM) { return CrashRecovery_Offer(); }

// Runs the command line and, if it opened nothing, reopens the last project and queues the
// start-up commands the preferences ask for. A command line that opened something or failed gets
// neither.
void App_ProcessStartupCommandLine(HWND frame) {
  HRESULT hr = CommandLine_Execute(GetCommandLineW(), TRUE);
  ReportCommandLineResult(frame, hr);
  // The recovery offer comes with crash recovery; without it nothing is
  // restored, so a command line that opened nothing reopens the last project.
  if (hr == S_FALSE) {
    wchar_t path[MAX_PATH];
    // The path is copied before the reopening, so the error box names the project that was tried
    // even if the call changes the preference.
    lstrcpynW(path, g_appPrefs.lastOpenProject, MAX_PATH);
    hr = App_ReopenLastProject();
    if (FAILED(hr)) QzErrorHandler_MsgBox(frame, MB_ICONWARNING, kErrorOperationCommandLine, hr, path, QZERRBOX_PENDING);
    App_QueuePreferredStartupCommands();
  }
  // The recovery offer follows once the frame is up.
  PostMessageW(frame, FRAME_MSG_RUN_ON_GUI, 0, reinterpret_cast<LPARAM>(&OfferRecovery));
}

// Last part of start-up, run from the message loop once the window exists. The engine's streams
// and the control surfaces start before the command line runs, so what it opens finds them ready.
void OnInitComplete(FrameContext* context) {
  if (context->mainPane) SetFocus(context->mainPane);
  App_SetFlag(APPF_INIT_COMPLETE, true);
  HostMixer_OnInitComplete();  // the engine's streams run from now on
  FrameSurfaces_OnInitComplete();
  Frame_UpdateTitle();
  StartupTrace_Mark(L"messages before initialisation complete");
  StartupTrace_End();
  SendNotifyStatus(context->frame, L"Init Complete");
  // An unattended run paints the frame, executes its command line and leaves: no last project,
  // start-up commands, idle timer or drop target.
  if (App_HasFlag(APPF_EXIT_WHEN_DONE)) {
    UpdateWindow(context->frame);
    ReportCommandLineResult(context->frame, CommandLine_Execute(GetCommandLineW(), TRUE));
    return;
  }
  InterlockedOr(&RefreshFlags[REFRESH_WORD_UI], REFRESH_UI_COMMAND_STATE);
  App_ProcessStartupCommandLine(context->frame);
  // When another program has taken the project file type over, the question
  // whether to take it back comes among the start-up commands.
  FileAssoc_StartupCheck();
  // Raised a second time because the command line and the project it opened may have changed which
  // commands are available.
  InterlockedOr(&RefreshFlags[REFRESH_WORD_UI], REFRESH_UI_COMMAND_STATE);
  StatusBar_UpdateRecordTime(FALSE);
  DWORD foregroundProcess = 0;
  // There may be no foreground window, for instance while activation is changing hands; the
  // process id then stays 0 and matches no running program of ours.
  if (GetForegroundWindow()) GetWindowThreadProcessId(GetForegroundWindow(), &foregroundProcess);
  if (foregroundProcess == GetCurrentProcessId()) {
    if (context->tooltip) SendMessageW(context->tooltip, TTM_ACTIVATE, TRUE, 0);
    App_SetFlag(APPF_APP_ACTIVE, true);
  }
  // Activated while starting (before the frame could tell), the program is as foreground.
  if (App_HasFlag(APPF_APP_ACTIVE)) App_CompleteStartup();
  App_EnableUiTick(TRUE);
  Frame_RegisterDropTarget(context);
  SetTimer(context->frame, FRAME_TIMER_KEEP_IDLE, kKeepIdleIntervalMs, nullptr);
  // Only the first slot is looked at, so the queue must be filled from slot 0. Each step posts the
  // message for the next one.
  if (!App_HasFlag(APPF_NO_WINDOW) && context->startupCommands[0].command) {
    PostMessageW(context->frame, FRAME_MSG_NEXT_STARTUP_COMMAND, 0, 0);
  }
  // Start-up that left no job running is idle now; jobs it queued say so when they are done.
  if (!JobManager_IsBusy()) PostMessageW(context->frame, FRAME_MSG_JOBS_IDLE, 0, 0);
}

// Runs one queued command per message, so other messages get their turn in between. With slots A
// (no wait), B (wait) and C, the first message runs A and posts the next, the second runs B and
// posts nothing, and C stays until another FRAME_MSG_NEXT_STARTUP_COMMAND arrives.
void OnNextStartupCommand(FrameContext* context) {
  for (int i = 0; i < kStartupCommandSlots; ++i) {
    StartupCommand& slot = context->startupCommands[i];
    if (!slot.command) continue;
    // The slot is read and emptied before the command runs. The command may show a dialog with its
    // own message loop, and a start-up message handled there would otherwise run the same slot
    // again.
    const uint32_t command = slot.command;
    const uint32_t wait = slot.wait;
    slot.command = 0;
    // What the preferences ask to show at start-up (the welcome screen, the
    // tutorial) is left out while it is not built: no start greets with an error box.
    const bool runs = CommandTable_State(command) != COMMAND_NOT_BUILT;
    if (runs) SendMessageW(context->frame, WM_COMMAND, command, 0);
    // A command that was left out never holds up the next one, even if its slot asks to wait,
    // since nothing was started that could finish.
    if ((!wait || !runs) && i + 1 < kStartupCommandSlots && context->startupCommands[i + 1].command) {
      PostMessageW(context->frame, FRAME_MSG_NEXT_STARTUP_COMMAND, 0, 0);
    }
    return;
  }
}

// Answers data sent by other processes. The bytes belong to the sender and are valid only until
// the message is answered, so each case copies what it needs before ReplyMessage. An unknown kind
// gets 0.
LRESULT OnCopyData(FrameContext* context, const COPYDATASTRUCT* copy) {
  if (!copy) return 0;
  switch (copy->dwData) {
    case COPYDATA_PROJECT_PATH: {
      if (!copy->lpData || copy->cbData < sizeof(wchar_t) || !App_CurrentProject) return 0;
      // The text may come without its terminator: copy within the given bytes.
      wchar_t path[MAX_PATH] = {};
      // The byte count is turned into whole characters, so an odd byte at the end is dropped.
      // lstrcpynW counts the terminator too: 6 bytes are 3 characters, the limit passed is 4, and
      // 3 characters and a terminator are written.
      const size_t chars = copy->cbData / sizeof(wchar_t);
      lstrcpynW(path, static_cast<const wchar_t*>(copy->lpData),
                static_cast<int>(chars < MAX_PATH ? chars + 1 : MAX_PATH));
      // The answer is 1 only when this instance has that very project open, compared without
      // regard to case; the frame then comes to the front. Otherwise 0 tells the sender to look
      // elsewhere.
      if (!App_LastProjectPath[0] || lstrcmpiW(path, App_LastProjectPath) != 0) return 0;
      if (IsIconic(context->frame)) ShowWindow(context->frame, SW_RESTORE);
      SetForegroundWindow(context->frame);
      return 1;
    }
    case COPYDATA_COMMAND_LINE: {
      if (!copy->lpData || copy->cbData < sizeof(wchar_t)) return 0;
      const size_t chars = copy->cbData / sizeof(wchar_t);
      std::wstring line(static_cast<const wchar_t*>(copy->lpData), chars);
      // Cuts the line at its first null character, if there is one; a line sent without a
      // terminator keeps its full length.
      line.resize(wcsnlen(line.c_str(), chars));
      // The second instance has handed over its line once it is here: it ends
      // now, not after the line has run (and its boxes have been closed).
      if (InSendMessage()) ReplyMessage(1);
      // It runs behind what was posted before it came, and after any wait or
      // line under way.
      HandedOverLines_Keep(context->frame, line.c_str());
      return 1;
    }
    case COPYDATA_CAPTURE_FILES:
      // Posted, so the sender is not held while the files are dealt with.
      PostMessageW(context->frame, FRAME_MSG_PENDING_FILES, 0, 0);
      return 0;
    case COPYDATA_PREVIEW_PICTURE: {
      std::vector<uint8_t> record;
      int32_t answer = kPreviewPictureMade;
      // On failure the record is emptied but still sent, so whoever listens gets an answer for
      // each request.
      if (FAILED(VideoPreview_DescribePicture(&record, &answer))) record.clear();
      // The reply goes out before the data is sent on, so the asking process is not blocked
      // meanwhile. InSendMessage is tested because ReplyMessage is meant for messages sent from
      // another thread.
      if (InSendMessage()) ReplyMessage(answer);
      NotifyWindow_SendData(context->frame, NOTIFY_PREVIEW_PICTURE, record.data(), static_cast<DWORD>(record.size()));
      return answer;
    }
    case COPYDATA_FRAME_PICTURE: {
      std::vector<uint8_t> record;
      RECT part{};
      // The part is optional: only data of exactly a RECT's size is taken as one, and anything
      // else counts as no part given.
      const bool hasPart = copy->lpData && copy->cbData == sizeof part;
      if (hasPart) memcpy(&part, copy->lpData, sizeof part);
      if (FAILED(FramePicture_Describe(context->frame, hasPart ? &part : nullptr, &record))) record.clear();
      if (InSendMessage()) ReplyMessage(1);
      NotifyWindow_SendData(context->frame, NOTIFY_FRAME_PICTURE, record.data(), static_cast<DWORD>(record.size()));
      return 1;
    }
    case COPYDATA_WINDOW_PICTURE: {
      std::vector<uint8_t> record;
      WINDOW_PICTURE_ASK ask{};
      // Data of another size leaves the request all zero, so the window handle passed on is null.
      if (copy->lpData && copy->cbData == sizeof ask) memcpy(&ask, copy->lpData, sizeof ask);
      if (FAILED(FramePicture_DescribeOwnWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(ask.window)), &ask.part,
                                                &record)))
        record.clear();
      if (InSendMessage()) ReplyMessage(1);
      NotifyWindow_SendData(context->frame, NOTIFY_FRAME_PICTURE, record.data(), static_cast<DWORD>(record.size()));
      return 1;
    }
  }
  return 0;
}

// Asks everything that can stop the close before it changes anything: running jobs, the project's
// unsaved changes, then the scripts'. A refusal at any point leaves the frame as it was.
void OnClose(FrameContext* context) {
  // A close that comes while a command waits for its jobs (a save) is taken up
  // once that command has finished: it would otherwise ask about changes the
  // command is saving, or destroy the frame under it. Escape cancels the wait.
  if (JobManager_IsWaiting()) {
    // The timer's handler in OnMenuMessage stops it and posts WM_CLOSE again, so this check
    // repeats until no command waits.
    SetTimer(context->frame, FRAME_TIMER_CLOSE_AGAIN, kJobTimerIntervalMs, nullptr);
    return;
  }
  if (!JobManager_ConfirmShutdown()) return;
  if (!App_HasFlag(APPF_NO_WINDOW) && !Project_PromptSaveChanges(TRUE)) return;
  if (!App_HasFlag(APPF_NO_WINDOW) && !ScriptEditor_PromptSaveChanges()) return;
  // Stopping playback and recording comes with the transport's commands.
  TransportClient_StopPreview();
  // Set only when the close is certain, and before the parts go, so code that runs during the
  // teardown can see it.
  context->closing = TRUE;
  FrameSurfaces_OnClosing();    // while the control views' windows still exist
  // OnDestroy calls this again, and Frame_Teardown may too, so FrameDocks_Destroy has to accept
  // repeated calls.
  FrameDocks_Destroy(context);  // while the floating tool windows still exist
  DestroyWindow(context->frame);
}

// Runs on WM_DESTROY, while the frame and its child windows still exist. What can send the frame
// new work (the listener, timers, drops, jobs and the engine) is cut off first; then the placement
// is saved and the parts are released.
void OnDestroy(FrameContext* context) {
  HandOverListener_Stop(context->frame);
  KillTimer(context->frame, FRAME_TIMER_KEEP_IDLE);
  CrashRecovery_DeleteOwnCopy();
  Frame_RevokeDropTarget(context);
  App_EnableUiTick(FALSE);
  JobManager_SetFrameWindow(nullptr);
  AudioEngineHost_SetNotifyWindow(nullptr);
  FrameMedia_Detach(context->frame);
  // A run without a window has no placement worth keeping, and without the application's registry
  // key there is nowhere to put it.
  if (!App_HasFlag(APPF_NO_WINDOW) && g_appState.applicationKey) {
    WINDOWPLACEMENT placement{sizeof(placement)};
    if (GetWindowPlacement(context->frame, &placement)) {
      QzSaveWindowPlacement(g_appState.applicationKey, kFramePlacementMetric, kPlacementKind, &placement);
    }
  }
  FrameToolbar_Destroy(context);
  FrameDocks_Destroy(context);
  FrameKeys_Shutdown();
  Frame_DeInitMenuManager();
  StatusBar_Destroy(context->statusBar);
  context->statusBar = nullptr;
  FrameToolbarImages_Release();
  SkinBitmaps_Free(&g_skinBitmaps);
  // Later messages, WM_NCDESTROY among them, find no context in Frame_WndProc and go straight to
  // DefWindowProcW. The context itself stays allocated for the child windows still to be
  // destroyed.
  SetWindowLongPtrW(context->frame, GWLP_USERDATA, 0);
  context->frame = nullptr;
  MainFrame_ToolWindows.frame = nullptr;
  Frame_SetWindow(nullptr);
  g_appState.frameWindow = nullptr;
  // Ends the message loop; the job manager's exit code becomes the one carried by WM_QUIT.
  PostQuitMessage(JobManager_GetExitCode());
}

}  // namespace



void Frame_Relayout(FrameContext* context) {
  if (!context || !context->frame) return;
  LayOut(context);
  InvalidateRect(context->frame, nullptr, FALSE);
}

// The preference flips even when there is no bar yet, so that OnCreate follows it later.
void Frame_ToggleStatusBar(FrameContext* context) {
  g_shellPrefs.statusBarShown = g_shellPrefs.statusBarShown ? 0 : 1;
  if (!context || !context->statusBar) return;
  ShowWindow(context->statusBar, g_shellPrefs.statusBarShown ? SW_SHOWNA : SW_HIDE);
  // Hiding or showing the bar does not resize the frame, so no WM_SIZE comes and the panes would
  // keep their old size without this call.
  Frame_Relayout(context);
}

bool Frame_IsStatusBarShown(const FrameContext* context) {
  return context && context->statusBar && (GetWindowLongW(context->statusBar, GWL_STYLE) & WS_VISIBLE);
}

// Returns the new frame, not yet shown, or null after reporting the error and undoing what was
// made. A null or empty placement lets Windows choose the position and uses the default size.
HWND Frame_Create(HINSTANCE instance, const WINDOWPLACEMENT* placement) {
  HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  const bool classes =
      RegisterClassOnce(kPlexiClassName, &BusyOverlay_WndProc, IDC_APPSTARTING,
                        static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)), nullptr) &&
      RegisterClassOnce(kMuteOverlayClassName, &MuteOverlayProc, IDC_ARROW,
                        static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)), nullptr) &&
      RegisterClassOnce(kMainPaneClassName, &MainPaneProc, IDC_ARROW, nullptr, nullptr) &&
      RegisterClassOnce(kFrameClassName, &Frame_WndProc, IDC_ARROW, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), icon);
  // Allocated with calloc so that each handle and flag starts at zero, which the null tests in
  // this code rely on. Since no constructor or destructor runs, the members of FrameContext must
  // need neither, and the block must be released with free.
  FrameContext* context = classes ? static_cast<FrameContext*>(calloc(1, sizeof(FrameContext))) : nullptr;
  if (!context) {
    UnregisterClasses(instance);
    QzErrorHandler_MsgBox(nullptr, MB_ICONWARNING, kErrorOperationStartup, E_OUTOFMEMORY, nullptr, 0);
    return nullptr;
  }
  DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  if (placement && placement->showCmd == SW_SHOWMAXIMIZED && !App_HasFlag(APPF_NO_WINDOW)) style |= WS_MAXIMIZE;
  RECT r = placement ? placement->rcNormalPosition : RECT{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
  // A rectangle from 100, 80 to 1124, 780 gives a window of 1024 by 700 at that corner; one with
  // no width or height is ignored.
  const bool sized = placement && r.right > r.left && r.bottom > r.top;
  constexpr int kDefaultWidth = 1024, kDefaultHeight = 700;
  HWND frame = CreateWindowExW(WS_EX_ACCEPTFILES, kFrameClassName, g_appState.title[0] ? g_appState.title : kProductName,
                               style, sized ? r.left : CW_USEDEFAULT, sized ? r.top : CW_USEDEFAULT,
                               sized ? r.right - r.left : kDefaultWidth, sized ? r.bottom - r.top : kDefaultHeight,
                               nullptr, nullptr, instance, context);
  if (!frame) {
    // OnCreate publishes the context before the steps that can fail, so the shared pointer is
    // cleared before the memory is freed.
    if (Frame_GetContext() == context) Frame_SetContext(nullptr);
    free(context);
    UnregisterClasses(instance);
    QzErrorHandler_MsgBox(nullptr, MB_ICONWARNING, kErrorOperationStartup, kFrameWindowFailed, nullptr, 0);
    return nullptr;
  }
  g_appState.frameWindow = frame;
  FrameSurfaces_Start(frame);
  return frame;
}

// Ends what Frame_Create began, after the message loop. When the user closed the frame, OnDestroy
// has already cleared the window, and only the context and the classes are left; otherwise the
// window is destroyed here.
int Frame_Teardown(HINSTANCE instance) {
  FrameSurfaces_Stop();
  HWND frame = Frame_GetWindow();
  if (frame && IsWindow(frame)) {
    if (FrameContext* context = Frame_GetContext()) FrameDocks_Destroy(context);
    DestroyWindow(frame);
  }
  // Freed only after DestroyWindow has returned, because OnDestroy and the main pane's WM_DESTROY
  // still read the context. The classes go last, when none of their windows remain.
  if (FrameContext* context = Frame_GetContext()) {
    free(context);
    Frame_SetContext(nullptr);
  }
  UnregisterClasses(instance);
  return 1;
}







namespace {

// The program's own messages: work posted to the GUI thread, start-up steps,
// the transport's and the jobs' news, files waiting to open.
std::optional<LRESULT> OnProgramMessage(FrameContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case FRAME_MSG_RUN_ON_GUI: {
      // The lParam is a function in this process and the wParam its argument. A sender using
      // SendMessage gets the function's result; for a posted message it is lost.
      auto proc = reinterpret_cast<FRAMEGUIPROC>(lParam);
      return proc ? proc(wParam) : 0;
    }
    case FRAME_MSG_INIT_COMPLETE:
      OnInitComplete(context);
      return 0;
    case FRAME_MSG_CONTROL_SURFACE:
      return FrameSurfaces_OnMessage(wParam, lParam);
    case FRAME_MSG_STOP_PLAYBACK:
      TransportClient_StopPreview();
      TransportClient_HandleFrameMessage(message, wParam, lParam);
      return 0;
    case WM_AUDIOENGINE_ERROR:
      return AudioEngine_OnErrorMessage(wParam, lParam);
    case WM_TRANSPORT_STARTED:
    case WM_TRANSPORT_STOPPED:
    case WM_PREVIEW_STARTED:
    case WM_PREVIEW_STOPPED:
    case WM_TRANSPORT_SET_LENGTH:
    case WM_TRANSPORT_LENGTH_CHANGED:
    case WM_RECORDER_NEW_MEDIA:
      TransportClient_HandleFrameMessage(message, wParam, lParam);
      return 0;
    case FRAME_MSG_CANCEL_JOBS_AND_CLOSE:
      // The running job is cancelled and waited for, so the close that follows does not meet it.
      // The close is posted like a user's own and still asks about unsaved changes.
      if (JobManager_IsBusy()) {
        JobManager_CancelCurrent();
        JobManager_WaitIdle(FALSE);
      }
      PostMessageW(window, WM_CLOSE, 0, 0);
      return 0;
    case FRAME_MSG_NEXT_STARTUP_COMMAND:
      OnNextStartupCommand(context);
      return 0;
    case FRAME_MSG_HANDED_OVER_LINE:
      ReportCommandLineResult(window, HandedOverLines_RunNext(window));
      return 0;
    case FRAME_MSG_LISTENED_LINE: {
      // One message empties the listener's whole list. If three lines came before it was handled,
      // the first message keeps all three, in turn, and the later messages find nothing.
      std::wstring line;
      while (HandOverListener_TakeLine(&line)) HandedOverLines_Keep(window, line.c_str());
      return 0;
    }
    case FRAME_MSG_ACTIVATED:
      Frame_OnActivationFollowUp(context, wParam);
      return 0;
    case FRAME_MSG_PENDING_FILES:
      Frame_OnPendingFiles(context);
      return 0;
    case WM_QZ_MEDIAADDED:
      return Frame_OnMediaAdded(wParam, lParam);
    default: break;
  }
  return std::nullopt;
}

// The frame window's own life: size, activation, focus, the dock splitters'
// mouse, painting and hit testing.
std::optional<LRESULT> OnWindowMessage(FrameContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      // A minimised frame has no client area to divide; the restore brings another WM_SIZE.
      if (wParam != SIZE_MINIMIZED) {
        LayOut(context);
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    case WM_ACTIVATE:
      // Breaks instead of returning, so DefWindowProcW still gives the frame the focus, which
      // leads to WM_SETFOCUS below.
      App_SetFlag(APPF_FRAME_ACTIVE, LOWORD(wParam) != WA_INACTIVE);
      break;
    case WM_ACTIVATEAPP:
      Frame_OnActivateApp(context, wParam != 0, static_cast<DWORD>(lParam));
      return 0;
    case WM_MOUSEACTIVATE:
      // The click decides where the focus goes, so the remembered window is dropped and must not
      // take it back.
      context->savedFocus = nullptr;
      context->mouseActivation = TRUE;
      break;
    case WM_SYSCOMMAND: {
      // A minimised frame missed the activation's follow-up: it comes with the restore.
      const WPARAM command = wParam & 0xFFF0;
      if ((command == SC_RESTORE || command == SC_MAXIMIZE) && IsIconic(window) && App_HasFlag(APPF_APP_ACTIVE))
        PostMessageW(window, FRAME_MSG_ACTIVATED, command, 0);
      break;
    }
    case WM_SETFOCUS: {
      // The focus may already have moved on to another window by the time this is handled; then it
      // is left there.
      HWND focus = GetFocus();
      if (focus && focus != window) break;
      // While a job's overlay is up it takes the focus, so that keys do not reach the panes;
      // otherwise the window that had it before does. The saved window is used once and may have
      // been destroyed since, in which case the main pane takes over.
      HWND target = context->busyOverlay ? context->busyOverlay : context->savedFocus;
      context->savedFocus = nullptr;
      if (!target || !IsWindow(target)) target = context->mainPane;
      if (target) SetFocus(target);
      return 0;
    }
    case WM_ENABLE:
      App_SetFlag(APPF_FRAME_DISABLED, wParam == 0);
      return 0;
    case WM_SHOWWINDOW:
      // The floating tool windows start-up held back come with the frame.
      if (wParam) FrameDocks_OnFrameShown(context);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      // Only mouse messages the splitters do not use go on to the default handling.
      if (FrameDocks_OnMouse(context, message, lParam)) return 0;
      break;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wParam) == window && LOWORD(lParam) == HTCLIENT && FrameDocks_OnSetCursor(context)) return TRUE;
      break;
    case WM_ERASEBKGND:
      // Claims the erasing as done because WM_PAINT fills the same area; erasing as well would
      // flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
      EndPaint(window, &ps);
      return 0;
    }
    case WM_NCHITTEST: {
      const LRESULT hit = DefWindowProcW(window, message, wParam, lParam);
      // While the overlay is up the menu bar does not answer to the mouse, so no command can be
      // started from it during a job.
      if (hit == HTMENU && context->busyOverlay) return HTERROR;
      if (hit == HTCLIENT && !IsZoomed(window)) {
        RECT client;
        GetClientRect(window, &client);
        // The signed macros matter: on a monitor left of or above the main one the coordinates are
        // negative, which LOWORD and HIWORD would turn into large positive numbers.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(window, &p);
        // In a client area of 1000 by 700, points from x = 984 and y = 684 on count as the corner,
        // so dragging there resizes the frame. A maximised frame has no such grip.
        if (p.x >= client.right - kSizeGripPixels && p.y >= client.bottom - kSizeGripPixels) return HTBOTTOMRIGHT;
      }
      return hit;
    }
    case WM_MOVE:
      Frame_OnMove(context, lParam);
      return 0;
    default: break;
  }
  return std::nullopt;
}

}  // namespace

// Reloads the images in OnCreate's order: first the skin's bitmaps, then the strips' sheet and the
// toolbar images made after them. Without a live frame the toolbar images stay released.
void Frame_ReloadSkinImages(HWND frame) {
  FrameToolbarImages_Release();
  SkinBitmaps_LoadForProgram(&g_skinBitmaps, static_cast<int>(g_appPrefs.startup.skinId));
  TrackView_RefreshBarSheet();
  if (frame && IsWindow(frame)) {
    FrameToolbarImages_Load(frame);
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
}

namespace {

// What the system tells the program: colours and settings, help, palettes,
// idle menus, power, sessions, devices and the end of the session.
std::optional<LRESULT> OnSystemMessage(FrameContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE: {
      // The live colours go back into their set first; then the scheme's
      // slots and the bitmaps follow the system's new colours.
      SkinColors_SelectState(Skin_IsSchemeOn(), kColourStateToSet);
      BOOL applied = FALSE;
      SkinColors_Load(Skin_IsSchemeOn(), &applied, FALSE);
      Frame_ReloadSkinImages(window);
      // The skin may name another face for the time.
      TimeDisplay_OnChangeMasks(TimeDisplay_GetPane());
      break;
    }
    case WM_HELP:
      Frame_OnHelp(context, reinterpret_cast<const HELPINFO*>(lParam));
      return TRUE;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
      return App_OnPaletteMessage(window, message, wParam);
    case WM_ENTERIDLE:
      return App_OnEnterIdle(window, wParam, reinterpret_cast<HWND>(lParam));
    case WM_POWERBROADCAST:
      if (wParam == PBT_APMQUERYSUSPEND) {
        // Playback, recording or a held mixer refuses the suspend; otherwise TRUE allows it.
        const bool busy = TransportClient_IsPlayingAny() || TransportClient_IsRecording() || HostMixerEngine_IsHeld();
        return busy ? kBroadcastQueryDeny : TRUE;
      }
      break;
    case kWtsSessionChange:
      if (wParam == kWtsConsoleDisconnect || wParam == kWtsRemoteDisconnect) {
        TransportClient_StopPreview();
        return 1;
      }
      return wParam == kWtsConsoleConnect || wParam == kWtsRemoteConnect || wParam == kWtsSessionLogoff ? 1 : 0;
    case WM_DEVICECHANGE: {
      const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
      // The event is tested before the header is read, because lParam does not point to such a
      // structure for every event and may be null. Only device interfaces mark the device views,
      // while the Explorer hears of each arrival and removal.
      if ((wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE) && header &&
          header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE)
        RefreshFlags_Or(REFRESH_WORD_UI, kRefreshDevicesChanged);
      if (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)
        Explorer_OnDeviceChange(static_cast<UINT>(wParam), header);  // removable media in the Explorer
      return 1;
    }
    case WM_QUERYENDSESSION: {
      // Asked only while jobs run. FALSE refuses the end of the session.
      if (JobManager_IsBusy() && !JobManager_ConfirmShutdown()) return FALSE;
      const BOOL end = Project_PromptSaveChanges(FALSE);
      // Saving from the prompt may have started a job, which must finish before Windows is told
      // that the session may end.
      if (JobManager_IsBusy()) JobManager_WaitIdle(FALSE);
      return end;
    }
    case WM_ENDSESSION:
      // Windows may end the process as soon as this returns, without WM_CLOSE or WM_DESTROY, so
      // the preferences are saved here. A zero wParam means that the session goes on after all.
      if (wParam && !App_HasFlag(APPF_NO_WINDOW)) AppPrefs_Save(&g_appPrefs);
      return 0;
    default: break;
  }
  return std::nullopt;
}

// Menus, commands, timers, drops and copied data, and closing.
std::optional<LRESULT> OnMenuMessage(FrameContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CONTEXTMENU:
      Frame_OnContextMenu(context, reinterpret_cast<HWND>(wParam), lParam);
      return 0;
    case WM_NOTIFY:
      return 0;
    case WM_APPCOMMAND:
      if (FrameKeys_ClaimsAppCommand(window, lParam)) return TRUE;
      // An unclaimed key, such as a media key, goes on to DefWindowProcW, which offers it to other
      // windows.
      return std::nullopt;
    case WM_COMMAND:
      Frame_OnCommand(context, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return 0;
    case WM_MENUSELECT:
      Frame_ShowMenuHelp(context, reinterpret_cast<HMENU>(lParam), LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_INITMENUPOPUP:
      // The high word marks the window's own system menu, which has no program commands to
      // prepare. The buttons are added for both kinds and freed again in WM_UNINITMENUPOPUP.
      if (!HIWORD(lParam)) Frame_OnInitMenuPopup(context, reinterpret_cast<HMENU>(wParam));
      Frame_AddMenuButtons(reinterpret_cast<HMENU>(wParam), lParam);
      return 0;
    case WM_UNINITMENUPOPUP:
      Frame_FreeMenuButtons(reinterpret_cast<HMENU>(wParam), lParam);
      return 0;
    case WM_MEASUREITEM:
      if (Frame_MenuMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) return TRUE;
      break;
    case WM_DRAWITEM:
      if (Frame_MenuDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
      break;
    case WM_TIMER:
      if (wParam == FRAME_TIMER_CLOSE_AGAIN) {
        // Stopped first, so that one delay gives one WM_CLOSE; OnClose sets the timer again if it
        // still has to wait.
        KillTimer(window, FRAME_TIMER_CLOSE_AGAIN);
        PostMessageW(window, WM_CLOSE, 0, 0);
      }
      if (wParam == FRAME_TIMER_HANDOVER_AGAIN) ReportCommandLineResult(window, HandedOverLines_RunNext(window));
      if (wParam == FRAME_TIMER_CURSOR) {
        KillTimer(window, FRAME_TIMER_CURSOR);
        POINT p;
        // Setting the pointer to where it already stands moves nothing, but makes Windows ask
        // again which cursor shape belongs there.
        if (GetCursorPos(&p)) SetCursorPos(p.x, p.y);
      }
      return 0;
    case WM_DROPFILES:
      Frame_OnDropFiles(context, reinterpret_cast<HDROP>(wParam));
      // Frees the memory behind the drop handle, so Frame_OnDropFiles must have taken the paths
      // out by the time it returns.
      DragFinish(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_COPYDATA:
      return OnCopyData(context, reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_CLOSE:
      OnClose(context);
      return 0;
    case WM_DESTROY:
      OnDestroy(context);
      return 0;
    default: break;
  }
  return std::nullopt;
}

}  // namespace

LRESULT CALLBACK Frame_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* context = reinterpret_cast<FrameContext*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // There is no context before WM_CREATE, when WM_NCCREATE and others already arrive, nor after
  // OnDestroy has cleared it.
  if (!context) {
    if (message == WM_CREATE) return OnCreate(window, reinterpret_cast<CREATESTRUCTW*>(lParam));
    return DefWindowProcW(window, message, wParam, lParam);
  }
  // The skin manager sees system colour, setting, display and theme changes first.
  if (IQzSkinManager* skins = g_pQzApp ? g_pQzApp->SkinManager() : nullptr) {
    LRESULT ignored = 0;
    // The result is dropped on purpose: the skin manager only listens, and the message goes on to
    // the frame's own handlers.
    skins->HandleMessage(window, message, wParam, lParam, &ignored);
  }
  // In help mode the filter may swallow a message. WM_SETCURSOR is then answered with TRUE, which
  // stops Windows from putting the normal cursor back.
  if (context->helpMode && Frame_ContextHelpFilter(context, message, wParam, lParam)) return message == WM_SETCURSOR ? TRUE : 0;
  LRESULT handled = 0;
  // The job manager comes before the groups, so a message it takes, FRAME_MSG_JOBS_IDLE among
  // them, never reaches them.
  if (JobManager_HandleFrameMessage(window, message, wParam, lParam, &handled)) {
    // The notify window hears each time the jobs have all run.
    if (message == FRAME_MSG_JOBS_IDLE) SendNotifyStatus(window, L"Idle");
    return handled;
  }
  for (const auto group : {&OnProgramMessage, &OnWindowMessage, &OnSystemMessage, &OnMenuMessage})
    if (const std::optional<LRESULT> answer = group(context, window, message, wParam, lParam)) return *answer;
  // Reached when no group gave an answer, which includes the cases that do their part and then
  // break, such as WM_ACTIVATE and WM_SYSCOMMAND.
  return DefWindowProcW(window, message, wParam, lParam);
}
