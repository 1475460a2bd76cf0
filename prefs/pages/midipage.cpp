#include "prefs/pages/midipage.h"

#include <commctrl.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "audio/hostmixer.h"
#include "audio/hostmixermidiports.h"
#include "audio/transportsync.h"
#include "framework/appprefs.h"
#include "kernel/midi/qzmidiports.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/refreshflags.h"
#include "midi/devices/deviceeditor.h"
#include "midi/devices/devicefilecommands.h"
#include "midi/devices/devicefilerequest.h"
#include "midi/devices/devicemanager.h"
#include "model/core/project.h"
#include "prefs/pages/midiportnumbers.h"
#include "prefs/pages/pagecontrols.h"
#include "prefs/pages/prefsids.h"
#include "prefs/pages/prefspage.h"
#include "ui/renameinplace.h"

namespace {

constexpr int kColumns = 3;
constexpr int kTextChars = 260;

// A listed port: its name and its number among the ports of the driver type.
using Port = MidiPortNumber;

std::vector<Port> PortsOf(BOOL output, int32_t driverType) { return MidiPortNumbers_List(output != FALSE, driverType); }

// The thru source (an input's name) of each output port of the driver type,
// by its number; empty for none. Edited on the page, handed to the host at OK.
std::vector<std::wstring> g_thru;
bool g_thruChanged = false;

// The port devices as the page found them. A template loaded here gives a
// port's device another file at once; cancelling the sheet puts back each
// device whose file changed (edits saved to a device's own file stay).
std::vector<MidiPatchDevice> g_devices;
// The inputs' own names as the page found them (by port name), put back too.
std::vector<std::pair<std::wstring, std::wstring>> g_inputNames;

// An input's own name (its alias), empty when it has none.
std::wstring InputNameOf(const std::wstring& port) {
  const MidiPortSettings* s = MidiPorts_FindSettings(FALSE, port.c_str());
  return s ? s->displayName : std::wstring();
}

void KeepDevices(int32_t driverType) {
  g_devices.clear();
  g_inputNames.clear();
  try {
    for (int32_t i = 0; i < MIDIDeviceManager_GetDeviceCount(); ++i)
      if (const MidiPatchDevice* d = MIDIDeviceManager_GetDevice(i); d->IsPort()) g_devices.push_back(*d);
    for (const MidiPortNumber& input : MidiPortNumbers_List(false, driverType))
      g_inputNames.emplace_back(input.name, InputNameOf(input.name));
  } catch (const std::bad_alloc&) {
    g_devices.clear();
    g_inputNames.clear();
  }
}

void PutBackDevices() {
  for (const MidiPatchDevice& kept : g_devices) {
    MidiPatchDevice* device = MIDIDeviceManager_FindPortDevice(kept.PortName().c_str());
    if (!device || (device->FilePath() == kept.FilePath() && device->Name() == kept.Name() &&
                    device->DisplayName() == kept.DisplayName() &&
                    device->AttachedPortName() == kept.AttachedPortName()))
      continue;
    try {
      *device = kept;
    } catch (const std::bad_alloc&) {
    }
  }
  for (const auto& [port, name] : g_inputNames) MidiPorts_SetDisplayName(FALSE, port.c_str(), name.c_str());
  g_devices.clear();
  g_inputNames.clear();
}

// What a control surface that claimed a port left on it: its use bits (bit 0
// or 3: the page leaves the port alone; bit 2: a named device holds it) and
// the name of what holds it. A port the host does not list is nobody's.
constexpr uint32_t kUseReserved = 0x9, kUseHeldByName = 0x4, kUseFirstBit = 0x1;
struct PortUse {
  uint32_t bits = 0;
  std::wstring holder;
  bool Reserved() const { return (bits & kUseReserved) != 0; }
};

PortUse UseOf(bool output, const std::wstring& name) {
  PortUse use;
  IQzMidiPort* port = output ? HostMixer_FindMIDIOutPortByName(name.c_str()) : HostMixer_FindMIDIInPortByName(name.c_str());
  IQzMidiPortUse* bits = nullptr;
  if (!port || FAILED(port->QueryInterface(IID_IQzMidiPortUse, reinterpret_cast<void**>(&bits)))) return use;
  use.bits = bits->GetUseBits();
  for (int32_t which : {kMidiPortLabel, kMidiPortSecondName, kMidiPortFirstName}) {
    wchar_t text[kTextChars] = {};
    if (SUCCEEDED(bits->GetText(which, text, kTextChars)) && text[0]) {
      use.holder = text;
      break;
    }
  }
  bits->Release();
  return use;
}

uint8_t* MidiPageFlagsOf(AppPrefs& w, bool output) { return output ? w.engine.midiOutEnabled : w.engine.midiInEnabled; }

void Load(UINT id, wchar_t* text) { PageControls_LoadText(id, text, kTextChars); }

// The thru column: enabled ports route automatically or not at all, others are inactive.
void ThruText(const AppPrefs& w, bool enabled, wchar_t* text) {
  Load(!enabled ? IDS_MIDI_INACTIVE : w.routeMidiInputAutomatically ? IDS_MIDI_AUTO : IDS_MIDI_NONE, text);
}

const std::wstring& ThruOf(int32_t number) {
  static const std::wstring none;
  return number >= 0 && size_t(number) < g_thru.size() ? g_thru[size_t(number)] : none;
}

// "Reserved by" the device word, or by the holding device's name for an
// input a named device holds.
void ReservedText(bool output, const PortUse& use, wchar_t* text) {
  wchar_t pattern[kTextChars], by[kTextChars];
  Load(IDS_MIDI_RESERVED_BY, pattern);
  Load(IDS_MIDI_COLUMN_DEVICE, by);
  if (!output && !(use.bits & kUseFirstBit) && !use.holder.empty()) lstrcpynW(by, use.holder.c_str(), kTextChars);
  wsprintfW(text, pattern, by);  // the resource pattern names wide texts with %s
}

// The thru column of a port: a port a control surface holds is reserved; an
// enabled output names its source, an enabled input the first output it
// passes through to ("..." after it for more).
void ThruColumn(const AppPrefs& w, bool output, const Port& port, wchar_t* text) {
  const PortUse use = UseOf(output, port.name);
  if (use.bits & (kUseFirstBit | kUseHeldByName)) return ReservedText(output, use, text);
  const bool enabled = MidiPageFlagsOf(const_cast<AppPrefs&>(w), output)[port.number] != 0;
  ThruText(w, enabled, text);
  if (!enabled) return;
  if (output) {
    if (!ThruOf(port.number).empty()) lstrcpynW(text, ThruOf(port.number).c_str(), kTextChars);
    return;
  }
  int routed = 0;
  for (const Port& o : PortsOf(TRUE, w.midiDriverType)) {
    if (!MidiPageFlagsOf(const_cast<AppPrefs&>(w), true)[o.number] || ThruOf(o.number) != port.name) continue;
    if (routed++ == 0) {
      lstrcpynW(text, o.name.c_str(), kTextChars);
    } else {
      wchar_t more[kTextChars];
      Load(IDS_MIDI_MORE, more);
      if (lstrlenW(text) + lstrlenW(more) < kTextChars) lstrcatW(text, more);
      break;
    }
  }
}

// The device column of an output: the name of the definition bound to the
// port, or the none text when it has none.
void DeviceColumn(const Port& port, wchar_t* text) {
  const MidiPatchDevice* device = MIDIDeviceManager_FindPortDevice(port.name.c_str());
  if (device && !device->Name().empty()) lstrcpynW(text, device->Name().c_str(), kTextChars);
  else Load(IDS_MIDI_NONE, text);
}

// The device column of an input: its own name, or the none text when it has
// none or its own name is the port's.
void InputColumn(const Port& port, wchar_t* text) {
  const std::wstring name = InputNameOf(port.name);
  if (!name.empty() && name != port.name) lstrcpynW(text, name.c_str(), kTextChars);
  else Load(IDS_MIDI_NONE, text);
}

void SetColumns(HWND list, bool output) {
  const UINT titles[kColumns] = {IDS_MIDI_COLUMN_PORT, IDS_MIDI_COLUMN_DEVICE,
                                 output ? static_cast<UINT>(IDS_MIDI_COLUMN_THRU_FROM) : static_cast<UINT>(IDS_MIDI_COLUMN_THRU_TO)};
  while (ListView_DeleteColumn(list, 0)) {
  }
  for (int c = 0; c < kColumns; ++c) {
    wchar_t title[kTextChars];
    Load(titles[c], title);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.fmt = LVCFMT_LEFT;
    column.pszText = title;
    ListView_InsertColumn(list, c, &column);
  }
}

void SizeColumns(HWND list) {
  for (int c = 0; c < kColumns; ++c) {
    ListView_SetColumnWidth(list, c, LVSCW_AUTOSIZE_USEHEADER);
    const int header = ListView_GetColumnWidth(list, c);
    ListView_SetColumnWidth(list, c, LVSCW_AUTOSIZE);
    if (ListView_GetColumnWidth(list, c) < header) ListView_SetColumnWidth(list, c, LVSCW_AUTOSIZE_USEHEADER);
  }
}

void MidiPageFillList(HWND page, PrefsSheetContext* context, bool output) {
  AppPrefs& w = *context->work;
  HWND list = PageControls_Item(page, output ? IDC_MIDI_OUTPUTS : IDC_MIDI_INPUTS);
  const PageControls_HeldRedraw held(page, output ? IDC_MIDI_OUTPUTS : IDC_MIDI_INPUTS);
  context->initialising = 1;
  ListView_DeleteAllItems(list);
  SetColumns(list, output);
  const std::vector<Port> ports = PortsOf(output ? TRUE : FALSE, w.midiDriverType);
  const DWORD checks = ports.empty() ? 0 : LVS_EX_CHECKBOXES;
  ListView_SetExtendedListViewStyle(list, LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | checks);
  wchar_t text[kTextChars];
  for (const Port& port : ports) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = port.number;
    item.pszText = const_cast<wchar_t*>(port.name.c_str());
    item.lParam = port.number;
    const int at = ListView_InsertItem(list, &item);
    const bool enabled = MidiPageFlagsOf(w, output)[port.number] != 0;
    if (output) DeviceColumn(port, text);
    else InputColumn(port, text);
    ListView_SetItemText(list, at, 1, text);
    ThruColumn(w, output, port, text);
    ListView_SetItemText(list, at, 2, text);
    ListView_SetCheckState(list, at, enabled);
  }
  if (ports.empty()) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    Load(IDS_MIDI_NONE_BRACKETED, text);
    item.pszText = text;
    ListView_InsertItem(list, &item);
    Load(IDS_MIDI_INACTIVE, text);
    ListView_SetItemText(list, 0, 1, text);
  }
  PageControls_Enable(page, output ? IDC_MIDI_OUTPUTS : IDC_MIDI_INPUTS, !ports.empty());
  SizeColumns(list);
  context->initialising = 0;
}

