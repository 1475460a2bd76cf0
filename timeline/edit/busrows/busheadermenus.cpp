// The menus of an audio bus header's buttons (output routing, the
// multipurpose slider's send target, the automation settings), the header's
// context menu, the in-place rename of the bus and the keypad steps of its
// surround panner. Choices run as bus commands (buscommands.h) or route the
// bus directly.
#include <commctrl.h>

#include <algorithm>
#include <new>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/ui/qzuifont.h"
#include "kernel/vocabulary/commandids.h"
#include "ui/keymap/shortcuttext.h"
#include "ui/renameinplace.h"
#include "ui/toolbars/toolbarshortcuts.h"
#include "model/automation/automation.h"
#include "model/core/envelope.h"
#include "model/core/project.h"
#include "model/edit/buses.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/busundokinds.h"
#include "model/mixer/fxenvelopes.h"
#include "model/services/undorecorder.h"
#include "timeline/edit/busrows/buscommands.h"
#include "timeline/edit/busrows/busheader.h"
#include "timeline/edit/busrows/busmenuservice.h"
#include "timeline/edit/busrows/busrowlookup.h"
#include "timeline/envelopes/fxautomationmenu.h"
#include "timeline/headers/trackheadermenus.h"
#include "timeline/view/layout/trackviewpaint.h"

namespace {

constexpr UINT IDS_MENU_ENVELOPES = 46979;
constexpr UINT IDS_ENV_VOLUME = 46954, IDS_ENV_PAN = 18059, IDS_ENV_SURROUND_PAN = 18060, IDS_ENV_MUTE = 46955;
constexpr wchar_t kFxAutomationEnvelopesText[] = L"F&X Automation Envelopes";
constexpr UINT IDS_ENV_BUS = 46956;
constexpr UINT IDS_ENV_FX_SEND = 16515, IDS_ENV_FX_SEND_TEN = 16516, IDS_ENV_FX_SEND_MORE = 16517;
constexpr UINT IDS_SHOW_AUTOMATION = 48232, IDS_HIDE_IN_MIXER = 48233, IDS_DELETE_BUS = 48234;
// Paired by index with the commands array in AppendModes, so a mode added or moved here has to
// move there too.
constexpr UINT IDS_BUS_HEADER_MENUS_AUTOMATION_MODES[4] = {137, 138, 141, 140};  // off, read, touch, latch
constexpr UINT IDS_OUTPUT_MASTER = 17645;
// The items the bus header's menu shares with the track headers' menus.
constexpr UINT IDS_BUS_MENU_RENAME = 46701, IDS_BUS_MENU_MUTE = 46706, IDS_BUS_MENU_SOLO = 46707;
constexpr UINT IDS_BUS_MENU_AUTOMATION = 46723;
constexpr UINT IDS_FX_SEND_PROPERTIES = 48241;
constexpr UINT IDS_MENU_OUTPUT = 48236, IDS_MENU_INPUT = 48237;
// The channel pairs the output menus route: the stereo pair, or every pair of a 5.1 master.
constexpr uint32_t kStereoMask = 3, kSurroundMask = 63;
constexpr int kTitleChars = 260;
constexpr int kMenuTextChars = 128;
// The bus limit keeps the letter labels within A to Z: n = 26 gives L'A' + 25 = Z. The menu loops
// take the smaller of these limits and the project's own counts.
constexpr int kBuses = 26, kFxSends = 32;
// First envelope keys of the two send families. With 26 buses and 32 FX sends they cover 3 to 28
// and 64 to 95, so the ranges do not overlap; raising a limit has to keep them apart.
constexpr int kBusHeaderMenusKeyBusSendFirst = 3, kBusHeaderMenusKeyFxSendFirst = 64;
constexpr int kUndoOpRenameBus = 1097;
constexpr int kNameChars = 63;

constexpr UINT IDS_STRIP_NARROW = 48238, IDS_STRIP_STANDARD = 48239, IDS_STRIP_WIDE = 48240;
struct StripWidthItem {
  UINT command;
  UINT text;
};
// Both the context menu's strip items and IsStripWidth read this table, so a width added here is
// shown and also recognised when it is chosen.
constexpr StripWidthItem kStripWidthItems[] = {
    {CMD_BUS_STRIP_NARROW, IDS_STRIP_NARROW}, {CMD_BUS_STRIP_STANDARD, IDS_STRIP_STANDARD}, {CMD_BUS_STRIP_WIDE, IDS_STRIP_WIDE}};

bool IsStripWidth(UINT command) {
  for (const StripWidthItem& item : kStripWidthItems)
    if (item.command == command) return true;
  return false;
}

const wchar_t* BusHeaderMenusText(UINT id) { return QzGetString(nullptr, id); }

// Runs the menu modally and returns the chosen id, or 0 when it is dismissed. With TPM_RETURNCMD
// Windows sends no WM_COMMAND for the choice, so each caller has to act on the result itself, and
// no selectable item may have the id 0.
UINT Track(TrackViewContext* ctx, HMENU menu, POINT screen) {
  return static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTBUTTON, screen.x, screen.y, 0, ctx->window, nullptr));
}

