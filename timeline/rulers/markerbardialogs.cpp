/*
 * Shows the property dialogs for command markers and CD items and writes the answers into the
 * marker. An edit copies the marker's values into a data struct, runs a modal dialog on it, checks
 * that the marker is still in its bar, and then applies the struct in one undo step followed by a
 * sort. Both dialogs can be replaced by an installed one; the plain ones are built here in memory,
 * row by row. Their procedures write to the struct on OK only, so cancelling leaves it untouched.
 * New command markers use the same dialog, with no marker to apply it to.
 */
#include "timeline/rulers/markerbardialogs.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <vector>

#include "kernel/text/qzlang.h"
#include "model/core/project.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/markerbarcd.h"
#include "timeline/rulers/markerbarcommands.h"
#include "timeline/rulers/markerbarinput.h"
#include "timeline/rulers/markerbarmenu.h"
#include "model/core/commandmarker.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "ui/dialogtemplatebuilder.h"
#include "kernel/base/qzservice.h"

namespace {

constexpr int kUndoCommandEdit = 77;
// The room for a dialog label, terminator included. Longer texts are cut.
constexpr int kTextChars = 64;
constexpr int kTimeChars = 64;
constexpr int kCommandChars = 1000;
constexpr int kIsrcChars = QZMARKER_ISRC_CHARS;

// Dialog layout in dialog units.
constexpr short kCommandWidth = 260, kCommandHeight = 132;
constexpr short kCdWidth = 230, kCdHeight = 118;
constexpr short kLabelX = 7, kLabelWidth = 52, kFieldX = 62, kRowHeight = 18, kFieldHeight = 12;
constexpr short kButtonWidth = 50, kButtonHeight = 14;

// True while the plain command dialog is up; a second request in that time is answered as
// cancelled.
bool g_commandDialogOpen = false;
// When null, MarkerBar_EditCdItem uses the plain CD dialog.
CdTrackPropertiesEditor g_cdTrackEditor = nullptr;
QzService<ICommandMarkerDialog> g_installedCommandDialog;  // none: the plain dialog

// Loads a label, or copies the English fallback when the string is missing. The result is the
// caller's own buffer, so labels that are used together need one buffer each.
const wchar_t* Text(UINT id, const wchar_t* fallback, wchar_t* out) {
  if (QzLoadString(nullptr, id, out, kTextChars) <= 0) lstrcpynW(out, fallback, kTextChars);
  return out;
}

std::wstring WindowText(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  const int length = item ? GetWindowTextLengthW(item) : 0;
  // One more character than the text, as GetWindowTextW also writes a terminator; the resize below
  // drops it again. A missing control gives an empty string.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  if (item) GetWindowTextW(item, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

std::wstring TimeText(const QZTIMESETTINGS& format, int64_t t) {
  wchar_t text[kTimeChars] = {};
  QzNanoTimeToText(&format, t, text, kTimeChars);
  return text;
}

// Reads a time field; a text left as it was shown keeps the time it showed
// (a format coarser than the time must not move it). On a text the format
// does not read, says so and focuses it.
bool ReadTime(HWND dialog, int id, const QZTIMESETTINGS& format, int64_t* inOut) {
  // The field's first text came from the same conversion, so equal texts mean the user did not
  // change it. Reading it back instead would round the time to what the format can show.
  const std::wstring text = WindowText(dialog, id);
  if (text == TimeText(format, *inOut)) return true;
  int64_t t = 0;
  if (SUCCEEDED(QzTextToNanoTime(&format, text.c_str(), &t))) {
    *inOut = t;
    return true;
  }
  HWND item = GetDlgItem(dialog, id);
  // The dialog stays open with the whole text selected, ready to be typed over. The caller's time
  // is not changed.
  SetFocus(item);
  SendMessageW(item, EM_SETSEL, 0, -1);
  MessageBeep(MB_ICONWARNING);
  return false;
}

void AddRow(DialogTemplateBuilder& b, int row, const wchar_t* label, int id, const wchar_t* className, DWORD style,
            short fieldWidth) {
  // Rows are 18 units apart from a margin of 7, so row 4 starts at 7 + 4 * 18 = 79.
  const short y = static_cast<short>(7 + row * kRowHeight);
  // The label takes the id just below the field's, so that id must not belong to another control.
  // It is added before its field because a label's access key moves the focus to the next control
  // that can take it.
  b.Add(L"Static", label, static_cast<WORD>(id - 1), SS_LEFT | WS_VISIBLE, kLabelX, static_cast<short>(y + 2),
        kLabelWidth, 10);
  // The two letters pick out "ComboBox" from "Edit". For a combo box the height includes the
  // dropped list, hence 80 units instead of 12.
  b.Add(className, L"", static_cast<WORD>(id), style | WS_VISIBLE | WS_TABSTOP, kFieldX, y, fieldWidth,
        className[0] == L'C' && className[1] == L'o' ? short(80) : kFieldHeight, WS_EX_CLIENTEDGE);
}

void AddButtons(DialogTemplateBuilder& b, short width, short height) {
  // Placed from the right edge: at width 260, OK covers 146 to 196 and Cancel 203 to 253, which
  // leaves 7 units between them and 7 at the edge.
  b.Add(L"Button", L"OK", IDOK, BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP,
        static_cast<short>(width - 2 * kButtonWidth - 14), static_cast<short>(height - kButtonHeight - 7), kButtonWidth,
        kButtonHeight);
  b.Add(L"Button", L"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP,
        static_cast<short>(width - kButtonWidth - 7), static_cast<short>(height - kButtonHeight - 7), kButtonWidth,
        kButtonHeight);
}

// ---- command marker dialog ----

INT_PTR CALLBACK CommandProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null until WM_INITDIALOG has stored the pointer. Some messages arrive before that one, so data
  // may be used only in the cases that come after it.
  auto* data = reinterpret_cast<CommandMarkerDialogData*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      data = reinterpret_cast<CommandMarkerDialogData*>(lparam);
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      HWND templates = GetDlgItem(dialog, kCommandDialogTemplate);
      for (const auto& t : data->templates) {
        const std::wstring label = t.first + L": " + t.second;
        SendMessageW(templates, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
      }
      // These limits hold for typing, not for text set by the program. Command and parameter may
      // each fit and still be too long together, for example 1000 and 3500 against a joined
      // capacity of 4000; that is found out when they are joined.
      SendDlgItemMessageW(dialog, kCommandDialogCommand, EM_LIMITTEXT, kCommandChars, 0);
      SendDlgItemMessageW(dialog, kCommandDialogParameter, EM_LIMITTEXT, kCommandTextCapacity, 0);
      SendDlgItemMessageW(dialog, kCommandDialogComment, EM_LIMITTEXT, kCommandNameCapacity, 0);
      SetDlgItemTextW(dialog, kCommandDialogCommand, data->command.c_str());
      SetDlgItemTextW(dialog, kCommandDialogParameter, data->parameter.c_str());
      SetDlgItemTextW(dialog, kCommandDialogComment, data->comment.c_str());
      SetDlgItemTextW(dialog, kCommandDialogPosition, TimeText(data->format, data->position).c_str());
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == kCommandDialogTemplate && HIWORD(wparam) == CBN_SELCHANGE) {
        // The combo box is created without sorting, so its index is also the index into templates.
        // With no selection the answer is negative and the fields stay as they are.
        const LRESULT at = SendDlgItemMessageW(dialog, kCommandDialogTemplate, CB_GETCURSEL, 0, 0);
        if (at >= 0 && static_cast<size_t>(at) < data->templates.size()) {
          SetDlgItemTextW(dialog, kCommandDialogCommand, data->templates[at].first.c_str());
          SetDlgItemTextW(dialog, kCommandDialogParameter, data->templates[at].second.c_str());
        }
        return TRUE;
      }
      if (LOWORD(wparam) == IDOK) {
        // Read into a local first, so an unreadable time leaves the whole struct unchanged and the
        // dialog open.
        int64_t position = data->position;
        if (!ReadTime(dialog, kCommandDialogPosition, data->format, &position)) return TRUE;
        data->position = position;
        data->command = WindowText(dialog, kCommandDialogCommand);
        data->parameter = WindowText(dialog, kCommandDialogParameter);
        data->comment = WindowText(dialog, kCommandDialogComment);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      // Escape and the close box arrive as IDCANCEL too, so this covers each way of leaving
      // without OK.
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

// ---- CD item dialog ----

// A length is a span, not a time on the ruler: no ruler offset.
QZTIMESETTINGS Span(QZTIMESETTINGS format) {
  // The format came in by value, so the caller's copy keeps its offset.
  format.rulerOffset = 0;
  return format;
}

INT_PTR CALLBACK CdProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* data = reinterpret_cast<CdItemDialogData*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      data = reinterpret_cast<CdItemDialogData*>(lparam);
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      SendDlgItemMessageW(dialog, kCdDialogName, EM_LIMITTEXT, kMarkerNameCapacity, 0);
      SendDlgItemMessageW(dialog, kCdDialogIsrc, EM_LIMITTEXT, kIsrcChars, 0);
      SetDlgItemTextW(dialog, kCdDialogName, data->name.c_str());
      SetDlgItemTextW(dialog, kCdDialogIsrc, data->isrc.c_str());
      SetDlgItemTextW(dialog, kCdDialogPosition, TimeText(data->format, data->position).c_str());
      // The length is shown with the same Span format that reads it back on OK. If the two
      // differed, an untouched field would look edited.
      SetDlgItemTextW(dialog, kCdDialogLength, TimeText(Span(data->format), data->length).c_str());
      CheckDlgButton(dialog, kCdDialogCopyProtection, data->copyProtection ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, kCdDialogEmphasis, data->emphasis ? BST_CHECKED : BST_UNCHECKED);
      // An index has no length, ISRC or track flags of its own.
      for (int id : {kCdDialogLength, kCdDialogIsrc, kCdDialogCopyProtection, kCdDialogEmphasis})
        EnableWindow(GetDlgItem(dialog, id), !data->isIndex);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        // An index keeps the length it came with, as its disabled field is not read.
        int64_t position = data->position, length = data->length;
        if (!ReadTime(dialog, kCdDialogPosition, data->format, &position)) return TRUE;
        if (!data->isIndex) {
          if (!ReadTime(dialog, kCdDialogLength, Span(data->format), &length)) return TRUE;
        }
        // A text can be readable and still give a negative time, for example where a ruler offset
        // is subtracted. Such a value is refused here with a beep and the dialog stays open.
        if (position < 0 || length < 0) {
          MessageBeep(MB_ICONWARNING);
          return TRUE;
        }
        data->position = position, data->length = length;
        data->name = WindowText(dialog, kCdDialogName);
        data->isrc = WindowText(dialog, kCdDialogIsrc);
        data->copyProtection = IsDlgButtonChecked(dialog, kCdDialogCopyProtection) == BST_CHECKED;
        data->emphasis = IsDlgButtonChecked(dialog, kCdDialogEmphasis) == BST_CHECKED;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

_qzmarker* MarkerBarDialogsMarkerAt(const tQZLIST* list, int i) { return *QzList_Item<_qzmarker*>(list, i); }

wchar_t* Copy(const std::wstring& text) {
  // Marker texts are released with std::free, so they have to come from the C allocator and not
  // from new. The zeroed extra character is the terminator, which is why only size() characters
  // are copied.
  auto* copy = static_cast<wchar_t*>(std::calloc(text.size() + 1, sizeof(wchar_t)));
  if (copy) wmemcpy(copy, text.c_str(), text.size());
  return copy;
}

// One undo step recording the whole list: the edit may move the item in the
// time-sorted list, and a single-item record restores by list position.
class EditStep {
 public:
  EditStep(TrackViewContext* ctx, int code, int recordKind) : ctx_(ctx), project_(ctx->project) {
    // Without a project, or when UndoBegin fails, nothing is recorded but the edit still takes
    // place.
    open_ = project_ && SUCCEEDED(UndoBegin(project_, code, nullptr));
    if (open_) UndoRecordMarker(project_, nullptr, recordKind);
  }
  // An edit that returns early without calling this closes the step unmarked and sends no change
  // notice.
  void Modified() { modified_ = true; }
  // The undo step is closed before the project and the bar hear of the change, so whoever reacts
  // to the notice finds the step finished.
  ~EditStep() {
    if (open_) {
      if (modified_) UndoMarkModified(project_);
      UndoEnd(project_, FALSE);
    }
    if (project_ && modified_) Project_SetChanged(project_, kChangeMarkerList);
    if (modified_) MarkerBar_NotifyEdited(ctx_);
  }

 private:
  TrackViewContext* ctx_;
  QZPROJECT* project_;
  bool open_ = false;
  bool modified_ = false;
};

// Re-sorts the bar's list after an edit, the selection following its markers.
void Resort(TrackViewContext* ctx, TrackViewPane* pane) {
  tQZLIST* list = MarkerBar_GetList(ctx, pane);
  if (!list) return;
  // An edited position can break the list's order, and CD items are ordered by their own
  // comparison.
  QzList_Sort(list, nullptr, MarkerBar_PaneKind(ctx, pane) == kBarCd ? CDMarker_Compare : Marker_CompareTime);
  if (MarkerBarState* state = MarkerBar_State(pane)) {
    // The bytes go by list index, which the sort may have changed, so no item stays selected,
    // focused or anchored.
    state->selected.assign(list->count, 0);
    state->focusIndex = state->anchorIndex = -1;
  }
  MarkerBar_RebuildSnapList(ctx);
  if (ctx->window) TrackView_Invalidate(ctx, kBandsRulerAndBars);
}

}  // namespace

void MarkerBar_ShowCommandTooLong(HWND owner) {
  // The built-in English text is used when the resource string cannot be loaded.
  wchar_t text[256];
  if (QzLoadString(nullptr, IDS_COMMAND_DATA_TOO_LONG, text, 256) <= 0)
    lstrcpynW(text, L"The operation could not be completed because the parameter and type data are too long.", 256);
  MessageBoxW(owner, text, nullptr, MB_OK | MB_ICONHAND);
}

ICommandMarkerDialog* CommandMarker_InstallDialog(ICommandMarkerDialog* dialog) {
  return g_installedCommandDialog.Install(dialog);
}

HRESULT CommandMarker_EditDialog(HWND owner, CommandMarkerDialogData* data) {
  if (!data) return E_POINTER;
  // An installed dialog is asked before the open flag is looked at, so that flag guards the plain
  // dialog alone.
  if (g_installedCommandDialog) return g_installedCommandDialog->Edit(owner, data);
  if (g_commandDialogOpen) return kDialogCancelled;
  wchar_t title[kTextChars], templ[kTextChars], command[kTextChars], parameter[kTextChars], comment[kTextChars],
      position[kTextChars];
  // The labels have separate buffers in this function, so they stay valid until the dialog has
  // closed.
  DialogTemplateBuilder b(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, kCommandWidth, kCommandHeight,
                          Text(46920, L"Command Properties", title));
  // The field runs to 7 units from the right edge: 260 - 62 - 7 = 191.
  const short field = kCommandWidth - kFieldX - 7;
  AddRow(b, 0, Text(46921, L"&Template:", templ), kCommandDialogTemplate, L"ComboBox",
         CBS_DROPDOWNLIST | WS_VSCROLL, field);
  AddRow(b, 1, Text(46922, L"&Command:", command), kCommandDialogCommand, L"Edit", ES_AUTOHSCROLL, field);
  AddRow(b, 2, Text(46923, L"&Parameter:", parameter), kCommandDialogParameter, L"Edit", ES_AUTOHSCROLL, field);
  AddRow(b, 3, Text(46924, L"Co&mment:", comment), kCommandDialogComment, L"Edit", ES_AUTOHSCROLL, field);
  AddRow(b, 4, Text(46925, L"P&osition:", position), kCommandDialogPosition, L"Edit", ES_AUTOHSCROLL, 90);
  AddButtons(b, kCommandWidth, kCommandHeight);
  const DLGTEMPLATE* dialogTemplate = b.Template();
  if (!dialogTemplate) return kDialogNotCreated;
  // A modal dialog keeps handling messages, so a command can ask for this dialog again while it is
  // up. The flag must be cleared before each return below.
  g_commandDialogOpen = true;
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialogTemplate, owner, CommandProc,
                                                 reinterpret_cast<LPARAM>(data));
  g_commandDialogOpen = false;
  // DialogBoxIndirectParamW answers -1 when the dialog could not be made. That is kept apart from
  // a cancel, so a caller can tell the two.
  if (result == -1) return kDialogNotCreated;
  return result == IDOK ? S_OK : kDialogCancelled;
}

HRESULT CDLayout_EditTrackDialog(HWND owner, CdItemDialogData* data) {
  if (!data) return E_POINTER;
  wchar_t title[kTextChars], name[kTextChars], isrc[kTextChars], position[kTextChars], length[kTextChars],
      copy[kTextChars], emphasis[kTextChars];
  DialogTemplateBuilder b(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, kCdWidth, kCdHeight,
                          Text(46926, L"CD Item Properties", title));
  const short field = kCdWidth - kFieldX - 7;
  AddRow(b, 0, Text(46927, L"&Name:", name), kCdDialogName, L"Edit", ES_AUTOHSCROLL, field);
  AddRow(b, 1, Text(46928, L"&ISRC:", isrc), kCdDialogIsrc, L"Edit", ES_AUTOHSCROLL | ES_UPPERCASE, 90);
  AddRow(b, 2, Text(46929, L"P&osition:", position), kCdDialogPosition, L"Edit", ES_AUTOHSCROLL, 90);
  AddRow(b, 3, Text(46930, L"&Length:", length), kCdDialogLength, L"Edit", ES_AUTOHSCROLL, 90);
  // Both check boxes share row 4: the first covers 62 to 132, the second starts at 62 + 76 = 138.
  b.Add(L"Button", Text(46931, L"Copy &protection", copy), kCdDialogCopyProtection,
        BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, kFieldX, static_cast<short>(7 + 4 * kRowHeight), 70, 10);
  b.Add(L"Button", Text(46932, L"&Emphasis", emphasis), kCdDialogEmphasis, BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP,
        static_cast<short>(kFieldX + 76), static_cast<short>(7 + 4 * kRowHeight), 60, 10);
  AddButtons(b, kCdWidth, kCdHeight);
  const DLGTEMPLATE* dialogTemplate = b.Template();
  if (!dialogTemplate) return kDialogNotCreated;
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialogTemplate, owner, CdProc,
                                                 reinterpret_cast<LPARAM>(data));
  if (result == -1) return kDialogNotCreated;
  return result == IDOK ? S_OK : kDialogCancelled;
}