// The thru column of both lists again.
void RefreshThru(HWND page, PrefsSheetContext* context) {
  const AppPrefs& w = *context->work;
  for (bool output : {true, false}) {
    HWND list = PageControls_Item(page, output ? IDC_MIDI_OUTPUTS : IDC_MIDI_INPUTS);
    const std::vector<Port> ports = PortsOf(output ? TRUE : FALSE, w.midiDriverType);
    for (size_t row = 0; row < ports.size(); ++row) {
      wchar_t text[kTextChars];
      ThruColumn(w, output, ports[row], text);
      ListView_SetItemText(list, int(row), 2, text);
    }
  }
}

void MidiPageFillAll(HWND page, PrefsSheetContext* context) {
  MidiPageFillList(page, context, true);
  MidiPageFillList(page, context, false);
}

void OnItemChanged(HWND page, PrefsSheetContext* context, const NMLISTVIEW* change) {
  if (context->initialising || !(change->uChanged & LVIF_STATE)) return;
  if (((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK) == 0) return;
  const bool output = change->hdr.idFrom == IDC_MIDI_OUTPUTS;
  const int32_t number = static_cast<int32_t>(change->lParam);
  if (number < 0 || number >= kMidiPortFlagCount) return;
  const uint8_t flag = ((change->uNewState & LVIS_STATEIMAGEMASK) >> 12) == 2 ? 1 : 0;
  AppPrefs& w = *context->work;
  if (MidiPageFlagsOf(w, output)[number] == flag) return;
  // A port a control surface holds is switched only when the user agrees.
  for (const Port& port : PortsOf(output ? TRUE : FALSE, w.midiDriverType)) {
    if (port.number != number) continue;
    const PortUse use = UseOf(output, port.name);
    if (!use.Reserved()) break;
    wchar_t pattern[kTextChars * 2];
    PageControls_LoadText(IDS_MIDI_PORT_IN_USE, pattern, kTextChars * 2);
    wchar_t asked[kTextChars * 4];  // within wsprintfW's 1,024 characters
    wchar_t holder[kTextChars];
    if (use.holder.empty()) Load(IDS_MIDI_COLUMN_DEVICE, holder);
    else lstrcpynW(holder, use.holder.c_str(), kTextChars);
    wsprintfW(asked, pattern, port.name.c_str(), holder);
    if (QzErrorHandler_ShowText(page, nullptr, asked, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
      context->initialising = 1;
      ListView_SetCheckState(change->hdr.hwndFrom, change->iItem, MidiPageFlagsOf(w, output)[number] != 0);
      context->initialising = 0;
      return;
    }
    break;
  }
  MidiPageFlagsOf(w, output)[number] = flag;
  // An output switched off passes nothing through; an input switched off is nobody's source.
  if (!flag && output && size_t(number) < g_thru.size() && !g_thru[size_t(number)].empty()) {
    g_thru[size_t(number)].clear();
    g_thruChanged = true;
  }
  if (!flag && !output) {
    const std::vector<Port> inputs = PortsOf(FALSE, w.midiDriverType);
    for (const Port& input : inputs) {
      if (input.number != number) continue;
      for (std::wstring& source : g_thru)
        if (source == input.name) source.clear(), g_thruChanged = true;
    }
  }
  RefreshThru(page, context);
  context->midiPortsMark = 1;
  PrefsPage_MarkChanged(page, context);
}

// A right-click menu at the mouse pointer; the chosen entry's id, or 0.
UINT ChooseFromMenu(HWND page, HMENU menu) {
  POINT at{};
  GetCursorPos(&at);
  const UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, page, nullptr));
  DestroyMenu(menu);
  return chosen;
}

