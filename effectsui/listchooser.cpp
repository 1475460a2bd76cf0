/*
 * Runs a modal list dialog from a template built in memory, with items supplied by the request's
 * callback. ListChooser_Run passes a Run through WM_INITDIALOG into DWLP_USER, where DialogProc
 * finds it for later messages; Fill creates and fills the list, Layout places the controls, and
 * Accept writes the selected indexes back. g_running admits one dialog at a time, and g_size
 * carries the window size to the next. The assignable FX commands build on this: removal uses the
 * list dialog, while insertion uses the plug-in chooser and then opens the new send's chain
 * window.
 */
#include "effectsui/listchooser.h"

#include "effectsui/chainwindow/fxview.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <cwchar>
#include <vector>

#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/fxchainwindows.h"
#include "effectsui/plugintree/pluginchooser.h"
#include "effectsui/plugintree/pluginexplorer.h"
#include "effectsui/plugintree/pluginnames.h"
#include "effectsui/plugintree/plugintree.h"
#include "framework/appprefs.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/mixer/qzmixergraph.h"
#include "model/edit/buses.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/fxenvelopes.h"
#include "model/mixer/trackfx.h"
#include "model/services/toolwindows.h"
#include "model/services/transport.h"
#include "ui/dialogtemplatebuilder.h"
#include "kernel/base/qzservice.h"

namespace {

constexpr UINT IDS_REMOVE_FX_TITLE = 16904;
constexpr UINT IDS_REMOVE_FX_LABEL = 16905;
constexpr UINT IDS_CHOOSER_TITLE = 16883;
constexpr int kHelpTopic = 99213;
constexpr int kFxSendKind = 4;
constexpr int kFxSendLimit = 32;
constexpr UINT kListChooserMsgShown = WM_APP + 0x54;

bool g_running = false;
bool g_previewing = false;  // a preview the play button started is playing
// Window size saved when a chooser is destroyed and shared by all of them; while it is zero the
// template's size applies.
SIZE g_size{};
QzService<IQzWindowWatcher<HWND>> g_watcher;

// State of one dialog run. It can live on ListChooser_Run's stack because the modal call returns
// only after the dialog has ended. The two handles stay null until Fill sets them.
struct Run {
  ListChooserRequest* request;
  HWND list = nullptr;
  HWND toolbar = nullptr;
};

constexpr UINT IDS_PLAY_TIP = 16673;
constexpr UINT IDS_STOP_TIP = 16674;

// The play and stop buttons above the list.
HWND MakeToolbar(HWND dialog) {
  // The CCS_ styles stop the toolbar from sizing and docking itself, so the rectangle given by
  // Layout holds.
  HWND bar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                             WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS | CCS_NORESIZE |
                                 CCS_NOPARENTALIGN | CCS_NODIVIDER,
                             0, 0, 10, 10, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListChooserIdToolbar)),
                             GetModuleHandleW(nullptr), nullptr);
  if (!bar) return nullptr;
  // A toolbar made with CreateWindowEx has to be told the size of TBBUTTON before buttons are
  // added.
  SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  // The buttons carry text only, so no room is reserved for images.
  SendMessageW(bar, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
  const wchar_t* play = FxText(IDS_PLAY_TIP, L"Play");
  const wchar_t* stop = FxText(IDS_STOP_TIP, L"Stop");
  TBBUTTON buttons[2] = {};
  buttons[0] = TBBUTTON{I_IMAGENONE, kListChooserIdPlay, TBSTATE_ENABLED, BTNS_BUTTON | BTNS_AUTOSIZE, {}, 0,
                        reinterpret_cast<INT_PTR>(play)};
  buttons[1] = TBBUTTON{I_IMAGENONE, kListChooserIdStop, TBSTATE_ENABLED, BTNS_BUTTON | BTNS_AUTOSIZE, {}, 0,
                        reinterpret_cast<INT_PTR>(stop)};
  SendMessageW(bar, TB_ADDBUTTONSW, 2, reinterpret_cast<LPARAM>(buttons));
  SendMessageW(bar, TB_AUTOSIZE, 0, 0);
  return bar;
}

