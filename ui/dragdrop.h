// Drags that start and end inside the program: a drop target registers itself
// on a window as a window property named by a drag kind; while the mouse
// moves, a drop source finds the nearest window under the cursor (or an
// ancestor of it) carrying a matching property and talks to that target.
// Only windows of this process take part.
#pragma once

#include <windows.h>

#include "kernel/vocabulary/results.h"

// The general kind: a source of any kind also accepts a target of this kind.
constexpr int kDragKindGeneral = 1;
// DragOver's answer where nothing may be dropped.
constexpr int kDropEffectNone = -1;

class CQzDropSource;

// The dragged payload; the source owns it from Begin until the drag ends.
class CQzDragData {
 public:
  virtual ~CQzDragData() = default;
};

class CQzDropTarget {
 public:
  virtual ~CQzDropTarget() = default;
  // May hand the drag to another target whose window origin lies at *offset in
  // this window's client coordinates. Stores no redirect and (0, 0) by default.
  virtual BOOL Redirect(int x, int y, CQzDropSource* source, CQzDropTarget** target, POINT* offset);
  // The drop effect at the point, or kDropEffectNone.
  virtual int DragOver(int x, int y, CQzDropSource* source);
  virtual int GiveFeedback(int effect, CQzDropSource* source);
  virtual int DragHover(int x, int y, UINT keyState, CQzDropSource* source);
  // A failure refuses the drag.
  virtual HRESULT DragEnter(CQzDropSource* source, int x, int y);
  virtual void DragLeave(CQzDropSource* source);
  virtual HRESULT Drop(CQzDropSource* source, int x, int y, UINT keyState);
  virtual void DragCancel(CQzDropSource* source);
  // Gives the keyboard focus to the target's window.
  virtual HRESULT AfterDrop(CQzDropSource* source, int x, int y, UINT keyState);

  // E_FAIL when the property cannot be set.
  HRESULT Register(HWND window, int kind);
  HRESULT Revoke(HWND window, int kind);

  HWND hwnd = nullptr;
  BOOL enabled = TRUE;  // a disabled target is skipped by sources
};

class CQzDropSource {
 public:
  explicit CQzDropSource(int kind) : kind_(kind) {}
  virtual ~CQzDropSource();
  CQzDropSource(const CQzDropSource&) = delete;
  CQzDropSource& operator=(const CQzDropSource&) = delete;

  HRESULT Begin(CQzDragData* data);
  // Nonzero when the target under the point accepts a drop there. The point is
  // in the client coordinates of window, or on the screen when window is null.
  BOOL Track(HWND window, int x, int y);
  int Hover(HWND window, int x, int y, UINT keyState);
  int GetFeedback();
  // Drops on (or cancels with) the current target and releases the payload;
  // QZDROP_S_NOTHING_DROPPED without a target.
  HRESULT End(BOOL cancel, HWND window, POINT point, UINT keyState, HWND* targetWindow);

  int Kind() const { return kind_; }
  CQzDropTarget* Target() const { return target_; }
  CQzDragData* Data() const { return data_; }
  int LastEffect() const { return lastEffect_; }
  bool Active() const { return active_ != 0; }

 private:
  POINT ToTargetClient(HWND window, int x, int y) const;

  int kind_;
  CQzDropTarget* target_ = nullptr;
  int offsetX_ = 0;
  int offsetY_ = 0;
  int lastEffect_ = kDropEffectNone;
  CQzDragData* data_ = nullptr;
  BOOL active_ = FALSE;
};

// The window property name of a drag kind ("CFRMWRK-QZDROP<kind>").
void QzDrag_PropertyName(int kind, wchar_t* buffer, int size);
// When the window has the mouse capture, asks it to set the cursor for the
// current message position.
void QzDrag_UpdateCursor(HWND window);
