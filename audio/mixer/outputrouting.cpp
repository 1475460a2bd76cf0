/*
 * Turns a channel's routing word into menus, names and glyphs, and turns menu choices back into
 * routing words. A word of zero or more is an output port, a negative one is a bus number under
 * kMixerRouteToBus, and kOutputDisabled is off; FX sends and soft synths hold a plain bus number
 * instead, with 0 for the master. The popups hand the chosen word back to the caller, except the
 * surround master's, which goes through ChannelOutputMenu_Apply as the embedded submenu's commands
 * do. Builders and decoders share one numbering of command ids, so a change to either must be made
 * in both.
 */
#include "audio/mixer/outputrouting.h"

#include <algorithm>
#include <string>
#include <vector>

#include "audio/mixer/mixertexts.h"
#include "audio/mixer/outmix.h"
#include "framework/appprefs.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/mixer/qzmixerformat.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzuifont.h"
#include "kernel/vocabulary/changecodes.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/fxname.h"
#include "model/core/project.h"
#include "model/edit/buses.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/busundokinds.h"
#include "model/mixer/channelviews.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/undorecorder.h"
#include "ui/edittextinplace.h"
#include "ui/skinlook.h"

namespace {

// Bounds the local target arrays as well as the ids handed out, so a listed entry has both a slot
// and a command id inside the reserved range.
constexpr int kMaxListed = CMD_OUTPUT_TARGET_LAST - CMD_OUTPUT_TARGET_FIRST + 1;  // 128 entries
// Counts characters without the terminator, which is why the rename buffers are one longer.
constexpr int kRenameLimit = 100;
// Undo op bases of a rename, by kind.
constexpr int32_t kUndoOpRenameBus = 199, kUndoOpRenameFxSend = 665, kUndoOpRenameInputBus = 417;
// The pairs of the 5.1 master, in menu order.
constexpr uint32_t kPairMasks[3] = {0x3, 0x30, 0xC};
constexpr uint32_t kChangeMaskChannelName = kChangeMaskName;

int PortCount(QZPROJECT* project) { return Project_GetOutputPortCount(project); }

// A missing port gives an empty string and not null, so the result can go straight into menus and
// string copies.
const wchar_t* PortName(QZPROJECT* project, int n) {
  MixerChannel* port = Project_GetOutputPort(project, n);
  return port ? port->GetName() : L"";
}

// Whether the port's device takes the format (the kernel mixer's check for the port).
bool PortTakes(QZPROJECT* project, int n, const WAVEFORMATEX& format) {
  // A port that is missing or has no mixer counts as not taking the format, so its menu item is
  // grayed.
  const MixerChannel* port = Project_GetOutputPort(project, n);
  if (!port || !port->GetMixer()) return false;
  return SUCCEEDED(QzMixer_CheckFormat(port->GetMixer(), &format, DWORD(port->GetIndex()), kMixerCheckOutputPort));
}

// Unsuitable ports are grayed and not left out, because the item's id is computed from the port
// number and the numbering must have no holes.
UINT PortItemFlags(QZPROJECT* project, int n, const WAVEFORMATEX& format) {
  return MF_STRING | (PortTakes(project, n, format) ? 0 : MF_GRAYED);
}

// Under the two excluded driver models CreateSurround returns no menu, and Output_HasChoice
// answers FALSE in surround mode to agree with it.
bool DriverModelAllowsSurroundMenu() {
  const int32_t model = g_appPrefs.mixerDriverModel;
  return model != 0 && model != 11;
}

// Gives the number a routing word carries: 0 for the master, the channel's own index for a bus,
// and -1 for null or any other kind.
int32_t BusNumberOf(const QZPROJECT*, const MixerChannel* bus) {
  if (!bus) return -1;
  if (bus->GetKind() == kMixerMaster) return 0;
  return bus->GetKind() == kMixerBus ? bus->GetIndex() : -1;
}

std::wstring Appended(const wchar_t* name, const wchar_t* suffix) {
  if (!suffix || !suffix[0]) return name;
  wchar_t text[260];
  QzPrintF(text, L"%s (%s)", name, suffix);
  return text;
}

}  // namespace

// TPM_RETURNCMD makes the call return the chosen id instead of sending it to the owner as a
// command. Zero stands for both a cancelled menu and a failure, so no selectable item may use id
// 0. The caller still owns the menu and destroys it.
UINT MixerMenu_Track(HWND owner, HMENU menu, POINT screen) {
  if (!menu) return 0;
  return static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y, 0, owner, nullptr));
}

// Without a window the point is returned unchanged, so x and y are then taken as screen
// coordinates already.
POINT MixerMenu_ScreenPoint(HWND window, int x, int y) {
  POINT at = {x, y};
  if (window) ClientToScreen(window, &at);
  return at;
}

// ---- targets ----