// Screen position for a button's menu, slightly inside its left edge and just below it: a
// rectangle with left 10 and bottom 40 gives client point (15, 41), which is then converted
// because TrackPopupMenu expects screen coordinates.
POINT BelowLeft(TrackViewContext* ctx, const RECT& r) {
  POINT at = {r.left + 5, r.bottom + 1};
  ClientToScreen(ctx->window, &at);
  return at;
}

// Puts the radio mark on the current automation mode. Write mode splits in two: write mode 1 is
// marked as latch, any other as touch. A mode that is neither read nor write counts as off.
// Without an automation interface no item is marked.
void CheckMode(HMENU menu, CAutomationInterface* automation) {
  if (!automation) return;
  const int32_t mode = automation->GetAutomationMode();
  const UINT mark = mode == kAutomationRead    ? CMD_TRACK_VIEW_TRACK_AUTOMATION_READ
                    : mode == kAutomationWrite ? (automation->GetWriteMode() == 1 ? CMD_TRACK_VIEW_TRACK_AUTOMATION_LATCH
                                                                                  : CMD_TRACK_VIEW_TRACK_AUTOMATION_TOUCH)
                                               : CMD_TRACK_VIEW_TRACK_AUTOMATION_OFF;
  // Clears the mark on the other items between the off and latch commands, so the four mode
  // commands have to stay inside that id range.
  CheckMenuRadioItem(menu, CMD_TRACK_VIEW_TRACK_AUTOMATION_OFF, CMD_TRACK_VIEW_TRACK_AUTOMATION_LATCH, mark, MF_BYCOMMAND);
}

// The mask selects how the output menu is built and how a choice from it is read back, so callers
// compute it once and pass the same value to both steps. Only the master bus of a project in
// surround mode gets the wide mask; other buses get the stereo one even in such a project.
uint32_t OutputMask(QZPROJECT* project, const MixerChannel* bus) {
  return bus->GetKind() == kMixerMaster && Project_GetMasterBusMode(project) == kMasterModeSurround ? kSurroundMask
                                                                                                    : kStereoMask;
}

// The bus's output menu, shown at its output button and applied: the mixer's
// menu of ports and buses (per channel pair on a 5.1 master).
int RunMixerOutputMenu(TrackViewContext* ctx, STrackViewBusContext* context, BusRowRecord* record) {
  // The caller has already checked the context, its channel and the record; nothing is checked
  // again here.
  MixerChannel* bus = context->channel;
  QZPROJECT* project = ctx->project;
  const uint32_t mask = OutputMask(project, bus);
  HMENU menu = TimelineBusMenus_CreateOutputMenu(project, bus, mask);
  if (!menu) return 1;
  // The pressed state is set before the menu opens and cleared after it closes, with a repaint
  // each time, so the button looks held down while the menu's own message loop runs. The record is
  // written again after that loop and has to stay valid throughout.
  record->header.pressed = kBusPartOutput;
  TrackView_Invalidate(ctx, kBandTrackList);
  const UINT chosen = Track(ctx, menu, BelowLeft(ctx, record->header.output));
  DestroyMenu(menu);
  record->header.pressed = 0;
  TrackView_Invalidate(ctx, kBandTrackList);
  if (!chosen) return 0;
  // Only S_OK repaints everything. Another success code ends quietly, and a failure is shown to
  // the user and also returned to the caller.
  const HRESULT hr = TimelineBusMenus_ApplyOutputChoice(project, bus, chosen, mask);
  if (hr == S_OK) TrackView_InvalidateAll(ctx, 1);
  if (FAILED(hr)) QzErrorHandler_MsgBox(ctx->window, MB_OK | MB_ICONEXCLAMATION, 0, hr, nullptr, 0);
  return FAILED(hr) ? hr : 0;
}

void AppendModes(HMENU menu) {
  const UINT commands[4] = {CMD_TRACK_VIEW_TRACK_AUTOMATION_OFF, CMD_TRACK_VIEW_TRACK_AUTOMATION_READ,
                            CMD_TRACK_VIEW_TRACK_AUTOMATION_TOUCH, CMD_TRACK_VIEW_TRACK_AUTOMATION_LATCH};
  for (int i = 0; i < 4; ++i) AppendMenuW(menu, MF_STRING, commands[i], BusHeaderMenusText(IDS_BUS_HEADER_MENUS_AUTOMATION_MODES[i]));
}