int ToolbarHeight(const Run* run) {
  if (!run->toolbar) return 0;
  const DWORD size = static_cast<DWORD>(SendMessageW(run->toolbar, TB_GETBUTTONSIZE, 0, 0));
  // The high word is the button height: 22 pixels give a toolbar of 24.
  return HIWORD(size) + 2;
}

// Stops the preview this dialog started.
void StopOwnPreview() {
  // A preview the play button did not start is left running when the dialog closes.
  if (!g_previewing) return;
  g_previewing = false;
  TransportClient_StopPreview();
}

// The selected item's media from its start (the first selected of several).
void PlaySelected(HWND dialog, Run* run) {
  TransportClient_StopPreview();  // whatever plays makes way
  // Cleared first, so each early return below leaves it false.
  g_previewing = false;
  int index = -1;
  // In a multiple-selection list LB_GETCURSEL gives the item with the focus, selected or not, so
  // that case asks for the first selected index instead.
  if (run->request->flags & kListChooserSingle) {
    index = static_cast<int>(SendMessageW(run->list, LB_GETCURSEL, 0, 0));
  } else {
    int first = -1;
    if (SendMessageW(run->list, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&first)) == 1) index = first;
  }
  if (index < 0) return;
  const auto* item = reinterpret_cast<const ListChooserMediaItem*>(SendMessageW(run->list, LB_GETITEMDATA, index, 0));
  // LB_ERR is -1 and would pass for a non-null pointer, hence the separate test. Zero is what Fill
  // stores for an item without data.
  if (!item || item == reinterpret_cast<const ListChooserMediaItem*>(LB_ERR) || !item->media) return;
  const bool audio = item->streamKind == 2;
  // One of the two stream indexes is always -1: index 1 is passed as (1, -1) for audio and as (-1,
  // 1) for any other kind.
  const HRESULT hr = TransportClient_PlayMediaPreview(item->media, audio ? item->streamIndex : -1,
                                                      audio ? -1 : item->streamIndex, dialog);
  g_previewing = hr == S_OK;
}

// Stacks the label, the optional toolbar, the list and the optional buttons in client pixels; the
// list gets the height left over. Without a toolbar the list starts at 7 + 16 + 4 = 27.
void Layout(HWND dialog, const Run* run) {
  RECT r{};
  GetClientRect(dialog, &r);
  const int margin = 7, buttonWidth = 75, buttonHeight = 23, labelHeight = 16;
  const bool buttons = !(run->request->flags & kListChooserNoButtons);
  MoveWindow(GetDlgItem(dialog, kListChooserIdLabel), margin, margin, r.right - 2 * margin, labelHeight, TRUE);
  const int toolbarTop = margin + labelHeight + 2;
  if (run->toolbar) MoveWindow(run->toolbar, margin, toolbarTop, r.right - 2 * margin, ToolbarHeight(run), TRUE);
  const int listTop = run->toolbar ? toolbarTop + ToolbarHeight(run) + 2 : margin + labelHeight + 4;
  // With a client height of 200 the list ends at 200 - 7 - 23 - 7 = 163, or at 193 when there are
  // no buttons.
  const int listBottom = buttons ? r.bottom - margin - buttonHeight - margin : r.bottom - margin;
  // In a very low window the bottom can lie above the top; the clamp keeps the height from going
  // negative.
  MoveWindow(run->list, margin, listTop, r.right - 2 * margin, std::max(0, listBottom - listTop), TRUE);
  if (buttons) {
    MoveWindow(GetDlgItem(dialog, IDCANCEL), r.right - margin - buttonWidth, r.bottom - margin - buttonHeight, buttonWidth,
               buttonHeight, TRUE);
    // At a client width of 300 Cancel starts at 218 and OK at 139; OK ends at 214, which leaves a
    // gap of 4.
    MoveWindow(GetDlgItem(dialog, IDOK), r.right - 2 * (margin + buttonWidth) + margin - 4,
               r.bottom - margin - buttonHeight, buttonWidth, buttonHeight, TRUE);
  }
}