HRESULT MarkerBar_ApplyCommandEdit(TrackViewContext* ctx, TrackViewPane* pane, _qzmarker* marker,
                                   const CommandMarkerDialogData& data) {
  if (!ctx || !pane || !marker) return E_POINTER;
  // The caller may have held the pointer across a dialog, so it must still be in this bar's list
  // before its fields are written.
  if (MarkerBar_IndexOf(ctx, pane, marker) < 0) return E_INVALIDARG;
  std::vector<wchar_t> stored(kCommandTextCapacity);
  // Joined before anything is changed. On a text that does not fit, the marker and the undo
  // history stay as they were.
  HRESULT hr = CommandMarker_JoinText(stored.data(), kCommandTextCapacity, data.command.c_str(),
                                      data.parameter.c_str());
  if (FAILED(hr)) return hr;
  // Both copies are made before the old texts are freed, so running out of memory cannot leave the
  // marker with half an edit.
  wchar_t* name = Copy(data.comment.substr(0, kCommandNameCapacity));
  wchar_t* comment = Copy(stored.data());
  if (!name || !comment) {
    std::free(name);
    std::free(comment);
    return E_OUTOFMEMORY;
  }
  {
    EditStep step(ctx, kUndoCommandEdit, kUndoKindCommandMarkers);
    // The marker owns its texts: the old ones are freed here and the new copies pass to it.
    std::free(marker->name);
    std::free(marker->comment);
    marker->name = name, marker->comment = comment;
    // A time before the start is moved to it, so -500 is stored as 0.
    marker->position = std::max<int64_t>(data.position, 0);
    step.Modified();
  }
  // The step's block has ended by now, so the undo record is closed before the list is sorted.
  Resort(ctx, pane);
  return S_OK;
}