void RoutesChanged(HWND page, PrefsSheetContext* context) {
  g_thruChanged = true;
  RefreshThru(page, context);
  context->midiPortsMark = 1;
  PrefsPage_MarkChanged(page, context);
}

// Right click on an enabled output's thru column: the none entry and each
// enabled input of the driver type, numbered among the inputs; the choice is
// the output's thru source.
constexpr UINT kMenuNone = 1, kMenuFirstPort = 100;
void OutputMenu(HWND page, PrefsSheetContext* context, const Port& output) {
  AppPrefs& w = *context->work;
  const std::vector<Port> inputs = PortsOf(FALSE, w.midiDriverType);
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  wchar_t text[kTextChars], pattern[kTextChars];
  Load(IDS_MIDI_NONE, text);
  const std::wstring& current = ThruOf(output.number);
  AppendMenuW(menu, MF_STRING | (current.empty() ? MF_CHECKED : 0), kMenuNone, text);
  Load(IDS_MIDI_NUMBERED_PORT, pattern);
  for (const Port& input : inputs) {
    if (!MidiPageFlagsOf(w, false)[input.number]) continue;
    wsprintfW(text, pattern, input.number + 1, input.name.c_str());
    AppendMenuW(menu, MF_STRING | (current == input.name ? MF_CHECKED : 0), kMenuFirstPort + UINT(input.number), text);
  }
  const UINT chosen = ChooseFromMenu(page, menu);
  if (!chosen) return;
  std::wstring source;
  for (const Port& input : inputs)
    if (chosen == kMenuFirstPort + UINT(input.number)) source = input.name;
  if (size_t(output.number) >= g_thru.size() || g_thru[size_t(output.number)] == source) return;
  g_thru[size_t(output.number)] = source;
  RoutesChanged(page, context);
}

