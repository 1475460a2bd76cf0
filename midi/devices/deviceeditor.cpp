/*
 * Runs a modal editor for MIDI program maps that works directly on the device manager's devices.
 * The chosen device fills the group box, the group box filters the program list, and each list row
 * carries its patch's value, by which an edit finds the patch again. Edits that change patches
 * refill the list and then update the buttons, in that order, because refilling drops the
 * selection the buttons depend on. Edits reach the device at once, while files are written by the
 * save commands or on closing. The search for a free program number stands apart from the dialog
 * and needs just a device.
 */
#include "midi/devices/deviceeditor.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/refreshflags.h"
#include "midi/devices/devicefilecommands.h"
#include "midi/devices/devicefilerequest.h"
#include "midi/devices/devicemanager.h"
#include "model/core/project.h"
#include "ui/dialog.h"
#include "ui/dialogtemplatebuilder.h"
#include "ui/edittextinplace.h"
#include "ui/popupdialog.h"
#include "ui/toolbars/toolbarhelpers.h"
#include "ui/toolbars/toolbarkeys.h"

namespace {

using namespace patchvalue;

// Negative, so it can't equal a group's index; it has the same value as CB_ERR.
constexpr int kAllPrograms = -1;
// The program's shared images of a drum program and of a program.
constexpr int kDrumProgramImage = 93, kProgramImage = 95;
// Counts the characters without the terminator, so edit buffers are declared one longer.
constexpr int kCellTextChars = 260;
constexpr wchar_t kNoGroupText[] = L"None";
constexpr wchar_t kNoGroupMenuText[] = L"N&one";  // the group menu's (Rename Group has the N)
constexpr wchar_t kAskToSave[] = L"You have edited one or more MIDI devices.\nDo you want to save all changes?";

// Items of the row and group menus.
enum MenuItem : UINT {
  kMenuRename = 1,
  kMenuDelete = 2,
  kMenuDrumKit = 3,
  kMenuAddGroup = 4,
  kMenuRenameGroup = 5,
  kMenuRemoveGroup = 6,
  kMenuNoGroup = 10,
  // Has to stay the highest id: groups take the ids from here up without a limit (group 3 is 14),
  // so a new fixed item must get a number below it.
  kMenuFirstGroup = 11,  // then one per group
};
constexpr wchar_t kNewGroupName[] = L"New Group";

// The file and program commands' tips (Save and Save As say what the
// program's own Save and Save As commands say).
constexpr UINT kSaveTipString = 16644, kSaveAsTipString = 16645;
// One button's tip, matched by the command id: either a fixed text or, where text is null, a
// string looked up in the current language when the tip is shown.
struct CommandTip {
  int command;
  const wchar_t* text;  // null: the language's string
  UINT stringId;
};
constexpr CommandTip kCommandTips[] = {
    {kDeviceEditorNewDefinition, L"Create New Program Map...", 0},
    {kDeviceEditorImport, L"Import Program Map Template...", 0},
    {kDeviceEditorSave, nullptr, kSaveTipString},
    {kDeviceEditorSaveAs, nullptr, kSaveAsTipString},
    {kDeviceEditorNewProgram, L"Add New Program", 0},
    {kDeviceEditorNewDrumProgram, L"Add New Drum Program", 0},
    {kDeviceEditorDeletePrograms, L"Delete Selected Program(s)", 0},
};

// The two toolbars' buttons: images of the program's shared lists.
constexpr int kNewDefinitionImage = 0, kImportImage = 1, kSaveImage = 2, kSaveAsImage = 3, kDeleteImage = 17;
constexpr TBBUTTON ToolbarCommand(int image, int command) {
  return TBBUTTON{image, command, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, -1};
}
constexpr TBBUTTON kSeparator{0, 0, TBSTATE_ENABLED, BTNS_SEP, {}, 0, -1};
constexpr TBBUTTON kFileButtons[] = {ToolbarCommand(kNewDefinitionImage, kDeviceEditorNewDefinition), kSeparator,
                                     ToolbarCommand(kImportImage, kDeviceEditorImport),
                                     ToolbarCommand(kSaveImage, kDeviceEditorSave),
                                     ToolbarCommand(kSaveAsImage, kDeviceEditorSaveAs)};
constexpr TBBUTTON kProgramButtons[] = {ToolbarCommand(kProgramImage, kDeviceEditorNewProgram),
                                        ToolbarCommand(kDrumProgramImage, kDeviceEditorNewDrumProgram),
                                        ToolbarCommand(kDeleteImage, kDeviceEditorDeletePrograms)};
constexpr size_t kTipChars = 80;

// The values serve as list column indexes, as subitem numbers in notifications and as indexes into
// the titles, widths and cells arrays, so they must stay gapless from 0. EditCells walks them
// upwards, which makes their order the Tab order too.
enum Column : int { kColumnName = 0, kColumnGroup = 1, kColumnProgram = 2, kColumnMsb = 3, kColumnLsb = 4, kColumns = 5 };

// The template is built on the first call and kept in a static, so the returned pointer stays good
// after the call and later runs of the dialog reuse it.
const DLGTEMPLATE* EditorTemplate() {
  static const DialogTemplateBuilder builder = [] {
    DialogTemplateBuilder b(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 340, 236, kDeviceEditorTitle);
    b.Add(L"Static", L"&Device:", 0xFFFF, WS_VISIBLE, 7, 9, 36, 8);
    // CBS_DROPDOWN gives the box an edit field, which is how a device is renamed; the group box
    // below is a CBS_DROPDOWNLIST and can just be picked from.
    b.Add(L"ComboBox", L"", kDeviceEditorDevices, WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL,
          46, 7, 130, 120);
    // Left without WS_VISIBLE: this static merely reserves a place, a tab position and an id until
    // MakeToolbar swaps a toolbar in. The same goes for the program commands' static.
    b.Add(L"Static", L"", kDeviceEditorFileCommands, 0, 182, 5, 152, 16);
    b.Add(L"Static", L"&Group:", 0xFFFF, WS_VISIBLE, 7, 27, 36, 8);
    b.Add(L"ComboBox", L"", kDeviceEditorGroups, WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 46, 25, 130,
          120);
    b.Add(L"Static", L"", kDeviceEditorProgramCommands, 0, 182, 23, 152, 16);
    // LVS_SHAREIMAGELISTS keeps the list view from destroying its image list when it closes; the
    // images are the program's shared ones and outlive the dialog.
    b.Add(WC_LISTVIEWW, L"", kDeviceEditorPrograms,
          WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS, 7, 43, 326, 130);
    b.Add(L"Static", L"D&escription:", 0xFFFF, WS_VISIBLE, 7, 180, 60, 8);
    b.Add(L"Edit", L"", kDeviceEditorDescription, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 190, 326, 14);
    b.Add(L"Button", L"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 229, 214, 50, 14);
    b.Add(L"Button", L"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 283, 214, 50, 14);
    return b;
  }();
  return builder.Template();
}

// Reads a control's text through a zeroed buffer, so a failed read gives an empty string. Text
// longer than the buffer is cut; the same buffer size serves the device name and the description.
std::wstring ItemText(HWND control, int id) {
  wchar_t text[kMidiDeviceDescriptionChars] = {};
  GetDlgItemTextW(control, id, text, static_cast<int>(kMidiDeviceDescriptionChars));
  return text;
}

// The exact position of a stored value (the first of equal ones), -1 when none.
int32_t ExactIndex(const MidiPatchDevice& device, uint32_t value) {
  // Compares the whole value, drum mark included, so a program and a drum program with equal
  // numbers are told apart.
  for (int32_t i = 0; i < device.PatchCount(); ++i)
    if (device.Patch(i)->value == value) return i;
  return -1;
}

// A number cell's text as 0-127; anything else keeps the old number.
uint32_t CellNumber(const wchar_t* text, uint32_t old) {
  std::wstring t(text);
  // For text of spaces alone find_first_not_of gives npos and everything is erased; the next line
  // then adds 1 to npos, which wraps to 0 and erases nothing more.
  t.erase(0, t.find_first_not_of(L' '));
  t.erase(t.find_last_not_of(L' ') + 1);
  // The length limit comes before the conversion, so std::stoul can't throw on a huge number.
  // "007" passes and gives 7, while "-1", "1a" and "1000" keep the old number.
  if (t.empty() || t.size() > 3 || t.find_first_not_of(L"0123456789") != std::wstring::npos) return old;
  const uint32_t n = static_cast<uint32_t>(std::stoul(t));
  return n <= kMaxNumber ? n : old;
}

// Replaces one number inside a packed value: the program is in bits 0-7, the LSB in 8-15 and the
// MSB in 16-23. Setting the MSB of 0x010203 to 5 gives 0x050203. Bits 24 and up are left as they
// are, and the number must fit its byte or it would spill into the next.
uint32_t WithNumber(uint32_t value, int column, uint32_t number) {
  switch (column) {
    case kColumnProgram: return (value & ~0xFFu) | number;
    case kColumnMsb: return (value & ~0xFF0000u) | (number << 16);
    case kColumnLsb: return (value & ~0xFF00u) | (number << 8);
    default: return value;
  }
}

// The counterpart of WithNumber for reading; the name and group columns hold no number and give 0.
uint32_t NumberOf(uint32_t value, int column) {
  switch (column) {
    case kColumnProgram: return Program(value);
    case kColumnMsb: return Msb(value);
    case kColumnLsb: return Lsb(value);
    default: return 0;
  }
}

// The dialog's state is little more than the chosen device's index; the group filter and the
// selected rows are read from the controls whenever they are needed. Methods that refill a control
// therefore have to read what they want to keep beforehand.
class DeviceEditor final : public CQzDialog {
 public:
  // Copies the name, so the caller's string need not outlive the call. Null becomes an empty name,
  // which matches no listed device and so leaves the first one selected.
  explicit DeviceEditor(const wchar_t* preselect) : preselect_(preselect ? preselect : L"") {}

  INT_PTR DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_INITDIALOG:
        // The base class handles the message first, as OnOpen reaches the dialog and its controls
        // through Window().
        CQzDialog::DlgProc(dialog, message, wParam, lParam);
        OnOpen();
        return TRUE;
      case WM_COMMAND:
        if (OnCommand(LOWORD(wParam), HIWORD(wParam))) return TRUE;
        break;
      case WM_NOTIFY:
        // Tested by code before the sender's id is looked at, since a tooltip's notification
        // carries the button's command id and not the id of a control in the template.
        if (reinterpret_cast<NMHDR*>(lParam)->code == TTN_GETDISPINFOW) {
          ShowTip(reinterpret_cast<NMTTDISPINFOW*>(lParam));
          return TRUE;
        }
        if (wParam == kDeviceEditorPrograms) {
          // A dialog procedure's return value merely says whether the message was handled, so the
          // notification's own result has to go through DWLP_MSGRESULT.
          SetWindowLongPtrW(dialog, DWLP_MSGRESULT, OnListNotify(reinterpret_cast<NMHDR*>(lParam)));
          return TRUE;
        }
        break;
      default:
        break;
    }
    return CQzDialog::DlgProc(dialog, message, wParam, lParam);
  }

 private:
  HWND Item(int id) const { return GetDlgItem(Window(), id); }
  // Asks the manager anew on each call instead of keeping a pointer. With no device chosen the
  // index is -1, and callers have to be ready for null.
  MidiPatchDevice* Selected() const { return MIDIDeviceManager_GetDevice(deviceIndex_); }

  // The order matters: the list needs its columns before rows go in, the toolbars must exist
  // before their buttons are enabled, and FillDevices must pick a device before DeviceChosen shows
  // it.
  void OnOpen() {
    HWND dialog = Window();
    RECT bounds, own;
    HWND owner = GetWindow(dialog, GW_OWNER);
    // The dialog is centred over its owner, or in the work area when there is no owner. With an
    // owner from 100 to 900 and a dialog 300 wide, the left edge is 100 + (800 - 300) / 2 = 350.
    if (!owner || !GetWindowRect(owner, &bounds)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &bounds, 0);
    GetWindowRect(dialog, &own);
    SetWindowPos(dialog, nullptr, bounds.left + (bounds.right - bounds.left - (own.right - own.left)) / 2,
                 bounds.top + (bounds.bottom - bounds.top - (own.bottom - own.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(Item(kDeviceEditorDevices), CB_LIMITTEXT, kMidiDeviceNameChars - 2, 0);
    // Leaves room for the terminator in the buffer ItemText reads into.
    SendMessageW(Item(kDeviceEditorDescription), EM_LIMITTEXT, kMidiDeviceDescriptionChars - 1, 0);
    SetUpList();
    SetUpToolbars();
    FillDevices(preselect_);
    DeviceChosen();
  }

  // Each placeholder gives its place, and its place in the tab order, to its
  // toolbar, worked from the keyboard as a row of buttons. Without a toolbar the commands are not offered (the list and
  // the menus still edit).
  void SetUpToolbars() {
    MakeToolbar(kDeviceEditorFileCommands, kFileButtons, static_cast<int>(std::size(kFileButtons)));
    MakeToolbar(kDeviceEditorProgramCommands, kProgramButtons, static_cast<int>(std::size(kProgramButtons)));
  }

  void MakeToolbar(int id, const TBBUTTON* buttons, int count) {
    HWND dialog = Window();
    HWND placeholder = Item(id);
    RECT place{};
    if (!placeholder || !GetWindowRect(placeholder, &place)) return;
    // Turns both corners from screen to dialog coordinates in one call, as a child window is
    // placed in its parent's client area.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    // Two children with the same id would leave GetDlgItem finding the first in order, which could
    // be the placeholder; clearing the id lets Item(id) reach the toolbar.
    SetWindowLongPtrW(placeholder, GWLP_ID, 0);  // the toolbar takes its id
    HWND toolbar = Toolbar_Create(dialog, static_cast<UINT>(id), buttons, count, nullptr);
    if (toolbar) {
      Toolbar_TakeKeys(toolbar);
      // Inserted behind the placeholder in the Z order, which is also the tab order, so the
      // placeholder may be destroyed only after this.
      SetWindowPos(toolbar, placeholder, place.left, place.top, place.right - place.left, place.bottom - place.top,
                   SWP_NOACTIVATE);
    }
    // Runs also when no toolbar came about; Item(id) is then null and messages sent to its buttons
    // simply fail.
    DestroyWindow(placeholder);
  }

  // The tip of the button under the pointer (disabled ones too), copied
  // into the tip's own buffer.
  static void ShowTip(NMTTDISPINFOW* info) {
    for (const CommandTip& tip : kCommandTips) {
      if (static_cast<UINT_PTR>(tip.command) != info->hdr.idFrom) continue;
      const wchar_t* source = tip.text ? tip.text : QzGetString(QzLang_GetCurrent(), tip.stringId);
      // lstrcpynW cuts a long text and still terminates it, so the tip can't overrun the
      // structure's buffer.
      lstrcpynW(info->szText, source ? source : L"", static_cast<int>(std::min(kTipChars, std::size(info->szText))));
      info->lpszText = info->szText;
      return;
    }
  }

  // TB_ENABLEBUTTON finds the button by its command id, not by its position, so separators don't
  // matter here.
  void EnableCommand(int toolbar, int command, bool enabled) {
    SendMessageW(Item(toolbar), TB_ENABLEBUTTON, static_cast<WPARAM>(command), MAKELPARAM(enabled ? TRUE : FALSE, 0));
  }

  void SetUpList() {
    HWND list = Item(kDeviceEditorPrograms);
    ListView_SetExtendedListViewStyle(list, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    HIMAGELIST images = Toolbar_GetSharedImageList();
    // The drum image has the lower index, so a count above kProgramImage covers both. Otherwise
    // the rows go without pictures.
    if (images && ImageList_GetImageCount(images) > kProgramImage) ListView_SetImageList(list, images, LVSIL_SMALL);
    const wchar_t* titles[kColumns] = {L"Name", L"Group", L"Program", L"MSB", L"LSB"};
    RECT client{};
    GetClientRect(list, &client);
    // The number columns fit their widest header.
    const int numberWidth = std::max(ListView_GetStringWidth(list, L"Program"), ListView_GetStringWidth(list, L"MSB")) + 16;
    // The name gets three fifths of what the number columns leave and the group gets the
    // remainder, so rounding loses no pixel. A client width of 500 with number columns of 60
    // leaves 320, split into 192 and 128. A very narrow list still gives the two 80 together.
    const int rest = std::max(80, static_cast<int>(client.right) - 3 * numberWidth);
    const int widths[kColumns] = {rest * 3 / 5, rest - rest * 3 / 5, numberWidth, numberWidth, numberWidth};
    for (int c = 0; c < kColumns; ++c) {
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
      column.fmt = c == kColumnGroup ? LVCFMT_CENTER : LVCFMT_LEFT;
      column.cx = widths[c];
      column.pszText = const_cast<wchar_t*>(titles[c]);
      column.iSubItem = c;
      ListView_InsertColumn(list, c, &column);
    }
  }

  // Every named user device, from index 1 on (the simple device is never shown).
  void FillDevices(const std::wstring& select) {
    HWND box = Item(kDeviceEditorDevices);
    SendMessageW(box, CB_RESETCONTENT, 0, 0);
    // Stays at the first item when no name matches. Of several devices with the same name the last
    // one wins, which is why AddFromFile goes on to select by index.
    int chosen = 0;
    for (int32_t i = 1; i < MIDIDeviceManager_GetDeviceCount(); ++i) {
      const MidiPatchDevice* device = MIDIDeviceManager_GetDevice(i);
      const std::wstring name = device->DisplayName();
      if (!device->IsUser() || name.empty()) continue;
      const LRESULT at = SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
      if (at < 0) continue;
      // Skipped devices make box positions differ from manager indexes, so the index travels as
      // item data. If device 2 is not a user device, the box's second item holds 3.
      SendMessageW(box, CB_SETITEMDATA, at, i);
      if (name == select) chosen = static_cast<int>(at);
    }
    SendMessageW(box, CB_SETCURSEL, chosen, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the index is taken over here by hand. An empty box
    // gives CB_ERR and leaves no device chosen.
    const LRESULT data = SendMessageW(box, CB_GETITEMDATA, chosen, 0);
    deviceIndex_ = data == CB_ERR ? -1 : static_cast<int32_t>(data);
  }

  // Lists "All Programs" and then the device's groups, each with its index as item data. A
  // `select` that matches no group, such as kAllPrograms, falls back to the first item. The
  // program list isn't touched, so callers follow up with FillList.
  void FillGroups(int select) {
    HWND box = Item(kDeviceEditorGroups);
    SendMessageW(box, CB_RESETCONTENT, 0, 0);
    SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"All Programs"));
    SendMessageW(box, CB_SETITEMDATA, 0, static_cast<LPARAM>(kAllPrograms));
    int chosen = 0;
    if (const MidiPatchDevice* device = Selected()) {
      for (int32_t g = 0; g < device->GroupCount(); ++g) {
        const LRESULT at = SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(device->Group(g)->c_str()));
        SendMessageW(box, CB_SETITEMDATA, at, g);
        if (g == select) chosen = static_cast<int>(at);
      }
    }
    SendMessageW(box, CB_SETCURSEL, chosen, 0);
  }

  // Gives the chosen group's index, or kAllPrograms both for the first item and when nothing is
  // selected.
  int GroupFilter() const {
    HWND box = Item(kDeviceEditorGroups);
    const LRESULT at = SendMessageW(box, CB_GETCURSEL, 0, 0);
    if (at == CB_ERR) return kAllPrograms;
    return static_cast<int>(static_cast<LONG_PTR>(SendMessageW(box, CB_GETITEMDATA, at, 0)));
  }

  // Fills the cells of a row that already exists. A patch whose group index leads to no group
  // shows "None".
  void SetRow(int row, const MidiPatch& patch) {
    HWND list = Item(kDeviceEditorPrograms);
    const MidiPatchDevice* device = Selected();
    const std::wstring* group = device ? device->Group(patch.group) : nullptr;
    const std::wstring cells[kColumns] = {patch.name,
                                          group ? *group : kNoGroupText, std::to_wstring(Program(patch.value)),
                                          std::to_wstring(Msb(patch.value)), std::to_wstring(Lsb(patch.value))};
    for (int c = 0; c < kColumns; ++c) ListView_SetItemText(list, row, c, const_cast<wchar_t*>(cells[c].c_str()));
    LVITEMW item{};
    item.mask = LVIF_PARAM | LVIF_IMAGE;
    item.iItem = row;
    // The value is the row's only link to its patch: RowValue reads it back and ExactIndex finds
    // the patch by it.
    item.lParam = static_cast<LPARAM>(patch.value);
    // A patch with a non-zero reserved field gets the drum picture too, even when its value lacks
    // the drum mark.
    item.iImage = IsDrumKit(patch.value) || patch.reserved ? kDrumProgramImage : kProgramImage;
    ListView_SetItem(list, &item);
  }

  // Rebuilds the rows from the device under the current group filter, so the group box must be
  // filled first. The selection is lost; callers select again where they need it and then call
  // UpdateButtons.
  void FillList() {
    HWND list = Item(kDeviceEditorPrograms);
    // Clearing and inserting rows send LVN_ITEMCHANGED and similar notifications; while this is
    // set OnListNotify drops them, instead of updating the buttons for row after row.
    muted_ = true;
    ListView_DeleteAllItems(list);
    const MidiPatchDevice* device = Selected();
    const int filter = GroupFilter();
    for (int32_t i = 0; device && i < device->PatchCount(); ++i) {
      const MidiPatch& patch = *device->Patch(i);
      if (filter != kAllPrograms && patch.group != filter) continue;
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      // Rows are appended, so they keep the device's patch order. With a filter a row number is
      // therefore not a patch index.
      item.iItem = ListView_GetItemCount(list);
      item.pszText = const_cast<wchar_t*>(L"");
      item.lParam = static_cast<LPARAM>(patch.value);
      const int row = ListView_InsertItem(list, &item);
      if (row >= 0) SetRow(row, patch);
    }
    EnableWindow(list, device ? TRUE : FALSE);
    muted_ = false;
  }

  // Derives the enabled state of buttons and description from the device and the list's selection,
  // so it has to run after either changes.
  void UpdateButtons() {
    const MidiPatchDevice* device = Selected();
    // A device without a file is saved through the request Save As makes.
    EnableCommand(kDeviceEditorFileCommands, kDeviceEditorSave,
                  device && (device->IsModified() || device->FilePath().empty()));
    EnableCommand(kDeviceEditorFileCommands, kDeviceEditorSaveAs, device != nullptr);
    EnableCommand(kDeviceEditorProgramCommands, kDeviceEditorDeletePrograms,
                  device && ListView_GetSelectedCount(Item(kDeviceEditorPrograms)) > 0);
    for (int command : {kDeviceEditorNewProgram, kDeviceEditorNewDrumProgram})
      EnableCommand(kDeviceEditorProgramCommands, command, device != nullptr);
    EnableWindow(Item(kDeviceEditorDescription), device ? TRUE : FALSE);
  }

  // Shows the device chosen in the box, going from groups to list to description to buttons, as
  // each step reads what the earlier ones set. The filter goes back to all programs, because
  // another device's group index would mean nothing here.
  void DeviceChosen() {
    HWND box = Item(kDeviceEditorDevices);
    const LRESULT at = SendMessageW(box, CB_GETCURSEL, 0, 0);
    const LRESULT data = at == CB_ERR ? CB_ERR : SendMessageW(box, CB_GETITEMDATA, at, 0);
    // Typing in the box's edit field can leave it with no selected item; the earlier index is then
    // kept, so the device stays chosen.
    if (data != CB_ERR) deviceIndex_ = static_cast<int32_t>(data);
    FillGroups(kAllPrograms);
    FillList();
    const MidiPatchDevice* device = Selected();
    SetDlgItemTextW(Window(), kDeviceEditorDescription, device ? device->Description().c_str() : L"");
    UpdateButtons();
  }

  // Runs when the device box loses the focus and takes whatever its edit field holds as the new
  // name. The device comes from deviceIndex_, not from the box's selection, which typing may have
  // cleared. An empty or unchanged text is ignored.
  void Rename() {
    MidiPatchDevice* device = Selected();
    const std::wstring text = ItemText(Window(), kDeviceEditorDevices);
    if (!device || text.empty() || text == device->DisplayName()) return;
    device->SetName(text);
    device->SetDisplayName(text);
    // The box still lists the old name, so it is refilled with the renamed device selected.
    FillDevices(device->DisplayName());
    UpdateButtons();
  }

  void DescriptionLeft() {
    MidiPatchDevice* device = Selected();
    if (!device) return;
    const std::wstring text = ItemText(Window(), kDeviceEditorDescription);
    // Leaving the field without a change must not mark the device as modified, or closing would
    // ask to save it.
    if (text == device->Description()) return;
    device->SetDescription(text);
    device->SetModified(true);
    UpdateButtons();
  }

  void ShowFileError(const std::wstring& text, const std::wstring& path) {
    const std::wstring shown = text + L"\n" + path + L".";
    QzErrorHandler_ShowText(Window(), nullptr, shown.c_str(), MB_OK | MB_ICONERROR);
  }

  // Writes the device to its file, or to `path` as its new file; the port
  // devices that use that file take it again.
  HRESULT SaveOne(MidiPatchDevice* device, const std::wstring& path = std::wstring()) {
    // Worked out before saving, so that the error message and the port reload name the file this
    // call was aimed at.
    const std::wstring target = path.empty() ? device->FilePath() : path;
    const HRESULT hr = path.empty() ? MIDIDeviceManager_SaveDevice(device, nullptr)
                                    : MIDIDeviceFile_SaveAs(device, path.c_str());
    if (FAILED(hr)) {
      ShowFileError(L"The MIDI device \"" + device->DisplayName() + L"\" could not be saved to", target);
      return hr;
    }
    if (path.empty()) MIDIDeviceFile_ReloadPorts(target);
    return hr;
  }

  // The file the user names for the request, proposed from the selected
  // device's; false when none was named.
  bool AskForFile(DeviceFileRequest request, std::wstring* path) {
    const MidiPatchDevice* device = Selected();
    *path = device && request == DeviceFileRequest::kSaveAs ? device->FilePath() : std::wstring();
    // Three outcomes: a failure is reported here, S_OK with a path goes on, and any other success
    // code counts as no file named and stays silent.
    const HRESULT hr = DeviceFileRequest_Ask(Window(), request, path);
    if (FAILED(hr)) QzErrorHandler_ShowText(Window(), nullptr, L"The file dialog could not be opened.", MB_OK | MB_ICONERROR);
    return hr == S_OK && !path->empty();
  }

  // New and Import: the definition the file gives becomes the selection.
  void AddFromFile(bool import) {
    std::wstring path;
    if (!AskForFile(import ? DeviceFileRequest::kImport : DeviceFileRequest::kNew, &path)) return;
    int32_t index = -1;
    const HRESULT hr = import ? MIDIDeviceFile_Import(path.c_str(), &index) : MIDIDeviceFile_New(path.c_str(), &index);
    // Only S_OK with a valid index counts; another success code is reported as a failure too.
    if (hr != S_OK || index < 0) {
      ShowFileError(import ? L"No MIDI device definition could be read from" : L"The new MIDI device could not be written to",
                    path);
      return;
    }
    const MidiPatchDevice* added = MIDIDeviceManager_GetDevice(index);
    // FillDevices goes by name, which need not be unique, so SelectDevice then picks the exact
    // index. It moves just the box's selection; DeviceChosen must follow to take over deviceIndex_
    // and show the device.
    FillDevices(added ? added->DisplayName() : std::wstring());
    SelectDevice(index);
    DeviceChosen();
  }

  void SaveAs() {
    MidiPatchDevice* device = Selected();
    std::wstring path;
    if (!device || !AskForFile(DeviceFileRequest::kSaveAs, &path)) return;
    SaveOne(device, path);
    UpdateButtons();
  }

  // The device box's item of the manager's index becomes the selection.
  void SelectDevice(int32_t index) {
    HWND box = Item(kDeviceEditorDevices);
    const LRESULT count = SendMessageW(box, CB_GETCOUNT, 0, 0);
    for (LRESULT at = 0; at < count; ++at)
      if (SendMessageW(box, CB_GETITEMDATA, at, 0) == index) SendMessageW(box, CB_SETCURSEL, at, 0);
  }

  // Gathers the modified devices that can be written without asking for a path: user devices with
  // a name and a file that aren't locked. Index 0 is passed over, as in the device box.
  std::vector<MidiPatchDevice*> Unsaved() const {
    std::vector<MidiPatchDevice*> devices;
    for (int32_t i = 1; i < MIDIDeviceManager_GetDeviceCount(); ++i) {
      MidiPatchDevice* d = MIDIDeviceManager_GetDevice(i);
      if (!(d->StoredFlags() & kMidiDeviceLocked) && d->IsUser() && !d->DisplayName().empty() &&
          !d->FilePath().empty() && d->IsModified())
        devices.push_back(d);
    }
    return devices;
  }

  // False when a save failed (the dialog stays open so nothing is lost).
  bool SaveAll(bool ask) {
    const std::vector<MidiPatchDevice*> devices = Unsaved();
    if (devices.empty()) return true;
    // Answering No returns true, so the dialog closes without writing the files.
    if (ask && QzErrorHandler_ShowText(Window(), nullptr, kAskToSave, MB_YESNO | MB_ICONQUESTION) != IDYES) return true;
    bool saved = true;
    // A failed save doesn't stop the others; SaveOne reports each failure as it happens.
    for (MidiPatchDevice* d : devices)
      if (FAILED(SaveOne(d))) saved = false;
    return saved;
  }

  int SelectedRow() const { return ListView_GetNextItem(Item(kDeviceEditorPrograms), -1, LVNI_SELECTED); }
  // Walks the selected rows downwards from -1; with rows 2, 5 and 7 selected it gives 7.
  // NewProgram numbers on from there.
  int LastSelectedRow() const {
    HWND list = Item(kDeviceEditorPrograms);
    int last = -1;
    for (int row = -1; (row = ListView_GetNextItem(list, row, LVNI_SELECTED)) >= 0;) last = row;
    return last;
  }
  uint32_t RowValue(int row) const {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    ListView_GetItem(Item(kDeviceEditorPrograms), &item);
    return static_cast<uint32_t>(item.lParam);
  }
  // Gives -1 when no row has the value, for instance because the group filter hides the patch.
  int RowOfValue(uint32_t value) const {
    HWND list = Item(kDeviceEditorPrograms);
    for (int row = 0; row < ListView_GetItemCount(list); ++row)
      if (RowValue(row) == value) return row;
    return -1;
  }

  // Adds a program with the next free numbers after the last selected row, or from 0 when none is
  // selected, then selects it and opens its name for editing. Nothing happens when no number is
  // free.
  void NewProgram(bool drumKit) {
    MidiPatchDevice* device = Selected();
    if (!device) return;
    const int last = LastSelectedRow();
    uint32_t value = 0;
    if (!DeviceEditor_ProposeProgram(*device, last >= 0 ? RowValue(last) : 0, drumKit, &value)) return;
    MidiPatch patch;
    patch.value = value;
    // The new program joins the filtered group; with another group the filter would hide it and
    // the row lookup below would find nothing.
    patch.group = GroupFilter();
    patch.name = kDeviceEditorNewProgramName;
    if (FAILED(device->AddPatch(patch, nullptr))) return;
    FillList();
    const int row = RowOfValue(value);
    HWND list = Item(kDeviceEditorPrograms);
    // Row -1 addresses all rows, so this clears the selection before the new row alone is
    // selected.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list, row, FALSE);
    UpdateButtons();
    EditCells(row, kColumnName);
  }

  void DeletePrograms() {
    MidiPatchDevice* device = Selected();
    if (!device) return;
    // The values are collected before anything is deleted: a deletion shifts the patch indexes
    // behind it, whereas values still find the right patch. For the same reason each index is
    // looked up just before its deletion.
    std::vector<uint32_t> values;
    for (int row = -1; (row = ListView_GetNextItem(Item(kDeviceEditorPrograms), row, LVNI_SELECTED)) >= 0;)
      values.push_back(RowValue(row));
    if (values.empty()) return;
    const int filter = GroupFilter();
    const std::wstring chosenGroup = filter >= 0 && device->Group(filter) ? *device->Group(filter) : L"";
    for (uint32_t value : values) device->DeletePatch(ExactIndex(*device, value));
    // The chosen group is kept by its name: emptied groups went and moved the rest.
    FillGroups(chosenGroup.empty() ? kAllPrograms : device->FindGroup(chosenGroup));
    FillList();
    UpdateButtons();
  }

  // Edits the row's cells in place from `column` on: Tab moves on (past the
  // group column, and to the next row after the LSB), Enter or Escape ends.
  void EditCells(int row, int column) {
    MidiPatchDevice* device = Selected();
    HWND list = Item(kDeviceEditorPrograms);
    while (device && row >= 0 && row < ListView_GetItemCount(list)) {
      // Looked up again for each row, since writing the previous one may have moved patches.
      const int32_t index = ExactIndex(*device, RowValue(row));
      if (index < 0) return;
      MidiPatch patch = *device->Patch(index);
      // The cells change a copy; the patch is written once, when the row is finished, and compared
      // with this to see whether there is anything to write.
      const MidiPatch before = patch;
      bool tabbed = false;
      for (; column < kColumns; ++column) {
        if (column == kColumnGroup) continue;
        RECT cell{};
        // For the first column LVIR_BOUNDS would give the whole row, so the name cell uses the
        // label's rectangle.
        ListView_GetSubItemRect(list, row, column, column == kColumnName ? LVIR_LABEL : LVIR_BOUNDS, &cell);
        // A narrow cell is widened for editing: one 30 pixels wide gets a box of 40.
        cell.right = std::max(cell.right, cell.left + 5 * 8);
        wchar_t text[kCellTextChars + 1] = {};
        const std::wstring shown = column == kColumnName ? patch.name : std::to_wstring(NumberOf(patch.value, column));
        // std::wstring::copy writes no terminator; the zeroed buffer with its one extra character
        // supplies it, even for a text cut at the limit.
        shown.copy(text, kCellTextChars);
        QZEDITTEXTINPLACE edit{text, kCellTextChars, nullptr, 0, FALSE};
        edit.tabEnds = TRUE;
        int reason = QZPOPUP_END_OUTSIDE;
        if (FAILED(QzHidingDialog_EditTextInPlace(list, cell, &edit, &reason))) return;
        // Escape discards just the cell being edited. Cells already tabbed through stay in the
        // copy and are written below.
        if (reason != QZPOPUP_END_ESCAPE) {
          if (column == kColumnName) patch.name = text;
          else patch.value = WithNumber(patch.value, column, CellNumber(text, NumberOf(patch.value, column)));
        }
        tabbed = reason == QZPOPUP_END_TAB;
        if (!tabbed) break;
      }
      if (patch.value != before.value || patch.name != before.name) {
        int32_t moved = index;
        device->SetPatch(index, patch, &moved);
        FillList();
        // Changed numbers may have moved the patch, so the row is found again by its new value.
        // Tab then goes on to the row after the new place.
        row = RowOfValue(patch.value);
        ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        UpdateButtons();
      }
      if (!tabbed) return;
      ++row;
      column = kColumnName;
    }
  }

  // Shows the menu at a screen position and destroys it, so the caller must not use the handle
  // afterwards. TPM_RETURNCMD makes the chosen id the return value (0 when dismissed), and
  // TPM_NONOTIFY keeps the ids from also arriving as commands.
  UINT ShowMenu(HMENU menu, POINT at) {
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, Window(), nullptr));
    DestroyMenu(menu);
    return chosen;
  }

  // Writes the row's patch back changed by `change`, then shows the lists again
  // with the group filter kept by its name.
  template <class Change>
  void ChangeRow(int row, Change change) {
    MidiPatchDevice* device = Selected();
    const int32_t index = device ? ExactIndex(*device, RowValue(row)) : -1;
    if (index < 0) return;
    const int filter = GroupFilter();
    // Read before `change` runs, because that may add a group and so shift the group indexes; the
    // name still leads back to the same group.
    const std::wstring chosenGroup = filter >= 0 && device->Group(filter) ? *device->Group(filter) : L"";
    MidiPatch patch = *device->Patch(index);
    // The change works on a copy and returns false to withdraw, which leaves patch and lists as
    // they were.
    if (!change(device, &patch)) return;
    device->SetPatch(index, patch);
    FillGroups(chosenGroup.empty() ? kAllPrograms : device->FindGroup(chosenGroup));
    FillList();
    // A changed value or group can move the row or push it out of the filter, in which case
    // nothing is selected.
    const int shown = RowOfValue(patch.value);
    if (shown >= 0) ListView_SetItemState(Item(kDeviceEditorPrograms), shown, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    UpdateButtons();
  }

  // A text edited in place over a cell of the row; false when withdrawn.
  bool EditCellText(int row, int column, std::wstring* text) {
    HWND list = Item(kDeviceEditorPrograms);
    RECT cell{};
    ListView_GetSubItemRect(list, row, column, column == kColumnName ? LVIR_LABEL : LVIR_BOUNDS, &cell);
    cell.right = std::max(cell.right, cell.left + 5 * 8);
    wchar_t buffer[kCellTextChars + 1] = {};
    text->copy(buffer, kCellTextChars);
    QZEDITTEXTINPLACE edit{buffer, kCellTextChars, nullptr, 0, FALSE};
    int reason = QZPOPUP_END_OUTSIDE;
    if (FAILED(QzHidingDialog_EditTextInPlace(list, cell, &edit, &reason)) || reason == QZPOPUP_END_ESCAPE) return false;
    *text = buffer;
    return true;
  }

  // Rename, delete, and the drum-kit mark of the row's program.
  void RowMenu(int row, POINT at) {
    const bool drum = IsDrumKit(RowValue(row));
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, kMenuRename, L"&Rename");
    AppendMenuW(menu, MF_STRING, kMenuDelete, L"&Delete");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | (drum ? MF_CHECKED : 0), kMenuDrumKit, L"Drum &Kit");
    switch (ShowMenu(menu, at)) {
      case kMenuRename:
        ChangeRow(row, [&](MidiPatchDevice*, MidiPatch* patch) { return EditCellText(row, kColumnName, &patch->name); });
        break;
      case kMenuDelete:
        // Deletes the whole selection, not just the clicked row; the right click made sure
        // beforehand that this row is part of it.
        DeletePrograms();
        break;
      case kMenuDrumKit:
        ChangeRow(row, [](MidiPatchDevice*, MidiPatch* patch) {
          // Flipping the bit gives the patch another value, so ChangeRow finds the row again by
          // the new value.
          patch->value ^= kDrumKit;
          return true;
        });
        break;
      default:
        break;
    }
  }

