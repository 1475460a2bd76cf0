// The FX package manager: the one object through which the plug-in explorer
// and tree, the plug-in chain window, the timeline's drops and the control
// surfaces save, load, rename and delete FX packages (the kernel's package
// store). Every change that goes through it is announced to its listeners,
// each a CFXPackageNotifySink that forwards the announcement to a plain
// callback. Used on the GUI thread; only the reference counts are interlocked.
#pragma once

#include <windows.h>
#include <objidl.h>

#include "kernel/base/qzlist.h"
#include "kernel/videofx/qzfxpackage.h"

// Events handed to listeners.
enum FxPackageEvent : int {
  kFxPackageDeleted = 1,     // the package handed to the delete
  kFxPackageDataSaved = 2,   // package data was saved
  kFxPackageRenamed = 4,
  kFxPackageSaved = 5,
  kFxPackageSinkClosing = 7, // sent by the listener itself as it dies; no package
};

// callback (user data, event, package) → answer (not used by the manager).
using FxPackageCallback = int (*)(void* userData, int event, const QZFXPACKAGE* package);

class CFXPackageManager;

class CFXPackageNotifySink : public IUnknown {
 public:
  CFXPackageNotifySink(CFXPackageManager* manager, FxPackageCallback callback, void* userData)
      : manager_(manager), callback_(callback), userData_(userData) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  // At 0 the callback hears kFxPackageSinkClosing once before the sink is freed.
  STDMETHODIMP_(ULONG) Release() override;
  // The callback's answer, or 1 without a callback.
  virtual int OnChange(int event, const QZFXPACKAGE* package);
  CFXPackageManager* Manager() const { return manager_; }

 private:
  virtual ~CFXPackageNotifySink() = default;
  LONG refs_ = 1;
  CFXPackageManager* manager_;  // no reference
  FxPackageCallback callback_;
  void* userData_;
};

class CFXPackageManager : public IUnknown {
 public:
  CFXPackageManager() = default;
  // The listener list; false when it could not be made.
  bool Init();
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  // At 0 releases every listener, the list and the manager.
  STDMETHODIMP_(ULONG) Release() override;
  virtual HRESULT SetDefaultSavePath(const wchar_t* path);
  virtual HRESULT GetDefaultSavePath(wchar_t* buffer, int size);
  // On success tells the listeners kFxPackageSaved.
  virtual HRESULT SavePackage(IPersistStream* source, const QZFXPACKAGE* package);
  // 0 when the count cannot be had.
  virtual int GetPackageCount(const wchar_t* folder);
  virtual HRESULT LoadPackage(IPersistStream* target, const QZFXPACKAGE* package, DWORD flags, void* reserved);
  // Tells the listeners kFxPackageDeleted whatever the result.
  virtual HRESULT DeletePackage(const QZFXPACKAGE* package);
  // Tells the listeners kFxPackageRenamed whatever the result.
  virtual HRESULT RenamePackage(const QZFXPACKAGE* package);
  virtual HRESULT CreateEnumerator(const wchar_t* folder, tQZLIST** list);
  virtual HRESULT GetPackageInfo(QZFXPACKAGEINFO* info, const QZFXPACKAGE* package);
  virtual HRESULT LoadPackageData(IStream* target, const QZFXPACKAGE* package);
  // When the store answers exactly S_OK, tells the listeners kFxPackageDataSaved.
  virtual HRESULT SavePackageData(const void* data, uint32_t size, const QZFXPACKAGE* package, int32_t kind);
  // 1 without a list, 0 when already registered, else the append's result
  // (the manager then holds a reference on the listener).
  virtual HRESULT AddSink(CFXPackageNotifySink* sink);
  // 1 without a list or when not registered, else 0 (the reference released).
  virtual HRESULT RemoveSink(CFXPackageNotifySink* sink);

  int SinkCount() const { return sinks_ ? sinks_->count : 0; }

 private:
  virtual ~CFXPackageManager();
  void Tell(int event, const QZFXPACKAGE* package);
  LONG refs_ = 1;
  tQZLIST* sinks_ = nullptr;  // CFXPackageNotifySink*
};

// E_UNEXPECTED for a null holder; a new manager in the holder (one reference).
HRESULT FXPackageManager_Startup(CFXPackageManager** holder);
// 1 without a manager; else releases the holder's reference, clears it and answers 0.
HRESULT FXPackageManager_Shutdown(CFXPackageManager** holder);
// The program's manager (null outside start-up and shutdown).
CFXPackageManager** FXPackageManager_Global();
// A listener on the program's manager: 1 without a manager; E_OUTOFMEMORY;
// a failed registration tells the callback kFxPackageSinkClosing and is
// returned. On success `out`, when given, receives the listener with a reference of its own.
HRESULT FXPackageManager_AddListener(FxPackageCallback callback, void* userData, CFXPackageNotifySink** out);