// Item kCmdFxAutomationEnvelopes of `menu` carries the automation menu of the
// bus row's envelope list (its plug-ins' parameter envelopes, show and hide
// all, the chooser) when the bus's effects can be automated; otherwise it is greyed.
void SetFxAutomationSubmenu(HMENU menu, STrackViewBusContext* context) {
  MixerChannel* bus = context ? context->channel : nullptr;
  // The submenu is built only for a bus whose effects support automation; a null popup from here
  // on means the item is greyed.
  HMENU popup = bus && Bus_FxSupportsAutomation(bus) ? EnvelopeList_BuildFxAutomationMenu(&context->envelopes) : nullptr;
  MENUITEMINFOW info{sizeof(info), MIIM_SUBMENU | MIIM_STATE};
  // The current state is read first so that only the grey flag changes below. If the item is not
  // in the menu, the popup has no owner yet and has to be destroyed here.
  if (!GetMenuItemInfoW(menu, kCmdFxAutomationEnvelopes, FALSE, &info)) {
    if (popup) DestroyMenu(popup);
    return;
  }
  info.hSubMenu = popup;
  info.fState = popup ? (info.fState & ~MFS_GRAYED) : (info.fState | MFS_GRAYED);
  // From here the popup belongs to the menu and goes away with it when DestroyMenu runs on the
  // parent.
  SetMenuItemInfoW(menu, kCmdFxAutomationEnvelopes, FALSE, &info);
}

// The insert/remove envelope items of a bus: volume, pan, mute, then a
// column of the buses and one of the FX sends the bus may send to, and the
// FX automation envelopes.
HMENU EnvelopeMenu(TrackViewContext* ctx, STrackViewBusContext* context) {
  // The caller owns the returned menu until it attaches it to another one. Null means that the
  // menu could not be created.
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  MixerChannel* bus = context->channel;
  QZPROJECT* project = ctx->project;
  EnvelopeList* list = &context->envelopes;
  // An item is checked when the bus's envelope list already holds an envelope with that key, which
  // is how one item can stand for both inserting and removing. `extra` adds flags such as greying
  // or a column break.
  auto add = [&](UINT command, const wchar_t* text, int32_t key, UINT extra) {
    AppendMenuW(menu, MF_STRING | extra | (EnvelopeList_Find(list, key) ? MF_CHECKED : 0), command, text);
  };
  add(CMD_INSERT_ENVELOPE_TRACK_VOLUME, BusHeaderMenusText(IDS_ENV_VOLUME), kEnvVolume, 0);
  const bool surround = Project_BusFeedsSurroundMaster(project, bus) != FALSE;
  wchar_t text[kMenuTextChars];
  // The text is copied because the loop below changes it in place and the string lookup returns a
  // const pointer. Longer texts are cut to fit the buffer.
  lstrcpynW(text, BusHeaderMenusText(surround ? IDS_ENV_SURROUND_PAN : IDS_ENV_PAN), kMenuTextChars);
  // A tab in a menu text starts the shortcut column, so each tab is replaced before the text is
  // used as a label.
  for (wchar_t* c = text; *c; ++c)
    if (*c == L'\t') *c = L'\b';
  // Pan is greyed in one case only: the bus has an output assignment, does not feed the surround
  // master and does not bypass it either.
  const bool panned = surround || Project_BusBypassesSurroundMaster(project, bus) || !Project_BusHasOutputAssignment(project, bus);
  add(CMD_INSERT_ENVELOPE_TRACK_PAN, text, kEnvPan, panned ? 0 : MF_GRAYED);
  add(CMD_INSERT_ENVELOPE_TRACK_MUTE, BusHeaderMenusText(IDS_ENV_MUTE), kEnvMute, 0);
  bool first = true;
  // n counts from 1 here while the bus index and the envelope key count from 0. For n = 3 the bus
  // is index 2, the label letter is C, the command is CMD_INSERT_ENVELOPE_BUS_FIRST + 3 and the
  // key is 3 + 2 = 5.
  for (int32_t n = 1; n <= std::min(Project_GetBusCount(project), kBuses); ++n) {
    const MixerChannel* target = Project_GetBus(project, n - 1);
    if (!target || !bus->CanSendTo(target)) continue;
    QzCchPrintF(text, kMenuTextChars, 0, BusHeaderMenusText(IDS_ENV_BUS), static_cast<wchar_t>(L'A' + n - 1));
    // The column break goes on the first item really added, not on n = 1, because targets the bus
    // cannot send to are skipped. The same flag is reset for the FX send column.
    add(CMD_INSERT_ENVELOPE_BUS_FIRST + static_cast<UINT>(n), text, kBusHeaderMenusKeyBusSendFirst + n - 1, first ? MF_MENUBARBREAK : 0);
    first = false;
  }
  first = true;
  // Unlike the bus loop, n counts from 0 for index, command and key alike: the first FX send has
  // command CMD_INSERT_ENVELOPE_FX_SEND_FIRST and key 64.
  for (int32_t n = 0; n < std::min(Project_GetFxSendCount(project), kFxSends); ++n) {
    const MixerChannel* target = Project_GetFxSendBus(project, n);
    if (!target || !bus->CanSendTo(target)) continue;
    // The labels count from 1: n = 0 to 8 print 1 to 9, n = 9 copies its own text with no number
    // put in, and n = 10 onwards prints 11 and up.
    if (n <= 8) QzCchPrintF(text, kMenuTextChars, 0, BusHeaderMenusText(IDS_ENV_FX_SEND), n + 1);
    else if (n == 9) lstrcpynW(text, BusHeaderMenusText(IDS_ENV_FX_SEND_TEN), kMenuTextChars);
    else QzCchPrintF(text, kMenuTextChars, 0, BusHeaderMenusText(IDS_ENV_FX_SEND_MORE), n + 1);
    add(CMD_INSERT_ENVELOPE_FX_SEND_FIRST + static_cast<UINT>(n), text, kBusHeaderMenusKeyFxSendFirst + n, first ? MF_MENUBARBREAK : 0);
    first = false;
  }
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kCmdFxAutomationEnvelopes, kFxAutomationEnvelopesText);
  // Has to follow the append above, since the submenu is attached to an item looked up by its
  // command.
  SetFxAutomationSubmenu(menu, context);
  return menu;
}