// Right click on an enabled input's thru column: each enabled output of the
// driver type, numbered among the outputs and marked while it passes this
// input through; an unmarked output chosen takes this input as its source,
// a marked one lets it go.
void InputMenu(HWND page, PrefsSheetContext* context, const Port& input) {
  AppPrefs& w = *context->work;
  const std::vector<Port> outputs = PortsOf(TRUE, w.midiDriverType);
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  wchar_t text[kTextChars], pattern[kTextChars];
  Load(IDS_MIDI_NUMBERED_PORT, pattern);
  for (const Port& output : outputs) {
    if (!MidiPageFlagsOf(w, true)[output.number]) continue;
    wsprintfW(text, pattern, output.number + 1, output.name.c_str());
    const bool routed = ThruOf(output.number) == input.name;
    AppendMenuW(menu, MF_STRING | (routed ? MF_CHECKED : 0), kMenuFirstPort + UINT(output.number), text);
  }
  const UINT chosen = ChooseFromMenu(page, menu);
  for (const Port& output : outputs) {
    if (chosen != kMenuFirstPort + UINT(output.number) || size_t(output.number) >= g_thru.size()) continue;
    std::wstring& source = g_thru[size_t(output.number)];
    source = source == input.name ? std::wstring() : input.name;
    RoutesChanged(page, context);
  }
}

