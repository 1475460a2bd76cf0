// The Edit Details window: a tool window that lists the items of the current
// project as rows of a spreadsheet grid, one view per item kind (all events,
// the selected events, markers, regions, command markers, keyframe markers,
// the CD track list), each shown through a layout of columns with a sort
// column. A strip on top holds the view box, the layout box and the buttons
// that save and delete the user's layouts. The rows follow the project: every
// editor calls EditDetails_Refresh after a change, and the frame's idle
// refresh hands over its masks.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/base/qzmetric.h"
#include "kernel/vocabulary/commandids.h"
#include "timeline/edit/details/editdetailscolumns.h"
#include "timeline/edit/details/editdetailsgrid.h"

struct QZPROJECT;
struct tQZLIST;

constexpr UINT kEditDetailsToggleCommand = CMD_VIEW_EDIT_DETAILS;  // View.EditDetails
constexpr int kEditDetailsToolWindow = 6;
constexpr int kEditDetailsGridId = 20;
constexpr int kEditDetailsViewBoxId = 1210;
constexpr int kEditDetailsLayoutBoxId = 1235;
constexpr int kEditDetailsSaveButtonId = 1204;
constexpr int kEditDetailsDeleteButtonId = 1445;
constexpr int kEditDetailsToolbarId = 1263;
constexpr int kEditDetailsHelpTopic = 99206;
constexpr int kEditDetailsSavedSlots = 14;
constexpr int kEditDetailsLayoutNameMax = 260;
constexpr int kEditDetailsPrefLayouts = 20;

// Settings-store ids of the window's preferences.
constexpr int kEditDetailsMetricSkipVideo = 10094;
constexpr int kEditDetailsMetricView = 10095;
constexpr int kEditDetailsMetricLayouts = 10236;

// The window's preferences: its view kind, the chosen layout of each view
// kind and whether the Events view leaves video tracks out.
struct EditDetailsPrefs {
  int32_t view = kDetailsViewEvents;
  int32_t layouts[kEditDetailsPrefLayouts] = {};
  int32_t skipVideoTracks = 0;
};
extern EditDetailsPrefs g_editDetailsPrefs;
void EditDetailsPrefs_Load(HQZMETRIC key);
void EditDetailsPrefs_Store(HQZMETRIC key);

// Window flag bits.
enum : uint32_t {
  kDetailsOwnsRows = 0x2,
  kDetailsSorting = 0x4,
  kDetailsRowsStale = 0x8,
  kDetailsResortCommands = 0x10,
};

// One key of the row comparison.
struct EditDetailsSortStep {
  int kind;       // catalogue kind read; -1 for the track-start-length order, -2 marker numbers
  bool ascending;
};

struct EditDetailsSortKey {
  int view;
  uint32_t projectMask;  // tested against the first refresh mask
  uint32_t uiMask;       // tested against the third refresh mask
  EditDetailsSortStep steps[3];
  int stepCount;
};

// A layout: its name, columns in display order, sort kind and direction.
struct EditDetailsLayout {
  std::wstring name;
  std::vector<EditDetailsColumn> columns;
  int sortKind = 0;
  bool ascending = true;
};

struct EditDetailsWindow {
  HWND window = nullptr;
  HWND grid = nullptr;
  HWND viewBox = nullptr;
  HWND layoutBox = nullptr;
  HWND toolbar = nullptr;         // the wrapper of the Save and Delete buttons
  HWND toolbarTooltip = nullptr;
  HWND commandTarget = nullptr;  // where undo, redo and script commands go (the frame)
  HQZMETRIC settings = nullptr;  // where saved layouts live
  uint32_t flags = 0;
  DWORD keyPrefix = 0;  // the first key of a pending two-key chord
  int view = kDetailsViewNone;
  int layoutIndex = 0;
  EditDetailsLayout layout;  // the layout shown
  std::wstring headerText;   // the header text block of the columns
  EditDetailsSortKey sortKey{};
  QZPROJECT* project = nullptr;
  std::vector<void*> ownedRows;
  int32_t rowsStamp = -1;  // the undo history's stamp when the rows were collected
  const tQZLIST* borrowedRows = nullptr;  // the main timeline's selected events (view 2)
};