  // No group, the device's groups, and adding, renaming or removing one.
  void GroupMenu(int row, POINT at) {
    MidiPatchDevice* device = Selected();
    // The device isn't tested for null here: the right-click handler opens this menu only with a
    // device chosen.
    const int32_t index = ExactIndex(*device, RowValue(row));
    if (index < 0) return;
    const int32_t current = device->Patch(index)->group;
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | MFT_RADIOCHECK | (current < 0 ? MF_CHECKED : 0), kMenuNoGroup, kNoGroupMenuText);
    for (int32_t g = 0; g < device->GroupCount(); ++g)
      AppendMenuW(menu, MF_STRING | MFT_RADIOCHECK | (g == current ? MF_CHECKED : 0), kMenuFirstGroup + g,
                  device->Group(g)->c_str());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kMenuAddGroup, L"&Add New Group");
    // Renaming and removing refer to the row's own group, so a program without one isn't offered
    // them.
    if (current >= 0 && device->Group(current)) {
      AppendMenuW(menu, MF_STRING, kMenuRenameGroup, L"Re&name Group");
      AppendMenuW(menu, MF_STRING, kMenuRemoveGroup, L"Re&move Group");
    }
    const UINT chosen = ShowMenu(menu, at);
    if (chosen == kMenuNoGroup || (chosen >= kMenuFirstGroup && chosen < kMenuFirstGroup + static_cast<UINT>(device->GroupCount()))) {
      ChangeRow(row, [&](MidiPatchDevice*, MidiPatch* patch) {
        // Undoes the offset used when the menu was built: id 14 is group 14 - 11 = 3.
        patch->group = chosen == kMenuNoGroup ? kMidiNoGroup : static_cast<int32_t>(chosen - kMenuFirstGroup);
        return true;
      });
    } else if (chosen == kMenuAddGroup) {
      ChangeRow(row, [&](MidiPatchDevice* d, MidiPatch* patch) {
        std::wstring name = kNewGroupName;
        int32_t added = -1;
        // A withdrawn edit or an AddGroup result other than S_OK ends the change, and the program
        // keeps its group.
        if (!EditCellText(row, kColumnGroup, &name) || d->AddGroup(name, &added) != S_OK) return false;
        patch->group = added;
        return true;
      });
    } else if (chosen == kMenuRenameGroup) {
      std::wstring name = *device->Group(current);
      // The group is renamed before ChangeRow reads the filter's name, so a filter on this very
      // group is kept under the new name. The empty change is there to have the lists refilled.
      if (EditCellText(row, kColumnGroup, &name) && device->SetGroup(current, name) == S_OK)
        ChangeRow(row, [](MidiPatchDevice*, MidiPatch*) { return true; });
    } else if (chosen == kMenuRemoveGroup) {
      device->DeleteGroup(current);
      ChangeRow(row, [](MidiPatchDevice*, MidiPatch*) { return true; });
    }
  }

  // True means the command was handled here; other ids go on to the base class.
  bool OnCommand(int id, int code) {
    switch (id) {
      case IDOK:
        // When a save fails the command counts as handled but the dialog isn't ended, so the user
        // can try again. OK saves without asking; Cancel, below, asks first.
        if (!SaveAll(false)) return true;
        End(Window(), IDOK);
        return true;
      case IDCANCEL:
        if (!SaveAll(true)) return true;
        End(Window(), IDCANCEL);
        return true;
      case kDeviceEditorSave:
        // A device without a file has nowhere to be written, so Save turns into Save As.
        if (MidiPatchDevice* device = Selected(); device && !device->FilePath().empty()) {
          SaveOne(device);
          UpdateButtons();
        } else {
          SaveAs();
        }
        return true;
      case kDeviceEditorNewDefinition:
        AddFromFile(false);
        return true;
      case kDeviceEditorImport:
        AddFromFile(true);
        return true;
      case kDeviceEditorSaveAs:
        SaveAs();
        return true;
      case kDeviceEditorNewProgram:
      case kDeviceEditorNewDrumProgram:
        NewProgram(id == kDeviceEditorNewDrumProgram);
        return true;
      case kDeviceEditorDeletePrograms:
        DeletePrograms();
        return true;
      case kDeviceEditorGroups:
        if (code == CBN_SELCHANGE) {
          FillList();
          UpdateButtons();
        }
        return true;
      case kDeviceEditorDevices:
        // Picking an item shows that device, whereas leaving the box takes its text as a new name.
        if (code == CBN_SELCHANGE) DeviceChosen();
        if (code == CBN_KILLFOCUS) Rename();
        return true;
      case kDeviceEditorDescription:
        if (code == EN_KILLFOCUS) DescriptionLeft();
        return true;
      default:
        return false;
    }
  }

  LRESULT OnListNotify(NMHDR* header) {
    if (muted_) return 0;
    switch (header->code) {
      case LVN_ITEMCHANGED:
        UpdateButtons();
        return 0;
      case LVN_KEYDOWN: {
        const WORD key = reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey;
        // Posted rather than called, so the list view finishes with the key before the command
        // rebuilds its rows or opens an edit box.
        if (key == VK_INSERT) PostMessageW(Window(), WM_COMMAND, kDeviceEditorNewProgram, 0);
        if (key == VK_DELETE && ListView_GetSelectedCount(Item(kDeviceEditorPrograms)) > 0)
          PostMessageW(Window(), WM_COMMAND, kDeviceEditorDeletePrograms, 0);
        return 0;
      }
      case NM_RCLICK: {
        const NMITEMACTIVATE* hit = reinterpret_cast<NMITEMACTIVATE*>(header);
        // The item is -1 for a click beside the rows. The menus rely on both tests.
        if (hit->iItem < 0 || !Selected()) return 0;
        HWND list = Item(kDeviceEditorPrograms);
        // A click outside the selection moves the selection to the clicked row; a click inside it
        // keeps several selected rows together, so that Delete can take them all.
        if (!(ListView_GetItemState(list, hit->iItem, LVIS_SELECTED) & LVIS_SELECTED)) {
          ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
          ListView_SetItemState(list, hit->iItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        }
        POINT at = hit->ptAction;
        // The notification gives a position in the list's client area, but TrackPopupMenu wants
        // screen coordinates.
        ClientToScreen(list, &at);
        if (hit->iSubItem == kColumnGroup) GroupMenu(hit->iItem, at);
        else if (hit->iSubItem == kColumnName) RowMenu(hit->iItem, at);
        return 0;
      }
      case NM_DBLCLK: {
        const NMITEMACTIVATE* hit = reinterpret_cast<NMITEMACTIVATE*>(header);
        // Editing starts at the clicked cell. The group column is left out because groups are
        // chosen from its menu.
        if (hit->iItem >= 0 && hit->iSubItem != kColumnGroup) EditCells(hit->iItem, hit->iSubItem);
        return 0;
      }
      default:
        return 0;
    }
  }

  std::wstring preselect_;
  // The manager's index of the chosen device, not its position in the box; -1 when there is none.
  int32_t deviceIndex_ = -1;
  // Set while FillList rebuilds the rows, so that their notifications are ignored.
  bool muted_ = false;
};

}  // namespace

