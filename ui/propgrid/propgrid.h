// The property grid: an owner-drawn, scrolling list of named rows arranged
// as a tree. Each row shows its name left of a movable column divider and
// its value right of it; a style handler lays out and paints the name side
// and an optional value handler the value side, usually editing it in a
// pop-up editor. Rows come from the owner's static descriptor tables.
//
// The column divider is the toolkit's splitter (the resize cursor over it, a
// drag that starts once the mouse has moved, Escape putting it back). The
// vertical scrolling and the in-place tooltips are the grid's own plain
// Win32 forms until the toolkit's scroll window and tooltip control take
// them over.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "ui/dragdrop.h"
#include "ui/propgrid/propgridtypes.h"
#include "ui/splitter.h"
#include "ui/wnd.h"

class CQzPropertyCtlInfo;
class CQzCategoryCtl;
class CQzPropertyHeaderCtl;

// Private messages of the grid.
constexpr UINT QZWM_PROPGRID_RELAYOUT = WM_USER + 10;  // 1034: lay out, scroll bars, repaint
constexpr UINT QZWM_PROPGRID_SELECT = WM_USER + 11;    // 1035: select the row in lParam (0: none)
constexpr UINT QZWM_LAYOUT_REQUEST = 1541;             // place the divider if needed, lay out, redraw
// Set in Create's exStyle: take colours in the skinned way.
constexpr DWORD QZPROPGRID_KERNELCOLORS = 0x20000000;

// Hit-test codes.
enum : int { QZPROPHIT_NONE = -1, QZPROPHIT_ROW = 1, QZPROPHIT_NAME = 2, QZPROPHIT_EXPANDER = 3, QZPROPHIT_VALUE = 4 };
// Category memory modes.
enum : int { QZPROPCAT_PERSET = 1, QZPROPCAT_SAMEID = 2 };
// InsertItems positions.
enum : int { QZPROPINSERT_FIRSTCHILD = 0, QZPROPINSERT_AFTER = 1, QZPROPINSERT_BEFORE = 2 };

// Rows also take in-process drops: the value handler of the row under the
// point decides whether it accepts the dragged object and takes it.
class CQzPropertyCtl : public CQzWnd, public CQzDropTarget {
 public:
  CQzPropertyCtl(double nameColumnRatio, int selectFirstOnFocus);
  ~CQzPropertyCtl() override;

  HRESULT Create(HWND parent, int id, DWORD exStyle);
  void SetColorMode(BOOL kernelColors);
  BOOL ColorMode() const { return useKernelColors_; }

  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  // ---- rows ----
  HRESULT SetItems(const tQZPROPERTYDESC* table, int maxCount);
  HRESULT InsertItems(const tQZPROPERTYDESC* table, tQZPROPERTYITEM* relativeTo, int where, int maxCount);
  HRESULT DeleteItem(tQZPROPERTYITEM* item, BOOL childrenOnly);
  void DeleteAllItems();
  int GetItemCount() const { return static_cast<int>(rows_.size()); }
  tQZPROPERTYITEM* GetItem(int index) const;
  int IndexOf(const tQZPROPERTYITEM* item) const;
  tQZPROPERTYITEM* FindItem(tQZPROPERTYITEM* under, int id, int occurrence) const;
  CQzPropertyCtlControlHandler* FindItemHandler(tQZPROPERTYITEM* under, int id, int occurrence) const;
  int GetParentIndex(int index, int* level) const;
  tQZPROPERTYITEM* GetParentItem(const tQZPROPERTYITEM* item) const;
  int GetSelectedIndex() const;
  void SelectIndex(int index);
  void SelectParentOf(int index);
  // Whether the row has children it can fold away.
  bool CanToggle(const tQZPROPERTYITEM* item) const;

  // ---- changes and layout ----
  void NotifyItemChanged(tQZPROPERTYITEM* item, int code);
  void Relayout();
  void LayoutRows();
  void RefreshLayout(BOOL ensureVisible, int expandedIndex);
  void HandleKeyFromHandler(int key, LPARAM lParam, BOOL shift);

  // ---- the owner ----
  void SetNotifyWindow(HWND window) { notifyWindow_ = window; }
  HWND NotifyTarget() const;
  void SetOwnerContext(void* context) { ownerContext_ = context; }
  void* OwnerContext() const { return ownerContext_; }
  void SetEmptyText(const wchar_t* text) { emptyText_ = text ? text : L""; }
  void SetDefaultHeaderText(const wchar_t* text) { defaultHeaderText_ = text ? text : L""; }

  // ---- companions ----
  void SetInfoPane(CQzPropertyCtlInfo* pane) { infoPane_ = pane; }
  void SetCategoryBar(CQzCategoryCtl* bar) { categoryBar_ = bar; }
  void SetHeaderCtl(CQzPropertyHeaderCtl* header) { headerCtl_ = header; }
  CQzPropertyCtlInfo* InfoPane() const { return infoPane_; }
  CQzCategoryCtl* CategoryBar() const { return categoryBar_; }
  CQzPropertyHeaderCtl* HeaderCtl() const { return headerCtl_; }
  void SetForceCategoryReselect() { forceCategoryReselect_ = TRUE; }
  void SetCategoryMode(int mode) { categoryMode_ = mode; }
  int GetSelectedCategoryId() const;
  bool FindCategoryButton(int id, long long* index) const;
  void SelectCategoryById(int id);

