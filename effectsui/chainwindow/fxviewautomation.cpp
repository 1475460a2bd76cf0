// The chain window's header button that opens the FX automation chooser of
// the chain's track or bus, and the tooltips of the window's buttons.
#include <commctrl.h>

#include "effectsui/chainwindow/fxautomationchooser.h"
#include "effectsui/chainwindow/fxview.h"
#include "effectsui/chainwindow/fxviewrecord.h"
#include "effectsui/chains/fxchainhelpers.h"
#include "effectsui/chains/fxviewcontext.h"
#include "framework/appprefs.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/track.h"
#include "model/mixer/fxenvelopes.h"
#include "model/services/toolwindows.h"

namespace {

constexpr UINT IDS_FX_AUTOMATION_BUTTON = 18041;
constexpr int kTooltipChars = 80;

struct Tip {
  int id;
  UINT string;
  const wchar_t* text;
};
const Tip kTips[] = {
    {kFxIdChooser, 16892, L"Plug-In Chain"},
    {kFxIdRemove, 16600, L"Remove Selected Plug-In"},
    {kFxIdSavePreset, 16096, L"Save Preset"},
    {kFxIdDeletePreset, 16097, L"Delete Preset"},
    {kFxIdHelp, 16893, L"Plug-In Help"},
    {kFxIdAutomation, 1775, L"Configure FX Automation"},
};

QZTRACK* TrackOf(FxViewRecord* v) {
  return v->kind == kFxTargetTrack && v->context ? static_cast<QZTRACK*>(v->context->GetOwner()) : nullptr;
}

MixerChannel* BusOf(FxViewRecord* v) {
  return (v->kind == kFxTargetBus || v->kind == kFxTargetFxSend) && v->context
             ? static_cast<MixerChannel*>(v->context->GetOwner())
             : nullptr;
}

void AddTip(HWND tooltips, HWND owner, HWND control) {
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = owner;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = LPSTR_TEXTCALLBACKW;
  SendMessageW(tooltips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace

bool FxView_CreateAutomationAndTips(FxViewRecord* v) {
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
  for (HWND control : {v->addButton, v->removeButton, v->savePreset, v->deletePreset, v->help, v->automation})
    if (control) AddTip(v->tooltips, v->client, control);
  return true;
}

void FxView_UpdateAutomationButton(FxViewRecord* v) {
  if (!v->automation) return;
  BOOL automatable = FALSE;
  if (QZTRACK* track = TrackOf(v)) automatable = Track_FXSupportsAutomation(track);
  else if (MixerChannel* bus = BusOf(v)) automatable = Bus_FxSupportsAutomation(bus);
  ShowWindow(v->automation, automatable ? SW_SHOWNA : SW_HIDE);
}

void FxView_ConfigureAutomation(FxViewRecord* v) {
  FxView_CommitPending(v);
  HWND owner = ToolWindows_GetMainFrame();
  const int first = v->current > 0 ? v->current : 0;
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

bool FxView_OnTooltip(FxViewRecord*, const NMHDR* header) {
  if (!header || header->code != TTN_GETDISPINFOW) return false;
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(const_cast<NMHDR*>(header));
  const int id = (info->uFlags & TTF_IDISHWND) ? GetDlgCtrlID(reinterpret_cast<HWND>(info->hdr.idFrom))
                                                : static_cast<int>(info->hdr.idFrom);
  for (const Tip& tip : kTips) {
    if (tip.id != id) continue;
    lstrcpynW(info->szText, FxText(tip.string, tip.text), kTooltipChars);
    info->lpszText = info->szText;
    return true;
  }
  return false;
}