HRESULT MarkerBar_EditCommandMarker(TrackViewContext* ctx, TrackViewPane* pane, _qzmarker* marker) {
  if (!ctx || !pane || !marker) return E_POINTER;
  CommandMarkerDialogData data;
  wchar_t command[kCommandTextCapacity], parameter[kCommandTextCapacity];
  // The marker's second text holds command and parameter joined; its name is what the dialog calls
  // the comment.
  CommandMarker_SplitText(command, kCommandTextCapacity, parameter, kCommandTextCapacity, marker->comment);
  data.command = command, data.parameter = parameter;
  data.comment = marker->name ? marker->name : L"";
  data.position = marker->position;
  data.format = ctx->timeFormat;
  // The other command markers of the bar are the templates, each pair once.
  const tQZLIST* list = MarkerBar_GetList(ctx, pane);
  for (int i = 0; list && i < list->count; ++i) {
    const _qzmarker* m = MarkerBarDialogsMarkerAt(list, i);
    // The marker being edited offers no template of its own, and markers without a text have
    // nothing to split.
    if (m == marker || !m->comment) continue;
    CommandMarker_SplitText(command, kCommandTextCapacity, parameter, kCommandTextCapacity, m->comment);
    const std::pair<std::wstring, std::wstring> pair{command, parameter};
    // Compares command and parameter together: with URL/a, URL/a and URL/b in the bar, the list
    // offers URL/a and URL/b.
    if (std::find(data.templates.begin(), data.templates.end(), pair) == data.templates.end())
      data.templates.push_back(pair);
  }
  // The struct keeps what was typed, so after the too-long box the dialog returns with the user's
  // texts instead of the marker's.
  for (;;) {
    HRESULT hr = CommandMarker_EditDialog(ctx->window, &data);
    if (hr != S_OK) return hr;
    if (MarkerBar_IndexOf(ctx, pane, marker) < 0) return S_FALSE;  // the marker left while the dialog was up
    hr = MarkerBar_ApplyCommandEdit(ctx, pane, marker, data);
    // E_INVALIDARG is taken to mean that the texts are too long. The apply step also gives it for
    // a marker no longer in the bar, which is why that case is ruled out just above.
    if (hr != E_INVALIDARG) return hr;
    MarkerBar_ShowCommandTooLong(ctx->window);
  }
}

