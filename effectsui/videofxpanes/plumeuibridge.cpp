/*
 * Connects a Plume plug-in's parameters to a parameter page, in both directions. Init gets a page
 * from the UI host, declares a row for each parameter the page can show, pushes the current values
 * and only then makes the bridge the page's owner. From then on the page's callbacks go through
 * Edit, which brackets a change in an undo step, stores it, tells the plug-in and pushes changed
 * values back. The two directions share pushing_, which stops a pushed value from coming back as
 * an edit, and the value-changed flag, which marks the parameters the next push must send.
 */
#include "effectsui/videofxpanes/plumeuibridge.h"

#include <cwchar>

#include "effectsui/videofxpanes/videofxuihost.h"
#include "effectsui/videofxpanes/videofxuipane.h"
#include "framework/appprefs.h"
#include "plumeengine/plumeofxactions.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"

namespace {

constexpr uint32_t kRefreshParameterTime = 0x10000;
constexpr int32_t kPageMode = 1;

const wchar_t* Text(const wchar_t* text) { return text ? text : L""; }
bool HasText(const wchar_t* text) { return text && *text; }

}  // namespace

// The page is told to forget its owner before the reference goes, because another holder could
// keep the page alive and it would then call a deleted bridge.
CPlumeUIBridge::~CPlumeUIBridge() {
  if (page_) {
    page_->SetOwner(nullptr);
    page_->Release();
  }
}

