// The parameter page of one of the host's own plug-ins, drawn by the hosted
// component's ParameterInterface: the bridge declares every parameter of the
// plug-in to it, keeps its values current, and turns the page's reports of
// the user's input into value edits, each an undo step of the pane that shows
// the owner (consecutive edits of one parameter at one time join one step).
// GUI thread only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "effectsui/videofx/videofxowner.h"
#include "effectsui/videofxpanes/videofxuiinterfaces.h"

class CPlumePlugIn;
class CPlumePlugInParameter;

inline constexpr wchar_t kPlumeUIMaker[] = L"Ulvo";
inline constexpr wchar_t kPlumeAboutButton[] = L"about_button";
inline constexpr wchar_t kPlumeHelpButton[] = L"help_button";

class CPlumeUIBridge final : public IVfxParameterInterfaceOwner {
 public:
  explicit CPlumeUIBridge(const VideoFxOwner& owner) : owner_(owner) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP ButtonPressed(const wchar_t* name) override;
  STDMETHODIMP SetInteger(const wchar_t* name, int32_t value) override;
  STDMETHODIMP SetInteger2D(const wchar_t* name, int32_t x, int32_t y) override;
  STDMETHODIMP SetInteger3D(const wchar_t* name, int32_t x, int32_t y, int32_t z) override;
  STDMETHODIMP SetDouble(const wchar_t* name, double value) override;
  STDMETHODIMP SetDouble2D(const wchar_t* name, double x, double y) override;
  STDMETHODIMP SetDouble3D(const wchar_t* name, double x, double y, double z) override;
  STDMETHODIMP SetColour(const wchar_t* name, double r, double g, double b, double a) override;
  STDMETHODIMP SetBoolean(const wchar_t* name, BOOL value) override;
  STDMETHODIMP SetChoice(const wchar_t* name, int32_t option) override;
  STDMETHODIMP SetString(const wchar_t* name, const wchar_t* text) override;
  STDMETHODIMP SetAnimated(const wchar_t* name, BOOL animated) override;
  STDMETHODIMP ParameterUIResized(int32_t, int32_t) override { return S_OK; }
  STDMETHODIMP SetGroupOpen(const wchar_t* name, BOOL open) override;
  STDMETHODIMP ShowAbout(BOOL* handled) override;

  // Makes the page through the video effects UI host and declares the
  // plug-in's parameters; the host's failure, or E_FAIL for a parameter of a
  // kind the page cannot show.
  HRESULT Init(CPlumePlugIn* plugin);
  // Sends the values of the parameters that changed since the last push.
  void PushValues();
  void SetTime(int64_t time) { time_ = time; }
  IVfxParameterInterface* Page() const { return page_; }

 private:
  ~CPlumeUIBridge();
  CPlumePlugInParameter* Find(const wchar_t* name) const;
  HRESULT BeginEdit(CPlumePlugInParameter* p, BOOL forceNew);
  void EndEdit();
  // One value edit: the step, the setter (static value and, for a parameter
  // with keys, the value at the bridge's time), the plug-in told, the values pushed.
  template <typename Set>
  HRESULT Edit(const wchar_t* name, Set&& set);
  HRESULT Declare(CPlumePlugInParameter* p);

  LONG refs_ = 1;
  bool pushing_ = false;
  int64_t time_ = 0;
  VideoFxOwner owner_;
  CPlumePlugInParameter* lastEdited_ = nullptr;
  int64_t lastEditTime_ = 0;
  IVfxParameterInterface* page_ = nullptr;
  CPlumePlugIn* plugin_ = nullptr;
};