// The automation settings of the bus: its automation controls shown, and the
// automation mode.
HMENU AutomationSubmenu(STrackViewBusContext* context) {
  // Holds the same items as BusHeader_ShowAutomationMenu, which builds them for the header's
  // button; a change to one usually belongs in the other.
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  AppendMenuW(menu, MF_STRING | (context->showAutomationControls ? MF_CHECKED : 0),
              CMD_TRACK_VIEW_TRACK_SHOW_AUTOMATION_CONTROLS, BusHeaderMenusText(IDS_SHOW_AUTOMATION));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendModes(menu);
  CheckMode(menu, context->automation);
  return menu;
}

// The meters switches the track list's headers share: vertical meters (the
// horizontal preference off) and the output meters shown.
HMENU MetersSubmenu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  // The command ids also serve as string ids here, so renumbering a command means renumbering its
  // text.
  AppendMenuW(menu, MF_STRING | (g_appPrefs.trackMeters.outputHorizontal ? 0 : MF_CHECKED), CMD_TRACK_VERTICAL_METERS,
              BusHeaderMenusText(CMD_TRACK_VERTICAL_METERS));
  AppendMenuW(menu, MF_STRING | (g_appPrefs.trackMeters.outputShown ? MF_CHECKED : 0), CMD_TRACK_SHOW_OUTPUT_METERS,
              BusHeaderMenusText(CMD_TRACK_SHOW_OUTPUT_METERS));
  return menu;
}

}  // namespace

// Returns 1 when no menu could be shown, 0 when the menu was dismissed or the choice applied, and
// a failing HRESULT when the routing failed.
int BusHeader_ShowOutputMenu(TrackViewContext* ctx, STrackViewBusContext* context) {
  BusRowRecord* record = BusRows_RecordOfContext(context);
  MixerChannel* bus = context ? context->channel : nullptr;
  if (!ctx || !ctx->window || !record || !bus) return 1;
  if (TimelineBusMenus_Installed()) return RunMixerOutputMenu(ctx, context, record);
  // Without the mixer's menus: the buses alone.
  if (bus->GetKind() == kMixerMaster) return 1;
  QZPROJECT* project = ctx->project;
  HMENU menu = CreatePopupMenu();
  if (!menu) return 1;
  // The assignment combines the kMixerRouteToBus flag with a bus number in the low 31 bits, where
  // 0 is the master and n is bus n. An output without the flag matches no item, so nothing is
  // checked.
  const uint32_t current = static_cast<uint32_t>(Project_GetBusOutputAssignment(project, bus));
  wchar_t text[kMenuTextChars];
  QzCchPrintF(text, kMenuTextChars, 0, BusHeaderMenusText(IDS_OUTPUT_MASTER), Project_GetMasterBus(project) ? Project_GetMasterBus(project)->GetName() : L"");
  const UINT first = 1;  // menu ids: 1 the master, 1 + n bus n
  AppendMenuW(menu, MF_STRING | ((current & kMixerRouteToBus) && (current & 0x7FFFFFFF) == 0 ? MF_CHECKED : 0), first, text);
  for (int32_t n = 1; n <= std::min(Project_GetBusCount(project), kBuses); ++n) {
    MixerChannel* target = Project_GetBus(project, n - 1);
    // The bus itself is left out, so it cannot be routed into itself from this menu.
    if (!target || target == bus) continue;
    const bool on = (current & kMixerRouteToBus) && static_cast<int32_t>(current & 0x7FFFFFFF) == n;
    AppendMenuW(menu, MF_STRING | (on ? MF_CHECKED : 0), first + static_cast<UINT>(n), target->GetName());
  }
  record->header.pressed = kBusPartOutput;
  TrackView_Invalidate(ctx, kBandTrackList);
  const UINT chosen = Track(ctx, menu, BelowLeft(ctx, record->header.output));
  DestroyMenu(menu);
  record->header.pressed = 0;
  TrackView_Invalidate(ctx, kBandTrackList);
  if (!chosen) return 0;
  // Undoes the menu numbering: id 1 gives bus number 0, the master, and id 4 gives bus 3. Choosing
  // the current target changes nothing.
  const uint32_t target = kMixerRouteToBus | (chosen - first);
  if (target == current) return 0;
  const HRESULT hr = Project_SetBusOutput(project, bus->GetIndex(), target, bus->GetKind(), 3, TRUE);
  Project_SetChanged(project, QZCHANGE_BUSES);
  return FAILED(hr) ? hr : 0;
}