  // ---- look ----
  COLORREF GetTextColorEntry(int index) const;
  COLORREF SysColor(int index) const;
  COLORREF SeparatorColor() const { return textColors_[kButtonFace]; }
  // The keyboard focus is the grid or a window inside it.
  bool HasFocusWithin() const;
  int ScrollX() const { return 0; }
  int ScrollY() const { return scrollY_; }
  int DividerX() const { return splitX_; }
  HWND Tooltip() const { return tooltip_; }
  void SetDividerX(int x);

  // ---- overridable behaviour ----
  virtual SIZE GetContentSize() const { return SIZE{contentWidth_, contentHeight_}; }
  // Page and line steps: half the client per page, a tenth of the width and 16 pixels per line.
  virtual void GetScrollSteps(SIZE* page, SIZE* line) const;
  virtual LRESULT NotifyPopup(CQzPropertyCtlControlHandler* handler, HWND popup, UINT message, WPARAM wParam,
                              LPARAM lParam);
  virtual void SelectItem(tQZPROPERTYITEM* item);
  virtual int OnCreate() { return 0; }
  virtual void OnDestroy();
  virtual void OnSize();
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(NMHDR* header, LRESULT* result);
  virtual BOOL OnKeyDown(UINT key, LPARAM lParam, BOOL shiftDown);
  virtual void MoveSelection(BOOL previous, BOOL mayLeave);
  virtual int HitTest(int x, int y, int* index) const;

  // ---- drops (points in client coordinates) ----
  // 1 when the row under the point is enabled and its value handler accepts
  // the source, else kDropEffectNone.
  int DragOver(int x, int y, CQzDropSource* source) override;
  // The cursor for the effect: the arrow over an accepting row, else the no-entry cursor.
  int GiveFeedback(int effect, CQzDropSource* source) override;
  // Frames the accepting row under the point (none: no frame).
  int DragHover(int x, int y, UINT keyState, CQzDropSource* source) override;
  HRESULT DragEnter(CQzDropSource* source, int x, int y) override;
  void DragLeave(CQzDropSource* source) override;
  // The row's value handler takes the source; S_FALSE when no row accepts it.
  HRESULT Drop(CQzDropSource* source, int x, int y, UINT keyState) override;
  void DragCancel(CQzDropSource* source) override;
  int DropHighlightIndex() const { return dropHighlightIndex_; }

 private:
  // The index of the enabled row under a client point whose handler accepts (or takes) the source; -1 when none.
  int AcceptingRow(int x, int y, CQzDropSource* source, BOOL perform);
  void InvalidateRow(int index);
  static constexpr int kWindowText = 0, kGrayText = 1, kThirdText = 2, kWindow = 3, kButtonFace = 4;
  HRESULT BuildRows(const tQZPROPERTYDESC* table, int level, int* insertAt, int maxCount);
  void FreeRow(tQZPROPERTYITEM* item);
  int SubtreeEnd(int index) const;
  void UpdateInfoPane(tQZPROPERTYITEM* item);
  void Paint();
  void PaintRows(HDC dc, const RECT& client);
  void UpdateScrollBar();
  void ScrollTo(int y);
  void OnVScroll(UINT code);
  void EnsureVisible(int expandedIndex);
  void OnButton(UINT message, int x, int y);
  void OnFocus(bool gained);
  void UpdateTooltips();
  // Moves the tooltip of a name (id = row index) or value (row index + row count) over its text.
  bool PlaceTooltip(UINT_PTR toolId);
  void ChooseCategory(int* startIndex, int* stopLevel);
  unsigned CategorySetKey() const;
  void PlaceDividerIfNeeded();
  // The divider's x from the splitter, kept out of the narrower pane's minimum.
  void TakeDividerFromSplitter();

  void ReleaseOrphans();
  std::vector<tQZPROPERTYITEM*> rows_;
  // Rows taken out while their pop-up editor still ran on them.
  std::vector<tQZPROPERTYITEM*> orphans_;
  mutable const tQZPROPERTYITEM* cacheItem_ = nullptr;
  mutable int cacheIndex_ = 20000000;
  int contentWidth_ = 0, contentHeight_ = 0;
  int selectRetryCount_ = 0;
  int dropHighlightIndex_ = -1;
  CQzPropertyCtlInfo* infoPane_ = nullptr;
  CQzCategoryCtl* categoryBar_ = nullptr;
  CQzPropertyHeaderCtl* headerCtl_ = nullptr;
  std::map<unsigned, int> categoryMemory_;
  BOOL forceCategoryReselect_ = FALSE;
  int categoryMode_ = QZPROPCAT_PERSET;
  int lastCategoryId_ = -1;
  BOOL useKernelColors_ = FALSE;
  COLORREF textColors_[5] = {};
  // The divider between the names and the values: its place as a share of the width.
  CQzSplitter divider_;
  bool dividerPlaced_ = false;
  int splitX_ = 0;
  HWND notifyWindow_ = nullptr;
  std::wstring emptyText_, defaultHeaderText_;
  void* ownerContext_ = nullptr;
  BOOL mouseActivated_ = FALSE;
  int selectFirstOnFocus_ = 1;
  int mouseCaptureIndex_ = -1;
  int scrollY_ = 0;
  int wheelRemainder_ = 0;  // the part notch of the wheel turns so far
  HWND focusChild_ = nullptr;
  HWND tooltip_ = nullptr;
  int id_ = 0;
};
