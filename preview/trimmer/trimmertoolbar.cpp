/*
 * Builds the trimmer's toolbar from one fixed table of commands and keeps the user's arrangement
 * of it between runs. A layout travels through the code as a list of commands: stored bytes are
 * parsed into it, buttons are made from it, and it is read back from the live toolbar after a
 * change. The pane window passes its notifications in, and a change the user makes there ends in
 * AfterChange, which stores the layout, refreshes the button states and has the pane laid out
 * again. The settings override and the layout kept for Reset are file globals, so the code serves
 * one toolbar at a time.
 */
#include "preview/trimmer/trimmertoolbar.h"

#include <algorithm>
#include <cstring>

#include "framework/appprefs.h"
#include "framework/application.h"
#include "media/mediarecord.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/trimmer/trimmerhistory.h"
#include "preview/trimmer/trimmermarkers.h"
#include "preview/trimmer/trimmerpane.h"
#include "preview/trimmer/trimmersnapshot.h"
#include "ui/keymap/shortcuttext.h"
#include "ui/toolbars/toolbarshortcuts.h"

namespace {

constexpr int kTooltipChars = 80;

struct ToolButton {
  UINT command;
  const wchar_t* text;  // the button's face (the toolbar has no images)
  BYTE style;
  UINT tipString;       // 0: the tooltip is the fallback with the command's keys
  const wchar_t* tip;
  bool shownAtFirst;
};

// The rows in the order the customise dialog offers them.
const ToolButton kButtons[kTrimmerToolbarButtons] = {
    {CMD_TRIMMER_HISTORY_SORT, L"Sort", BTNS_BUTTON, 17180, L"Sort History", true},
    {CMD_TRIMMER_HISTORY_PURGE_UNUSED, L"Clear", BTNS_BUTTON, 17175, L"Clear History", true},
    {CMD_TRIMMER_HISTORY_DELETE, L"Remove", BTNS_BUTTON, 17176, L"Remove from History", true},
    {CMD_VIDEO_PREVIEW_TRIMMER_EXTERNAL, L"External", BTNS_CHECK, 17618, L"Trimmer on External Monitor", true},
    {CMD_TRIMMER_SAVE_MARKERS, L"Save Markers", BTNS_BUTTON, 0, L"Save Markers", false},
    {CMD_TRIMMER_OPEN_IN_AUDIO_EDITOR, L"Audio Editor", BTNS_BUTTON, 0, L"Open in Audio Editor", false},
    {CMD_TRIMMER_CREATE_SUBCLIP, L"Subclip", BTNS_BUTTON, 0, L"Create Subclip", false},
    {CMD_TRIMMER_SELECT_PARENT_MEDIA, L"Parent", BTNS_BUTTON, 0, L"Select Parent Media", false},
    {CMD_TRIMMER_SHOW_VIDEO_MONITOR, L"Monitor", BTNS_CHECK, 0, L"Show Video Monitor", false},
    {CMD_TRIMMER_SHOW_VIDEO_FRAMES, L"Frames", BTNS_CHECK, 0, L"Show Video Frames", false},
    {kPreviewCmdSnapshotClipboard, L"Copy Frame", BTNS_BUTTON, 0, L"Copy Snapshot to Clipboard", false},
    {kPreviewCmdSnapshotFile, L"Save Frame", BTNS_BUTTON, 0, L"Save Snapshot to File", false},
};
constexpr int kFirstShownAfterSeparator = 3;  // the default layout's separator sits before this row

HQZMETRIC g_settings = nullptr;
std::vector<UINT> g_layoutAtBegin;  // the layout when the customise dialog opened, for its Reset

// A key set through TrimmerToolbar_SetSettings wins over the program's own. The result is null
// when there is neither, and both callers check for it: StoredLayout then gives an empty layout
// and StoreLayout writes nothing.
HQZMETRIC Settings() { return g_settings ? g_settings : (g_pQzApp ? g_pQzApp->SettingsKey() : nullptr); }

const ToolButton* RowOf(UINT command) {
  for (const ToolButton& b : kButtons)
    if (b.command == command) return &b;
  return nullptr;
}

TBBUTTON ButtonOf(UINT command) {
  TBBUTTON button{};
  button.iBitmap = I_IMAGENONE;
  button.fsState = TBSTATE_ENABLED;
  if (const ToolButton* row = RowOf(command)) {
    button.idCommand = static_cast<int>(row->command);
    button.fsStyle = static_cast<BYTE>(row->style | BTNS_AUTOSIZE | BTNS_SHOWTEXT);
    // The button gets a pointer to its text, not an index into a string list. The texts are
    // literals in a constant table, so the pointer stays good for as long as the program runs.
    button.iString = reinterpret_cast<INT_PTR>(row->text);
  } else {
    button.fsStyle = BTNS_SEP;
  }
  return button;
}

void SetButtons(HWND toolbar, const std::vector<UINT>& layout) {
  // Deleting always takes index 0 because the remaining buttons move down. A refused deletion must
  // end the loop, since the count would then never reach 0.
  while (SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0) > 0)
    if (!SendMessageW(toolbar, TB_DELETEBUTTON, 0, 0)) break;
  for (UINT command : layout) {
    const TBBUTTON button = ButtonOf(command);
    SendMessageW(toolbar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
  }
}

std::vector<UINT> StoredLayout() {
  HQZMETRIC settings = Settings();
  // Has room for one entry over the parser's limit of 26, so data of 27 entries fits here but is
  // then refused for its size.
  UINT stored[kTrimmerToolbarMaxEntries + 1] = {};
  DWORD size = sizeof(stored);
  if (!settings || FAILED(QzGetMetricBinary(settings, kTrimmerToolbarMetric, stored, &size))) return {};
  return TrimmerToolbar_ParseLayout(stored, size);
}

// The layout is stored after every change and forgotten while it is the
// default. A toolbar without buttons (as while it is taken down) leaves the
// stored layout as it is.
void StoreLayout(HWND toolbar) {
  HQZMETRIC settings = Settings();
  if (!settings) return;
  const std::vector<UINT> layout = TrimmerToolbar_Layout(toolbar);
  if (layout.empty()) return;
  // The comparison covers order and separators too, so the default buttons in another order count
  // as a layout of their own and are stored.
  if (layout == TrimmerToolbar_DefaultLayout()) {
    QzDeleteMetric(settings, kTrimmerToolbarMetric);
    return;
  }
  QzSetMetricBinary(settings, kTrimmerToolbarMetric, layout.data(), static_cast<DWORD>(layout.size() * sizeof(UINT)));
}

void Tooltip(NMTTDISPINFOW* info) {
  const ToolButton* row = RowOf(static_cast<UINT>(info->hdr.idFrom));
  if (!row) return;
  // The copy is cut to 79 characters and a terminator when the text is longer. The shortcut is
  // appended within the same limit.
  lstrcpynW(info->szText, row->tipString ? PreviewText(row->tipString, row->tip) : row->tip, kTooltipChars);
  if (!row->tipString)
    Text_AppendShortcut(info->szText, kTooltipChars, row->command, Trimmer_ShortcutKeyLists(),
                        kTrimmerShortcutListCount);
  info->lpszText = info->szText;
  SetWindowPos(info->hdr.hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// What the customise dialog asks for: the rows of the table, one a call.
LRESULT ButtonInfo(NMTOOLBARW* notify) {
  // The customise dialog asks with a rising index until it is answered FALSE, so this range check
  // is also what ends its list.
  if (notify->iItem < 0 || notify->iItem >= kTrimmerToolbarButtons) return FALSE;
  const ToolButton& row = kButtons[notify->iItem];
  notify->tbButton = ButtonOf(row.command);
  if (notify->pszText && notify->cchText > 0) lstrcpynW(notify->pszText, row.tip, notify->cchText);
  return TRUE;
}

// The layout is stored first, from the toolbar as it now stands. Buttons just added arrive
// enabled, so their real states have to be set next. The pane is laid out last because the
// toolbar's width, and with it the combo box's, may have changed.
void AfterChange(TrimmerPane* pane) {
  StoreLayout(pane->toolbar);
  TrimmerToolbar_UpdateStates(pane);
  Trimmer_Relayout();
}

}  // namespace

std::vector<UINT> TrimmerToolbar_DefaultLayout() {
  std::vector<UINT> layout;
  for (int i = 0; i < kTrimmerToolbarButtons; ++i) {
    if (!kButtons[i].shownAtFirst) continue;
    // The separator goes in front of row 3, which gives Sort, Clear, Remove, 0, External.
    if (i == kFirstShownAfterSeparator) layout.push_back(0);
    layout.push_back(kButtons[i].command);
  }
  return layout;
}

std::vector<UINT> TrimmerToolbar_ParseLayout(const void* data, DWORD size) {
  // The size limit is 26 entries of 4 bytes, 104 bytes in all; a size such as 10 is refused
  // because it is no whole number of entries.
  if (!data || size == 0 || size % sizeof(UINT) != 0 || size / sizeof(UINT) > kTrimmerToolbarMaxEntries) return {};
  std::vector<UINT> stored(size / sizeof(UINT));
  std::memcpy(stored.data(), data, size);
  std::vector<UINT> layout;
  for (UINT command : stored) {
    // A separator is kept only after a button. Stored as 0, Sort, 0, 0, Clear, 0, the layout comes
    // out as Sort, 0, Clear: the first and the doubled 0 are dropped here and the last one after
    // the loop.
    if (command == 0) {
      if (!layout.empty() && layout.back() != 0) layout.push_back(0);
      continue;
    }
    // One unknown or repeated command rejects the whole layout, not just that entry;
    // TrimmerToolbar_Create then falls back to the default.
    if (!RowOf(command) || std::find(layout.begin(), layout.end(), command) != layout.end()) return {};
    layout.push_back(command);
  }
  if (!layout.empty() && layout.back() == 0) layout.pop_back();
  return layout;
}

std::vector<UINT> TrimmerToolbar_Layout(HWND toolbar) {
  std::vector<UINT> layout;
  // A null toolbar gives the same empty layout as one without buttons, which StoreLayout takes as
  // nothing to store.
  const int count = toolbar ? static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0)) : 0;
  for (int i = 0; i < count; ++i) {
    TBBUTTON b{};
    if (!SendMessageW(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b))) continue;
    layout.push_back((b.fsStyle & BTNS_SEP) ? 0u : static_cast<UINT>(b.idCommand));
  }
  return layout;
}