HRESULT MarkerBar_AskCommandMarker(HWND owner, CommandMarkerDialogData* data) {
  if (!data) return E_POINTER;
  for (;;) {
    const HRESULT hr = CommandMarker_EditDialog(owner, data);
    if (hr != S_OK) return hr;
    // A trial join whose result is thrown away; it only tells whether the texts fit. The caller
    // joins them again when it creates the marker.
    std::vector<wchar_t> stored(kCommandTextCapacity);
    if (SUCCEEDED(CommandMarker_JoinText(stored.data(), kCommandTextCapacity, data->command.c_str(),
                                         data->parameter.c_str())))
      return S_OK;
    MarkerBar_ShowCommandTooLong(owner);
  }
}

HRESULT MarkerBar_ApplyCdEdit(TrackViewContext* ctx, TrackViewPane* pane, _qzmarker* marker,
                              const CdItemDialogData& data) {
  if (!ctx || !pane || !marker) return E_POINTER;
  if (MarkerBar_IndexOf(ctx, pane, marker) < 0) return E_INVALIDARG;
  // The plain dialog already keeps to these limits, but an installed editor's values arrive here
  // as well. The ISRC length matters most, since it is copied into a fixed array below.
  if (data.isrc.size() > static_cast<size_t>(kIsrcChars) || data.position < 0 || data.length < 0)
    return E_INVALIDARG;
  wchar_t* name = Copy(data.name);
  if (!name) return E_OUTOFMEMORY;
  // A track with copy protection on, no emphasis and no ISRC needs no extra block. An index does,
  // because the block's flag is what marks it as one. A block that already exists is kept and
  // rewritten, even with plain values.
  const bool needsBlock = (!marker->extra && data.isIndex) || !data.copyProtection || data.emphasis ||
                          !data.isrc.empty();
  {
    EditStep step(ctx, kUndoCdEdit, kUndoKindCdMarkers);
    QZCDTRACKEXTRA* extra = marker->extra || needsBlock ? CDLayout_EnsureExtra(marker) : nullptr;
    if ((marker->extra || needsBlock) && !extra) {
      // The marker has not been given the name yet, so it is freed here. The step ends without
      // Modified and is not marked as a change.
      std::free(name);
      return E_OUTOFMEMORY;
    }
    std::free(marker->name);
    marker->name = name;
    marker->position = data.position;
    if (extra) {
      // The flags are built anew from the three values. The copy bit is stored the other way
      // round, as permitted: an unprotected index without emphasis gets kCdItemIndex and
      // kCdItemCopyPermitted.
      extra->flags = (data.isIndex ? kCdItemIndex : 0u) | (data.copyProtection ? 0u : kCdItemCopyPermitted) |
                     (data.emphasis ? kCdItemEmphasis : 0u);
      // Cleared first, so a shorter code leaves no tail of the old one. A code that fills all its
      // characters is still read correctly, as the reader stops at kIsrcChars.
      std::fill(std::begin(extra->isrc), std::end(extra->isrc), L'\0');
      wmemcpy(extra->isrc, data.isrc.c_str(), data.isrc.size());
    }
    // An index keeps its flags and length as they are; a track always carries the region flag with
    // its length.
    if (!data.isIndex) {
      marker->flags |= QZMARKER_F_REGION;
      marker->length = data.length;
    }
    step.Modified();
  }
  Resort(ctx, pane);
  return S_OK;
}

