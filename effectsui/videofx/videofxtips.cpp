// The video FX window's tooltips (the buttons of its toolbar row, each named
// by its text) and its help topic.
#include <commctrl.h>

#include <iterator>

#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/controls/fxwindowframe.h"
#include "effectsui/videofx/videofxrecord.h"

namespace {

constexpr DWORD kVideoFxHelpTopic = 99220;
constexpr int kTipShowsForMs = 60000;  // a tip stays up this long while the pointer rests

struct ButtonTip {
  int id;
  UINT text;
  const wchar_t* fallback;
};

// The buttons' tips; the chain button's is the replace tip for owners of one plug-in.
constexpr ButtonTip kButtonTips[] = {
    {kVfxIdSavePreset, 16096, L"Save Preset"},
    {kVfxIdDeletePreset, 16097, L"Delete Preset"},
    {kVfxIdHelp, 16815, L"Plug-In Help"},
    {kVfxIdRemove, 16816, L"Remove Selected Plug-In"},
    {kVfxIdChain, 16817, L"Plug-In Chain"},
    {kVfxIdMediaProperties, 17506, L"Media Properties"},
    {kVfxIdMatchLength, 17620, L"Match Event Length"},
};
constexpr ButtonTip kReplaceTip = {kVfxIdChain, 16822, L"Replace Plug-In"};

const ButtonTip* TipFor(const VideoFxRecord* v, int id) {
  // Tested before the table, which has an entry for the same id and would otherwise answer with
  // the chain text.
  if (id == kVfxIdChain && VideoFxOwner_IsSinglePlugin(v->owner.kind)) return &kReplaceTip;
  for (const ButtonTip& tip : kButtonTips) {
    if (tip.id == id) return &tip;
  }
  // An id without a tip gives null, which the notify handler turns into an empty text.
  return nullptr;
}

}  // namespace

void VideoFxTips_Create(VideoFxRecord* v) {
  v->tips = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, v->client, nullptr, GetModuleHandleW(nullptr),
                            nullptr);
  if (!v->tips) return;
  for (const ButtonTip& tip : kButtonTips) {
    HWND button = GetDlgItem(v->client, tip.id);
    // A button that was not created is left out; the others still get their tips.
    if (!button) continue;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // The tool is named by its window handle rather than a rectangle, and the tooltip subclasses
    // the button to see its mouse messages, so nothing has to relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = v->client;
    tool.uId = reinterpret_cast<UINT_PTR>(button);
    // No text is stored: the tooltip asks for it through TTN_GETDISPINFO, so the chain button's
    // tip follows the kind of owner bound at that moment.
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(v->tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  SendMessageW(v->tips, TTM_SETDELAYTIME, TTDT_AUTOPOP, kTipShowsForMs);
  SendMessageW(v->tips, TTM_ACTIVATE, TRUE, 0);
}

bool VideoFxTips_OnNotify(VideoFxRecord* v, const NMHDR* header) {
  // False leaves the notification to the caller, which goes on to its other handlers; only a text
  // request from this window's own tooltip is taken.
  if (!header || header->code != TTN_GETDISPINFOW || !v->tips || header->hwndFrom != v->tips) return false;
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(const_cast<NMHDR*>(header));
  // With TTF_IDISHWND idFrom holds the button's handle, not its id, so the control id is looked up
  // from it.
  const int id = (info->uFlags & TTF_IDISHWND) ? GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom))
                                               : static_cast<int>(header->idFrom);
  const ButtonTip* tip = TipFor(v, id);
  // The copy is cut to fit szText and stays null-terminated; lpszText then points at that buffer,
  // which belongs to the notification.
  lstrcpynW(info->szText, tip ? FxText(tip->text, tip->fallback) : L"", static_cast<int>(std::size(info->szText)));
  info->lpszText = info->szText;
  return true;
}

void VideoFxView_ShowHelp(HWND from, const HELPINFO* asked) { FxWindowFrame_ShowHelp(from, asked, kVideoFxHelpTopic); }