int Output_ListBusTargets(QZPROJECT* project, const MixerChannel* channel, MixerChannel** targets, int capacity) {
  // Fills the array with the master first, then the other buses, and returns how many were stored,
  // never more than the capacity. The master itself, a null channel or a project without a master
  // has no targets.
  int n = 0;
  MixerChannel* master = Project_GetMasterBus(project);
  if (!channel || !master || channel == master) return 0;
  if (n < capacity) targets[n++] = master;
  // With an indirection limit below 2 a channel can feed the master only, so the list ends at one
  // entry.
  if (g_enginePrefs.maxBusIndirection < 2) return n;
  // Concerns buses as sources only; other kinds go on to the full bus list even when bus-to-bus
  // routing is off.
  if (channel->GetKind() == kMixerBus && !g_enginePrefs.allowBusToBus) return n;
  const int32_t buses = Project_GetBusCount(project);
  for (int32_t b = 0; b < buses && n < capacity; ++b) {
    MixerChannel* bus = Project_GetBus(project, b);
    if (!bus || bus == channel) continue;
    // Sends and soft synths may feed every other bus, while the remaining kinds must pass
    // CanSendTo for each candidate.
    if (channel->GetKind() != kMixerFxSend && channel->GetKind() != kMixerSoftSynth && !channel->CanSendTo(bus))
      continue;
    targets[n++] = bus;
  }
  return n;
}

// Tells whether opening a menu would offer anything, without building one. The conditions follow
// those of the popup functions and have to change together with them.
BOOL Output_HasChoice(QZPROJECT* project, const MixerChannel* channel) {
  if (!channel || !project) return FALSE;
  const int ports = PortCount(project);
  switch (channel->GetKind()) {
    case kMixerMaster:
    case kMixerVideoBus:
      if (Project_GetMasterBusMode(project) == kMasterModeSurround && !DriverModelAllowsSurroundMenu()) return FALSE;
      return ports > 1;
    case kMixerBus: {
      // The list may be cut at 64 entries without harm, since only a total above one matters. With
      // bus-to-bus routing off the master is counted as the single target, so one port plus the
      // master already makes a choice.
      MixerChannel* targets[64];
      const int buses = g_enginePrefs.allowBusToBus ? Output_ListBusTargets(project, channel, targets, 64) : 1;
      return ports + buses > 1;
    }
    case kMixerFxSend:
    case kMixerSoftSynth: {
      MixerChannel* targets[64];
      // One target is enough here, because sends and synths have no port entries and their menu
      // opens with the master alone.
      return Output_ListBusTargets(project, channel, targets, 64) >= 1;
    }
    case kMixerInputBus: return TRUE;
    default: return FALSE;
  }
}

BOOL Output_IsMenuAvailable(QZPROJECT*, const MixerChannel* channel) {
  return channel && channel->GetKind() != kMixerVideoBus ? TRUE : FALSE;
}

// ---- popups ----

int OutputMenu_ShowBusOrMaster(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen,
                               int32_t* assignment) {
  HMENU menu = CreatePopupMenu();
  if (!menu || !channel) return 1;
  MixerChannel* targets[kMaxListed];
  const bool isMaster = channel->GetKind() == kMixerMaster;
  const int buses = isMaster ? 0 : Output_ListBusTargets(project, channel, targets, kMaxListed);
  const int32_t current = assignment ? *assignment : -1;
  UINT checked = 0;
  // Ids run on without a gap from the buses to the ports, so firstPort alone separates them later.
  // With 3 buses listed, FIRST+0 to FIRST+2 are buses, FIRST+3 is port 0 and FIRST+4 is port 1.
  UINT id = CMD_OUTPUT_TARGET_FIRST;
  for (int i = 0; i < buses; ++i, ++id) {
    AppendMenuW(menu, MF_STRING, id, targets[i]->GetName());
    const int32_t number = BusNumberOf(project, targets[i]);
    // Ports match only words of zero or more and buses only negative ones, so one word cannot mark
    // an entry in both groups.
    if (current < 0 && (uint32_t(current) & kMixerRouteToBus) && int32_t(uint32_t(current) & ~kMixerRouteToBus) == number)
      checked = id;
  }
  if (buses) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  const int ports = PortCount(project);
  const UINT firstPort = id;
  // The limit covers buses and ports together: after 8 buses at most 120 ports fit before the id
  // range is used up.
  for (int p = 0; p < ports && int(id - CMD_OUTPUT_TARGET_FIRST) < kMaxListed; ++p, ++id) {
    AppendMenuW(menu, MF_STRING, id, PortName(project, p));
    if (current == p) checked = id;
  }
  // Decided after filling the menu, which is then thrown away if there is nothing to choose. A
  // master with one port has 1 choice and gets no popup; a bus with one port and the master has 2
  // and gets one.
  const int choices = (isMaster ? 0 : (g_enginePrefs.allowBusToBus ? buses : std::min(buses, 1))) + ports;
  if (choices <= 1) {
    DestroyMenu(menu);
    return 1;
  }
  if (checked) CheckMenuRadioItem(menu, CMD_OUTPUT_TARGET_FIRST, CMD_OUTPUT_TARGET_LAST, checked, MF_BYCOMMAND);
  const UINT chosen = MixerMenu_Track(window, menu, screen);
  DestroyMenu(menu);
  // A cancelled menu returns 0, which lies below the first id and ends here with the caller's word
  // untouched.
  if (chosen < CMD_OUTPUT_TARGET_FIRST || chosen >= id) return 1;
  // Bus entries are numbered by list position, so the target array is needed to get back to the
  // bus number. Nothing is changed in the project; the caller has to apply the word.
  if (chosen < firstPort) {
    const int32_t number = BusNumberOf(project, targets[chosen - CMD_OUTPUT_TARGET_FIRST]);
    if (assignment) *assignment = static_cast<int32_t>(kMixerRouteToBus | uint32_t(number));
  } else if (assignment) {
    *assignment = static_cast<int32_t>(chosen - firstPort);
  }
  return 0;
}