int BusHeader_ShowInputMenu(TrackViewContext* ctx, STrackViewBusContext* context) {
  BusRowRecord* record = BusRows_RecordOfContext(context);
  MixerChannel* bus = context ? context->channel : nullptr;
  // Only an input bus has this menu; for any other kind the result is 1, the same as when the menu
  // cannot be built.
  if (!ctx || !ctx->window || !record || !bus || bus->GetKind() != kMixerInputBus) return 1;
  HMENU menu = TimelineBusMenus_CreateInputMenu(ctx->project, bus);
  if (!menu) return 1;
  record->header.pressed = kBusPartInput;
  TrackView_Invalidate(ctx, kBandTrackList);
  const UINT chosen = Track(ctx, menu, BelowLeft(ctx, record->header.input));
  DestroyMenu(menu);
  record->header.pressed = 0;
  TrackView_Invalidate(ctx, kBandTrackList);
  if (!chosen) return 0;
  const int result = BusCommand_Execute(ctx, ctx->panes[kPaneTrackList], chosen, 0, bus);
  // A result of 1 from the command is turned into 0, because 1 from this function tells the caller
  // that no menu was shown.
  return result == 1 ? 0 : result;
}

int BusHeader_RunModeMenu(TrackViewContext* ctx, STrackViewBusContext* context) {
  BusRowRecord* record = BusRows_RecordOfContext(context);
  MixerChannel* bus = context ? context->channel : nullptr;
  // The menu's message loop can deliver another click on the same button, so modeMenuOpen keeps a
  // second menu from opening over the first.
  if (!ctx || !ctx->window || !record || !bus || record->header.modeMenuOpen) return 0;
  QZPROJECT* project = ctx->project;
  HMENU menu = CreatePopupMenu();
  if (!menu) return 0;
  int items = 0;
  for (int32_t n = 0; n < std::min(Project_GetFxSendCount(project), kFxSends); ++n) {
    MixerChannel* target = Project_GetFxSendBus(project, n);
    if (!target || !bus->CanSendTo(target)) continue;
    // Each id is CMD_TRACK_MULTIPURPOSE_FIRST plus the slider mode it selects: the FX send index
    // counted from kBusSliderFxSend, or the bus index counted from kBusSliderBusSend. The radio
    // mark below relies on this to find the current mode.
    AppendMenuW(menu, MF_STRING, CMD_TRACK_MULTIPURPOSE_FIRST + static_cast<UINT>(kBusSliderFxSend + n), target->GetName());
    ++items;
  }
  for (int32_t n = 1; n <= std::min(Project_GetBusCount(project), kBuses); ++n) {
    MixerChannel* target = Project_GetBus(project, n - 1);
    if (!target || !bus->CanSendTo(target)) continue;
    AppendMenuW(menu, MF_STRING, CMD_TRACK_MULTIPURPOSE_FIRST + static_cast<UINT>(kBusSliderBusSend + n - 1), target->GetName());
    ++items;
  }
  // A bus with nowhere to send gets no empty popup; 0 is returned, as for a dismissed menu.
  if (items == 0) {
    DestroyMenu(menu);
    return 0;
  }
  CheckMenuRadioItem(menu, CMD_TRACK_MULTIPURPOSE_FIRST, CMD_TRACK_MULTIPURPOSE_LAST,
                     CMD_TRACK_MULTIPURPOSE_FIRST + static_cast<UINT>(record->header.sliderMode), MF_BYCOMMAND);
  record->header.modeMenuOpen = TRUE;
  TrackView_Invalidate(ctx, kBandTrackList);
  const UINT chosen = Track(ctx, menu, BelowLeft(ctx, record->header.modeButton));
  DestroyMenu(menu);
  record->header.modeMenuOpen = FALSE;
  TrackView_Invalidate(ctx, kBandTrackList);
  if (chosen) BusCommand_Execute(ctx, ctx->panes[kPaneTrackList], chosen, 0, bus);
  // Returns the chosen command id, not the result of running it.
  return static_cast<int>(chosen);
}

