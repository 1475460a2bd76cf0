// Test OpenFX filter with a parameter window of its own (a window interact):
// the window is a plain child filled with one colour, so that a test can
// find it on the screen, and it reports a minimum and a preferred size; a
// click in it sends the host a message for the user (the message suite). A
// right click runs a long task that reports its progress (the progress
// suite) until it ends or the host answers that the user cancelled it, then
// tells the user which. A middle click asks the host to go to frame 10 of
// the effect (the timeline suite) and tells the user the frame the host then
// reports, or that it refused. A click with Shift sets its level parameter
// inside one edit bracket of the parameter suite, as a plug-in's own control
// would; a click with Ctrl tells the user the level. Its help is its own: the
// invoke-help action tells the user a text of its own. The filter passes its
// source through unchanged (it is always an identity).
#include <windows.h>

#include "testplugin.h"

using namespace testofx;

namespace {

const char kWho[] = "panel";
const char* const kContexts[] = {kOfxImageEffectContextFilter};
const wchar_t kPanelClass[] = L"TavroTestOfxPanel";
constexpr COLORREF kPanelColour = RGB(30, 144, 80);
constexpr int kMinSize[2] = {120, 40};
constexpr int kPreferredSize[2] = {240, 96};

const char kClickedText[] = "The panel was clicked";
const char kWorkLabel[] = "The panel is working";
const char kWorkCancelledText[] = "The panel's work was cancelled";
const char kWorkDoneText[] = "The panel's work ran to its end";
constexpr int kWorkSteps = 400;
constexpr DWORD kWorkStepMs = 50;  // 20 s in all: time for a user to cancel
constexpr double kGotoFrame = 10.0;
const char kWentText[] = "The panel is at frame %g";
const char kRefusedText[] = "The panel could not go to frame %g";
const char kLevelParam[] = "level";
constexpr double kLevelDefault = 0.5;
constexpr double kLevelSet = 0.75;  // what a click with Shift sets
const char kLevelText[] = "The panel's level is %g";
const char kHelpText[] = "The panel's own help";

HWND g_window = nullptr;  // one window at a time: the host shows one plug-in's window
HBRUSH g_brush = nullptr;
const OfxMessageSuiteV1* g_messages = nullptr;
const OfxProgressSuiteV1* g_progress = nullptr;
const OfxTimeLineSuiteV1* g_timeLine = nullptr;
const void* g_windowOf = nullptr;  // the instance handle the window belongs to

// The long task: progress from 0 to 1, stopped when the host answers no.
void RunWork(void* instance) {
  if (g_progress->progressStart(instance, kWorkLabel) != kOfxStatOK) return;
  bool cancelled = false;
  for (int step = 0; step <= kWorkSteps && !cancelled; ++step) {
    cancelled = g_progress->progressUpdate(instance, static_cast<double>(step) / kWorkSteps) == kOfxStatReplyNo;
    if (!cancelled) Sleep(kWorkStepMs);
  }
  g_progress->progressEnd(instance);
  Trace(kWho, cancelled ? "work-cancelled" : "work-done");
  if (g_messages) g_messages->message(instance, kOfxMessageMessage, nullptr, "%s", cancelled ? kWorkCancelledText : kWorkDoneText);
}

// Frame 10 of the effect asked for, then the frame the host tells.
void GoToFrame(void* instance) {
  double now = -1.0;
  if (g_timeLine->gotoTime(instance, kGotoFrame) != kOfxStatOK || g_timeLine->getTime(instance, &now) != kOfxStatOK) {
    g_messages->message(instance, kOfxMessageMessage, nullptr, kRefusedText, kGotoFrame);
    return;
  }
  g_messages->message(instance, kOfxMessageMessage, nullptr, kWentText, now);
}

// The level set in one edit bracket, as one change of the user's.
void SetLevel(const void* instance) {
  OfxParamSetHandle set = nullptr;
  g_effects->getParamSet(Effect(instance), &set);
  OfxParamHandle level = Param(instance, kLevelParam);
  if (!set || !level) return;
  g_params->paramEditBegin(set, "Set level");
  g_params->paramSetValue(level, kLevelSet);
  g_params->paramEditEnd(set);
  Trace(kWho, "level-set");
}

void TellLevel(const void* instance) {
  double value = -1.0;
  if (OfxParamHandle level = Param(instance, kLevelParam)) g_params->paramGetValue(level, &value);
  g_messages->message(const_cast<void*>(instance), kOfxMessageMessage, nullptr, kLevelText, value);
}

LRESULT CALLBACK PanelProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_LBUTTONUP && g_messages && g_windowOf) {
    if (wp & MK_SHIFT) {
      SetLevel(g_windowOf);
    } else if (wp & MK_CONTROL) {
      TellLevel(g_windowOf);
    } else {
      g_messages->message(const_cast<void*>(g_windowOf), kOfxMessageMessage, nullptr, "%s", kClickedText);
    }
  }
  if (message == WM_RBUTTONUP && g_progress && g_windowOf) RunWork(const_cast<void*>(g_windowOf));
  if (message == WM_MBUTTONUP && g_timeLine && g_messages && g_windowOf) GoToFrame(const_cast<void*>(g_windowOf));
  return DefWindowProcW(w, message, wp, lp);
}

bool RegisterPanelClass() {
  HINSTANCE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&RegisterPanelClass), &module);
  WNDCLASSEXW wc{sizeof(wc)};
  if (GetClassInfoExW(module, kPanelClass, &wc)) return true;
  if (!g_brush) g_brush = CreateSolidBrush(kPanelColour);
  wc = WNDCLASSEXW{sizeof(wc)};
  wc.lpfnWndProc = PanelProc;
  wc.hInstance = module;
  wc.hbrBackground = g_brush;
  wc.lpszClassName = kPanelClass;
  return RegisterClassExW(&wc) != 0;
}

