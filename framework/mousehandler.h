// Base of drag and auto-scroll helpers: while registered with the application
// object it sees messages and idle time before the modal loop does.
#pragma once

#include <windows.h>

class CQzMouseHandler {
 public:
  virtual ~CQzMouseHandler() = default;
  // A removed message, or null when the queue is empty; non-zero when consumed
  // (for null: call again at once).
  virtual BOOL FilterMessage(MSG* msg) = 0;

  LONG_PTR value = 0;  // set on registration
};
