// The chain window's header buttons beyond adding and removing: the FX
// automation chooser of the chain's track or bus, an FX send's mute and
// solo, the switch that bypasses the current plug-in's automation, and the
// tooltips of the window's buttons.
#include <commctrl.h>

#include "effectsui/chainwindow/fxautomationchooser.h"
#include "effectsui/chainwindow/fxview.h"
#include "effectsui/chainwindow/fxviewrecord.h"
#include "effectsui/chains/fxchainhelpers.h"
#include "effectsui/chains/fxviewcontext.h"
#include "framework/appprefs.h"
#include "audio/mixer/busmenus.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/track.h"
#include "model/mixer/channeledits.h"
#include "model/mixer/fxenvelopes.h"
#include "model/services/toolwindows.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

namespace {

constexpr UINT IDS_FX_AUTOMATION_BUTTON = 18041;
constexpr UINT IDS_FX_VIEW_AUTOMATION_FX_AUTOMATION_BYPASS = 1776;
// Same value as the chooser's kFxAutoUndoOp, so both track edits of FX automation are filed under
// one operation code.
constexpr int kUndoOpTrackAutomationBypass = 97;
constexpr int kUndoBusFxEnvelopes = 41;  // the bus row's envelopes
// The size of NMTTDISPINFOW::szText in characters, terminator included, so a tip shows at most 79
// characters.
constexpr int kTooltipChars = 80;

struct Tip {
  int id;
  UINT string;
  const wchar_t* text;
};
// FxView_OnTooltip searches this table by control id. A button that is given a tip must have a row
// here, otherwise its text request goes unanswered.
const Tip kTips[] = {
    {kFxIdSendMute, 16094, L"Mute"},
    {kFxIdSendSolo, 16095, L"Solo"},
    {kFxIdChooser, 16892, L"Plug-In Chain"},
    {kFxIdRemove, 16600, L"Remove Selected Plug-In"},
    {kFxIdSavePreset, 16096, L"Save Preset"},
    {kFxIdDeletePreset, 16097, L"Delete Preset"},
    {kFxIdHelp, 16893, L"Plug-In Help"},
    {kFxIdOpenVstProgram, 16494, L"Open VST Preset"},
    {kFxIdSaveVstProgram, 16495, L"Save VST Preset As"},
    {kFxIdOpenVstBank, 16496, L"Open VST Bank"},
    {kFxIdSaveVstBank, 16497, L"Save VST Bank As"},
    {kFxIdAutomation, 1775, L"Configure FX Automation"},
    {kFxIdAutomationBypass, IDS_FX_VIEW_AUTOMATION_FX_AUTOMATION_BYPASS, L"Bypass FX Automation"},
};

// GetOwner is untyped, so the kind has to be tested before the cast. At most one of TrackOf and
// BusOf gives a result; for an event's chain both are null, and callers take that as "no
// automation here".
QZTRACK* TrackOf(FxViewRecord* v) {
  return v->kind == kFxTargetTrack && v->context ? static_cast<QZTRACK*>(v->context->GetOwner()) : nullptr;
}

// An FX send is a mixer channel too and shares the bus paths. Code meant for sends alone has to
// test the kind itself, as UpdateSendSwitches does.
MixerChannel* BusOf(FxViewRecord* v) {
  return (v->kind == kFxTargetBus || v->kind == kFxTargetFxSend) && v->context
             ? static_cast<MixerChannel*>(v->context->GetOwner())
             : nullptr;
}

// The tool is identified by the control's window handle, and TTF_SUBCLASS lets the tooltip see the
// control's mouse messages without any relaying. The text callback makes it ask the owner through
// TTN_GETDISPINFOW each time, which FxView_OnTooltip answers.
void AddTip(HWND tooltips, HWND owner, HWND control) {
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = owner;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = LPSTR_TEXTCALLBACKW;
  SendMessageW(tooltips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}


// Created hidden and with a placeholder size. As an auto check box the button flips its own check
// on a click, before the model has changed, so the click handlers finish by setting the check
// again from the model.
HWND SwitchButton(HWND parent, int id, const wchar_t* text) {
  HWND button = CreateWindowExW(0, L"BUTTON", text, WS_CHILD | BS_AUTOCHECKBOX | BS_PUSHLIKE, 0, 0, 10, 10, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (button) SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return button;
}

// The owner's FX envelope list: the track's, or the bus row's.
EnvelopeList* EnvelopesOf(FxViewRecord* v) {
  if (QZTRACK* track = TrackOf(v)) return &track->envelopes;
  if (MixerChannel* bus = BusOf(v)) return Bus_GetFxEnvelopeList(bus);
  return nullptr;
}

// Shown while the automation button is, enabled while the current plug-in
// has envelopes, checked while they are switched off.
void UpdateAutomationBypass(FxViewRecord* v, BOOL automatable) {
  if (!v->automationBypass) return;
  // The owner's chain may support automation while no plug-in is selected (current is -1), so the
  // switch needs more than the automation button does.
  const bool shown = automatable && v->current >= 0 && v->context && v->context->SupportsAutomation();
  ShowWindow(v->automationBypass, shown ? SW_SHOWNA : SW_HIDE);
  EnvelopeList* list = shown ? EnvelopesOf(v) : nullptr;
  int32_t found = 0;
  // Two answers come back: found tells whether the slot has envelopes at all, the return value
  // whether they are on. Found 1 and on FALSE gives an enabled, pressed button; found 0 gives a
  // disabled, unpressed one whatever the return value.
  const BOOL on = list ? EnvelopeList_IsFxSlotShown(list, v->current, &found) : FALSE;
  EnableWindow(v->automationBypass, found ? TRUE : FALSE);
  SendMessageW(v->automationBypass, BM_SETCHECK, found && !on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The mute and solo buttons show the send's own switches.
void UpdateSendSwitches(FxViewRecord* v) {
  MixerChannel* send = v->kind == kFxTargetFxSend ? BusOf(v) : nullptr;
  QZPROJECT* project = v->context ? v->context->GetProject() : nullptr;
  for (HWND button : {v->sendMute, v->sendSolo}) ShowWindow(button, send ? SW_SHOWNA : SW_HIDE);
  if (!send || !project) return;
  SendMessageW(v->sendMute, BM_SETCHECK, Bus_IsMuted(project, send, TRUE) ? BST_CHECKED : BST_UNCHECKED, 0);
  SendMessageW(v->sendSolo, BM_SETCHECK, send->GetSolo() ? BST_CHECKED : BST_UNCHECKED, 0);
}

}  // namespace

// Call this once the add, remove, preset, help and VST buttons exist: the tip loop passes over
// null handles, so a button made later would get no tip. False means one of the windows could not
// be created; those already made are left in the record.
bool FxView_CreateAutomationAndTips(FxViewRecord* v) {
  v->automationBypass =
      SwitchButton(v->client, kFxIdAutomationBypass, FxText(IDS_FX_VIEW_AUTOMATION_FX_AUTOMATION_BYPASS, L"Bypass FX Automation"));
  v->sendMute = SwitchButton(v->client, kFxIdSendMute, L"M");
  v->sendSolo = SwitchButton(v->client, kFxIdSendSolo, L"S");
  if (!v->sendMute || !v->sendSolo || !v->automationBypass) return false;
  v->automation = CreateWindowExW(0, L"BUTTON", FxText(IDS_FX_AUTOMATION_BUTTON, L"FX Automation"),
                                  WS_CHILD | BS_PUSHBUTTON, 0, 0, 10, 10, v->client,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFxIdAutomation)),
                                  GetModuleHandleW(nullptr), nullptr);
  if (!v->automation) return false;
  SendMessageW(v->automation, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  v->tooltips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, v->client, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (!v->tooltips) return false;
  for (HWND control : {v->sendMute, v->sendSolo, v->addButton, v->removeButton, v->savePreset, v->deletePreset, v->help,
                       v->automation, v->automationBypass, v->vstButtons[0], v->vstButtons[1], v->vstButtons[2],
                       v->vstButtons[3]})
    if (control) AddTip(v->tooltips, v->client, control);
  return true;
}

// Visibility is decided for the whole chain first, then passed on to the bypass switch, which
// narrows it to the current plug-in. An event's chain leaves automatable FALSE, which hides both
// buttons.
void FxView_UpdateAutomationButton(FxViewRecord* v) {
  UpdateSendSwitches(v);
  if (!v->automation) return;
  BOOL automatable = FALSE;
  if (QZTRACK* track = TrackOf(v)) automatable = Track_FXSupportsAutomation(track);
  else if (MixerChannel* bus = BusOf(v)) automatable = Bus_FxSupportsAutomation(bus);
  ShowWindow(v->automation, automatable ? SW_SHOWNA : SW_HIDE);
  UpdateAutomationBypass(v, automatable);
}

void FxView_ToggleAutomationBypass(FxViewRecord* v) {
  EnvelopeList* list = EnvelopesOf(v);
  QZPROJECT* project = v->context ? v->context->GetProject() : nullptr;
  if (!list || !project || v->current < 0) return;
  // Runs before UndoBegin, so that pending work is not drawn into the bypass's own undo step.
  FxView_CommitPending(v);
  const wchar_t* text = FxText(IDS_FX_VIEW_AUTOMATION_FX_AUTOMATION_BYPASS, L"Bypass FX Automation");
  HRESULT hr = S_OK;
  if (QZTRACK* track = TrackOf(v)) {
    hr = UndoBegin(project, kUndoOpTrackAutomationBypass, text);
    // The envelopes are recorded before the toggle below; recorded after it, undo would bring back
    // the already switched state.
    if (SUCCEEDED(hr)) hr = UndoRecordTrack(project, track, kUndoKindEnvelopes, 0);
  } else if (MixerChannel* bus = BusOf(v)) {
    hr = UndoBegin(project, Channel_FxOpCode(bus, kChannelFxChange), text);  // named for the bus it is on
    if (SUCCEEDED(hr)) hr = UndoRecordMixerBus(project, bus->GetKind(), bus->GetIndex(), kUndoBusFxEnvelopes);
  }
  if (SUCCEEDED(hr)) {
    EnvelopeList_ToggleFxSlotShown(list, v->current, project);
    UndoMarkModified(project);
  }
  // Reached on failure as well, even when UndoBegin itself failed; the second argument then tells
  // it that the step did not succeed.
  UndoEnd(project, FAILED(hr));
  if (SUCCEEDED(hr)) {
    RefreshFlags_Or(REFRESH_WORD_PROJECT, QZCHANGE_ENVELOPES);
    v->context->MarkProjectChanged();
  }
  // Also done after a failure: the click has already flipped the button, and the update puts its
  // check back to what the envelope list says.
  FxView_SnapshotAt(v, v->current);
  FxView_UpdateAutomationButton(v);
}

void FxView_ConfigureAutomation(FxViewRecord* v) {
  FxView_CommitPending(v);
  HWND owner = ToolWindows_GetMainFrame();
  // With nothing selected current is -1, and the chooser opens on its first tab; with current 2 it
  // opens on tab 2.
  const int first = v->current > 0 ? v->current : 0;
  // Zero (applied) and 1 (cancelled) both lead to the envelope refresh below, a negative result
  // does not.
  int result = -1;
  if (MixerChannel* bus = BusOf(v))
    result = FxAutomationChooser_ShowForBus(owner, v->graph, Bus_GetFxEnvelopeList(bus), first, bus);
  else if (QZTRACK* track = TrackOf(v))
    result = FxAutomationChooser_ShowForTrack(owner, track, &track->envelopes, first);
  else
    return;
  // Applied or cancelled, the timelines draw the envelopes as they are now.
  if (result >= 0) RefreshFlags_Or(REFRESH_WORD_PROJECT, QZCHANGE_ENVELOPES);
  FxView_SnapshotAt(v, v->current);
  FxView_UpdateAutomationButton(v);
}

// Any id other than the mute button's is taken as solo. The switches are read back at the end
// because the clicked button has already changed its own check, whatever the model did.
void FxView_ToggleSendSwitch(FxViewRecord* v, int id) {
  MixerChannel* send = v->kind == kFxTargetFxSend ? BusOf(v) : nullptr;
  QZPROJECT* project = v->context ? v->context->GetProject() : nullptr;
  if (send && project) {
    if (id == kFxIdSendMute) Bus_ToggleMute(project, send, TRUE, FALSE);
    else Bus_UpdateSolo(project, send, FALSE);
  }
  UpdateSendSwitches(v);
}

bool FxView_OnTooltip(FxViewRecord*, const NMHDR* header) {
  if (!header || header->code != TTN_GETDISPINFOW) return false;
  // The answer is written into the notification structure itself, hence the cast that drops const.
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(const_cast<NMHDR*>(header));
  // Tools added by AddTip carry a window handle in idFrom, so the control id has to be fetched
  // from the window; without the flag idFrom is the id itself.
  const int id = (info->uFlags & TTF_IDISHWND) ? GetDlgCtrlID(reinterpret_cast<HWND>(info->hdr.idFrom))
                                                : static_cast<int>(info->hdr.idFrom);
  for (const Tip& tip : kTips) {
    if (tip.id != id) continue;
    // Copied into the structure's own buffer, so the tooltip does not depend on how long the
    // string from FxText stays valid.
    lstrcpynW(info->szText, FxText(tip.string, tip.text), kTooltipChars);
    info->lpszText = info->szText;
    return true;
  }
  return false;
}