// Passing null brings the plain dialog back.
void CdTrackProperties_InstallEditor(CdTrackPropertiesEditor editor) { g_cdTrackEditor = editor; }

namespace {

// The item's values through the installed properties dialog's record.
HRESULT EditInstalled(HWND owner, CdItemDialogData* data) {
  CdTrackPropertiesRecord record;
  record.position = data->position, record.length = data->length;
  // The record has fixed arrays, so a longer text is cut and terminated, and the cut text is what
  // comes back after OK.
  lstrcpynW(record.name, data->name.c_str(), static_cast<int>(std::size(record.name)));
  lstrcpynW(record.isrc, data->isrc.c_str(), static_cast<int>(std::size(record.isrc)));
  record.isIndex = data->isIndex, record.preEmphasis = data->emphasis, record.copyProtection = data->copyProtection;
  record.format = data->format;
  const HRESULT hr = g_cdTrackEditor(owner, &record);
  // On any other answer the caller's data stays unchanged, as it does with the plain dialog.
  if (hr != S_OK) return hr;
  data->position = record.position, data->length = record.length;
  data->name = record.name, data->isrc = record.isrc;
  data->emphasis = record.preEmphasis != FALSE, data->copyProtection = record.copyProtection != FALSE;
  return S_OK;
}

}  // namespace

