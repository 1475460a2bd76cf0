// The lock between a window that shows an effect instance's own parameter
// window and the thread that frees the instance. The window keeps a pointer
// to the instance it shows (the slot CreateUI's extra word names) and reads
// the instance through it only while it holds this lock: from loading the
// pointer to the end of each call it makes (CreateUI, the sizes, MoveUI,
// ShowUI, DestroyUI). An instance freed on any thread (a render or preview
// worker letting go of the last hold on the chain it sat in) takes the lock
// before anything of it goes and empties the slot under it. So no read of
// the window overlaps the free and none starts after it: the window finds
// the slot empty.
//
// One lock for the program: instances go rarely and a window holds it for
// one call into the instance at a time. Recursive: the plug-in's window
// sends messages on the window's thread while it is held, and the window's
// code those reach may take it again.
#pragma once

class InstanceWindowLock {
 public:
  InstanceWindowLock();
  ~InstanceWindowLock();
  InstanceWindowLock(const InstanceWindowLock&) = delete;
  InstanceWindowLock& operator=(const InstanceWindowLock&) = delete;
};
