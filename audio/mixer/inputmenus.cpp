/*
 * Builds the input menu of a channel and the sub-bus menu of a soft synth, and turns a chosen
 * input id back into a port and a channel mode. CurrentId encodes the present input with the same
 * arithmetic BusInputMenu_Create uses for its items, which lets the menu check the right one and
 * BusInputMenu_Apply recognise a repeated choice. InputPortMenu_ShowForBus runs the whole round:
 * create, track, destroy, apply.
 */
#include "audio/mixer/inputmenus.h"

#include <algorithm>

#include "audio/mixer/mixertexts.h"
#include "kernel/text/qzprintf.h"
#include "audio/mixer/outputrouting.h"
#include "kernel/mixer/qzmixerports.h"
#include "kernel/vocabulary/commandids.h"
#include "model/edit/buses.h"
#include "model/mixer/audioproperties.h"

namespace {

constexpr int kPortsBeforeSubmenus = 2;
// Channel modes of a bus input.
constexpr int32_t kInputLeft = 1, kInputRight = 2, kInputStereo = 3;
// Written with mode 0 to switch the input off; when read back, any negative port counts as no
// input.
constexpr int32_t kNoInput = -2;
constexpr int kMaxStereoPorts = CMD_BUS_INPUT_STEREO_LAST - CMD_BUS_INPUT_STEREO_FIRST + 1;
// The sub-bus menu: one id per output below the range's last, and only while
// another soft synth could still be made.
constexpr int32_t kMaxSubBuses = CMD_MIXER_SUBBUS_LAST - CMD_MIXER_SUBBUS_FIRST;
constexpr int32_t kMaxSoftSynths = 32;

const wchar_t* InputMenusPortName(QZPROJECT* project, int n) {
  MixerChannel* port = Project_GetInputPort(project, n);
  return port ? port->GetName() : L"";
}

// The current choice's id.
UINT CurrentId(const MixerChannel* channel) {
  // Each port owns two mono ids, left even and right odd: port 3 right gives
  // CMD_BUS_INPUT_MONO_FIRST + 7. BusInputMenu_Apply undoes this with 7 / 2 = 3 and the remainder
  // 1 for right, so change both together.
  int32_t port = kNoInput, mode = 0;
  if (!channel || FAILED(channel->GetInputPort(&port, &mode)) || port < 0) return CMD_BUS_INPUT_NONE;
  if (mode == kInputLeft) return CMD_BUS_INPUT_MONO_FIRST + UINT(2 * port);
  if (mode == kInputRight) return CMD_BUS_INPUT_MONO_FIRST + UINT(2 * port + 1);
  return CMD_BUS_INPUT_STEREO_FIRST + UINT(port);
}

}  // namespace

HMENU BusInputMenu_Create(QZPROJECT* project, MixerChannel* channel, HMENU parent) {
  const int ports = Project_GetInputPortCount(project);
  if (!channel || ports <= 0) return nullptr;
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  const UINT current = CurrentId(channel);
  AppendMenuW(menu, MF_STRING, CMD_BUS_INPUT_NONE, Mixer_Text(IDS_INPUT_OFF));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  const bool split = ports > kPortsBeforeSubmenus;
  // Up to two ports, stereo and mono are the menu itself, so the loop below lists each port as
  // stereo, L, R in turn.
  HMENU stereo = split ? CreatePopupMenu() : menu;
  HMENU mono = split ? CreatePopupMenu() : menu;
  if (!stereo || !mono) {
    DestroyMenu(menu);
    return nullptr;
  }
  // The second limit keeps the stereo ids from running past CMD_BUS_INPUT_STEREO_LAST.
  for (int p = 0; p < ports && p < kMaxStereoPorts; ++p) {
    AppendMenuW(stereo, MF_STRING, CMD_BUS_INPUT_STEREO_FIRST + UINT(p), InputMenusPortName(project, p));
    wchar_t text[260];
    QzPrintF(text, L"%s %s", InputMenusPortName(project, p), L"L");
    AppendMenuW(mono, MF_STRING, CMD_BUS_INPUT_MONO_FIRST + UINT(2 * p), text);
    QzPrintF(text, L"%s %s", InputMenusPortName(project, p), L"R");
    AppendMenuW(mono, MF_STRING, CMD_BUS_INPUT_MONO_FIRST + UINT(2 * p + 1), text);
  }
  if (split) {
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(stereo), Mixer_Text(IDS_MENU_STEREO));
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(mono), Mixer_Text(IDS_MENU_MONO));
  }
  CheckMenuRadioItem(menu, CMD_BUS_INPUT_NONE, CMD_BUS_INPUT_MONO_LAST, current, MF_BYCOMMAND);
  if (split) {
    CheckMenuRadioItem(stereo, CMD_BUS_INPUT_NONE, CMD_BUS_INPUT_MONO_LAST, current, MF_BYCOMMAND);
    CheckMenuRadioItem(mono, CMD_BUS_INPUT_NONE, CMD_BUS_INPUT_MONO_LAST, current, MF_BYCOMMAND);
  }
  // Once appended, the submenu belongs to the parent and is destroyed with it. Null is also the
  // answer on failure, so a caller with a parent can't tell the two apart.
  if (!parent) return menu;
  AppendMenuW(parent, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), Mixer_Text(IDS_MENU_INPUT));
  return nullptr;
}