// Replaces the request's index list with the current selection and ends the dialog with IDOK. The
// old indexes go first, so OK with nothing selected returns an empty list, while a cancel never
// comes here and leaves the list as it was. A null list is allowed and only loses the result.
void Accept(HWND dialog, Run* run) {
  tQZLIST* selection = run->request->selection;
  if (selection) {
    QzList_DeleteList(selection, 0, selection->count, 0);
    if (run->request->flags & kListChooserSingle) {
      const int32_t index = static_cast<int32_t>(SendMessageW(run->list, LB_GETCURSEL, 0, 0));
      // LB_GETCURSEL gives -1 when nothing is selected, and then nothing is inserted.
      if (index >= 0) QzList_InsertList(selection, 0, &index, 1);
    } else {
      std::vector<int> chosen(kListChooserMaxSelection);
      // At most kListChooserMaxSelection indexes are fetched; a failure gives -1 and the loop does
      // not run.
      const int count = static_cast<int>(
          SendMessageW(run->list, LB_GETSELITEMS, kListChooserMaxSelection, reinterpret_cast<LPARAM>(chosen.data())));
      for (int i = 0; i < count; ++i) {
        const int32_t index = chosen[static_cast<size_t>(i)];
        QzList_InsertList(selection, selection->count, &index, 1);
      }
    }
  }
  EndDialog(dialog, IDOK);
}