OfxStatus CreatePanel(const void* handle, OfxPropertySetHandle args) {
  void* parent = nullptr;
  if (g_props->propGetPointer(args, kOfxHWndInteractPropParent, 0, &parent) != kOfxStatOK || !parent) return kOfxStatFailed;
  if (g_window || !RegisterPanelClass()) return kOfxStatFailed;
  HINSTANCE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&RegisterPanelClass), &module);
  g_window = CreateWindowExW(0, kPanelClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, kPreferredSize[0], kPreferredSize[1],
                             static_cast<HWND>(parent), nullptr, module, nullptr);
  if (!g_window) return kOfxStatFailed;
  g_windowOf = handle;
  for (int i = 0; i < 2; ++i) {
    g_props->propSetInt(args, kOfxHWndInteractPropMinSize, i, kMinSize[i]);
    g_props->propSetInt(args, kOfxHWndInteractPropPrefferedSize, i, kPreferredSize[i]);
  }
  Trace(kWho, "window-created");
  return kOfxStatOK;
}

OfxStatus MovePanel(OfxPropertySetHandle args) {
  int at[4] = {};
  for (int i = 0; i < 4; ++i)
    if (g_props->propGetInt(args, kOfxHWndInteractPropLocation, i, &at[i]) != kOfxStatOK) return kOfxStatFailed;
  return g_window && MoveWindow(g_window, at[0], at[1], at[2], at[3], TRUE) ? kOfxStatOK : kOfxStatFailed;
}

OfxStatus Interact(const char* action, const void* handle, OfxPropertySetHandle in_args, OfxPropertySetHandle) {
  if (strcmp(action, kOfxActionCreateInstance) == 0 || strcmp(action, kOfxActionDestroyInstance) == 0) return kOfxStatOK;
  if (strcmp(action, kOfxHWndInteractActionCreateWindow) == 0) return CreatePanel(handle, in_args);
  if (strcmp(action, kOfxHWndInteractActionMoveWindow) == 0) return MovePanel(in_args);
  if (strcmp(action, kOfxHWndInteractActionShowWindow) == 0) {
    if (!g_window) return kOfxStatFailed;
    ShowWindow(g_window, SW_SHOWNA);
    return kOfxStatOK;
  }
  if (strcmp(action, kOfxHWndInteractActionDisposeWindow) == 0) {
    if (g_window) DestroyWindow(g_window);
    g_window = nullptr;
    g_windowOf = nullptr;
    Trace(kWho, "window-disposed");
    return kOfxStatOK;
  }
  return kOfxStatReplyDefault;
}

OfxStatus IsIdentity(OfxPropertySetHandle out_args) {
  return g_props->propSetString(out_args, kOfxPropName, 0, kOfxImageEffectSimpleSourceClipName);
}

OfxStatus Main(const char* action, const void* handle, OfxPropertySetHandle in_args, OfxPropertySetHandle out_args) {
  if (strcmp(action, kOfxActionLoad) == 0) {
    g_messages = static_cast<const OfxMessageSuiteV1*>(g_host->fetchSuite(g_host->host, kOfxMessageSuite, 1));
    g_progress = static_cast<const OfxProgressSuiteV1*>(g_host->fetchSuite(g_host->host, kOfxProgressSuite, 1));
    g_timeLine = static_cast<const OfxTimeLineSuiteV1*>(g_host->fetchSuite(g_host->host, kOfxTimeLineSuite, 1));
    return CheckHost();
  }
  if (strcmp(action, kOfxActionUnload) == 0) return kOfxStatOK;
  if (strcmp(action, kOfxActionDescribe) == 0) {
    OfxStatus status = Describe(handle, "Panel", "Tavro Test", kContexts, 1, kOfxImageEffectRenderFullySafe);
    if (status == kOfxStatOK) {
      status = g_props->propSetPointer(EffectProps(handle), kOfxImageEffectPluginPropHWndInteractV1, 0,
                                       reinterpret_cast<void*>(&Interact));
    }
    return status;
  }
  if (strcmp(action, kOfxImageEffectActionDescribeInContext) == 0) {
    OfxStatus status = CheckContext(handle, kContexts, 1);
    if (status == kOfxStatOK) status = DefineClip(handle, kOfxImageEffectSimpleSourceClipName);
    if (status == kOfxStatOK) status = DefineClip(handle, kOfxImageEffectOutputClipName);
    if (status == kOfxStatOK) status = DefineDouble(handle, kLevelParam, kLevelDefault, 0.0, 1.0);
    return status;
  }
  if (strcmp(action, kOfxImageEffectActionIsIdentity) == 0) return IsIdentity(out_args);
  if (strcmp(action, kOfxActionCreateInstance) == 0) return CreateInstance(kWho, handle, 1.0);
  if (strcmp(action, kOfxActionDestroyInstance) == 0) return DestroyInstance(kWho, handle);
  if (strcmp(action, kOfxImageEffectActionInvokeHelp) == 0) {
    g_messages->message(const_cast<void*>(handle), kOfxMessageMessage, nullptr, "%s", kHelpText);
    return kOfxStatOK;
  }
  return kOfxStatReplyDefault;
}

OfxPlugin g_plugin = {kOfxImageEffectPluginApi, 1, "net.tavro.test.panel", 1, 0, SetHost, Main};

}  // namespace

TEST_OFX_EXPORT int OfxGetNumberOfPlugins() { return 1; }
TEST_OFX_EXPORT OfxPlugin* OfxGetPlugin(int index) { return index == 0 ? &g_plugin : nullptr; }