// An output's definition connected to an input (none for an empty name):
// kept with the output's settings. The input list shows the connections
// through its device menus only, so only the output's row is filled again.
void ConnectDevice(MidiPatchDevice* device, const std::wstring& input) {
  if (device->AttachedPortName() == input) return;
  device->SetAttachedPortName(input);
  device->SetModified(true);
  Project_SetChanged(App_CurrentProject, QZCHANGE_TRACK_FLAGS);
}

// The submenu of the ports a definition connects to (the inputs for an
// output's menu, the outputs for an input's): the none entry and each port of
// the driver type, `current` marked.
constexpr UINT kMenuConnectNone = 10, kMenuFirstConnect = 300;
HMENU ConnectMenu(bool toInputs, int32_t driverType, const std::wstring& current) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  wchar_t text[kTextChars];
  Load(IDS_MIDI_NONE, text);
  const std::vector<Port> ports = PortsOf(toInputs ? FALSE : TRUE, driverType);
  bool marked = false;
  for (const Port& port : ports) marked = marked || port.name == current;
  AppendMenuW(menu, MF_STRING | (marked ? 0 : MF_CHECKED), kMenuConnectNone, text);
  for (const Port& port : ports)
    AppendMenuW(menu, MF_STRING | (port.name == current ? MF_CHECKED : 0), kMenuFirstConnect + UINT(port.number),
                port.name.c_str());
  return menu;
}

// The port a connect menu's entry names (empty for the none entry).
std::wstring ConnectChoice(bool toInputs, int32_t driverType, UINT chosen) {
  for (const Port& port : PortsOf(toInputs ? FALSE : TRUE, driverType))
    if (chosen == kMenuFirstConnect + UINT(port.number)) return port.name;
  return std::wstring();
}

// The input a reset definition was connected to loses its own name with it;
// its row in the input list shows the change at once.
void ForgetInputName(HWND page, const std::wstring& input, int32_t driverType) {
  MidiPorts_SetDisplayName(FALSE, input.c_str(), L"");
  const std::vector<Port> inputs = PortsOf(FALSE, driverType);
  for (size_t row = 0; row < inputs.size(); ++row) {
    if (inputs[row].name != input) continue;
    wchar_t text[kTextChars];
    InputColumn(inputs[row], text);
    ListView_SetItemText(PageControls_Item(page, IDC_MIDI_INPUTS), int(row), 1, text);
  }
}