HRESULT MarkerBar_EditCdItem(TrackViewContext* ctx, TrackViewPane* pane, _qzmarker* marker) {
  if (!ctx || !pane || !marker) return E_POINTER;
  CdItemDialogData data;
  data.name = marker->name ? marker->name : L"";
  data.position = marker->position;
  data.length = marker->length;
  data.isIndex = !CDLayout_IsTrack(marker);
  // The block is optional. Without it the ISRC, copy and emphasis values keep the defaults of
  // CdItemDialogData.
  if (const auto* extra = static_cast<const QZCDTRACKEXTRA*>(marker->extra)) {
    // The stored code may fill its array without a terminator, so its length is measured within a
    // bound.
    data.isrc = std::wstring(extra->isrc, wcsnlen(extra->isrc, kIsrcChars));
    data.copyProtection = !(extra->flags & kCdItemCopyPermitted);
    data.emphasis = (extra->flags & kCdItemEmphasis) != 0;
  }
  data.format = ctx->timeFormat;
  HRESULT hr = g_cdTrackEditor ? EditInstalled(ctx->window, &data) : CDLayout_EditTrackDialog(ctx->window, &data);
  if (hr != S_OK) return hr;
  // The marker can be deleted while the dialog is up. S_FALSE then says that the user agreed but
  // nothing was changed.
  if (MarkerBar_IndexOf(ctx, pane, marker) < 0) return S_FALSE;
  return MarkerBar_ApplyCdEdit(ctx, pane, marker, data);
}