HMENU BusInputMenu_CreatePopup(QZPROJECT* project, MixerChannel* channel) {
  return BusInputMenu_Create(project, channel, nullptr);
}

HRESULT BusInputMenu_Apply(QZPROJECT* project, MixerChannel* channel, UINT command) {
  if (!project || !channel) return E_POINTER;
  int32_t port = kNoInput, mode = 0;
  if (command == CMD_BUS_INPUT_NONE) {
    port = kNoInput;
  } else if (command >= CMD_BUS_INPUT_STEREO_FIRST && command <= CMD_BUS_INPUT_STEREO_LAST) {
    port = int32_t(command - CMD_BUS_INPUT_STEREO_FIRST);
    mode = kInputStereo;
  } else if (command >= CMD_BUS_INPUT_MONO_FIRST && command <= CMD_BUS_INPUT_MONO_LAST) {
    port = int32_t(command - CMD_BUS_INPUT_MONO_FIRST) / 2;
    mode = (command - CMD_BUS_INPUT_MONO_FIRST) % 2 ? kInputRight : kInputLeft;
  } else {
    return S_FALSE;
  }
  // The port count may be lower than the id suggests. Input off passes this test because -2 is
  // below any count.
  if (port >= Project_GetInputPortCount(project)) return S_FALSE;
  if (CurrentId(channel) == command) return S_FALSE;
  const HRESULT hr = Project_SetBusInputPort(project, channel->GetIndex(), port, channel->GetKind(), mode, TRUE);
  // Other success codes are folded into S_FALSE, so S_OK means a real change.
  return FAILED(hr) ? hr : (hr == S_OK ? S_OK : S_FALSE);
}

// Answers 0 when the input changed and 1 for everything else, including no menu and a failed
// change.
int InputPortMenu_ShowForBus(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen) {
  HMENU menu = BusInputMenu_CreatePopup(project, channel);
  if (!menu) return 1;
  const UINT chosen = MixerMenu_Track(window, menu, screen);
  DestroyMenu(menu);
  return BusInputMenu_Apply(project, channel, chosen) == S_OK ? 0 : 1;
}

HMENU SoftSynthSubBusMenu_Create(QZPROJECT* project, MixerChannel* channel, wchar_t* title, int size, BOOL withTitle) {
  // Cleared before the first test, so every null answer leaves an empty title.
  if (title && size > 0) title[0] = 0;
  if (!project || !channel || channel->GetKind() != kMixerSoftSynth) return nullptr;
  if (Project_GetSoftSynthCount(project) >= kMaxSoftSynths) return nullptr;
  IUnknown* plugIn = channel->GetSoftSynthPlugin();
  IQzSoftSynthOutputs* outputs = nullptr;
  if (!plugIn || FAILED(plugIn->QueryInterface(IID_IQzSoftSynthOutputs, reinterpret_cast<void**>(&outputs))) || !outputs)
    return nullptr;
  const int32_t count = std::min<int32_t>(outputs->GetOutputCount(), kMaxSubBuses);
  // A null menu skips the loop but still reaches the Release below.
  HMENU menu = count > 1 ? CreatePopupMenu() : nullptr;
  int routed = 0;
  for (int32_t n = 0; menu && n < count; ++n) {
    QZPORTDESCRIPTION description{};
    // A failing output ends the list; the items added before it stay.
    if (outputs->GetOutputDescription(n, &description) != S_OK) {
      PortDescription_Free(&description);
      break;
    }
    const bool hasBus = (description.flags & kPortDescRouted) != 0;
    routed += hasBus ? 1 : 0;
    wchar_t text[260];
    QzCchPrintF(text, 260, 0, Mixer_Text(hasBus ? IDS_REMOVE_SUB_BUS : IDS_INSERT_SUB_BUS),
                description.name ? description.name : L"");
    // Only after the text is formatted, since the name belongs to the description.
    PortDescription_Free(&description);
    AppendMenuW(menu, MF_STRING, CMD_MIXER_SUBBUS_FIRST + UINT(n), text);
  }
  outputs->Release();
  if (!menu) return nullptr;
  // Counted before the separator goes in, so it equals the outputs listed. With 4 listed and 4
  // routed, insert all is gray; with none routed, remove all is.
  const int items = GetMenuItemCount(menu);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | (routed == items ? MF_GRAYED : 0), CMD_MIXER_SUBBUS_INSERT_ALL,
              Mixer_Text(IDS_INSERT_ALL_SUB_BUSES));
  AppendMenuW(menu, MF_STRING | (routed == 0 ? MF_GRAYED : 0), CMD_MIXER_SUBBUS_REMOVE_ALL,
              Mixer_Text(IDS_REMOVE_ALL_SUB_BUSES));
  if (withTitle && title && size > 0) {
    wchar_t name[128];
    Output_GetDisplayName(project, channel, name, 128);
    QzCchPrintF(title, size, 0, Mixer_Text(IDS_SUB_BUS_MENU_TITLE), name);
  }
  return menu;
}