void TrimmerToolbar_SetSettings(HQZMETRIC settings) { g_settings = settings; }

// Buttons are moved with Alt held while dragging (Shift, the toolbar's own
// choice, would take Save Frame's Shift+click, which saves without asking).
HWND TrimmerToolbar_Create(HWND pane) {
  HWND toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                                 WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS | TBSTYLE_ALTDRAG |
                                     CCS_ADJUSTABLE | CCS_NORESIZE | CCS_NODIVIDER | CCS_NOPARENTALIGN,
                                 0, 0, 0, 0, pane, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTrimmerToolbarId)),
                                 nullptr, nullptr);
  if (!toolbar) return nullptr;
  // The control must know the size of TBBUTTON before the first button is added, so this comes
  // ahead of SetButtons.
  SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
  std::vector<UINT> layout = StoredLayout();
  SetButtons(toolbar, layout.empty() ? TrimmerToolbar_DefaultLayout() : layout);
  return toolbar;
}

void TrimmerToolbar_UpdateStates(TrimmerPane* pane) {
  if (!pane || !pane->toolbar) return;
  HWND tb = pane->toolbar;
  QZMEDIA* media = pane->area.media;
  const bool history = TrimmerHistory_Count(App_CurrentProject) > 0;
  // Offline media counts as no media for the commands that use this, while Select Parent Media
  // looks only at the subclip flag.
  const bool online = media && !(media->flags & QZMEDIA_F_OFFLINE);
  const BOOL monitor = Trimmer_IsPreviewActive();
  const bool snapshots = TrimmerSnapshot_Available(pane);
  const struct {
    UINT command;
    bool enabled;
  } enables[] = {
      {CMD_TRIMMER_HISTORY_SORT, history},
      {CMD_TRIMMER_HISTORY_PURGE_UNUSED, history},
      {CMD_TRIMMER_HISTORY_DELETE, online},
      {CMD_VIDEO_PREVIEW_TRIMMER_EXTERNAL, monitor != FALSE},
      {CMD_TRIMMER_SAVE_MARKERS, pane->area.markersChanged && Trimmer_CanSaveMarkers(pane)},
      {CMD_TRIMMER_OPEN_IN_AUDIO_EDITOR, online},
      {CMD_TRIMMER_CREATE_SUBCLIP, Trimmer_CanCreateSubclip(pane)},
      {CMD_TRIMMER_SELECT_PARENT_MEDIA, media && (media->flags & QZMEDIA_F_SUBCLIP)},
      {CMD_TRIMMER_SHOW_VIDEO_MONITOR, true},
      {CMD_TRIMMER_SHOW_VIDEO_FRAMES, true},
      {kPreviewCmdSnapshotClipboard, snapshots},
      {kPreviewCmdSnapshotFile, snapshots},
  };
  // The list covers commands that may not be on the toolbar at the moment; for those the message
  // finds no button and changes nothing.
  for (const auto& e : enables) SendMessageW(tb, TB_ENABLEBUTTON, e.command, e.enabled ? TRUE : FALSE);
  SendMessageW(tb, TB_CHECKBUTTON, CMD_VIDEO_PREVIEW_TRIMMER_EXTERNAL, monitor && g_trimmerSettings.externalMonitor);
  SendMessageW(tb, TB_CHECKBUTTON, CMD_TRIMMER_SHOW_VIDEO_MONITOR, g_appPrefs.trimmer.showVideoMonitor != 0);
  SendMessageW(tb, TB_CHECKBUTTON, CMD_TRIMMER_SHOW_VIDEO_FRAMES, g_trimmerSettings.showVideoFrames != 0);
}