STDMETHODIMP CPlumeUIBridge::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IVfxParameterInterfaceOwner)) return E_NOINTERFACE;
  *out = static_cast<IVfxParameterInterfaceOwner*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CPlumeUIBridge::Release() {
  const LONG left = InterlockedDecrement(&refs_);
  // The count was copied to a local first, since no member may be read once the object has deleted
  // itself.
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

// Null for a null name, an unknown name or before Init has set the plug-in; the callers treat that
// as nothing to do.
CPlumePlugInParameter* CPlumeUIBridge::Find(const wchar_t* name) const {
  return plugin_ && name ? plugin_->FindParameter(name) : nullptr;
}

// Adds the row for one parameter, then its label, range and default, in that order, as the later
// calls address the row by name. An unknown kind returns E_FAIL, which ends Init with the rows
// declared so far left on the page.
HRESULT CPlumeUIBridge::Declare(CPlumePlugInParameter* p) {
  const wchar_t* name = p->name;
  const wchar_t* label = Text(p->label);
  // The single label fills all three label arguments.
  auto labels = [&] { page_->SetLabels(name, label, label, label); };
  switch (p->kind) {
    // These kinds get no row, but still run the common steps after the switch.
    case kPlumeParamPage:
    case kPlumeParamCustom: break;
    case kPlumeParamGroup: page_->AddGroup(name); labels(); break;
    case kPlumeParamPushButton: page_->AddPushButton(name); labels(); break;
    case kPlumeParamBoolean: page_->AddBoolean(name); labels(); break;
    case kPlumeParamChoice:
      page_->AddChoice(name);
      labels();
      for (const PlumeChoiceOption& option : p->options) page_->AddChoiceOption(name, Text(option.text));
      break;
    case kPlumeParamRGB: page_->AddRGB(name); labels(); break;
    case kPlumeParamRGBA: page_->AddRGBA(name); labels(); break;
    case kPlumeParamInteger:
      page_->AddInteger(name);
      labels();
      // The one-value kinds pass element 0 of the range arrays; the 2D and 3D kinds pass the
      // arrays whole. The display range comes before the hard limits.
      page_->SetIntegerRange(name, p->int_display_min[0], p->int_display_max[0], p->int_min[0], p->int_max[0]);
      page_->SetIntegerDefault(name, p->int_default[0]);
      break;
    case kPlumeParamInteger2D:
      page_->AddInteger2D(name);
      labels();
      page_->SetInteger2DRange(name, p->int_display_min, p->int_display_max, p->int_min, p->int_max);
      page_->SetInteger2DDefault(name, p->int_default[0], p->int_default[1]);
      break;
    case kPlumeParamInteger3D:
      page_->AddInteger3D(name);
      labels();
      page_->SetInteger3DRange(name, p->int_display_min, p->int_display_max, p->int_min, p->int_max);
      page_->SetInteger3DDefault(name, p->int_default[0], p->int_default[1], p->int_default[2]);
      break;
    case kPlumeParamDouble:
    case kPlumeParamDouble2D:
    case kPlumeParamDouble3D:
      // The three double kinds share one case so that the increment and digits are set in one
      // place after the branch.
      if (p->kind == kPlumeParamDouble) {
        page_->AddDouble(name);
        labels();
        page_->SetDoubleRange(name, p->double_display_min[0], p->double_display_max[0], p->double_min[0], p->double_max[0]);
        page_->SetDoubleDefault(name, p->double_default[0]);
      } else if (p->kind == kPlumeParamDouble2D) {
        page_->AddDouble2D(name);
        labels();
        page_->SetDouble2DRange(name, p->double_display_min, p->double_display_max, p->double_min, p->double_max);
        page_->SetDouble2DDefault(name, p->double_default[0], p->double_default[1]);
      } else {
        page_->AddDouble3D(name);
        labels();
        page_->SetDouble3DRange(name, p->double_display_min, p->double_display_max, p->double_min, p->double_max);
        page_->SetDouble3DDefault(name, p->double_default[0], p->double_default[1], p->double_default[2]);
      }
      page_->SetIncrement(name, p->increment);
      page_->SetDigits(name, p->digits);
      break;
    case kPlumeParamString: page_->AddString(name); labels(); break;
    default: return E_FAIL;
  }
  // Marks the parameter as changed so that the first PushValues, called from Init, sends its
  // starting value.
  p->flags |= kPlumeParamValueChanged;
  if (HasText(p->hint)) page_->SetHint(name, p->hint);
  if (HasText(p->parent)) page_->SetParent(name, p->parent);
  if (!(p->flags & kPlumeParamAnimates)) page_->SetCanAnimate(name, FALSE);
  return S_OK;
}

HRESULT CPlumeUIBridge::Init(CPlumePlugIn* plugin) {
  if (!plugin) return E_POINTER;
  plugin_ = plugin;
  CVideoEffectsUIHost* host = VideoEffectsUIHost_Get();
  if (!host) return E_NOINTERFACE;
  IUnknown* made = nullptr;
  HRESULT hr = host->CreateParameterInterface(&made);
  // A success code that comes with no page still counts as a failure, reported as E_NOINTERFACE.
  if (FAILED(hr) || !made) return FAILED(hr) ? hr : E_NOINTERFACE;
  // The reference from CreateParameterInterface passes to page_ and is given up in the destructor.
  // The cast does no QueryInterface, so the host must hand out this very interface.
  page_ = static_cast<IVfxParameterInterface*>(made);
  for (CPlumePlugInParameter* p : plugin->parameters) {
    hr = Declare(p);
    if (FAILED(hr)) return hr;
  }
  // Values go in before SetOwner, so the page has no owner to call back while it is being filled.
  PushValues();
  page_->SetOwner(this);
  page_->SetMode(kPageMode);
  uint32_t major = 0, minor = 0;
  plugin->GetVersion(&major, &minor);
  page_->SetPluginInfo(kPlumeUIMaker, Text(plugin->GetName()), Text(plugin->GetGrouping()), Text(plugin->GetDescription()),
                       static_cast<int32_t>(major), static_cast<int32_t>(minor));
  return S_OK;
}

// Sends the value at time_ and the state of each parameter flagged as changed, inside one page
// update. Callbacks that Edit, SetAnimated or SetGroupOpen receive meanwhile return at once
// because pushing_ is set.
void CPlumeUIBridge::PushValues() {
  if (!page_ || !plugin_) return;
  pushing_ = true;
  page_->BeginUpdate();
  for (CPlumePlugInParameter* p : plugin_->parameters) {
    if (p->flags & kPlumeParamKeysChanged) p->flags &= ~kPlumeParamKeysChanged;
    if (!(p->flags & kPlumeParamValueChanged)) continue;
    const wchar_t* name = p->name;
    const int64_t t = time_;
    int32_t iv[3] = {};
    // Four slots, as RGBA is the widest kind.
    double dv[4] = {};
    switch (p->kind) {
      case kPlumeParamGroup: page_->SetGroupOpen(name, p->group_open ? TRUE : FALSE); break;
      case kPlumeParamBoolean:
        p->GetBooleanAt(t, &iv[0]);
        page_->SetBooleanValue(name, iv[0] ? TRUE : FALSE);
        break;
      case kPlumeParamChoice:
        p->GetChoiceAt(t, &iv[0]);
        page_->SetChoiceValue(name, iv[0]);
        break;
      case kPlumeParamRGB:
        p->GetRgbAt(t, &dv[0], &dv[1], &dv[2]);
        // RGB has no alpha of its own, so the page is given an opaque 1.0.
        page_->SetColourValue(name, dv[0], dv[1], dv[2], 1.0);
        break;
      case kPlumeParamRGBA:
        p->GetRgbaAt(t, &dv[0], &dv[1], &dv[2], &dv[3]);
        page_->SetColourValue(name, dv[0], dv[1], dv[2], dv[3]);
        break;
      case kPlumeParamInteger:
        p->GetIntegerAt(t, &iv[0]);
        page_->SetIntegerValue(name, iv[0]);
        break;
      case kPlumeParamInteger2D:
        p->GetInteger2DAt(t, &iv[0], &iv[1]);
        page_->SetInteger2DValue(name, iv[0], iv[1]);
        break;
      case kPlumeParamInteger3D:
        p->GetInteger3DAt(t, &iv[0], &iv[1], &iv[2]);
        page_->SetInteger3DValue(name, iv[0], iv[1], iv[2]);
        break;
      case kPlumeParamDouble:
        p->GetDoubleAt(t, &dv[0]);
        page_->SetDoubleValue(name, dv[0]);
        break;
      case kPlumeParamDouble2D:
        p->GetDouble2DAt(t, &dv[0], &dv[1]);
        page_->SetDouble2DValue(name, dv[0], dv[1]);
        break;
      case kPlumeParamDouble3D:
        p->GetDouble3DAt(t, &dv[0], &dv[1], &dv[2]);
        page_->SetDouble3DValue(name, dv[0], dv[1], dv[2]);
        break;
      case kPlumeParamString: page_->SetStringValue(name, Text(p->TextAt(kPlumeParamString, t, true))); break;
      default: break;
    }
    if (p->kind != kPlumeParamPage) {
      page_->SetEnabled(name, (p->flags & kPlumeParamEnabled) ? TRUE : FALSE);
      // The secret flag is the reverse of visible.
      page_->SetVisible(name, (p->flags & kPlumeParamSecret) ? FALSE : TRUE);
      page_->SetAnimatable(name, p->curve ? TRUE : FALSE);
    }
    // Cleared once sent, so an unchanged parameter is skipped next time; code that changes a value
    // must set the flag again for the page to show it.
    p->flags &= ~kPlumeParamValueChanged;
  }
  page_->EndUpdate();
  pushing_ = false;
}

// Opens the undo step and records the owner before anything is changed. A repeat edit of the same
// parameter at the same time passes forceNew as FALSE. For a parameter with a curve, a first edit
// at time 500 passes TRUE, a second at 500 passes FALSE, and one at 700 passes TRUE again.
HRESULT CPlumeUIBridge::BeginEdit(CPlumePlugInParameter* p, BOOL forceNew) {
  if (!forceNew) forceNew = !(p == lastEdited_ && time_ == lastEditTime_);
  // With no pane for the owner, the edit goes ahead without an undo step.
  if (VideoFxUIPane* pane = VideoFxUIPane_ForOwner(owner_)) {
    HRESULT hr = VideoFxUIPane_BeginEdit(pane, 0, nullptr, 0, forceNew);
    if (hr == S_OK) hr = VideoFxUIPane_RecordOwner(pane);
    if (FAILED(hr)) return hr;
  }
  lastEdited_ = p;
  lastEditTime_ = p && p->curve ? time_ : 0;
  return S_OK;
}

void CPlumeUIBridge::EndEdit() {
  if (VideoFxUIPane* pane = VideoFxUIPane_ForOwner(owner_)) VideoFxUIPane_EndEdit(pane, FALSE);
}

// The common path of the value setters. `set` is called with false to store the plain value and,
// for an animated parameter, again with true to store it at time_. An unknown name returns S_OK
// and changes nothing.
template <typename Set>
HRESULT CPlumeUIBridge::Edit(const wchar_t* name, Set&& set) {
  if (pushing_) return S_OK;  // the page echoing a pushed value
  CPlumePlugInParameter* p = Find(name);
  if (!p) return S_OK;
  HRESULT hr = BeginEdit(p, FALSE);
  if (FAILED(hr)) return hr;
  set(p, false);
  if (p->curve && p->animated) set(p, true);
  // The plug-in hears of the change before the push, so other parameters it alters and flags in
  // response reach the page in the same pass.
  PlumeActions_NotifyParameterChanged(plugin_, p->name);
  p->flags |= kPlumeParamValueChanged;
  PushValues();
  RefreshFlags_Or(0, kRefreshParameterTime);
  EndEdit();
  return S_OK;
}

STDMETHODIMP CPlumeUIBridge::SetInteger(const wchar_t* name, int32_t v) {
  return Edit(name, [&](CPlumePlugInParameter* p, bool at) { at ? p->SetIntegerAt(time_, v) : p->SetInteger(v); });
}
STDMETHODIMP CPlumeUIBridge::SetInteger2D(const wchar_t* name, int32_t x, int32_t y) {
  return Edit(name, [&](CPlumePlugInParameter* p, bool at) { at ? p->SetInteger2DAt(time_, x, y) : p->SetInteger2D(x, y); });
}
STDMETHODIMP CPlumeUIBridge::SetInteger3D(const wchar_t* name, int32_t x, int32_t y, int32_t z) {
  return Edit(name, [&](CPlumePlugInParameter* p, bool at) {
    at ? p->SetInteger3DAt(time_, x, y, z) : p->SetInteger3D(x, y, z);
  });
}
STDMETHODIMP CPlumeUIBridge::SetDouble(const wchar_t* name, double v) {
  return Edit(name, [&](CPlumePlugInParameter* p, bool at) { at ? p->SetDoubleAt(time_, v) : p->SetDouble(v); });
}
STDMETHODIMP CPlumeUIBridge::SetDouble2D(const wchar_t* name, double x, double y) {
  return Edit(name, [&](CPlumePlugInParameter* p, bool at) { at ? p->SetDouble2DAt(time_, x, y) : p->SetDouble2D(x, y); });
}
STDMETHODIMP CPlumeUIBridge::SetDouble3D(const wchar_t* name, double x, double y, double z) {
  return Edit(name, [&](CPlumePlugInParameter* p, bool at) {
    at ? p->SetDouble3DAt(time_, x, y, z) : p->SetDouble3D(x, y, z);
  });
}
STDMETHODIMP CPlumeUIBridge::SetColour(const wchar_t* name, double r, double g, double b, double a) {
  return Edit(name, [&](CPlumePlugInParameter* p, bool at) {
    if (p->kind == kPlumeParamRGB) at ? p->SetRgbAt(time_, r, g, b) : p->SetRgb(r, g, b);  // RGB takes no alpha
    else at ? p->SetRgbaAt(time_, r, g, b, a) : p->SetRgba(r, g, b, a);
  });
}
STDMETHODIMP CPlumeUIBridge::SetBoolean(const wchar_t* name, BOOL v) {
  // A BOOL may be any nonzero number; the parameter is given exactly 1 or 0.
  const int32_t value = v ? 1 : 0;
  return Edit(name, [&](CPlumePlugInParameter* p, bool at) { at ? p->SetBooleanAt(time_, value) : p->SetBoolean(value); });
}
STDMETHODIMP CPlumeUIBridge::SetChoice(const wchar_t* name, int32_t option) {
  return Edit(name, [&](CPlumePlugInParameter* p, bool at) { at ? p->SetChoiceAt(time_, option) : p->SetChoice(option); });
}
STDMETHODIMP CPlumeUIBridge::SetString(const wchar_t* name, const wchar_t* text) {
  return Edit(name, [&](CPlumePlugInParameter* p, bool at) {
    at ? p->SetTextAt(kPlumeParamString, time_, Text(text)) : p->SetText(kPlumeParamString, Text(text));
  });
}

// Turning animation on sets a key at time 0; turning it off deletes the animation. Either way it
// is a step of its own.
STDMETHODIMP CPlumeUIBridge::SetAnimated(const wchar_t* name, BOOL animated) {
  if (pushing_) return S_OK;
  CPlumePlugInParameter* p = Find(name);
  if (!p) return S_OK;
  const HRESULT hr = BeginEdit(p, TRUE);
  if (FAILED(hr)) return hr;
  // Forgetting the last parameter makes the next value edit open a new step instead of joining
  // this one.
  lastEdited_ = nullptr;
  if (animated) p->SetKeyAtTime(0);
  else p->DeleteAnimation();
  // There is no push here, so the flag stays set until the next PushValues sends the new state.
  p->flags |= kPlumeParamValueChanged;
  RefreshFlags_Or(0, kRefreshParameterTime);
  EndEdit();
  return S_OK;
}

// A press opens no undo step here. The About name is ignored, as ShowAbout handles that, and Help
// goes to the plug-in; other names are reported to it as a parameter change, followed by a push of
// whatever it flagged.
STDMETHODIMP CPlumeUIBridge::ButtonPressed(const wchar_t* name) {
  if (!name || wcscmp(name, kPlumeAboutButton) == 0) return S_OK;
  if (wcscmp(name, kPlumeHelpButton) == 0) {
    PlumeActions_InvokeHelp(plugin_);  // the plug-in's own help; its help file is not opened from here yet
    return S_OK;
  }
  if (CPlumePlugInParameter* p = Find(name)) {
    PlumeActions_NotifyParameterChanged(plugin_, p->name);
    PushValues();
  }
  return S_OK;
}

// The open state is kept on the parameter without an undo step, and PushValues sends it back from
// there.
STDMETHODIMP CPlumeUIBridge::SetGroupOpen(const wchar_t* name, BOOL open) {
  if (pushing_) return S_OK;
  CPlumePlugInParameter* p = Find(name);
  if (p && p->kind == kPlumeParamGroup) p->group_open = open ? 1 : 0;
  return S_OK;
}

STDMETHODIMP CPlumeUIBridge::ShowAbout(BOOL* handled) {
  // Only an exact S_OK counts as shown; any other result, even another success code, reports FALSE
  // through `handled`, which may be null.
  const bool shown = PlumeActions_InvokeAbout(plugin_) == S_OK;
  if (handled) *handled = shown ? TRUE : FALSE;
  return S_OK;
}