// Right click on an output's device column: "Reset" takes the port's
// definition away (and the own name of the input it was connected to), "Load Device Template..." gives the port's device the
// definition of a file the user chooses (kept with the port's settings; as
// Reset it lets go of the connected input),
// "Edit Device Program Map..." (while the definition has a name) opens the
// device editor on it, and "Input" connects the definition to an input (or
// none). The changes are live (the files and the port's device
// change at once; Cancel puts a port's definition back), so the sheet is not
// told; the row's device column shows the name again.
constexpr UINT kMenuLoadTemplate = 2, kMenuEditProgramMap = 3, kMenuReset = 4;
void DeviceMenu(HWND page, HWND list, int row, const Port& output, int32_t driverType) {
  MidiPatchDevice* device = MIDIDeviceManager_FindPortDevice(output.name.c_str());
  if (!device) return;
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  wchar_t text[kTextChars];
  Load(IDS_MIDI_RESET, text);
  AppendMenuW(menu, MF_STRING, kMenuReset, text);
  Load(IDS_MIDI_LOAD_TEMPLATE, text);
  AppendMenuW(menu, MF_STRING, kMenuLoadTemplate, text);
  if (!device->Name().empty()) {
    Load(IDS_MIDI_EDIT_PROGRAM_MAP, text);
    AppendMenuW(menu, MF_STRING, kMenuEditProgramMap, text);
  }
  if (HMENU inputs = ConnectMenu(true, driverType, device->AttachedPortName())) {
    Load(IDS_MIDI_INPUT, text);
    AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(inputs), text);
  }
  const std::wstring name = device->Name();
  const UINT chosen = ChooseFromMenu(page, menu);
  if (chosen == kMenuConnectNone || chosen >= kMenuFirstConnect) {
    ConnectDevice(device, ConnectChoice(true, driverType, chosen));
  } else if (chosen == kMenuEditProgramMap) {
    MIDIDeviceDialog_Run(page, name.c_str());
  } else if (chosen == kMenuReset) {
    const std::wstring input = device->AttachedPortName();
    MIDIDeviceFile_ResetPort(device);
    if (!input.empty()) ForgetInputName(page, input, driverType);
    Project_SetChanged(App_CurrentProject, QZCHANGE_TRACK_FLAGS);
  } else if (chosen == kMenuLoadTemplate) {
    std::wstring path = device->FilePath();
    if (DeviceFileRequest_Ask(page, DeviceFileRequest::kPortTemplate, &path) != S_OK) return;
    const std::wstring input = device->AttachedPortName();
    if (MIDIDeviceFile_LoadIntoPort(device, path.c_str()) != S_OK) {
      Load(IDS_MIDI_TEMPLATE_UNREAD, text);
      const std::wstring shown = std::wstring(text) + L"\n" + path;
      QzErrorHandler_ShowText(page, nullptr, shown.c_str(), MB_OK | MB_ICONERROR);
      return;
    }
    // A template read replaces the definition as a reset does: what was
    // connected to the old one lets go of it.
    if (!input.empty()) {
      device->SetAttachedPortName(L"");
      ForgetInputName(page, input, driverType);
    }
    Project_SetChanged(App_CurrentProject, QZCHANGE_TRACK_FLAGS);
  } else {
    return;
  }
  DeviceColumn(output, text);
  ListView_SetItemText(list, row, 1, text);
}

// Right click on an input's device cell: "Reset" lets go of the output
// definitions connected to it and of its own name; the "Output" submenu
// connects the chosen output's definition to it instead (the first output
// connected to it marked).
void InputDeviceMenu(HWND list, int row, const Port& input, int32_t driverType) {
  std::vector<MidiPatchDevice*> connected;
  for (const Port& output : PortsOf(TRUE, driverType))
    if (MidiPatchDevice* d = MIDIDeviceManager_FindPortDevice(output.name.c_str()); d && d->AttachedPortName() == input.name)
      connected.push_back(d);
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  wchar_t text[kTextChars];
  Load(IDS_MIDI_RESET, text);
  AppendMenuW(menu, MF_STRING, kMenuReset, text);
  if (HMENU outputs = ConnectMenu(false, driverType, connected.empty() ? std::wstring() : connected[0]->PortName())) {
    Load(IDS_MIDI_OUTPUT, text);
    AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(outputs), text);
  }
  const UINT chosen = ChooseFromMenu(GetParent(list), menu);
  if (chosen != kMenuReset && chosen != kMenuConnectNone && chosen < kMenuFirstConnect) return;
  const std::wstring output = chosen == kMenuReset ? std::wstring() : ConnectChoice(false, driverType, chosen);
  MidiPatchDevice* target = output.empty() ? nullptr : MIDIDeviceManager_FindPortDevice(output.c_str());
  for (MidiPatchDevice* d : connected)
    if (d != target) ConnectDevice(d, std::wstring());
  if (target) ConnectDevice(target, input.name);
  if (chosen == kMenuReset) MidiPorts_SetDisplayName(FALSE, input.name.c_str(), L"");
  InputColumn(input, text);
  ListView_SetItemText(list, row, 1, text);
}