int BusHeader_ShowFxAutomationMenu(TrackViewContext* ctx, STrackViewBusContext* context) {
  BusRowRecord* record = BusRows_RecordOfContext(context);
  MixerChannel* bus = context ? context->channel : nullptr;
  if (!ctx || !ctx->window || !record || !bus || record->header.fxMenuOpen) return 0;
  // Null both when the bus's effects cannot be automated and when the builder returns no menu; in
  // either case the button is never shown as pressed.
  HMENU menu = Bus_FxSupportsAutomation(bus) ? EnvelopeList_BuildFxAutomationMenu(&context->envelopes) : nullptr;
  if (!menu) return 0;
  // Set before the menu runs and cleared after it closes, as the test at the top uses it to refuse
  // a second menu meanwhile.
  record->header.fxMenuOpen = TRUE;
  record->header.pressed = kBusPartFx;
  TrackView_Invalidate(ctx, kBandTrackList);
  RECT& fx = record->header.fx;
  POINT at = {fx.left, fx.bottom};
  ClientToScreen(ctx->window, &at);
  const UINT chosen = Track(ctx, menu, at);
  DestroyMenu(menu);
  record->header.fxMenuOpen = FALSE;
  record->header.pressed = 0;
  TrackView_Invalidate(ctx, kBandTrackList);
  if (chosen) BusCommand_Execute(ctx, ctx->panes[kPaneTrackList], chosen, 0, bus);
  return static_cast<int>(chosen);
}

int BusHeader_ShowAutomationMenu(TrackViewContext* ctx, STrackViewBusContext* context) {
  BusRowRecord* record = BusRows_RecordOfContext(context);
  MixerChannel* bus = context ? context->channel : nullptr;
  if (!ctx || !ctx->window || !record || !bus) return 0;
  HMENU menu = CreatePopupMenu();
  if (!menu) return 0;
  AppendMenuW(menu, MF_STRING | (context->showAutomationControls ? MF_CHECKED : 0),
              CMD_TRACK_VIEW_TRACK_SHOW_AUTOMATION_CONTROLS, BusHeaderMenusText(IDS_SHOW_AUTOMATION));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendModes(menu);
  CheckMode(menu, context->automation);
  record->header.pressed = kBusPartAutomation;
  TrackView_Invalidate(ctx, kBandTrackList);
  // The menu is placed by the automation button's rectangle, so the header has to be laid out
  // before this is called.
  const UINT chosen = Track(ctx, menu, BelowLeft(ctx, record->header.automation));
  DestroyMenu(menu);
  record->header.pressed = 0;
  TrackView_Invalidate(ctx, kBandTrackList);
  if (chosen) BusCommand_Execute(ctx, ctx->panes[kPaneTrackList], chosen, 0, bus);
  return static_cast<int>(chosen);
}

int BusHeader_ShowContextMenu(TrackViewContext* ctx, STrackViewBusContext* context, POINT screen) {
  return BusHeader_ShowContextMenuFor(ctx, context, screen, 0, nullptr);
}