void Fill(HWND dialog, Run* run) {
  ListChooserRequest* q = run->request;
  RECT placed{};
  // A list box takes its selection style only at creation, so the template's list is destroyed and
  // a new one is made under the same id, with the style the request needs.
  HWND old = GetDlgItem(dialog, kListChooserIdList);
  GetWindowRect(old, &placed);
  DestroyWindow(old);
  const DWORD select = (q->flags & kListChooserSingle) ? 0 : LBS_EXTENDEDSEL;
  // There is no LBS_SORT here, and there must not be: Accept returns list positions as the
  // callback's item indexes, which holds only while items stay in the order they were added.
  run->list = CreateWindowExW(WS_EX_CLIENTEDGE, FxText(16781, L"LISTBOX"), L"",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY |
                                  LBS_NOINTEGRALHEIGHT | select,
                              0, 0, 10, 10, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListChooserIdList)),
                              GetModuleHandleW(nullptr), nullptr);
  // A control created by hand does not get the dialog's font by itself. The same font is selected
  // into the DC below, so the measured widths match what is drawn.
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  SendMessageW(run->list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SetDlgItemTextW(dialog, kListChooserIdLabel, q->label ? q->label : L"");
  if (q->flags & kListChooserNoButtons) {
    ShowWindow(GetDlgItem(dialog, IDOK), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, IDCANCEL), SW_HIDE);
  }
  if (q->flags & kListChooserPlayButtons) run->toolbar = MakeToolbar(dialog);
  // Without a callback the count is 0, so the loop below never calls through a null pointer.
  const int count = q->callback ? static_cast<int>(q->callback(q->user, kListChooserCount, 0xFFFF, nullptr, 0)) : 0;
  HDC dc = GetDC(run->list);
  HGDIOBJ oldFont = SelectObject(dc, font);
  int widest = 0;
  std::vector<wchar_t> text(kListChooserTextChars);
  for (int i = 0; i < count; ++i) {
    // Emptied for each item, so a callback that writes nothing does not repeat the previous item's
    // text.
    text[0] = 0;
    const LRESULT noData = q->callback(q->user, kListChooserText, i, text.data(), kListChooserTextChars);
    const LRESULT at = SendMessageW(run->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.data()));
    // Only an answer of exactly 1 skips the data call and stores 0.
    const LRESULT data = noData == 1 ? 0 : q->callback(q->user, kListChooserData, i, nullptr, 0);
    SendMessageW(run->list, LB_SETITEMDATA, static_cast<WPARAM>(at), data);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(wcslen(text.data())), &size);
    widest = std::max<int>(widest, size.cx);
  }
  SelectObject(dc, oldFont);
  ReleaseDC(run->list, dc);
  // A list box does not work out its own scroll width; without this, long items could not be
  // scrolled into view.
  SendMessageW(run->list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 8), 0);
  for (int i = 0; q->selection && i < q->selection->count; ++i) {
    const int index = *QzList_Item<int32_t>(q->selection, i);
    // Single and multiple selection lists need different messages. A single one takes just the
    // first index of the list and ignores the others.
    if (q->flags & kListChooserSingle) {
      SendMessageW(run->list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
      break;
    }
    SendMessageW(run->list, LB_SETSEL, TRUE, index);
  }
  SetFocus(run->list);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  // Null until WM_INITDIALOG stores it. Messages such as WM_GETMINMAXINFO can arrive earlier, so
  // the handlers test it.
  auto* run = reinterpret_cast<Run*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      run = reinterpret_cast<Run*>(lp);
      SetWindowLongPtrW(dialog, DWLP_USER, lp);
      SetWindowTextW(dialog, run->request->title ? run->request->title : L"");
      Fill(dialog, run);
      RECT r{};
      GetWindowRect(dialog, &r);
      const int width = g_size.cx > 0 ? g_size.cx : r.right - r.left;
      const int height = g_size.cy > 0 ? g_size.cy : r.bottom - r.top;
      const RECT& a = run->request->anchor;
      // Centres the window on the anchor: an anchor from 400 to 600 and a width of 300 put the
      // left edge at 500 - 150 = 350.
      MoveWindow(dialog, (a.left + a.right) / 2 - width / 2, (a.top + a.bottom) / 2 - height / 2, width, height, FALSE);
      // Called directly because MoveWindow brings a WM_SIZE only when the size really changes.
      Layout(dialog, run);
      // Posted, not sent, so the watcher hears of the dialog from its message loop, after
      // initialisation has finished.
      PostMessageW(dialog, kListChooserMsgShown, 0, 0);
      // FALSE keeps the dialog manager from moving the focus away from the list, where Fill put
      // it.
      return FALSE;
    }
    case kListChooserMsgShown:
      if (g_watcher) g_watcher->Shown(dialog);
      return TRUE;
    case WM_SIZE:
      if (run && run->list) Layout(dialog, run);
      return TRUE;
    case WM_GETMINMAXINFO: {
      const bool buttons = run && !(run->request->flags & kListChooserNoButtons);
      reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = POINT{buttons ? 200 : 80, buttons ? 120 : 60};
      return TRUE;
    }
    case WM_HELP: {
      if (!run || !run->request->callback || !lp) return TRUE;
      HELPINFO info = *reinterpret_cast<const HELPINFO*>(lp);
      // Zeroed in the copy, so a non-zero id afterwards was set by the callback.
      info.dwContextId = 0;
      // The text parameter carries the HELPINFO copy, and the size is in bytes here, not
      // characters.
      const LRESULT named = run->request->callback(run->request->user, kListChooserHelp, 0xFFFF,
                                                   reinterpret_cast<wchar_t*>(&info), static_cast<int>(sizeof info));
      HWND owner = run->request->owner;
      if (named == 1 && info.dwContextId && owner && IsWindow(owner))
        SendMessageW(owner, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      return TRUE;
    }
    case WM_NOTIFY: {
      // The play and stop buttons' tooltips.
      auto* info = reinterpret_cast<NMTTDISPINFOW*>(lp);
      if (!run || !run->toolbar || info->hdr.code != TTN_GETDISPINFOW) return FALSE;
      if (info->hdr.idFrom == kListChooserIdPlay || info->hdr.idFrom == kListChooserIdStop) {
        const bool play = info->hdr.idFrom == kListChooserIdPlay;
        // Copied into the notification's own buffer, cut to fit with its terminator, so the text
        // does not depend on how long FxText's string lasts.
        lstrcpynW(info->szText, play ? FxText(IDS_PLAY_TIP, L"Play") : FxText(IDS_STOP_TIP, L"Stop"),
                  static_cast<int>(std::size(info->szText)));
        info->lpszText = info->szText;
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      if (!run) return FALSE;
      if (LOWORD(wp) == IDOK) {
        Accept(dialog, run);
        return TRUE;
      }
      // Escape and the caption's close box also arrive as IDCANCEL, so a dialog with hidden
      // buttons can still be cancelled.
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      if (LOWORD(wp) == kListChooserIdPlay && run->toolbar) {
        PlaySelected(dialog, run);
        return TRUE;
      }
      if (LOWORD(wp) == kListChooserIdStop && run->toolbar) {
        TransportClient_StopPreview();  // whatever preview plays
        g_previewing = false;
        return TRUE;
      }
      if (LOWORD(wp) == kListChooserIdList) {
        const uint32_t f = run->request->flags;
        // LBN_SELCHANGE comes from the user's actions, not from LB_SETCURSEL, so the selection
        // Fill sets does not accept the dialog at once.
        if ((HIWORD(wp) == LBN_SELCHANGE && (f & kListChooserAcceptOnChange)) ||
            (HIWORD(wp) == LBN_DBLCLK && (f & kListChooserAcceptOnDoubleClick)))
          Accept(dialog, run);
        return TRUE;
      }
      return FALSE;
    // Every way of ending the dialog passes here, so the size is saved and the preview stopped
    // after OK and Cancel alike.
    case WM_DESTROY: {
      RECT r{};
      GetWindowRect(dialog, &r);
      g_size = SIZE{r.right - r.left, r.bottom - r.top};
      if (run && run->toolbar) {
        DestroyWindow(run->toolbar);
        run->toolbar = nullptr;
      }
      StopOwnPreview();
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// The remove dialog's items: the FX sends with their plug-ins.
LRESULT RemoveCallback(LPARAM, int operation, int index, wchar_t* text, int size) {
  switch (operation) {
    case kListChooserCount:
      return App_CurrentProject ? Project_GetFxSendCount(App_CurrentProject) : 0;
    case kListChooserText: {
      MixerChannel* send = App_CurrentProject ? Project_GetFxSendBus(App_CurrentProject, index) : nullptr;
      if (!send || !text || size <= 0) return 1;
      lstrcpynW(text, send->GetName() ? send->GetName() : L"", size);
      // Name and description share one buffer: after a name of 4 characters in a buffer of 1000,
      // the description starts at 4 and has 996 left.
      const int used = static_cast<int>(wcslen(text));
      FxSend_DescribePlugIns(index, text + used, size - used);
      return 1;
    }
    case kListChooserHelp:
      if (text && size >= static_cast<int>(sizeof(HELPINFO))) {
        auto* info = reinterpret_cast<HELPINFO*>(text);
        info->iContextType = HELPINFO_WINDOW;
        info->dwContextId = kHelpTopic;
      }
      return 1;
    default:
      return 0;
  }
}

// Ascending order, which the backward removal in FxView_RemoveAssignableFxDialog relies on.
int CompareIndexes(void*, const void* a, const void* b) {
  const int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

IQzWindowWatcher<HWND>* ListChooser_InstallWatcher(IQzWindowWatcher<HWND>* watcher) {
  return g_watcher.Install(watcher);
}

BOOL ListChooser_Run(ListChooserRequest* request) {
  if (!request) return FALSE;
  // The new request is not queued: it gets FALSE, the same answer as a cancel, and its selection
  // list is untouched.
  if (g_running) {
    // One chooser at a time: the running one is cancelled.
    if (HWND modal = GetActiveWindow()) PostMessageW(modal, WM_COMMAND, IDCANCEL, 0);
    return FALSE;
  }
  g_running = true;
  DialogTemplateBuilder builder(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME, 200, 150,
                                request->title ? request->title : L"");
  builder.Add(L"STATIC", L"", kListChooserIdLabel, SS_LEFT | WS_VISIBLE, 7, 7, 186, 10);
  builder.Add(L"LISTBOX", L"", kListChooserIdList, LBS_NOTIFY | WS_BORDER, 7, 20, 186, 100);  // replaced in Fill
  builder.Add(L"BUTTON", L"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 89, 128, 50, 14);
  builder.Add(L"BUTTON", L"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 143, 128, 50, 14);
  Run run{request};
  // Stays -1 when there is no template, so a dialog that could not be shown also answers FALSE.
  INT_PTR ended = -1;
  if (builder.Template())
    ended = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), builder.Template(), request->owner, DialogProc,
                                    reinterpret_cast<LPARAM>(&run));
  g_running = false;
  return ended == IDOK ? TRUE : FALSE;
}

void FxSend_DescribePlugIns(int32_t send, wchar_t* buffer, int size) {
  if (!buffer || size <= 0) return;
  // Emptied before the lookups, so a missing project, send or chain yields an empty string. A
  // chain without plug-ins yields just the ":  " prefix.
  buffer[0] = 0;
  MixerChannel* bus = App_CurrentProject ? Project_GetFxSendBus(App_CurrentProject, send) : nullptr;
  CQzAudioGraph* graph = bus ? Bus_GetFxChain(bus) : nullptr;
  if (!graph) return;
  lstrcpynW(buffer, L":  ", size);
  for (int i = 0; i < graph->Count(); ++i) {
    int used = static_cast<int>(wcslen(buffer));
    // One place belongs to the terminator: with a size of 20, nothing more fits once 19 characters
    // are used.
    if (used >= size - 1) return;
    if (i) {
      lstrcpynW(buffer + used, L", ", size - used);
      used = static_cast<int>(wcslen(buffer));
      if (used >= size - 1) return;
    }
    IQzAudioFilter* plugin = nullptr;
    if (FAILED(Graph_GetPlugIn(graph, &plugin, i)) || !plugin) continue;
    CLSID id{};
    plugin->GetClassId(&id);
    // Only the class id is needed from here on, so the reference is given back before the name
    // lookup and cannot leak on a later return.
    plugin->Release();
    wchar_t name[kPlugInNameChars] = {};
    if (!PlugInTree_GetNodeName(name, id, kPlugInNameChars))
      lstrcpynW(name, FxText(IDS_PLUGIN_NOT_REGISTERED, L"(Not registered)"), kPlugInNameChars);
    PlugInName_GetDisplayName(name, buffer + used, size - used);
  }
}

BOOL FxView_RemoveAssignableFxDialog(HWND owner) {
  // Without assignable FX there is nothing to choose from.
  if (!App_CurrentProject || Project_GetFxSendCount(App_CurrentProject) <= 0) return FALSE;
  tQZLIST* selection = nullptr;
  if (FAILED(QzList_CreateEx(&selection, sizeof(int32_t), 8, 8, 0))) return FALSE;
  ListChooserRequest request{};
  // kListChooserSingle is not set, so several sends can be chosen and removed in one go.
  request.flags = 0x2;
  request.title = FxText(IDS_REMOVE_FX_TITLE, L"Remove Assignable FX");
  request.label = FxText(IDS_REMOVE_FX_LABEL, L"Choose the assignable FX to remove:");
  request.callback = &RemoveCallback;
  request.selection = selection;
  request.owner = owner;
  RECT r{};
  if (owner) GetWindowRect(owner, &r);
  // An empty rectangle at the owner's centre: an owner from 100 to 500 gives 300 for both left and
  // right, and the dialog is centred there.
  request.anchor = RECT{(r.left + r.right) / 2, (r.top + r.bottom) / 2, (r.left + r.right) / 2, (r.top + r.bottom) / 2};
  const BOOL accepted = ListChooser_Run(&request);
  // The modal dialog ran its own message loop, so the project and its sends are tested again, not
  // assumed unchanged.
  if (accepted && selection->count > 0 && App_CurrentProject && Project_GetFxSendCount(App_CurrentProject) > 0) {
    QzList_Sort(selection, nullptr, CompareIndexes);
    // One suspend and one resume enclose the whole batch, so both must stay outside the loop.
    TransportClient_Suspend();
    // From the highest index down, a removal does not shift the indexes still to come: with 1 and
    // 3 chosen, removing 3 leaves 1 where it was.
    for (int i = selection->count - 1; i >= 0; --i)
      Project_RemoveBus(App_CurrentProject, *QzList_Item<int32_t>(selection, i), kFxSendKind, TRUE);
    TransportClient_ResumeHeld();
  }
  QzList_Destroy(selection);
  // TRUE means the dialog was accepted, even if nothing was selected and so nothing removed.
  return accepted;
}

HRESULT FxView_InsertAssignableFx(FxShowMixerFn showMixer) {
  QZPROJECT* project = App_CurrentProject;
  if (!project) return E_UNEXPECTED;
  // The count before adding serves twice: with 2 sends the new one is named "FX 3", and it is
  // later fetched at index 2.
  const int32_t before = Project_GetFxSendCount(project);
  if (before >= kFxSendLimit) return 1;
  CQzAudioGraph* graph = nullptr;
  HRESULT hr = Mixer_CreateGraph(&graph);
  if (FAILED(hr)) return hr;
  // The same constant limits the plug-ins in this chain and the number of sends in the project.
  graph->SetProperty(QZAUDIOGRAPH_PROP_MAXFILTERS, kFxSendLimit);
  wchar_t name[64];
  swprintf(name, 64, L"FX %d", before + 1);
  wchar_t title[300];
  swprintf(title, 300, FxText(IDS_CHOOSER_TITLE, L"Plug-In Chooser - %ls"), name);
  IChooserChainOwner* owner = ChooserOwner_ForGraph(graph, nullptr);
  ChooserChain* chain = PlugInChooser_CreateChain(kFxSendLimit);
  int32_t chosen = 0;
  hr = owner && chain ? PlugInChooser_Open(ToolWindows_GetMainFrame(), title, kViewAudio, chain, owner, 1, &chosen, nullptr,
                                           FALSE)
                      : E_OUTOFMEMORY;
  // The chooser's helpers are freed before the result is looked at, so failure, cancel and success
  // share this cleanup.
  PlugInChooser_FreeChain(chain, TRUE);
  ChooserOwner_Free(owner);
  // Up to here the project is unchanged; an empty chain is dropped without adding a send.
  if (FAILED(hr) || graph->Count() == 0) {
    graph->Release();
    return FAILED(hr) ? hr : S_FALSE;
  }
  PlugInTree_UpdateAutomatable(graph);
  hr = Project_AddBus(project, kFxSendKind, graph, TRUE);
  // The local reference is given up whether or not the bus was added, so graph must not be used
  // below.
  graph->Release();
  if (hr != S_OK) return FAILED(hr) ? hr : S_FALSE;
  // The mixer shows the new send; its chain window follows at the plug-in chosen.
  if (showMixer && FAILED(showMixer())) return S_OK;
  // Must come before the window opens, because ShowBus is given -1 and no plug-in index of its
  // own. A negative choice is stored as 0.
  FxView_RememberIndex(kFxTargetFxSend, std::max(chosen, 0));
  if (MixerChannel* send = Project_GetFxSendBus(project, before)) FxChainWindows_ShowBus(send, nullptr, 0, 0, 0, -1);
  return S_OK;
}