// The window class and the check-box images, once for the program.
bool EditDetails_InitClass(HINSTANCE instance);
void EditDetails_ShutdownClass(HINSTANCE instance);
// The one window, a child of parent filling it; null when it exists already
// or cannot be made. `settings` keeps the saved layouts (null: none saved).
EditDetailsWindow* EditDetails_Create(HWND parent, QZPROJECT* project, HQZMETRIC settings);
void EditDetails_Destroy(EditDetailsWindow* window);
EditDetailsWindow* EditDetails_Current();

// Rebuilds the rows (rows null) or adopts the list as borrowed rows when the
// window is open and shows the view kind; 1 when it refreshed.
int EditDetails_Refresh(QZPROJECT* project, const tQZLIST* rows, int view);
// The frame's idle refresh with its four masks.
void EditDetails_OnRefreshFlags(const uint32_t masks[4]);

// View and layout switches as the two boxes make them.
void EditDetails_SetView(EditDetailsWindow* window, int view);
void EditDetails_SetLayout(EditDetailsWindow* window, int index);
// Saves the layout shown under a name; deletes the named saved layout.
// Each answers S_OK, S_FALSE (nothing done) or E_ACCESSDENIED for a built-in name.
HRESULT EditDetails_SaveLayout(EditDetailsWindow* window, const wchar_t* name);
HRESULT EditDetails_DeleteLayout(EditDetailsWindow* window, const wchar_t* name);
// A column dragged to another position (target -1: out of the header, which
// removes it while another column remains).
void EditDetails_DragColumn(EditDetailsWindow* window, int column, int target);
// A changed built-in layout shows as untitled in the layout box.
void EditDetails_MarkLayoutUntitled(EditDetailsWindow* window);
// Clicking a column header.
void EditDetails_SortByColumn(EditDetailsWindow* window, int position);

// Rows.
int EditDetails_RowCount(EditDetailsWindow* window);
void* EditDetails_RowAt(EditDetailsWindow* window, int row);
int EditDetails_ColumnKind(const EditDetailsWindow* window, int position);
EditDetailsFieldContext EditDetails_FieldContext(const EditDetailsWindow* window);
// The row comparison of the window's sort key.
int EditDetails_CompareRows(const EditDetailsWindow* window, const void* a, const void* b);
void EditDetails_RebuildSortKey(EditDetailsWindow* window, int sortKind, bool ascending);
void EditDetails_SortRows(EditDetailsWindow* window);
// True when the undo history moved since the window collected its rows.
bool EditDetails_RowsOutdated(const EditDetailsWindow* window);
// Rebuilds the rows of the window's view from its project.
void EditDetails_CollectRows(EditDetailsWindow* window);
// The project's list a marker view shows; null for the event views.
tQZLIST* EditDetails_ViewList(const EditDetailsWindow* window);
// Hands a changed marker list back to the main timeline's marker bars.
void EditDetails_NotifyMarkerBars(EditDetailsWindow* window);
// The error and message boxes of the window (a hook for tests in the toolkit's error box).
void EditDetails_ShowMessage(EditDetailsWindow* window, const wchar_t* text, UINT icon);

// Built-in layouts of a view and the number of them.
int EditDetails_BuiltInCount(int view);
bool EditDetails_BuiltInLayout(int view, int index, EditDetailsLayout* layout);
// Loads layout `index` of the view (built-in or saved slot); false when it
// fails (a saved layout that fails validation is removed from the store).
bool EditDetails_LoadLayout(HQZMETRIC settings, int view, int index, EditDetailsLayout* layout);
// Names of the view's saved layouts, slot 0 up to the first empty slot.
std::vector<std::wstring> EditDetails_SavedLayoutNames(HQZMETRIC settings, int view);
// Store ids of a view's slot.
inline int EditDetails_SlotId(int view, int slot) { return (view - 1) * kEditDetailsSavedSlots + slot; }
