#include "shell/frame/menuhelp.h"

#include "controlsurface/manager/controlsurfaceentry.h"
#include "controlsurface/views/controlviews.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/app/framecontext.h"
#include "shell/jobs/statusbar.h"

namespace {

constexpr int kMenuHelpCapacity = 257;  // 256 characters and the end
constexpr UINT kMenuClosed = 0xFFFF;
constexpr UINT kNoHelpFlags = MF_POPUP | MF_SYSMENU;

// What a range's text takes in: nothing, a letter (the bus's) or a number.
enum class Argument { kNone, kLetter, kNumber };

struct HelpRange {
  UINT first, last;
  UINT text;      // string id
  Argument argument;
  UINT base;      // the argument is the item id less this
};

// The letter of a bus envelope command's bus: bus A is the second of each range.
constexpr UINT kViewBusLetterBase = CMD_VIEW_ENVELOPE_BUS_A - L'A';
constexpr UINT kInsertBusLetterBase = CMD_INSERT_ENVELOPE_BUS_FIRST + 1 - L'A';

// The plug-in entries a chain window's entry menu lists, one per plug-in.
constexpr UINT kChainEntryFirst = 43300;
constexpr UINT kChainEntryLast = 43499;

// Dynamic menus, whose items share one text; tested in this order.
const HelpRange kHelpRanges[] = {
    {CMD_VIEW_ENVELOPE_BUS_FIRST, CMD_VIEW_ENVELOPE_BUS_LAST, 45700, Argument::kLetter, kViewBusLetterBase},
    {CMD_INSERT_ENVELOPE_BUS_FIRST, CMD_INSERT_ENVELOPE_BUS_LAST, 45701, Argument::kLetter, kInsertBusLetterBase},
    {CMD_VIEW_ENVELOPE_FX_SEND_FIRST, CMD_VIEW_ENVELOPE_FX_SEND_LAST, 45702, Argument::kNumber,
     CMD_VIEW_ENVELOPE_FX_SEND_FIRST - 1},
    {CMD_INSERT_ENVELOPE_FX_SEND_FIRST, CMD_INSERT_ENVELOPE_FX_SEND_LAST, 45703, Argument::kNumber,
     CMD_INSERT_ENVELOPE_FX_SEND_FIRST - 1},
    {CMD_TRACK_INPUT_STEREO_FIRST, CMD_TRACK_INPUT_STEREO_LAST, 45704, Argument::kNone, 0},  // recording devices
    {CMD_TRACK_INPUT_PORT_MONO_FIRST, CMD_TRACK_INPUT_DEFAULT_RIGHT, 45704, Argument::kNone, 0},
    {CMD_TRACK_OUTPUT_FIRST, CMD_TRACK_OUTPUT_LAST, 45705, Argument::kNone, 0},         // playback buses
    {CMD_OUTPUT_TARGET_FIRST, CMD_OUTPUT_TARGET_LAST, 45706, Argument::kNone, 0},       // a bus's playback devices
    {CMD_TRACK_MULTIPURPOSE_FIRST, CMD_TRACK_MULTIPURPOSE_LAST, 45707, Argument::kNone, 0},  // fader functions
    {CMD_TRACK_COLOUR_FIRST, CMD_TRACK_COLOUR_LAST, 45708, Argument::kNone, 0},         // event colours
    {CMD_EVENT_TAKE_FIRST, CMD_EVENT_TAKE_LAST, 45709, Argument::kNone, 0},             // takes
    {CMD_INSERT_TRANSITION_1, CMD_EVENT_OTHER_TRANSITION, 45710, Argument::kNone, 0},   // transitions
    {CMD_EVENT_CHANNEL_FIRST, CMD_EVENT_CHANNEL_LAST, 45711, Argument::kNone, 0},       // source channels
    {kChainEntryFirst, kChainEntryLast, 45712, Argument::kNone, 0},                    // a chain's plug-ins
    {CMD_TRACK_COMPOSITE_ADD, CMD_TRACK_COMPOSITE_CUSTOM, 45713, Argument::kNone, 0},   // overlay modes
    {CMD_EVENT_STREAM_FIRST, CMD_EVENT_STREAM_LAST, 45714, Argument::kNone, 0},         // source streams
    {CMD_TRACK_FX_LANE_FIRST, CMD_TRACK_FX_LANE_LAST, 45715, Argument::kNone, 0},       // one parameter's envelope
};


std::wstring RangeText(const HelpRange& range, UINT item) {
  const wchar_t* format = QzGetString(nullptr, range.text);
  wchar_t text[kMenuHelpCapacity] = {};
  const int argument = static_cast<int>(item - range.base);
  switch (range.argument) {
    case Argument::kNone: return format;
    case Argument::kLetter: QzCchPrintF(text, kMenuHelpCapacity, 0, format, static_cast<wchar_t>(argument)); break;
    case Argument::kNumber: QzCchPrintF(text, kMenuHelpCapacity, 0, format, argument); break;
  }
  return text;
}

}  // namespace

std::wstring Frame_MenuHelpText(HMENU menu, UINT item, UINT flags) {
  if ((!menu && flags == kMenuClosed) || (flags & kNoHelpFlags) || item == 0) return L"";
  for (const HelpRange& range : kHelpRanges) {
    if (item >= range.first && item <= range.last) return RangeText(range, item);
  }
  // The control views' items: the control surfaces word their help.
  if (item >= kControlViewFirstCommand && item < kControlViewFirstCommand + kControlViewCommandCount)
    return ControlSurface_CommandHelp(item);
  // Script commands' help comes from the scripting host, which is not here.
  if (item >= CMD_SCRIPT_FIRST && item <= CMD_SCRIPT_LAST) return L"";
  std::wstring text = QzGetString(nullptr, item);
  // A text that carries a tooltip after a line break: the help is before it.
  if (const size_t lineBreak = text.find(L'\n'); lineBreak != std::wstring::npos) text.resize(lineBreak);
  if (text.size() >= kMenuHelpCapacity) text.resize(kMenuHelpCapacity - 1);
  // The texts of some dynamic menus' items are kept under their command ids:
  // the item's own label is no help.
  wchar_t label[kMenuHelpCapacity] = {};
  if (menu && GetMenuStringW(menu, item, label, kMenuHelpCapacity, MF_BYCOMMAND) > 0 && text == label) return L"";
  return text;
}

void Frame_ShowMenuHelp(FrameContext* context, HMENU menu, UINT item, UINT flags) {
  if (context && context->busyOverlay) return;
  StatusBar_SetText(Frame_MenuHelpText(menu, item, flags).c_str());
}
