// What the model asks of the user interface while a long operation runs on the
// GUI thread: the wait cursor, and the cursor back afterwards. The shell
// implements it; start-up installs it.
#pragma once

struct IModelWaitCursor {
  // Shows the wait cursor; returns what Restore needs to put the cursor back.
  virtual void* Show() = 0;
  virtual void Restore(void* previous) = 0;

 protected:
  ~IModelWaitCursor() = default;
};

// Installs the implementation (null takes it back). Without one the cursor
// stays as it is.
void ModelServices_SetWaitCursor(IModelWaitCursor* service);
IModelWaitCursor* ModelServices_GetWaitCursor();

// Shows the wait cursor for the life of the object (nothing without the service).
class ModelWaitCursor {
 public:
  ModelWaitCursor();
  ~ModelWaitCursor();
  ModelWaitCursor(const ModelWaitCursor&) = delete;
  ModelWaitCursor& operator=(const ModelWaitCursor&) = delete;

 private:
  IModelWaitCursor* service_;
  void* previous_ = nullptr;
};