int OutputMenu_Show(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen, int32_t* assignment) {
  HMENU menu = CreatePopupMenu();
  if (!menu || !channel) return 1;
  const int32_t current = assignment ? *assignment : -1;
  AppendMenuW(menu, MF_STRING, CMD_OUTPUT_OFF, Mixer_Text(IDS_OUTPUT_OFF));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  MixerChannel* targets[kMaxListed];
  const int buses = Output_ListBusTargets(project, channel, targets, kMaxListed);
  // Off is tested first because kOutputDisabled is negative too and would otherwise be read as a
  // bus word.
  UINT id = CMD_OUTPUT_TARGET_FIRST, checked = current == kOutputDisabled ? CMD_OUTPUT_OFF : 0;
  for (int i = 0; i < buses; ++i, ++id) {
    AppendMenuW(menu, MF_STRING, id, Appended(targets[i]->GetName(), nullptr).c_str());
    if (current < 0 && current != kOutputDisabled &&
        int32_t(uint32_t(current) & ~kMixerRouteToBus) == BusNumberOf(project, targets[i]))
      checked = id;
  }
  if (buses) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  const UINT firstPort = id;
  for (int p = 0; p < PortCount(project) && int(id - CMD_OUTPUT_TARGET_FIRST) < kMaxListed; ++p, ++id) {
    AppendMenuW(menu, MF_STRING, id, PortName(project, p));
    if (current == p) checked = id;
  }
  // Off has an id of its own and is marked through a range of one item, apart from the range that
  // buses and ports share.
  if (checked == CMD_OUTPUT_OFF) CheckMenuRadioItem(menu, CMD_OUTPUT_OFF, CMD_OUTPUT_OFF, CMD_OUTPUT_OFF, MF_BYCOMMAND);
  else if (checked) CheckMenuRadioItem(menu, CMD_OUTPUT_TARGET_FIRST, CMD_OUTPUT_TARGET_LAST, checked, MF_BYCOMMAND);
  const UINT chosen = MixerMenu_Track(window, menu, screen);
  DestroyMenu(menu);
  // Off is answered before the target range is checked, because it does not belong to the bus and
  // port numbering decoded below.
  if (chosen == CMD_OUTPUT_OFF) {
    if (assignment) *assignment = kOutputDisabled;
    return 0;
  }
  if (chosen < CMD_OUTPUT_TARGET_FIRST || chosen >= id) return 1;
  if (assignment)
    *assignment = chosen < firstPort
                      ? static_cast<int32_t>(kMixerRouteToBus |
                                             uint32_t(BusNumberOf(project, targets[chosen - CMD_OUTPUT_TARGET_FIRST])))
                      : static_cast<int32_t>(chosen - firstPort);
  return 0;
}

// The targets are listed before the menu is created, so a channel without any leaves no menu to
// destroy.
int OutputMenu_ShowFxSend(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen, int32_t* assignment) {
  MixerChannel* targets[kMaxListed];
  const int buses = Output_ListBusTargets(project, channel, targets, kMaxListed);
  if (buses < 1) return 1;
  HMENU menu = CreatePopupMenu();
  if (!menu) return 1;
  for (int i = 0; i < buses; ++i) {
    // The id carries the bus number itself and not the list position, so the choice is decoded by
    // subtraction alone. Bus 3 becomes FIRST+3 and comes back as the plain word 3, without the
    // route flag, even if bus 2 was not listed.
    const UINT id = CMD_OUTPUT_TARGET_FIRST + UINT(BusNumberOf(project, targets[i]));
    AppendMenuW(menu, MF_STRING, id, targets[i]->GetName());
  }
  if (assignment && *assignment >= 0)
    CheckMenuRadioItem(menu, CMD_OUTPUT_TARGET_FIRST, CMD_OUTPUT_TARGET_LAST, CMD_OUTPUT_TARGET_FIRST + UINT(*assignment),
                       MF_BYCOMMAND);
  const UINT chosen = MixerMenu_Track(window, menu, screen);
  DestroyMenu(menu);
  if (chosen < CMD_OUTPUT_TARGET_FIRST || chosen > CMD_OUTPUT_TARGET_LAST) return 1;
  if (assignment) *assignment = static_cast<int32_t>(chosen - CMD_OUTPUT_TARGET_FIRST);
  return 0;
}