void MidiPageOnRightClick(HWND page, PrefsSheetContext* context, const NMITEMACTIVATE* click) {
  const bool output = click->hdr.idFrom == IDC_MIDI_OUTPUTS;
  if ((!output && click->hdr.idFrom != IDC_MIDI_INPUTS) || click->iItem < 0) return;
  AppPrefs& w = *context->work;
  const std::vector<Port> ports = PortsOf(output ? TRUE : FALSE, w.midiDriverType);
  if (size_t(click->iItem) >= ports.size()) return;
  const Port& port = ports[size_t(click->iItem)];
  if (UseOf(output, port.name).Reserved()) return;  // a control surface holds it
  if (click->iSubItem == 1) {
    if (output) DeviceMenu(page, click->hdr.hwndFrom, click->iItem, port, w.midiDriverType);
    else InputDeviceMenu(click->hdr.hwndFrom, click->iItem, port, w.midiDriverType);
    return;
  }
  if (click->iSubItem != 2) return;
  if (!MidiPageFlagsOf(w, output)[port.number]) return;
  if (output) OutputMenu(page, context, port);
  else InputMenu(page, context, port);
}

// A double click on a device cell renames in place: an output's definition
// (not one that has none: its name is kept with the port's settings), or an
// input's own name (an empty text takes it away). Like the device menu the
// change is live, so the sheet is not told; Cancel puts the names back.
void RenameOutputDevice(const std::wstring& port, const wchar_t* text) {
  MidiPatchDevice* device = MIDIDeviceManager_FindPortDevice(port.c_str());
  if (!device || !text[0] || device->Name() == text) return;
  device->SetName(text);
  device->SetDisplayName(text);
  Project_SetChanged(App_CurrentProject, QZCHANGE_TRACK_FLAGS);
}

void RenameInput(const std::wstring& port, const wchar_t* text, const wchar_t* shown) {
  if (text[0] && lstrcmpW(text, shown) == 0) return;
  MidiPorts_SetDisplayName(FALSE, port.c_str(), text);
}

void MidiPageOnDoubleClick(HWND page, PrefsSheetContext* context, const NMITEMACTIVATE* click) {
  const bool output = click->hdr.idFrom == IDC_MIDI_OUTPUTS;
  if ((!output && click->hdr.idFrom != IDC_MIDI_INPUTS) || click->iItem < 0 || click->iSubItem != 1) return;
  const std::vector<Port> ports = PortsOf(output ? TRUE : FALSE, context->work->midiDriverType);
  if (size_t(click->iItem) >= ports.size()) return;
  const Port port = ports[size_t(click->iItem)];
  if (output && !MIDIDeviceManager_FindPortDevice(port.name.c_str())) return;
  const PortUse use = UseOf(output, port.name);
  if (output ? use.Reserved() : (use.bits & kUseFirstBit) != 0) return;  // a control surface holds it
  HWND list = click->hdr.hwndFrom;
  const int row = click->iItem;
  RECT cell{};
  if (!ListView_GetSubItemRect(list, row, 1, LVIR_LABEL, &cell)) return;
  wchar_t shown[kTextChars];
  if (output) DeviceColumn(port, shown);
  else InputColumn(port, shown);
  const std::wstring start = shown;
  const HFONT font = reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0));
  RenameInPlace_Begin(list, cell, shown, kTextChars - 1, font, [page, list, row, port, output, start](const wchar_t* text) {
    if (!IsWindow(page)) return;
    if (output) RenameOutputDevice(port.name, text);
    else RenameInput(port.name, text, start.c_str());
    wchar_t now[kTextChars];
    if (output) DeviceColumn(port, now);
    else InputColumn(port, now);
    ListView_SetItemText(list, row, 1, now);
  });
}