// Returns E_UNEXPECTED when the menu cannot be built, 0 when it was dismissed or the choice was
// dealt with here, and the command id when the choice is left to the caller. Unlike the button
// menus it needs no row record, since the position comes from the caller.
int BusHeader_ShowContextMenuFor(TrackViewContext* ctx, STrackViewBusContext* context, POINT screen, uint32_t options,
                                 UINT* leftToCaller) {
  // Cleared before anything can fail, so the caller reads 0 on each path that leaves it no
  // command.
  if (leftToCaller) *leftToCaller = 0;
  MixerChannel* bus = context ? context->channel : nullptr;
  if (!ctx || !ctx->window || !bus) return E_UNEXPECTED;
  HMENU menu = CreatePopupMenu();
  HMENU envelopes = EnvelopeMenu(ctx, context);
  // Until a popup is attached with MF_POPUP nothing else owns it, so each early exit destroys what
  // was created so far. After that, the single DestroyMenu on the main menu frees the submenus as
  // well.
  if (!menu || !envelopes) {
    if (menu) DestroyMenu(menu);
    if (envelopes) DestroyMenu(envelopes);
    return E_UNEXPECTED;
  }
  HMENU automationMenu = AutomationSubmenu(context);
  if (!automationMenu) {
    DestroyMenu(menu);
    DestroyMenu(envelopes);
    return E_UNEXPECTED;
  }
  // An FX send's properties are its effects: the default item of its menu.
  if (bus->GetKind() == kMixerFxSend) {
    AppendMenuW(menu, MF_STRING, CMD_BUS_SEND_FX, BusHeaderMenusText(IDS_FX_SEND_PROPERTIES));
    // FALSE makes the second argument a command id rather than a position.
    SetMenuDefaultItem(menu, CMD_BUS_SEND_FX, FALSE);
  }
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(envelopes), BusHeaderMenusText(IDS_MENU_ENVELOPES));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, CMD_TRACK_VIEW_TRACK_RENAME, BusHeaderMenusText(IDS_BUS_MENU_RENAME));
  // Mute and solo as the header's buttons show them.
  CAutomationInterface* automation = context->automation;
  // Reads the mute parameter in the variant that showAutomationControls selects, so the check
  // follows the control now on display. Without an automation interface the bus counts as not
  // muted.
  const bool muted =
      automation && automation->GetValue(EnvelopeType_SelectVariant(context->showAutomationControls, kParamMute), 0) != 0.0f;
  AppendMenuW(menu, MF_STRING | (muted ? MF_CHECKED : 0), CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE, BusHeaderMenusText(IDS_BUS_MENU_MUTE));
  AppendMenuW(menu, MF_STRING | (bus->GetSolo() ? MF_CHECKED : 0), CMD_TRACK_VIEW_TRACK_TOGGLE_SOLO,
              BusHeaderMenusText(IDS_BUS_MENU_SOLO));
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(automationMenu), BusHeaderMenusText(IDS_BUS_MENU_AUTOMATION));
  // The routing submenus: the input of an input bus, the output, a soft synth's sub-buses.
  QZPROJECT* project = ctx->project;
  const uint32_t mask = OutputMask(project, bus);
  HMENU input = bus->GetKind() == kMixerInputBus ? TimelineBusMenus_CreateInputMenu(project, bus) : nullptr;
  HMENU output = TimelineBusMenus_CreateOutputMenu(project, bus, mask);
  wchar_t title[kTitleChars] = L"";
  HMENU subBuses = TimelineBusMenus_CreateSubBusMenu(project, bus, title, kTitleChars);
  // The separator is added only if at least one routing submenu exists; each of the three may be
  // null and is then left out.
  if (input || output || subBuses) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  if (input) AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(input), BusHeaderMenusText(IDS_MENU_INPUT));
  if (output) AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(output), BusHeaderMenusText(IDS_MENU_OUTPUT));
  if (subBuses) AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(subBuses), title);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | (context->hiddenInMixer ? MF_CHECKED : 0), CMD_BUS_HIDE_IN_MIXER, BusHeaderMenusText(IDS_HIDE_IN_MIXER));
  const bool strips = (options & kBusMenuStripWidths) != 0;
  if (strips)
    for (const StripWidthItem& item : kStripWidthItems) AppendMenuW(menu, MF_STRING, item.command, BusHeaderMenusText(item.text));
  // The timeline's meters switches; a console asking for the menu has its own.
  if (!strips)
    if (HMENU meters = MetersSubmenu())
      AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(meters), BusHeaderMenusText(CMD_TRACK_METERS_MENU));
  AppendMenuW(menu, MF_STRING | (Channel_IsRemovable(bus) ? 0 : MF_GRAYED), CMD_TOOLS_AUDIO_REMOVE_FX, BusHeaderMenusText(IDS_DELETE_BUS));
  // Each item with a key in the key maps shows its key's name.
  Menu_AddShortcutTexts(menu, Toolbar_ShortcutKeyLists(), kToolbarShortcutListCount, TRUE);
  const UINT chosen = Track(ctx, menu, screen);
  DestroyMenu(menu);
  if (!chosen) return 0;
  // The strip's own choices belong to the console that asked for the menu.
  if (strips && (chosen == CMD_BUS_HIDE_IN_MIXER || IsStripWidth(chosen))) {
    if (leftToCaller) *leftToCaller = chosen;
    return static_cast<int>(chosen);
  }
  // The output menu was destroyed with its parent, so the handle serves only as a flag that the
  // submenu was offered. Without it, an id in this range goes on to the bus commands.
  if (output && chosen >= CMD_OUTPUT_OFF && chosen <= CMD_OUTPUT_TARGET_LAST) {
    // The output submenu's own numbering (per channel pair on a 5.1 master).
    const HRESULT hr = TimelineBusMenus_ApplyOutputChoice(project, bus, chosen, mask);
    if (hr == S_OK) TrackView_InvalidateAll(ctx, 1);
    if (FAILED(hr)) QzErrorHandler_MsgBox(ctx->window, MB_OK | MB_ICONEXCLAMATION, 0, hr, nullptr, 0);
    return 0;
  }
  // A result of 1 means the bus commands did not take the choice, so it is posted to the window as
  // an ordinary command. Posting lets this function return before that command runs.
  if (BusCommand_Execute(ctx, ctx->panes[kPaneTrackList], chosen, 1, bus) == 1)
    PostMessageW(ctx->window, WM_COMMAND, chosen, 0);
  return 0;
}

