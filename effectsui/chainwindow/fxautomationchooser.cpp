/*
 * Lets the user tick which plug-in parameters of a track or bus have automation envelopes, then
 * brings the envelope list in line with the ticks. Each entry point fills a Model from the chain
 * and its existing envelopes, and Run shows a modal dialog over it. While the dialog is open,
 * edits touch the ticks in the Model and not the envelopes. Apply runs after OK and does all
 * envelope changes within one undo step, so Cancel leaves the list as it was.
 */
#include "effectsui/chainwindow/fxautomationchooser.h"

#include <commctrl.h>
#include <medparam.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "effectsui/controls/fxviewstrip.h"
#include "effectsui/controls/fxwindowframe.h"
#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/plugintree/pluginnames.h"
#include "effectsui/plugintree/plugintreenode.h"
#include "framework/appprefs.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/base/qzmetric.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/ui/qzmsgboxcheck.h"
#include "kernel/vocabulary/results.h"
#include "model/core/envelope.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/mixer/busundokinds.h"
#include "model/mixer/fxenvelopes.h"
#include "model/mixer/trackfx.h"
#include "model/services/toolwindows.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "ui/dialogtemplatebuilder.h"
#include "kernel/base/qzservice.h"

namespace {

constexpr UINT IDS_AUTO_TITLE = 16419;
constexpr UINT IDS_AUTO_INSTRUCTION = 16417;
constexpr UINT IDS_AUTO_NOT_SUPPORTED = 16418;
constexpr UINT IDS_AUTO_CLEAR_ASK = 18044;
constexpr UINT IDS_AUTO_DONT_ASK = 18042;
constexpr UINT IDS_AUTO_OK = 16591;
constexpr UINT IDS_AUTO_CANCEL = 16592;
constexpr UINT IDS_AUTO_SELECT_ALL = 1772;
constexpr UINT IDS_AUTO_SELECT_NONE = 1773;
// Envelope keys from 301 to 400 belong to effect parameters, which leaves room for 100 of them per
// list. Build ignores envelopes outside this range and Apply hands out none beyond it.
constexpr int kFirstKey = 301;
constexpr int kLastKey = 400;
// Limits the tabs, not the Model: plug-ins past this count have no tab, but their ticks still take
// part in Apply.
constexpr int kMaxTabs = 33;
constexpr uint32_t kChangeFxEnvelopes = 0x800 | 0x1000000;
constexpr uint32_t kChangeBusEnvelopes = 0x2000;
constexpr UINT kMsgShown = WM_APP + 0x53;
constexpr DWORD kHelpTopic = 99103;
const IID kFxAutomationChooserIidMediaParamInfo = {0x6d6cbb60, 0xa223, 0x44aa, {0x84, 0x2f, 0xa2, 0xf0, 0x67, 0x50, 0xbe, 0x6d}};
const IID kFxAutomationChooserIidMediaParams = {0x6d6cbb61, 0xa223, 0x44aa, {0x84, 0x2f, 0xa2, 0xf0, 0x67, 0x50, 0xbe, 0x6e}};

QzService<IQzWindowWatcher<HWND>> g_watcher;
// Shared by all uses of the chooser in this process and held in memory only.
bool g_dontAsk = false;

// One parameter row. An oldKey of 0 means it had no envelope when the chooser opened, and a newKey
// of 0 means Apply gave it none. The envelope pointer is filled during Apply. The index is the
// plug-in's own parameter number, which can be higher than the row number when an unreadable
// parameter was left out.
struct Param {
  int32_t oldKey = 0;
  int32_t newKey = 0;
  Envelope* envelope = nullptr;
  wchar_t label[32] = {};
  MP_PARAMINFO info{};
  DWORD index = 0;
};

// One plug-in of the chain. checks runs parallel to params and must keep the same size. index is
// the slot in the chain, which can differ from the position in Model::plugIns when a slot could
// not be read, so envelopes are matched by index and tabs by position.
struct PlugIn {
  wchar_t name[kPlugInNameChars] = {};
  CLSID classId{};
  int32_t index = 0;
  bool hasInfo = false;
  std::vector<Param> params;
  std::vector<int32_t> checks;
  // An owned reference, released by Model and not here. PlugIn objects are copied or moved as
  // plain values while the vector is filled, so a destructor releasing it here would release it
  // too often.
  IMediaParams* values = nullptr;
};

// What the dialog edits. The list, project, track and bus are borrowed and must outlive the modal
// dialog; the entry points set either track or bus, and Apply records undo for the one that is
// set.
struct Model {
  std::vector<PlugIn> plugIns;
  EnvelopeList* list = nullptr;
  std::wstring title;
  QZPROJECT* project = nullptr;
  QZTRACK* track = nullptr;
  MixerChannel* bus = nullptr;
  ~Model() {
    for (PlugIn& p : plugIns)
      if (p.values) p.values->Release();
  }
};

// Adds one plug-in with its readable parameters, all unticked. A plug-in without parameter
// information still gets an entry, with hasInfo false, so that its tab can say so.
HRESULT AddFilter(Model* m, IQzAudioFilter* filter, int32_t index) {
  PlugIn p;
  p.index = index;
  filter->GetClassId(&p.classId);
  wchar_t kernelName[kPlugInNameChars] = {};
  if (!PlugInTree_GetNodeName(kernelName, p.classId, kPlugInNameChars))
    lstrcpynW(kernelName, FxText(IDS_PLUGIN_NOT_REGISTERED, L"(Not registered)"), kPlugInNameChars);
  lstrcpynW(p.name, kernelName, kPlugInNameChars);
  IMediaParamInfo* info = nullptr;
  if (SUCCEEDED(filter->QueryInterface(kFxAutomationChooserIidMediaParamInfo, reinterpret_cast<void**>(&info))) && info) {
    DWORD count = 0;
    const HRESULT hr = info->GetParamCount(&count);
    if (FAILED(hr)) {
      info->Release();
      // Returns before the values interface is fetched, so there is nothing else to release.
      return hr;
    }
    p.hasInfo = true;
    for (DWORD i = 0; i < count; ++i) {
      Param param;
      if (FAILED(info->GetParamInfo(i, &param.info))) continue;  // left out
      param.index = i;
      lstrcpynW(param.label, param.info.szLabel, 32);
      p.params.push_back(param);
    }
    // Sized from the parameters kept, not from the plug-in's count, so that both vectors stay
    // parallel.
    p.checks.assign(p.params.size(), 0);
    info->Release();
  }
  // The result isn't checked because values may stay null; StartValue then falls back to the
  // neutral value.
  filter->QueryInterface(kFxAutomationChooserIidMediaParams, reinterpret_cast<void**>(&p.values));
  m->plugIns.push_back(std::move(p));
  return S_OK;
}

// Reads the chain first, because the envelope pass can only tick parameters already in the Model.
// A null graph gives an empty Model.
HRESULT Build(Model* m, CQzAudioGraph* graph) {
  for (int i = 0; graph && i < graph->Count(); ++i) {
    IQzAudioFilter* filter = nullptr;
    // An unreadable slot is passed over, while i goes on counting, so later plug-ins keep their
    // true slot numbers.
    if (FAILED(Graph_GetPlugIn(graph, &filter, i)) || !filter) continue;
    const HRESULT hr = AddFilter(m, filter, i);
    filter->Release();
    if (FAILED(hr)) return hr;
  }
  // Existing envelopes check their parameters.
  for (int32_t i = 0, n = EnvelopeList_Count(m->list); i < n; ++i) {
    Envelope* e = EnvelopeList_At(m->list, i);
    // Skips the list's other envelopes, whose keys lie outside 301 to 400.
    if (!e || e->typeKey < kFirstKey || e->typeKey > kLastKey) continue;
    for (PlugIn& p : m->plugIns) {
      if (p.index != e->effectSlot) continue;
      for (size_t k = 0; k < p.params.size(); ++k) {
        // An envelope belongs to a row when both slot and parameter number agree. One with key
        // 305, slot 2 and parameter 4 ticks parameter 4 of the plug-in in slot 2 and leaves 305 in
        // its oldKey.
        if (static_cast<int32_t>(p.params[k].index) != e->paramIndex) continue;
        p.params[k].oldKey = e->typeKey;
        p.checks[k] = 1;
      }
    }
  }
  return S_OK;
}

// Takes the plug-in's present value so that adding an envelope doesn't make the sound jump, or the
// neutral value when it can't be read. The clamp keeps the first point inside the envelope's
// range: 1.2 in a range of 0 to 1 becomes 1.
float StartValue(const PlugIn& p, const Param& param) {
  float value = param.info.mpdNeutralValue;
  MP_DATA current = 0;
  if (p.values && SUCCEEDED(p.values->GetParam(param.index, &current))) value = current;
  return std::clamp(value, param.info.mpdMinValue, param.info.mpdMaxValue);
}

// Turns the ticks into envelopes. The steps depend on their order: removal frees keys, all lookups
// by old key come before any renumbering, and new envelopes are added once the kept ones have
// theirs. If the undo step can't be opened, nothing is changed.
HRESULT Apply(Model* m) {
  HRESULT hr = UndoBegin(m->project, kFxAutoUndoOp, FxText(IDS_AUTO_TITLE, L"FX Automation"));
  if (FAILED(hr)) return hr;
  // The owner is recorded before the first removal so that undo can bring back the old envelopes.
  if (m->track) UndoRecordTrack(m->project, m->track, kUndoKindEnvelopes, 0);
  if (m->bus) UndoRecordMixerBus(m->project, m->bus->GetKind(), m->bus->GetIndex(), kUndoMixerBusWhole);
  // 1. Unchecked parameters lose their envelopes.
  for (PlugIn& p : m->plugIns)
    for (size_t k = 0; k < p.params.size(); ++k)
      if (!p.checks[k] && p.params[k].oldKey) EnvelopeList_Remove(m->list, nullptr, p.params[k].oldKey);
  // 2. New keys from 301 in chain order; existing envelopes are looked up before any key changes.
  int32_t next = kFirstKey;
  for (PlugIn& p : m->plugIns)
    for (size_t k = 0; k < p.params.size(); ++k) {
      if (!p.checks[k]) continue;
      // Keys are dealt out without gaps over all ticked parameters, kept or new. Once 400 is used
      // up the rest get 0, and steps 3 and 4 pass those by.
      p.params[k].newKey = next <= kLastKey ? next++ : 0;
      // Suppose a newly ticked parameter comes before two with keys 301 and 302. The new one takes
      // 301 and the others move to 302 and 303. Renumbering at once would leave two envelopes with
      // key 302, and the next lookup could return the wrong one.
      if (p.params[k].oldKey) p.params[k].envelope = EnvelopeList_Find(m->list, p.params[k].oldKey);
    }
  // 3. Envelopes take their new keys.
  for (PlugIn& p : m->plugIns)
    for (Param& param : p.params)
      if (param.envelope && param.newKey) param.envelope->typeKey = param.newKey;
  // 4. New envelopes start at the plug-in's current value.
  for (PlugIn& p : m->plugIns)
    for (size_t k = 0; k < p.params.size(); ++k) {
      Param& param = p.params[k];
      // What remains is ticked, has no envelope yet and got a key.
      if (!p.checks[k] || param.envelope || !param.newKey) continue;
      tQZENVELOPE_PT point{};
      point.value = StartValue(p, param);
      // One envelope that can't be added is passed over; the others are still made.
      if (FAILED(EnvelopeList_Add(m->list, 0, kEnvelopeEndless, param.info.mpdMinValue, param.info.mpdMaxValue,
                                  param.info.mpdNeutralValue, param.newKey, 1, &point)))
        continue;
      // Fetched again by its key to note which plug-in and parameter it drives. Build relies on
      // the slot and parameter number to tick the row next time.
      if (Envelope* e = EnvelopeList_Find(m->list, param.newKey)) {
        e->effectSlot = p.index;
        e->classId = p.classId;
        e->paramIndex = static_cast<int32_t>(param.index);
        e->paramInfoValid = 0;
      }
    }
  // 5. Every lane shows again.
  EnvelopeList_SetShownLane(m->list, kShownLaneAll);
  UndoMarkModified(m->project);
  UndoEnd(m->project, FALSE);
  Project_SetChanged(m->project, kChangeFxEnvelopes | (m->bus ? kChangeBusEnvelopes : 0));
  return S_OK;
}

// ---- the window ----

struct Window {
  // The dialog's working state, living on Run's stack for as long as the modal call lasts.
  Model* model;
  int firstTab = 0;
  // The position of the selected plug-in in Model::plugIns, or -1 when none is selected, which
  // stays so for an empty chain.
  int current = -1;
  HWND dialog = nullptr, ok = nullptr, cancel = nullptr, all = nullptr, none = nullptr;
  HWND strip = nullptr, tabs = nullptr, instruction = nullptr, notSupported = nullptr, list = nullptr;
  // Raised while code fills or ticks the list, so that the WM_NOTIFY handler lets those check
  // changes through and refuses the control's own.
  bool filling = false;
};

// A stock object, so callers must not delete it.
HFONT Font() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Makes a child at a token size; Layout gives it its real place.
HWND Child(Window* w, const wchar_t* cls, const wchar_t* text, DWORD style, int id, DWORD exStyle = 0) {
  HWND child = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, w->dialog,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
  return child;
}

// Rebuilds the list from the Model. Row k shows parameter k, and SetCheck and Toggle rely on that,
// so the list must not be sorted.
void FillRows(Window* w) {
  w->filling = true;
  ListView_DeleteAllItems(w->list);
  if (w->current >= 0) {
    const PlugIn& p = w->model->plugIns[static_cast<size_t>(w->current)];
    for (size_t k = 0; k < p.params.size(); ++k) {
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = static_cast<int>(k);
      item.pszText = const_cast<wchar_t*>(p.params[k].label);
      item.lParam = static_cast<LPARAM>(k);
      ListView_InsertItem(w->list, &item);
      ListView_SetCheckState(w->list, static_cast<int>(k), p.checks[k] ? TRUE : FALSE);
    }
  }
  w->filling = false;
}

void Layout(Window* w);

void SelectTab(Window* w, int index) {
  // Also covers an empty chain, where index 0 is already out of range and current stays -1.
  if (index < 0 || index >= static_cast<int>(w->model->plugIns.size())) return;
  w->current = index;
  SendMessageW(w->tabs, kFxStripSelect, static_cast<WPARAM>(index), 0);
  // The list with its instruction and the "not supported" text take turns. A plug-in that gives
  // parameter information but has no parameters shows an empty list.
  const bool params = w->model->plugIns[static_cast<size_t>(index)].hasInfo;
  ShowWindow(w->instruction, params ? SW_SHOWNA : SW_HIDE);
  ShowWindow(w->notSupported, params ? SW_HIDE : SW_SHOWNA);
  ShowWindow(w->list, params ? SW_SHOWNA : SW_HIDE);
  FillRows(w);
  Layout(w);
}

// Clearing a checked parameter that has an envelope asks first.
bool MayClear(Window* w, const Param& param) {
  // A parameter that had no envelope when the chooser opened loses nothing, so it is cleared
  // without a question.
  if (!param.oldKey || g_dontAsk) return true;
  wchar_t text[700];
  swprintf(text, 700,
           FxText(IDS_AUTO_CLEAR_ASK,
                  L"Clearing the check box will delete the '%ls' automation envelope.  If you want to hide this "
                  L"envelope without removing it, use the FX Automation drop-down list in the track header.\r\r\n\n"
                  L"Do you want to continue?"),
           param.label);
  // A tick in the box stops the question for the rest of the run, whatever the answer.
  BOOL ticked = FALSE;
  // No is the default button, so pressing Enter by habit keeps the envelope.
  const int answer = QzMsgBox_CustomCheck(w->dialog, nullptr, text, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_SYSTEMMODAL,
                                          FxText(IDS_AUTO_DONT_ASK, L"Do not show this message again"), &ticked);
  if (ticked) g_dontAsk = true;
  return answer == IDYES;
}

// F1 or the caption's help button anywhere in the chooser: the main frame
// shows the chooser's topic for the control asked about.
void ShowHelp(HWND dialog, const HELPINFO* asked) { FxWindowFrame_ShowHelp(dialog, asked, kHelpTopic); }

// Changes one tick in the Model and then in the list. A plug-in must be selected, because current
// is used as an index unchecked; callers test it first.
void SetCheck(Window* w, int row, bool on) {
  PlugIn& p = w->model->plugIns[static_cast<size_t>(w->current)];
  if (row < 0 || row >= static_cast<int>(p.params.size())) return;
  // Asks only when a ticked row is being cleared, so Select None raises no question for rows that
  // are already clear. A No leaves both the Model and the list as they were.
  if (!on && p.checks[static_cast<size_t>(row)] && !MayClear(w, p.params[static_cast<size_t>(row)])) return;
  p.checks[static_cast<size_t>(row)] = on ? 1 : 0;
  w->filling = true;
  ListView_SetCheckState(w->list, row, on ? TRUE : FALSE);
  w->filling = false;
}

// Accepts -1 as the row, which is what arrives for a click beside the rows or when no row has the
// focus.
void Toggle(Window* w, int row) {
  if (w->current < 0) return;
  const PlugIn& p = w->model->plugIns[static_cast<size_t>(w->current)];
  if (row < 0 || row >= static_cast<int>(p.checks.size())) return;
  SetCheck(w, row, p.checks[static_cast<size_t>(row)] == 0);
}

// Places all children from the client size and the font, so it can run again at each resize or tab
// change.
void Layout(Window* w) {
  RECT r{};
  GetClientRect(w->dialog, &r);
  InflateRect(&r, -2, -2);
  HDC dc = GetDC(w->dialog);
  HGDIOBJ old = SelectObject(dc, Font());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  int widest = 0;
  // Measures the captions because they may come from resources and differ in length.
  for (HWND b : {w->ok, w->cancel, w->all, w->none}) {
    wchar_t text[64] = {};
    GetWindowTextW(b, text, 64);
    SIZE size{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
    widest = std::max<int>(widest, size.cx);
  }
  SelectObject(dc, old);
  ReleaseDC(w->dialog, dc);
  const int ch = tm.tmHeight;
  // With an average character width of 6 this gives at least 82 pixels, more if the widest caption
  // plus 12 needs it. A text height of 13 gives a button height of 22.
  const int buttonWidth = std::max<int>(tm.tmAveCharWidth * 55 / 4, widest + 12);
  const int buttonHeight = std::max<int>(ch * 14 / 8, ch + 4);
  const int tabHeight = FxStrip_PreferredHeight(w->dialog);
  const int stripHeight = tabHeight + 8;
  MoveWindow(w->strip, r.left, r.top, r.right - r.left, stripHeight, TRUE);
  MoveWindow(w->tabs, r.left + 4, r.top + 4, r.right - r.left - 8, tabHeight, TRUE);
  // The tabs lie within the etched frame, a sibling window, and have to be above it to be seen.
  SetWindowPos(w->tabs, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  const int textTop = r.top + stripHeight + 4;
  // Both texts get the same place because SelectTab shows one at a time.
  MoveWindow(w->instruction, r.left + 4, textTop, r.right - r.left - 8, ch, TRUE);
  MoveWindow(w->notSupported, r.left + 4, textTop, r.right - r.left - 8, ch, TRUE);
  const int buttonsTop = r.top + stripHeight + 2 * ch + 5;
  const int buttonLeft = r.right - 5 - buttonWidth;
  int y = buttonsTop;
  HWND column[] = {w->ok, w->cancel, w->all, w->none};
  for (int i = 0; i < 4; ++i) {
    // A button that would cross the bottom edge gets no height, instead of being cut in half.
    MoveWindow(column[i], buttonLeft, y, buttonWidth, y + buttonHeight > r.bottom ? 0 : buttonHeight, TRUE);
    // The gap is wider after Cancel, setting the two selection buttons apart. With a text height
    // of 13 and buttons of 22, the tops lie at 0, 28, 60 and 88 from the first.
    y += buttonHeight + ch / 2 + (i == 1 ? ch * 3 / 8 : 0);
  }
  const int listBottom = r.bottom - 10 - ch;
  MoveWindow(w->list, r.left + 4, buttonsTop, buttonLeft - 5 - (r.left + 4),
             listBottom - buttonsTop > 0 ? listBottom - buttonsTop : 0, TRUE);
  // For the last column this setting stretches it over the remaining width, so the single column
  // fills the list.
  ListView_SetColumnWidth(w->list, 0, LVSCW_AUTOSIZE_USEHEADER);
}

// Creates the controls, fills the tabs and opens the wanted one. The order of creation is also the
// order in which the Tab key visits the controls.
void MakeChildren(Window* w, int firstTab) {
  w->ok = Child(w, L"BUTTON", FxText(IDS_AUTO_OK, L"OK"), BS_DEFPUSHBUTTON | WS_TABSTOP, kFxAutoIdOk);
  w->cancel = Child(w, L"BUTTON", FxText(IDS_AUTO_CANCEL, L"Cancel"), BS_PUSHBUTTON | WS_TABSTOP, kFxAutoIdCancel);
  w->all = Child(w, L"BUTTON", FxText(IDS_AUTO_SELECT_ALL, L"Select All"), BS_PUSHBUTTON | WS_TABSTOP, kFxAutoIdSelectAll);
  w->none = Child(w, L"BUTTON", FxText(IDS_AUTO_SELECT_NONE, L"Select None"), BS_PUSHBUTTON | WS_TABSTOP,
                  kFxAutoIdSelectNone);
  w->strip = Child(w, L"STATIC", L"", SS_ETCHEDFRAME, kFxAutoIdStrip);
  w->tabs = FxStrip_Create(w->dialog, kFxAutoIdTabs, 0, 0, 10, 10);
  SendMessageW(w->tabs, kFxStripEnableChecks, FALSE, 0);
  w->instruction = Child(w, L"STATIC",
                         FxText(IDS_AUTO_INSTRUCTION, L"Check the parameters to automate with envelopes:"),
                         SS_LEFT | SS_ENDELLIPSIS, kFxAutoIdInstruction);
  w->notSupported = Child(w, L"STATIC", FxText(IDS_AUTO_NOT_SUPPORTED, L"This plug-in does not support automation."),
                          SS_LEFT | SS_ENDELLIPSIS, kFxAutoIdNotSupported);
  w->list = Child(w, WC_LISTVIEWW, L"", LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP,
                  kFxAutoIdList, WS_EX_CLIENTEDGE);
  ListView_SetExtendedListViewStyle(w->list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  column.cx = 200;
  ListView_InsertColumn(w->list, 0, &column);
  FxStripEntries entries{};
  entries.size = sizeof entries;
  for (size_t i = 0; i < w->model->plugIns.size() && entries.count < kMaxTabs; ++i) {
    FxStripEntry& e = entries.entries[entries.count++];
    PlugInName_GetDisplayName(w->model->plugIns[i].name, e.name, 32);
    // Tab numbers and Model positions are the same, which lets SelectTab use one index for both.
    e.index = static_cast<int32_t>(i);
  }
  entries.flags = 4;
  SendMessageW(w->tabs, kFxStripSetEntries, 0, reinterpret_cast<LPARAM>(&entries));
  // A wanted tab outside the chain goes to the nearest one. The inner max keeps the upper bound
  // from falling to -1 for an empty chain.
  SelectTab(w, std::clamp(firstTab, 0, std::max(0, static_cast<int>(w->model->plugIns.size()) - 1)));
  SetFocus(w->ok);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  auto* w = reinterpret_cast<Window*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      w = reinterpret_cast<Window*>(lp);
      // Messages sent before this point find a null w, which is why the handlers below test it.
      SetWindowLongPtrW(dialog, DWLP_USER, lp);
      w->dialog = dialog;
      wchar_t title[400];
      swprintf(title, 400, L"%ls - %ls", FxText(IDS_AUTO_TITLE, L"FX Automation Chooser"), w->model->title.c_str());
      SetWindowTextW(dialog, title);
      // The saved size, else half the frame's width by two thirds of its height, centred over the frame.
      HWND frame = ToolWindows_GetMainFrame();
      RECT client{};
      GetClientRect(frame, &client);
      // A frame client area of 1600 by 900 gives 800 by 600; a small frame gives no less than 512
      // by 256.
      int32_t size[2] = {std::max<int>(512, client.right / 2), std::max<int>(256, client.bottom * 2 / 3)};
      int32_t stored[2] = {};
      DWORD bytes = sizeof stored;
      // The stored size counts only if both numbers are there and positive; otherwise the default
      // stands.
      if (SUCCEEDED(QzGetMetricBinary(PlugInTree_SettingsKey(), kPlugInMetricAutomationSize, stored, &bytes)) &&
          bytes == sizeof stored && stored[0] > 0 && stored[1] > 0) {
        size[0] = stored[0];
        size[1] = stored[1];
      }
      POINT centre{client.right / 2, client.bottom / 2};
      ClientToScreen(frame, &centre);
      // The WM_SIZE this sends arrives before the children exist, and the test of w->list there
      // skips the layout.
      MoveWindow(dialog, centre.x - size[0] / 2, centre.y - size[1] / 2, size[0], size[1], FALSE);
      // The caption's help button.
      SetWindowLongPtrW(dialog, GWL_EXSTYLE, GetWindowLongPtrW(dialog, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
      // A changed extended style shows in the caption only after the frame is recalculated, which
      // SWP_FRAMECHANGED asks for.
      SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      MakeChildren(w, w->firstTab);
      // Posted, not sent, so the watcher hears of the dialog after WM_INITDIALOG has finished and
      // the message loop runs.
      PostMessageW(dialog, kMsgShown, 0, 0);
      // FALSE keeps the focus that MakeChildren put on OK.
      return FALSE;
    }
    case kMsgShown:
      if (g_watcher) g_watcher->Shown(dialog);
      return TRUE;
    case WM_SIZE:
      if (w && w->list) Layout(w);
      return TRUE;
    case WM_GETMINMAXINFO:
      reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = POINT{300, 200};
      return TRUE;
    case WM_HELP:
      ShowHelp(dialog, reinterpret_cast<const HELPINFO*>(lp));
      return TRUE;
    case WM_SYSCOMMAND:
      // The caption's help button shows the chooser's topic at once.
      if ((wp & 0xFFF0) != SC_CONTEXTHELP) return FALSE;
      ShowHelp(dialog, nullptr);
      return TRUE;
    case WM_COMMAND:
      if (!w) return FALSE;
      switch (LOWORD(wp)) {
        case IDOK:
        case kFxAutoIdOk:
          // Just ends the dialog; Run applies the ticks afterwards.
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
        case kFxAutoIdCancel:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case kFxAutoIdTabs:
          // Selecting the current tab again is ignored, which saves refilling the list and losing
          // its selected row.
          if (static_cast<int>(HIWORD(wp)) != w->current) SelectTab(w, static_cast<int>(HIWORD(wp)));
          return TRUE;
        case kFxAutoIdSelectAll:
        case kFxAutoIdSelectNone:
          if (w->current >= 0)
            for (size_t k = 0; k < w->model->plugIns[static_cast<size_t>(w->current)].params.size(); ++k)
              SetCheck(w, static_cast<int>(k), LOWORD(wp) == kFxAutoIdSelectAll);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lp);
      if (!w || header->idFrom != kFxAutoIdList) return FALSE;
      if (header->code == LVN_ITEMCHANGING) {
        // The check box follows the model only: a click toggles through Toggle.
        const auto* change = reinterpret_cast<NMLISTVIEW*>(lp);
        const bool checkChange = (change->uChanged & LVIF_STATE) && ((change->uOldState ^ change->uNewState) & LVIS_STATEIMAGEMASK);
        // A dialog procedure answers a notification through DWLP_MSGRESULT, and TRUE here refuses
        // the change. Without this the control would flip its own check box and Toggle would flip
        // it once more.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, checkChange && !w->filling ? TRUE : FALSE);
        return TRUE;
      }
      if (header->code == NM_CLICK || header->code == NM_DBLCLK) {
        // A click anywhere on the row toggles it. The second click of a double click arrives as
        // NM_DBLCLK, so handling both makes fast clicking count each time.
        Toggle(w, reinterpret_cast<NMITEMACTIVATE*>(lp)->iItem);
        return TRUE;
      }
      if (header->code == LVN_KEYDOWN && reinterpret_cast<NMLVKEYDOWN*>(lp)->wVKey == VK_SPACE) {
        Toggle(w, ListView_GetNextItem(w->list, -1, LVNI_FOCUSED));
        return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY: {
      RECT r{};
      GetWindowRect(dialog, &r);
      // The outer size, as MoveWindow expects it when the chooser next opens. It is saved after
      // Cancel too.
      const int32_t size[2] = {r.right - r.left, r.bottom - r.top};
      QzSetMetricBinary(PlugInTree_SettingsKey(), kPlugInMetricAutomationSize, size, sizeof size);
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// Returns 0 when the ticks were applied, 1 when the user cancelled, and an error code otherwise.
int Run(HWND parent, Model* model, int firstTab) {
  if (!ToolWindows_GetMainFrame()) return QZ_E_NOWINDOW;
  Window w{model};
  w.firstTab = firstTab;
  // The template holds no controls, since MakeChildren makes them. The builder owns it and so has
  // to live until the modal call returns.
  DialogTemplateBuilder builder(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_CLIPCHILDREN, 300,
                                180, L"");
  if (!builder.Template()) return E_OUTOFMEMORY;
  const INT_PTR ended = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), builder.Template(),
                                                parent ? parent : ToolWindows_GetMainFrame(), DialogProc,
                                                reinterpret_cast<LPARAM>(&w));
  if (ended == -1) return E_FAIL;
  if (ended == IDCANCEL) return 1;
  // The dialog is gone by now, but its ticks are still in the Model.
  const HRESULT hr = Apply(model);
  return FAILED(hr) ? hr : 0;
}

}  // namespace

IQzWindowWatcher<HWND>* FxAutomationChooser_InstallWatcher(IQzWindowWatcher<HWND>* watcher) {
  return g_watcher.Install(watcher);
}

void FxAutomationChooser_SetDontAsk(BOOL dontAsk) { g_dontAsk = dontAsk != FALSE; }

int FxAutomationChooser_ShowForTrack(HWND parent, QZTRACK* track, EnvelopeList* list, int firstTab) {
  if (!track || !list) return E_POINTER;
  if (!ToolWindows_GetMainFrame()) return QZ_E_NOWINDOW;
  Model model;
  model.list = list;
  model.track = track;
  model.project = track->project;
  model.title = Track_GetDisplayName(track) ? Track_GetDisplayName(track) : L"";
  // A track without a chain goes on with a null graph and gets a chooser with no tabs.
  CQzAudioGraph* graph = Track_HasAudioFxChain(track) ? Track_GetAudioFxChain(track) : nullptr;
  const HRESULT hr = Build(&model, graph);
  // The graph can go before the dialog opens, because the Model holds its own reference to each
  // plug-in's values.
  if (graph) graph->Release();
  if (FAILED(hr)) return hr;
  return Run(parent, &model, firstTab);
}

int FxAutomationChooser_ShowForBus(HWND parent, CQzAudioGraph* graph, EnvelopeList* list, int firstTab,
                                   MixerChannel* bus) {
  // A bus without plug-ins gets the chooser with no tabs, as a track does.
  if (!list || !bus) return E_POINTER;
  if (!ToolWindows_GetMainFrame()) return QZ_E_NOWINDOW;
  Model model;
  model.list = list;
  model.bus = bus;
  model.project = App_CurrentProject;
  model.title = bus->GetName() ? bus->GetName() : L"";
  // The graph belongs to the caller and isn't released here, unlike the one the track version
  // fetches for itself.
  const HRESULT hr = Build(&model, graph);
  if (FAILED(hr)) return hr;
  return Run(parent, &model, firstTab);
}
