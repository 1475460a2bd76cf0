// The drop target of a window that takes plug-in drags (the plug-in drag
// format of ui/plugindragformat.h): the drag is read once as it enters; while
// it moves the window says whether it takes it at the pointer (and may mark
// the place), and on the drop it puts in what it takes. The answers to OLE
// follow from those: a copy where the window takes the drag, nothing elsewhere.
// A drag that is no plug-in drag goes, whole, to the window's fallback target
// when it names one (the frame's file drop for a window inside the frame,
// whose own target OLE would otherwise not reach).
#pragma once

#include <windows.h>
#include <ole2.h>

#include "kernel/base/qzrefcounted.h"
#include "ui/plugindragformat.h"

class PlugInDropTarget : public QzComObject<IDropTarget, IID_IDropTarget> {
 public:
  STDMETHODIMP DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) final;
  STDMETHODIMP DragOver(DWORD keys, POINTL point, DWORD* effect) final;
  STDMETHODIMP DragLeave() final;
  STDMETHODIMP Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) final;

 protected:
  // Whether the window takes the drag at the screen point (it may mark the place).
  virtual bool Takes(const PlugInDrag& drag, POINTL point) = 0;
  // The pointer left, or the drag ended: any mark goes.
  virtual void Leave() {}
  // Puts in what the window takes of the drag at the point; true when something went in.
  virtual bool Place(const PlugInDrag& drag, POINTL point) = 0;
  // The target that takes the other drags over the window, or null.
  virtual IDropTarget* Fallback() { return nullptr; }

 private:
  PlugInDrag drag_;
  bool valid_ = false;
  IDropTarget* forwarded_ = nullptr;  // the fallback of the drag under way, referenced
};