// All to default: no port used, no thru route, every output's definition
// taken away and every input's own name (live, as the menus' Reset; Cancel
// puts them back).
void MidiPageResetDefaults(HWND page, PrefsSheetContext* context) {
  AppPrefs& w = *context->work;
  memset(w.engine.midiOutEnabled, 0, sizeof w.engine.midiOutEnabled);
  memset(w.engine.midiInEnabled, 0, sizeof w.engine.midiInEnabled);
  for (std::wstring& source : g_thru) source.clear();
  g_thruChanged = true;
  bool reset = false;
  for (const Port& output : PortsOf(TRUE, w.midiDriverType))
    if (MidiPatchDevice* device = MIDIDeviceManager_FindPortDevice(output.name.c_str()); device && !device->Name().empty())
      reset = MIDIDeviceFile_ResetPort(device) == S_OK || reset;
  if (reset) Project_SetChanged(App_CurrentProject, QZCHANGE_TRACK_FLAGS);
  for (const Port& input : PortsOf(FALSE, w.midiDriverType)) MidiPorts_SetDisplayName(FALSE, input.name.c_str(), L"");
  MidiPageFillAll(page, context);
  context->midiPortsMark = 1;
  PrefsPage_MarkChanged(page, context);
}

// The thru sources the page shows, from the host's routes.
void LoadThru(const AppPrefs& w) {
  g_thru.assign(kMidiPortFlagCount, std::wstring());
  for (const Port& output : PortsOf(TRUE, w.midiDriverType))
    g_thru[size_t(output.number)] = HostMixer_MIDIThruSource(output.name.c_str());
  g_thruChanged = false;
}

void MidiPageApply(HWND, PrefsSheetContext* context) {
  PrefsPage_Commit(context);
  KeepDevices(context->live->midiDriverType);  // a later Cancel keeps what was applied
  // The thru routes reach the host (an output switched off has none); the
  // host's port lists follow the committed flags (unless another page did it).
  if (g_thruChanged) {
    const AppPrefs& live = *context->live;
    for (const Port& output : PortsOf(TRUE, live.midiDriverType))
      HostMixer_SetMIDIThruSource(output.name.c_str(),
                                  live.engine.midiOutEnabled[output.number] ? ThruOf(output.number).c_str() : L"");
    g_thruChanged = false;
    MidiPage_RefreshPorts();
  } else if (context->midiPortsMark) {
    MidiPage_RefreshPorts();
  }
  context->midiPortsMark = 0;
  context->audioChangeMask = 0;
}

}  // namespace

void MidiPage_RefreshPorts() {
  HostMixer_RefreshMIDIPorts();
  // The metronome clicks on the outputs switched on and the thru routes take
  // their ports; then the MIDI input listens to the inputs switched on, so
  // that what an input hears at once finds its routes in place.
  TransportClient_ApplySyncSettings();
  HostMixer_ListenToMIDIInPorts();
}

INT_PTR CALLBACK MidiPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    PrefsSheetContext* context = PrefsPage_InitCommon(page, reinterpret_cast<const PROPSHEETPAGEW*>(lParam));
    ShowWindow(PageControls_Item(page, IDC_MIDI_AUTO_ROUTE), SW_HIDE);
    if (context) {
      LoadThru(*context->work);
      KeepDevices(context->work->midiDriverType);
      MidiPageFillAll(page, context);
      context->filledAtInit = page;
    }
    return TRUE;
  }
  PrefsSheetContext* context = PrefsPage_Context(page);
  if (!context) return FALSE;
  switch (message) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom == IDC_MIDI_OUTPUTS || header->idFrom == IDC_MIDI_INPUTS) {
        if (header->code == LVN_ITEMCHANGED) OnItemChanged(page, context, reinterpret_cast<const NMLISTVIEW*>(lParam));
        if (header->code == NM_RCLICK) MidiPageOnRightClick(page, context, reinterpret_cast<const NMITEMACTIVATE*>(lParam));
        if (header->code == NM_DBLCLK) MidiPageOnDoubleClick(page, context, reinterpret_cast<const NMITEMACTIVATE*>(lParam));
        return FALSE;
      }
      if (PrefsPage_SheetNotification(lParam) == PSN_RESET) PutBackDevices();
      return PrefsPage_OnSheetNotify(page, context, lParam, &MidiPageFillAll, &MidiPageApply);
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_MIDI_DEFAULTS && !context->initialising) MidiPageResetDefaults(page, context);
      return TRUE;
  }
  return FALSE;
}
