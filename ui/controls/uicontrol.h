// Dialog-control binders: each holds one value for a dialog and keeps it in
// step with the dialog's controls (by control id). Update writes the value
// into the controls, Retrieve reads them back, and OnDialogMessage tells the
// dialog what kind of change a control message made.
#pragma once

#include <windows.h>

#include <string>

#include "ui/images/dibblend.h"

// Flags of a binder.
constexpr DWORD QZUICTL_MIXED = 0x01;
constexpr DWORD QZUICTL_GOVERNENABLED = 0x02;
constexpr DWORD QZUICTL_ENABLED = 0x04;
constexpr DWORD QZUICTL_GOVERNVISIBLE = 0x08;
constexpr DWORD QZUICTL_VISIBLE = 0x10;

// Kinds of change OnDialogMessage reports.
constexpr int QZUICHANGE_NONE = 0;
constexpr int QZUICHANGE_STARTED = 1;
constexpr int QZUICHANGE_LIVE = 2;
constexpr int QZUICHANGE_FINAL = 3;
constexpr int QZUICHANGE_ENDED = 4;  // the interaction ended without a change of its own

class CQzUIControl {
 public:
  explicit CQzUIControl(int controlId) : controlId_(controlId) {}
  virtual ~CQzUIControl() = default;
  virtual BOOL IsControl(int id) const { return id == controlId_; }
  virtual BOOL OnDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, void* reserved, int* kind);
  virtual void Update(HWND dialog, BOOL initial) { (void)dialog, (void)initial; }
  virtual BOOL Retrieve(HWND dialog) { (void)dialog; return FALSE; }
  virtual int WindowCount() const { return 1; }
  virtual HWND GetControlWindow(HWND dialog, int index) const;

  int ControlId() const { return controlId_; }
  DWORD Flags() const { return flags_; }
  void SetFlags(DWORD flags) { flags_ = flags; }
  bool IsMixed() const { return (flags_ & QZUICTL_MIXED) != 0; }
  void SetMixed(bool mixed) { flags_ = mixed ? (flags_ | QZUICTL_MIXED) : (flags_ & ~QZUICTL_MIXED); }
  bool IsEnabled() const { return !(flags_ & QZUICTL_GOVERNENABLED) || (flags_ & QZUICTL_ENABLED); }
  bool IsVisible() const { return !(flags_ & QZUICTL_GOVERNVISIBLE) || (flags_ & QZUICTL_VISIBLE); }

 protected:
  int controlId_;
  DWORD flags_ = 0;
};

// An edit box with a spinner (an up-down control) for one number.
class CQzUIEditSpinControl : public CQzUIControl {
 public:
  CQzUIEditSpinControl(int editId, int spinnerId);
  // format: a printf format with one floating-point conversion; any other
  // text is not used and "%g" stands in for it.
  void Setup(double minimum, double maximum, double neutral, double scale, double precision, double smallStep,
             double largeStep, DWORD spinFlags, const wchar_t* format, DWORD extra);
  void SetValue(double value);
  double Value() const { return value_; }
  // EN_CHANGE is acted on only while this is not 0 (the owning editor sets it while it runs).
  void SetLiveTyping(DWORD live) { liveTyping_ = live; }
  DWORD LiveTyping() const { return liveTyping_; }

  BOOL IsControl(int id) const override { return id == controlId_ || id == spinnerId_; }
  BOOL OnDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, void* reserved, int* kind) override;
  void Update(HWND dialog, BOOL initial) override;
  BOOL Retrieve(HWND dialog) override;
  int WindowCount() const override { return 2; }
  HWND GetControlWindow(HWND dialog, int index) const override;

  std::wstring Format(double value) const;

 private:
  double Parse(const wchar_t* text) const;
  int ToSpinner(double value) const;
  int spinnerId_;
  double minimum_ = 0, maximum_ = 0, neutral_ = 0, value_ = 0, scale_ = 1.0, precision_ = 0, smallStep_ = 0,
         largeStep_ = 0;
  DWORD spinFlags_ = 0;
  std::wstring format_;
  std::wstring lastWritten_;
  std::wstring lastRead_;
  DWORD liveTyping_ = 0;
  DWORD extra_ = 0;
  bool typed_ = false;
  bool spinActive_ = false;
};

// A colour control (CQzColorCtl) bound to a colour.
class CQzUIColorControl : public CQzUIControl {
 public:
  explicit CQzUIColorControl(int controlId) : CQzUIControl(controlId) {}
  void SetColor(float blue, float green, float red, float alpha);
  void SetColor(const tQZDIBPIXEL& colour) { SetColor(colour.blue, colour.green, colour.red, colour.alpha); }
  const tQZDIBPIXEL& Color() const { return value_; }
  void SetMixedColor(const tQZDIBPIXEL& colour) { mixedColour_ = colour; }
  bool Tracked() const { return tracking_; }

  BOOL OnDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, void* reserved, int* kind) override;
  void Update(HWND dialog, BOOL initial) override;

 private:
  tQZDIBPIXEL mixedColour_{0, 0, 0, 1.0f};
  tQZDIBPIXEL value_{0, 0, 0, 1.0f};
  bool tracking_ = false;
};

// The new spinner position a scroll message asks for, from the position now:
// a line or a page up or down, or the spinner's own position for a thumb move.
int Spinner_DefScrollProc(UINT message, WPARAM wParam, HWND spinner, int smallStep, int largeStep, int current);

// Whether the text is a printf format with exactly one floating-point
// conversion (flags, width and precision allowed; "%%" stands for itself).
bool QzIsSingleDoubleFormat(const wchar_t* format);