bool TrimmerToolbar_OnNotify(TrimmerPane* pane, const NMHDR* header, LRESULT* result) {
  if (!pane || !header) return false;
  *result = 0;
  // Taken before the sender is checked, because this notification comes from the tooltip window
  // and not from the toolbar.
  if (header->code == TTN_GETDISPINFOW) {
    Tooltip(reinterpret_cast<NMTTDISPINFOW*>(const_cast<NMHDR*>(header)));
    return true;
  }
  if (header->hwndFrom != pane->toolbar) return false;
  auto* notify = reinterpret_cast<NMTOOLBARW*>(const_cast<NMHDR*>(header));
  switch (header->code) {
    case TBN_GETBUTTONINFOW:
      *result = ButtonInfo(notify);
      return true;
    // Answering TRUE lets every button be added, moved or removed.
    case TBN_QUERYINSERT:
    case TBN_QUERYDELETE:
      *result = TRUE;
      return true;
    case TBN_INITCUSTOMIZE:
      *result = TBNRF_HIDEHELP;
      return true;
    case TBN_BEGINADJUST:
      g_layoutAtBegin = TrimmerToolbar_Layout(pane->toolbar);
      return true;
    case TBN_RESET:
      // Puts back the layout from the opening of the dialog, not the default one. AfterChange then
      // stores it, since the changes undone here may already have been stored.
      if (!g_layoutAtBegin.empty()) SetButtons(pane->toolbar, g_layoutAtBegin);
      AfterChange(pane);
      return true;
    case TBN_TOOLBARCHANGE:
    case TBN_ENDADJUST:
      AfterChange(pane);
      return true;
    default:
      return false;
  }
}
