// The application's active drag handler: while set, the modal loop gives it
// every message it takes (at most one per 100 ms) and idle ticks, before
// dispatching. Drag and auto-scroll helpers derive from it.
#pragma once

#include <windows.h>

class CQzDragHandler {
 public:
  virtual ~CQzDragHandler() = default;
  // A removed message, or null when the queue is empty; non-zero when consumed
  // (for null: call again at once).
  virtual BOOL OnDragTick(MSG*) { return FALSE; }

  LONG_PTR value = 0;  // set on registration: the window of the drag
};