// Looks for the first free value from `start` on, counting the program fastest, then the MSB, then
// the LSB. If 127/0/0 (program/MSB/LSB) is taken, 0/1/0 is tried next. The start itself is tried
// first, so a drum program can take the numbers of a plain one. The search doesn't wrap round:
// after 127/127/127 it gives false, even if numbers below the start are free, and leaves `value`
// untouched.
bool DeviceEditor_ProposeProgram(const MidiPatchDevice& device, uint32_t start, bool drumKit, uint32_t* value) {
  uint32_t program = Program(start), msb = Msb(start), lsb = Lsb(start);
  if (program > kMaxNumber) program = 0;
  if (msb > kMaxNumber) msb = 0;
  // The LSB is only ever counted up, so one starting above the limit would never meet the end test
  // in the loop.
  if (lsb > kMaxNumber) lsb = 0;
  // Bits 24-30 of the start are carried over but its top bit is not; whether the drum mark is set
  // follows from the argument.
  const uint32_t kept = (start & 0x7F000000u) | (drumKit ? kDrumKit : 0);
  for (;;) {
    const uint32_t candidate = kept | Make(program, msb, lsb);
    if (device.FindPatch(candidate) < 0) {
      *value = candidate;
      return true;
    }
    if (program == kMaxNumber && msb == kMaxNumber && lsb == kMaxNumber) return false;
    if (program < kMaxNumber) {
      ++program;
    } else {
      program = 0;
      if (msb < kMaxNumber) {
        ++msb;
      } else {
        msb = 0;
        ++lsb;
      }
    }
  }
}

HRESULT MIDIDeviceDialog_Run(HWND parent, const wchar_t* deviceName) {
  if (!MIDIDeviceManager_IsPresent()) return E_UNEXPECTED;
  const DLGTEMPLATE* dialogTemplate = EditorTemplate();
  if (!dialogTemplate) return E_OUTOFMEMORY;
  DeviceEditor editor(deviceName);
  const INT_PTR ended = editor.DoModalIndirect(dialogTemplate, parent);
  // Told however the dialog ended, since edits go straight into the manager's devices and still
  // stand after Cancel.
  Project_SetChanged(App_CurrentProject, QZCHANGE_TRACK_FLAGS);
  if (ended < 0) return E_FAIL;
  // S_OK means closed with OK and S_FALSE closed otherwise; both are success codes, so a caller
  // that cares has to compare with S_OK.
  return ended == IDOK ? S_OK : S_FALSE;
}
