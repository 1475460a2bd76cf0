// The skin manager as the application object holds it, and the service that
// makes one. The skin engine installs the service at start-up; without it the
// application object runs without a skin manager.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/text/qzlang.h"

// What a skin manager starts from.
struct WSKYN_START {
  HINSTANCE instance;
  HQZLANG language;
  BOOL themed;
  wchar_t skinFolder[260];
  DWORD reserved[8];
};

class CQzErrorLog;

class IQzSkinManager {
 public:
  virtual ~IQzSkinManager() = default;
  // Builds the manager's elements and drawing state; releases all on failure.
  virtual HRESULT Init(const WSKYN_START* config) = 0;
  // Releases everything Init made; also run by the destructor.
  virtual void Cleanup() = 0;
  // Loads the skin of that name under the skins folder (empty: none).
  virtual HRESULT LoadSkin(const wchar_t* name, CQzErrorLog* log) = 0;
  // Sees every message of a top-level window before the window does; always 0.
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
};

// Which manager an application object asks for.
enum QZSKINMANAGER_KIND : int32_t {
  QZSKINMANAGER_ENGINE = 0,     // the skin engine's own manager
  QZSKINMANAGER_FRAMEWORK = 1,  // the one that tells the application's windows about skin changes
};

class IQzSkinService {
 public:
  // A new, not yet started manager of the kind; null when out of memory.
  virtual IQzSkinManager* CreateSkinManager(QZSKINMANAGER_KIND kind) = 0;

 protected:
  ~IQzSkinService() = default;
};

// Installs the service (null: none); returns the previous one.
IQzSkinService* QzSkinService_Install(IQzSkinService* service);
// The installed service, or null.
IQzSkinService* QzSkinService_Get();

// Installs a service for its lifetime and puts the previous one back.
class CQzScopedSkinService {
 public:
  explicit CQzScopedSkinService(IQzSkinService* service) : previous_(QzSkinService_Install(service)) {}
  ~CQzScopedSkinService() { QzSkinService_Install(previous_); }
  CQzScopedSkinService(const CQzScopedSkinService&) = delete;
  CQzScopedSkinService& operator=(const CQzScopedSkinService&) = delete;

 private:
  IQzSkinService* previous_;
};

// The skinned look of one dialog, property page or property sheet: its
// background from the skin, solid brushes for the control-colour messages and
// the standard child controls found by window class. Made for each window by
// the installed dialog skin service (none: dialogs draw as the system does).
class IQzDialogSkin {
 public:
  virtual ~IQzDialogSkin() = default;
  // For a dialog or page procedure, before its own handling: nonzero when the
  // message was handled (the value the procedure returns; DWL_MSGRESULT is set).
  virtual INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // For a subclassed window (a sheet): nonzero when the message was consumed,
  // with the window procedure's result in *result.
  virtual BOOL HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
  // Finds the window's child controls again, after it made or destroyed some.
  virtual void FindControls(HWND /*window*/) {}
};

class IQzDialogSkinService {
 public:
  // A new dialog skin (the caller deletes it); null when out of memory or no skin runs.
  virtual IQzDialogSkin* CreateDialogSkin() = 0;

 protected:
  ~IQzDialogSkinService() = default;
};

IQzDialogSkinService* QzDialogSkinService_Install(IQzDialogSkinService* service);
IQzDialogSkinService* QzDialogSkinService_Get();
// A new dialog skin of the installed service, or null.
IQzDialogSkin* QzDialogSkin_Create();