HRESULT BusHeader_RenameInPlace(TrackViewContext* ctx, STrackViewBusContext* context) {
  BusRowRecord* record = BusRows_RecordOfContext(context);
  MixerChannel* bus = context ? context->channel : nullptr;
  if (!ctx || !ctx->window || !record || !bus) return E_POINTER;
  RECT box = record->header.nameBox;
  // An empty name box leaves no room for the edit field, so nothing starts and S_FALSE is
  // returned.
  if (box.right <= box.left) return S_FALSE;
  // The callback holds the context and the bus by pointer, so both have to exist whenever it runs.
  // The row's record is not captured; its box was copied beforehand.
  return RenameInPlace_Begin(ctx->window, box, bus->GetName(), kNameChars, nullptr, [ctx, bus](const wchar_t* text) {
    QZPROJECT* project = ctx->project;
    // An empty or unchanged name is dropped before the undo step is opened, so it leaves no entry
    // behind.
    if (!project || !text[0] || lstrcmpW(bus->GetName(), text) == 0) return;
    UndoBegin(project, kUndoOpRenameBus, nullptr);
    // The bus has to be recorded before SetName, while it still has the old name that undo brings
    // back.
    UndoRecordMixerBus(project, bus->GetKind(), bus->GetIndex(), kUndoMixerBusWhole);
    if (SUCCEEDED(bus->SetName(text))) UndoMarkModified(project);
    // Runs whether or not SetName succeeded, because each UndoBegin needs its UndoEnd.
    UndoEnd(project, FALSE);
    Project_SetChanged(project, QZCHANGE_NAMES);
    TrackView_InvalidateAll(ctx, 0);
  });
}

void BusHeader_SetSliderMode(TrackViewContext* ctx, STrackViewBusContext* context, int32_t mode) {
  BusRowRecord* record = BusRows_RecordOfContext(context);
  if (!record) return;
  // The mode is stored first so that the attach below works on a record that already holds it.
  record->header.sliderMode = mode;
  BusHeader_Attach(ctx, context, record);
  TrackView_Invalidate(ctx, kBandTrackList);
}

void BusHeader_KeypadPan(TrackViewContext* ctx, MixerChannel* bus, int key, LPARAM) {
  STrackViewBusContext* context = BusRows_ContextForBus(ctx, bus);
  CAutomationInterface* automation = context ? context->automation : nullptr;
  // Testing the automation pointer first also covers a missing context, as it is null in that
  // case. Keys outside 1 to 9 are ignored, and so is a bus that does not feed the surround master.
  if (!automation || key < VK_NUMPAD1 || key > VK_NUMPAD9 || !BusHeader_ControlsEnabled(context) ||
      !Project_BusFeedsSurroundMaster(ctx->project, bus))
    return;
  // The keypad is read as a 3 by 3 grid: k % 3 is the column and k / 3 the row, each shifted to
  // -1, 0 or 1. Key 7 gives k = 6, so pan -1 and front/back 1; key 5 gives 0 and 0; key 3 gives
  // pan 1 and front/back -1.
  const int k = key - VK_NUMPAD1;
  const BOOL shown = context->showAutomationControls ? TRUE : FALSE;
  // Both axes are set inside one group edit, so that the keystroke is handled as a single move;
  // the begin and end calls have to stay paired.
  automation->BeginGroupEdit();
  automation->SetValueAtCursor(EnvelopeType_SelectVariant(shown, kParamPan), 0, kBusValueSource, static_cast<float>(k % 3 - 1), FALSE);
  automation->SetValueAtCursor(EnvelopeType_SelectVariant(shown, kParamSurroundFrontBack), 0, kBusValueSource,
                               static_cast<float>(k / 3 - 1), FALSE);
  automation->EndGroupEdit(FALSE);
  TrackView_Invalidate(ctx, kBandTrackList | kBandBusRows);
}