int OutputMenu_ShowPortList(QZPROJECT* project, MixerChannel*, HWND window, POINT screen, int32_t* assignment) {
  // Offers ports only, with the id offset equal to the port number, so port 5 is FIRST+5 and the
  // returned word is 5. A single port is no choice and opens nothing.
  const int ports = PortCount(project);
  if (ports <= 1) return 1;
  HMENU menu = CreatePopupMenu();
  if (!menu) return 1;
  for (int p = 0; p < ports && p < kMaxListed; ++p) AppendMenuW(menu, MF_STRING, CMD_OUTPUT_TARGET_FIRST + p, PortName(project, p));
  if (assignment && *assignment >= 0 && *assignment < ports)
    CheckMenuRadioItem(menu, CMD_OUTPUT_TARGET_FIRST, CMD_OUTPUT_TARGET_LAST, CMD_OUTPUT_TARGET_FIRST + UINT(*assignment),
                       MF_BYCOMMAND);
  const UINT chosen = MixerMenu_Track(window, menu, screen);
  DestroyMenu(menu);
  if (chosen < CMD_OUTPUT_TARGET_FIRST || int(chosen - CMD_OUTPUT_TARGET_FIRST) >= ports) return 1;
  if (assignment) *assignment = static_cast<int32_t>(chosen - CMD_OUTPUT_TARGET_FIRST);
  return 0;
}

HMENU ChannelOutputMenu_CreateSurround(QZPROJECT* project, MixerChannel* master, uint32_t mask) {
  // The record format is needed to decide which ports to gray, so failing to read it means no
  // menu, just as a single port or an excluded driver model does.
  const int ports = PortCount(project);
  WAVEFORMATEX format{};
  if (!master || ports <= 1 || !DriverModelAllowsSurroundMenu() || Project_GetRecordFileFormat(project, &format) < 0)
    return nullptr;
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  // The number of pairs touched by the mask sets the layout. Mask 0x3 selects one pair and gives a
  // flat port list, while 0x33 selects front and rear and gives a submenu for each.
  int selected = 0;
  for (uint32_t pair : kPairMasks)
    if (mask & pair) ++selected;
  for (int i = 0; i < 3; ++i) {
    const uint32_t pair = kPairMasks[i];
    if (!(mask & pair)) continue;
    wchar_t label[128];
    if (i == 0) lstrcpynW(label, Mixer_Text(IDS_OUTPUT_SURROUND_FRONT), 128);
    else if (i == 1) lstrcpynW(label, Mixer_Text(IDS_OUTPUT_SURROUND_REAR), 128);
    else QzPrintF(label, Mixer_Text(IDS_OUTPUT_SURROUND_JOINED), Mixer_Text(IDS_CENTRE), Mixer_Text(IDS_LFE));
    HMENU target = selected > 1 ? CreatePopupMenu() : menu;
    if (!target) continue;
    if (selected <= 1) {
      // In the flat layout the pair's name is a grayed heading with id 0, which cannot be chosen.
      AppendMenuW(menu, MF_STRING | MF_GRAYED, 0, label);
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    }
    const int32_t current = Project_GetMasterOutputForChannels(project, pair);
    // The pair index is packed into the id, counted over all three pairs even when the mask skips
    // some. With 4 ports, port 2 of the rear pair is 1*4+2, so FIRST+6.
    const UINT base = CMD_OUTPUT_TARGET_FIRST + UINT(i * ports);
    for (int p = 0; p < ports && int(base - CMD_OUTPUT_TARGET_FIRST) + p < kMaxListed; ++p)
      AppendMenuW(target, PortItemFlags(project, p, format), base + UINT(p), PortName(project, p));
    if (current >= 0 && current < ports) CheckMenuRadioItem(target, base, base + UINT(ports) - 1, base + UINT(current), MF_BYCOMMAND);
    // Once attached, the submenu belongs to the parent menu and is destroyed with it, so callers
    // destroy only the menu returned.
    if (selected > 1) AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(target), label);
  }
  return menu;
}

// Applies the choice at once, so there is no routing word to return. A cancelled menu gives
// command 0, which Apply answers with S_FALSE, and the result is then 1. Build and Apply must see
// the same mask and port count, or the id decodes to another pair or port.
int OutputMenu_ShowMasterSurround(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen, uint32_t mask) {
  HMENU menu = ChannelOutputMenu_CreateSurround(project, channel, mask);
  if (!menu) return 1;
  const UINT chosen = MixerMenu_Track(window, menu, screen);
  DestroyMenu(menu);
  return ChannelOutputMenu_Apply(project, channel, chosen, mask) == S_OK ? 0 : 1;
}

// The surround master ignores the assignment and uses the mask; all other branches do the reverse.
// Kinds without a popup here, soft synths among them, answer 1.
int Bus_ShowOutputMenu(QZPROJECT* project, MixerChannel* channel, HWND window, int x, int y, int32_t* assignment,
                       uint32_t mask) {
  if (!project || !channel) return 1;
  const POINT screen = MixerMenu_ScreenPoint(window, x, y);
  switch (channel->GetKind()) {
    case kMixerMaster:
      if (Project_GetMasterBusMode(project) == kMasterModeSurround)
        return OutputMenu_ShowMasterSurround(project, channel, window, screen, mask);
      return OutputMenu_ShowBusOrMaster(project, channel, window, screen, assignment);
    case kMixerBus: return OutputMenu_ShowBusOrMaster(project, channel, window, screen, assignment);
    case kMixerFxSend: return OutputMenu_ShowFxSend(project, channel, window, screen, assignment);
    case kMixerVideoBus: return OutputMenu_ShowPortList(project, channel, window, screen, assignment);
    case kMixerInputBus: return OutputMenu_Show(project, channel, window, screen, assignment);
    default: return 1;
  }
}

// ---- the embedded submenu ----

HMENU ChannelOutputMenu_Create(QZPROJECT* project, MixerChannel* channel, uint32_t mask) {
  // Unlike the popups, this reads the current routing from the project and gives buses and ports
  // separate id ranges. Apply can then decode a command later from its id alone, without the list
  // of targets.
  if (!project || !channel) return nullptr;
  if (channel->GetKind() == kMixerMaster && Project_GetMasterBusMode(project) == kMasterModeSurround)
    return ChannelOutputMenu_CreateSurround(project, channel, mask);
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  const int32_t current = Project_GetBusOutputAssignment(project, channel);
  if (channel->GetKind() == kMixerInputBus) {
    AppendMenuW(menu, MF_STRING | (current == kOutputDisabled ? MF_CHECKED : 0), CMD_OUTPUT_OFF, Mixer_Text(IDS_OUTPUT_OFF));
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  }
  int added = 0;
  if (channel->GetKind() != kMixerMaster) {
    MixerChannel* targets[kMaxListed];
    const int buses = Output_ListBusTargets(project, channel, targets, kMaxListed);
    const bool plain = channel->GetKind() == kMixerFxSend || channel->GetKind() == kMixerSoftSynth;
    for (int i = 0; i < buses; ++i) {
      const int32_t number = BusNumberOf(project, targets[i]);
      const UINT id = CMD_OUTPUT_BUS_FIRST + UINT(number);
      AppendMenuW(menu, MF_STRING, id, targets[i]->GetName());
      // Sends and synths compare the plain bus number. For the rest the word must be negative and
      // not off before the flag is stripped, since off is negative as well.
      const bool isCurrent = plain ? current == number
                                   : (current < 0 && current != kOutputDisabled &&
                                      int32_t(uint32_t(current) & ~kMixerRouteToBus) == number);
      if (isCurrent) CheckMenuRadioItem(menu, CMD_OUTPUT_BUS_FIRST, CMD_OUTPUT_BUS_LAST, id, MF_BYCOMMAND);
      ++added;
    }
    if (added) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  }
  if (channel->GetKind() != kMixerFxSend && channel->GetKind() != kMixerSoftSynth) {
    WAVEFORMATEX format{};
    // If the record format cannot be read, the ports are left out and the menu may hold only buses
    // or Off.
    if (Project_GetRecordFileFormat(project, &format) >= 0)
      for (int p = 0; p < PortCount(project) && p < kMaxListed; ++p) {
        AppendMenuW(menu, PortItemFlags(project, p, format), CMD_OUTPUT_TARGET_FIRST + UINT(p), PortName(project, p));
        if (current == p)
          CheckMenuRadioItem(menu, CMD_OUTPUT_TARGET_FIRST, CMD_OUTPUT_TARGET_LAST, CMD_OUTPUT_TARGET_FIRST + UINT(p),
                             MF_BYCOMMAND);
        ++added;
      }
  }
  // An empty popup is destroyed here, so the caller gets either a menu with items, which it then
  // owns, or null.
  if (GetMenuItemCount(menu) == 0) {
    DestroyMenu(menu);
    return nullptr;
  }
  return menu;
}

// Decodes an id made by either Create function and sets the routing. S_FALSE covers foreign ids
// and choices already in force, which return before the project is touched.
HRESULT ChannelOutputMenu_Apply(QZPROJECT* project, MixerChannel* channel, UINT command, uint32_t mask) {
  if (!project || !channel) return E_POINTER;
  const int32_t kind = channel->GetKind();
  const int32_t index = channel->GetIndex();
  if (kind == kMixerMaster && Project_GetMasterBusMode(project) == kMasterModeSurround) {
    const int ports = PortCount(project);
    // The port count is a divisor below, so zero has to be turned away first.
    if (ports <= 0 || command < CMD_OUTPUT_TARGET_FIRST || command > CMD_OUTPUT_TARGET_LAST) return S_FALSE;
    // Reverses the packing of CreateSurround: with 4 ports, offset 6 gives 6/4 = 1, the rear pair,
    // and 6%4 = 2, port 2.
    const int pair = int(command - CMD_OUTPUT_TARGET_FIRST) / ports, port = int(command - CMD_OUTPUT_TARGET_FIRST) % ports;
    // The bound comes before the table lookup: with 4 ports, offset 13 gives pair 3, which does
    // not exist. The mask then refuses pairs the menu did not offer.
    if (pair > 2 || !(mask & kPairMasks[pair])) return S_FALSE;
    if (Project_GetMasterOutputForChannels(project, kPairMasks[pair]) == port) return S_FALSE;
    return Project_SetBusOutput(project, index, uint32_t(port), kind, kPairMasks[pair], TRUE) >= 0 ? S_OK : E_FAIL;
  }
  int32_t target = 0;
  if (command == CMD_OUTPUT_OFF && kind == kMixerInputBus) {
    target = kOutputDisabled;
  } else if (command >= CMD_OUTPUT_BUS_FIRST && command <= CMD_OUTPUT_BUS_LAST) {
    const int32_t number = int32_t(command - CMD_OUTPUT_BUS_FIRST);
    // The two word formats part here: bus command offset 2 is stored as plain 2 for a send or
    // synth, and as the route flag with 2 for other kinds.
    target = kind == kMixerFxSend || kind == kMixerSoftSynth ? number : int32_t(kMixerRouteToBus | uint32_t(number));
  } else if (command >= CMD_OUTPUT_TARGET_FIRST && command <= CMD_OUTPUT_TARGET_LAST) {
    target = int32_t(command - CMD_OUTPUT_TARGET_FIRST);
    // The id range is wider than the list of ports, so an id beyond the present port count is
    // refused.
    if (target >= PortCount(project)) return S_FALSE;
  } else {
    return S_FALSE;
  }
  if (Project_GetBusOutputAssignment(project, channel) == target) return S_FALSE;
  const HRESULT hr = Project_SetBusOutput(project, index, uint32_t(target), kind, kind == kMixerMaster ? 3 : 3, TRUE);
  // Every success code becomes S_OK, so that S_FALSE keeps its one meaning of nothing changed.
  return FAILED(hr) ? hr : S_OK;
}

// ---- the input port of a bus ----

int InputPortMenu_ShowForBus(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen);

// ---- names ----

int Output_GetPlugInChainName(QZPROJECT*, const MixerChannel* channel, wchar_t* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (!channel) return 0;
  // A name the user gave is the send's whatever its chain holds.
  if (channel->HasUserName()) {
    lstrcpynW(buffer, channel->GetName(), size);
    return lstrlenW(buffer);
  }
  // A channel without a graph, or one whose filters cannot be listed, ends up with no names and
  // falls back to its own name.
  auto* graph = static_cast<CQzAudioGraph*>(channel->GetFxChain());
  std::vector<std::wstring> names;
  if (graph) {
    CQzAudioFilterEnum* filters = nullptr;
    if (SUCCEEDED(graph->EnumFilters(&filters)) && filters) {
      IQzAudioFilter* filter = nullptr;
      ULONG fetched = 0;
      while (filters->Next(1, &filter, &fetched) == S_OK && filter) {
        CLSID id{};
        // Position filters and plug-ins not found by class id are passed over, so they are missing
        // from the shown counts too.
        if (!filter->IsPositionFilter() && SUCCEEDED(filter->GetClassId(&id)))
          if (const QZPLUGINNODE* node = QzPlugIn_FindNode(id)) {
            names.push_back(FxName_StripMakerPrefix(node->name, nullptr));
          }
        // Each filter is released before the next is fetched, and the pointer is cleared so that
        // the loop condition cannot see a stale one.
        filter->Release();
        filter = nullptr;
      }
      filters->Release();
    }
  }
  if (names.empty()) {
    lstrcpynW(buffer, channel->GetName(), size);
    return lstrlenW(buffer);
  }
  std::wstring text;
  // Joins the names with plus signs and replaces those that do not fit by their number. For
  // Chorus, Reverb, Delay and size 20, the first test is 0+6+6 = 12, so "Chorus + " is kept; the
  // second is 9+6+6 = 21, so the text ends as "Chorus + (2)".
  for (size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    wchar_t count[32];
    if (!last) {
      QzPrintF(count, L" + (%d)", static_cast<int>(names.size() - i - 1));
      // Room for the count is reserved before a name is accepted, so after an accepted name the
      // closing "(n)" still fits.
      if (text.size() + names[i].size() + lstrlenW(count) >= size_t(size)) {
        QzPrintF(count, L"(%d)", static_cast<int>(names.size() - i));
        text += count;
        break;
      }
      text += names[i] + L" + ";
    } else if (text.size() + names[i].size() < size_t(size)) {
      text += names[i];
    } else {
      text += L"(1)";
    }
  }
  lstrcpynW(buffer, text.c_str(), size);
  return lstrlenW(buffer);
}

// Only FX sends are named after their plug-ins; the rest show the stored name, cut to the buffer.
int Output_GetDisplayName(QZPROJECT* project, const MixerChannel* channel, wchar_t* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (!channel) return 0;
  if (channel->GetKind() == kMixerFxSend) return Output_GetPlugInChainName(project, channel, buffer, size);
  lstrcpynW(buffer, channel->GetName(), size);
  return lstrlenW(buffer);
}

// Decodes the word by the channel's kind. Number 0 is fetched as the master and not looked up
// among the buses, and a target that no longer exists leaves the text empty with length 0.
int Output_GetTargetText(QZPROJECT* project, const MixerChannel* channel, wchar_t* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (!channel || !project) return 0;
  const int32_t word = Project_GetBusOutputAssignment(project, channel);
  const int32_t kind = channel->GetKind();
  if (kind == kMixerFxSend || kind == kMixerSoftSynth) {
    MixerChannel* target = word == 0 ? Project_GetMasterBus(project) : Project_GetBusByKind(project, kMixerBus, word);
    if (target) lstrcpynW(buffer, target->GetName(), size);
  } else if (word == kOutputDisabled) {
    // Has to come before the sign tests, because off would otherwise be taken for a bus number.
    lstrcpynW(buffer, Mixer_Text(IDS_OUTPUT_OFF), size);
  } else if (word >= 0) {
    lstrcpynW(buffer, PortName(project, word), size);
  } else {
    const int32_t number = int32_t(uint32_t(word) & ~kMixerRouteToBus);
    MixerChannel* target = number == 0 ? Project_GetMasterBus(project) : Project_GetBusByKind(project, kMixerBus, number);
    if (target) lstrcpynW(buffer, target->GetName(), size);
  }
  return lstrlenW(buffer);
}

HRESULT Bus_Rename(QZPROJECT* project, MixerChannel* channel, HWND window, const RECT* editRect, const wchar_t* newName,
                   wchar_t* out, int size, BOOL edit) {
  if (!project || !channel) return E_POINTER;
  wchar_t text[kRenameLimit + 1];
  Output_GetDisplayName(project, channel, text, ARRAYSIZE(text));
  wchar_t before[kRenameLimit + 1];
  // The comparison starts from the displayed name, so confirming an FX send's plug-in list
  // unedited does not turn it into a user name.
  lstrcpynW(before, text, ARRAYSIZE(before));
  if (edit) {
    if (!window || !editRect) return E_INVALIDARG;
    QZEDITTEXTINPLACE editor{text, kRenameLimit, nullptr, 0, FALSE};
    int reason = 0;
    const HRESULT hr = QzHidingDialog_EditTextInPlace(window, *editRect, &editor, &reason);
    if (FAILED(hr)) return hr;
  } else if (newName) {
    lstrcpynW(text, newName, ARRAYSIZE(text));
  }
  // Both texts are cut to 100 characters, so a new name that differs only beyond that counts as
  // unchanged. With neither an edit nor a new name, the call ends here too.
  if (lstrcmpW(text, before) == 0) return S_FALSE;
  const int32_t kind = channel->GetKind();
  int32_t op = 0;
  // The channel index is added to the base, giving each channel its own operation: bus 3 is 199+3
  // = 202 and input bus 1 is 417+1 = 418. Kinds not listed keep 0 and are renamed without an undo
  // step.
  if (kind == kMixerMaster || kind == kMixerBus) op = kUndoOpRenameBus + channel->GetIndex();
  else if (kind == kMixerFxSend) op = kUndoOpRenameFxSend + channel->GetIndex();
  else if (kind == kMixerInputBus) op = kUndoOpRenameInputBus + channel->GetIndex();
  // If the undo step cannot be opened, the rename still goes ahead and the later undo calls are
  // skipped.
  const bool step = op && kind != kMixerSoftSynth && UndoBegin(project, op, nullptr) == S_OK;
  // The bus must be recorded before SetName, while it still holds the old name.
  if (step) UndoRecordMixerBus(project, kind, channel->GetIndex(), kUndoMixerBusWhole);
  const HRESULT hr = channel->SetName(text);
  // Copies the name as the channel now holds it, which may differ from the text asked for if
  // SetName failed.
  if (out && size > 0) lstrcpynW(out, channel->GetName(), size);
  Project_SetChanged(project, QZCHANGE_NAMES);
  if (step) {
    // Only a successful rename marks the project modified, but the opened step is closed in either
    // case.
    if (SUCCEEDED(hr)) UndoMarkModified(project);
    UndoEnd(project, FALSE);
  }
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskChannelName, channel);
  return FAILED(hr) ? hr : S_OK;
}

// ---- pictures ----

int Routing_BusToImageIndex(int n) { return n > 0 ? n - 1 : 26; }

void Output_GetButtonGlyph(QZPROJECT* project, const MixerChannel* channel, wchar_t* buffer, int size) {
  if (!buffer || size <= 0) return;
  buffer[0] = 0;
  if (!channel || !project) return;
  const int32_t word = Project_GetBusOutputAssignment(project, channel);
  const int32_t kind = channel->GetKind();
  int32_t bus = -1;
  // Sends and synths hold the bus number directly; for other kinds it is taken from a negative
  // word. A bus of -1 means the word is a port.
  if (kind == kMixerFxSend || kind == kMixerSoftSynth) bus = word;
  else if (word < 0 && word != kOutputDisabled) bus = int32_t(uint32_t(word) & ~kMixerRouteToBus);
  if (word == kOutputDisabled && kind != kMixerFxSend) lstrcpynW(buffer, L"-", size);
  else if (bus == 0) lstrcpynW(buffer, L"M", size);
  else if (bus > 0) QzCchPrintF(buffer, size, 0, L"%c", wchar_t(L'A' + (bus - 1) % 26));
  else QzCchPrintF(buffer, size, 0, L"%d", word + 1);
}

void Bus_DrawIcon(HDC dc, POINT at, const MixerChannel* channel) {
  if (!dc || !channel) return;
  const int32_t kind = channel->GetKind();
  if (kind == kMixerVideoBus) return;
  wchar_t glyph[8] = {};
  switch (kind) {
    case kMixerMaster: lstrcpynW(glyph, L"M", 8); break;
    // Adding 26 before the remainder keeps it from going negative: index 1 gives A, and index 0
    // gives 25, so Z.
    case kMixerBus: QzCchPrintF(glyph, 8, 0, L"%c", wchar_t(L'A' + (channel->GetIndex() - 1 + 26) % 26)); break;
    case kMixerFxSend: QzCchPrintF(glyph, 8, 0, L"%d", channel->GetIndex() + 1); break;
    default: QzCchPrintF(glyph, 8, 0, L"%d", channel->GetIndex()); break;
  }
  RECT box = {at.x, at.y, at.x + 16, at.y + 16};
  FillRect(dc, &box, Skin_GetBrush(QZSKINCOLOR_SHADOW));
  // The old text colour, font and background mode are kept and put back after drawing, because the
  // device context belongs to the caller.
  const COLORREF old = SetTextColor(dc, RGB(255, 255, 255));
  HGDIOBJ font = SelectObject(dc, QzGetUIFont(104));
  const int mode = SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, glyph, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SetBkMode(dc, mode);
  SelectObject(dc, font);
  SetTextColor(dc, old);
}

// Looks up the channel's on-screen component of the asked kind and reads its automation state. No
// component, a null channel or another control kind answers FALSE.
BOOL Bus_IsControlAutomated(const MixerChannel* channel, int32_t controlKind) {
  if (!channel) return FALSE;
  if (controlKind == kContextMixerStrip) {
    const ChannelComponentFindArgs find{nullptr, const_cast<MixerChannel*>(channel), kContextMixerStrip, FALSE};
    auto* strip = dynamic_cast<MixerStrip*>(Channel_FindComponent(&find));
    return strip && strip->automationMode ? TRUE : FALSE;
  }
  if (controlKind == kContextBusTrack) {
    const ChannelComponentFindArgs find{nullptr, const_cast<MixerChannel*>(channel), kContextBusTrack, FALSE};
    // This cast is not checked at run time, unlike the one for the strip, so it relies on the
    // lookup returning a bus row for this kind.
    auto* row = static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
    return row && row->showAutomationControls ? TRUE : FALSE;
  }
  return FALSE;
}
