// The video effects UI pane and its host through a test component of our
// own: a runtime that makes the component's controller and control, a
// controller that keeps the program's services, and a control that records
// what the program sends and calls the pane's chain owner back as the hosted
// control does. Chains are edited through it (remove, move, enable, presets)
// as undo steps; without a component the pane says so.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effectsui/tests/chooserdriver.h"
#include "effectsui/tests/plugintreefixture.h"
#include "timeline/view/layout/timerulertext.h"
#include "effectsui/videofx/videofxowner.h"
#include "effectsui/videofxpanes/plumeuibridge.h"
#include "effectsui/videofxpanes/videofxoutputhold.h"
#include "effectsui/videofxpanes/videofxpanechain.h"
#include "ui/plugindragformat.h"
#include "effectsui/videofxpanes/videofxpanehost.h"
#include "effectsui/videofxpanes/videofxuihost.h"
#include "effectsui/videofxpanes/videofxuipane.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumepresets.h"
#include "plumeengine/videoplugininstanceplume.h"
#include "kernel/ui/qzuifont.h"
#include "model/services/fxwindows.h"
#include "ui/skinlook.h"

namespace fx_test {
namespace {

// Model times here are int64 counts of ten million to the second, so one unit is 100 ns; the 5 s
// event of the fixture is 50,000,000 long. The constant is 64 bits wide, so a product such as 3600
// seconds, 36,000,000,000, does not overflow.
constexpr int64_t kVideoFxPanesSecond = 10000000;

// The part of IUnknown every test object shares.
template <typename Interface>
class TestObject : public Interface {
 public:
  // The object answers to two ids: IUnknown and the one id its derived class handed to the
  // constructor. Any other request leaves null in the caller's pointer, because it is cleared
  // before the ids are compared.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, iid_)) return E_NOINTERFACE;
    *out = this;
    // The caller gets a reference of its own and must release it, besides the one that came with
    // creation.
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  // The count is copied to a local first, because after the delete the member no longer exists to
  // be returned. The count is a plain integer, so the objects belong to one thread.
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs;
    if (left == 0) delete this;
    return left;
  }
  // Starts at 1: that first reference is the creator's, and TestRuntime passes it on to whoever
  // asked for the object, without another AddRef.
  ULONG refs = 1;

 protected:
  explicit TestObject(REFIID iid) : iid_(iid) {}
  // Virtual because Release deletes through this base class; the derived destructors give back the
  // owner or host reference and the control's window.
  virtual ~TestObject() = default;

 private:
  // Held by value, so the constructor's reference need not outlive the call.
  IID iid_;
};

// Stands in for the component's controller. It writes down what the host hands over and keeps a
// reference on the host's services until it is destroyed, so a test can call those services
// through `general` as the component would.
class TestController final : public TestObject<IVfxController> {
 public:
  TestController() : TestObject(IID_IVfxController) {}
  ~TestController() override {
    if (general) general->Release();
  }
  STDMETHODIMP Initialize(const wchar_t* folder, LCID language, IVfxGeneralHost* host) override {
    // A null folder is recorded as an empty string, since a wstring cannot be assigned from null.
    settingsFolder = folder ? folder : L"";
    lcid = language;
    general = host;
    if (general) general->AddRef();
    // The arguments are recorded and the services referenced even when the answer is a refusal;
    // the destructor gives that reference back in both cases.
    return refuse;
  }
  STDMETHODIMP Shutdown() override {
    // Counted rather than flagged, so that a second shutdown call would show up as 2.
    ++shutdowns;
    return S_OK;
  }
  STDMETHODIMP SetMainWindow(HWND frame) override {
    mainWindow = frame;
    return S_OK;
  }
  std::wstring settingsFolder;
  LCID lcid = 0;
  IVfxGeneralHost* general = nullptr;
  HWND mainWindow = nullptr;
  HRESULT refuse = S_OK;
  int shutdowns = 0;
};

// One parameter row as the control was told of it. `max` is the first component of the record's
// upper bound, and `keys` stays empty until SetKeyframes arrives for the row.
struct Lane {
  std::wstring name;
  int type = 0;
  double max = 0;
  std::vector<std::pair<int64_t, double>> keys;  // time, first component
};
// What the control was last told, kept outside the control so that tests can still read it after
// the control is gone. Each call overwrites its own part, so the fields show the latest state and
// not a history.
struct Sent {
  // SetPlugins does not touch this map: an index keeps its lanes until SetParameters is sent for
  // it again, even if the chain has become shorter.
  std::map<int, std::vector<Lane>> lanes;  // by plug-in index
  std::vector<std::wstring> names;
  // One row for each plug-in and one number for each view in the row. With one view, an enabled
  // plug-in reads {1} and a disabled one {0}.
  std::vector<std::vector<int>> enabled;
  int viewCount = 0;
  // -1 means that no selection has been sent yet, which differs from a selection of the first
  // plug-in, 0.
  int selected = -1;
  std::wstring kindLabel, ownerName;
  std::vector<std::vector<std::wstring>> presets;
  std::vector<std::wstring> currentPreset;
};

// Stands in for the hosted control. Calls from the program end up in the shared Sent record, and
// the chain owner it is given is kept, so that tests can make the calls a user's clicks would
// cause.
class TestControl final : public TestObject<IVfxMainUI> {
 public:
  explicit TestControl(Sent* sent) : TestObject(IID_IVfxMainUI), sent_(sent) {
    // STATIC is a class of the system's own, so nothing has to be registered. The window starts as
    // a hidden popup without a parent.
    window_ = CreateWindowExW(0, L"Static", L"component", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  }
  ~TestControl() override {
    if (owner) owner->Release();
    // The check is needed because a window that has been made a child is destroyed along with its
    // parent, possibly before the last reference to this object goes.
    if (IsWindow(window_)) DestroyWindow(window_);
  }
  STDMETHODIMP SetChainOwner(IVfxPluginChainOwner* o) override {
    // The new owner is referenced before the old one is released; if both are the same object, the
    // reverse order could destroy it in between. Null is accepted and just lets the old owner go.
    if (o) o->AddRef();
    if (owner) owner->Release();
    owner = o;
    return S_OK;
  }
  // The second string is not recorded. The other two go straight into wstrings, so they must not
  // be null.
  STDMETHODIMP SetTitles(const wchar_t* label, const wchar_t*, const wchar_t* name) override {
    sent_->kindLabel = label;
    sent_->ownerName = name;
    return S_OK;
  }
  STDMETHODIMP SelectPlugin(int32_t index) override {
    sent_->selected = index;
    return S_OK;
  }
  // Replaces the whole picture of the chain. It has to come before SetPresets, because it sizes
  // the preset lists that SetPresets fills by index. A count of 0 leaves every list it touches
  // empty, which is how a test sees that the pane let its chain go.
  STDMETHODIMP SetPlugins(BOOL, BOOL, int32_t views, int32_t count, VfxPluginRecord* records) override {
    sent_->names.clear();
    sent_->enabled.clear();
    sent_->viewCount = views;
    for (int i = 0; i < count; ++i) {
      sent_->names.push_back(records[i].name);
      // Copies the first `views` entries of the record's array: with two plug-ins and one view the
      // result is {{1}, {1}}. `views` must not be larger than that array.
      sent_->enabled.emplace_back(records[i].enabled, records[i].enabled + views);
    }
    // The old preset names are dropped here, so a plug-in that gets no SetPresets call afterwards
    // shows an empty list and not that of its predecessor at the same index.
    sent_->presets.assign(static_cast<size_t>(count), {});
    sent_->currentPreset.assign(static_cast<size_t>(count), L"");
    CoTaskMemFree(records);  // the array is the control's
    return S_OK;
  }
  STDMETHODIMP SetUIKinds(int32_t, int32_t, void* records) override {
    CoTaskMemFree(records);
    return S_OK;
  }
  STDMETHODIMP SetPresets(int32_t index, const wchar_t* current, int32_t count, VfxPresetRecord* records) override {
    // An index outside the last SetPlugins count is ignored, which keeps the vector access in
    // range.
    if (index >= 0 && index < static_cast<int>(sent_->presets.size())) {
      auto& list = sent_->presets[static_cast<size_t>(index)];
      list.clear();
      for (int i = 0; i < count; ++i) list.push_back(records[i].name);
      sent_->currentPreset[static_cast<size_t>(index)] = current ? current : L"";
    }
    // Outside the range check on purpose: the array belongs to the control once the call is made,
    // so it must be freed for an ignored index too.
    CoTaskMemFree(records);
    return S_OK;
  }
  // The control names no place for a drop, in this form or the next one. The drop test therefore
  // covers what the pane does without a position from the control.
  STDMETHODIMP HitTestDrop(int32_t, int32_t, int32_t*) override { return E_NOTIMPL; }
  STDMETHODIMP HitTestDropEx(int32_t, int32_t, int32_t*, int32_t*, int32_t*) override { return E_NOTIMPL; }
  STDMETHODIMP SetDropMarker(int32_t, BOOL) override { return S_OK; }
  STDMETHODIMP SetContext(BOOL, BOOL, BOOL, int32_t, int32_t, int32_t, int64_t, int64_t) override { return S_OK; }
  STDMETHODIMP SetTimeRange(int64_t, int64_t) override { return S_OK; }
  STDMETHODIMP GetPreferredSize(int32_t* w, int32_t* h) override {
    *w = 300;
    *h = 200;
    return S_OK;
  }
  STDMETHODIMP Reserved15() override { return S_OK; }
  STDMETHODIMP SetTime(int64_t) override { return S_OK; }
  STDMETHODIMP BeginUpdate() override { return S_OK; }
  STDMETHODIMP EndUpdate() override { return S_OK; }
  // Starts the plug-in's lanes afresh with empty key lists, so the keyframes must be sent after
  // the parameters; keys sent earlier for this index are lost here.
  STDMETHODIMP SetParameters(int32_t index, int32_t count, void* records) override {
    auto& lanes = sent_->lanes[index];
    // Sized before the loop so that each record can be stored by its index; a count of 0 leaves an
    // empty list for the plug-in.
    lanes.assign(static_cast<size_t>(count), Lane{});
    auto* r = static_cast<VfxParameterRecord*>(records);
    for (int i = 0; i < count; ++i) lanes[static_cast<size_t>(i)] = Lane{r[i].name, r[i].type, r[i].doubleMax[0], {}};
    CoTaskMemFree(records);
    return S_OK;
  }
  STDMETHODIMP SetChoiceOptions(int32_t, int32_t, int32_t, void* names) override {
    CoTaskMemFree(names);
    return S_OK;
  }
  // Replaces the keys of one lane. A parameter index beyond the last SetParameters count is
  // ignored, but the records are freed all the same.
  STDMETHODIMP SetKeyframes(int32_t index, int32_t param, int32_t count, void* records) override {
    auto& lanes = sent_->lanes[index];
    if (param >= 0 && param < static_cast<int>(lanes.size())) {
      auto& keys = lanes[static_cast<size_t>(param)].keys;
      keys.clear();
      auto* r = static_cast<VfxKeyframeRecord*>(records);
      // Just the first component of the value is kept, which is the whole value for a parameter of
      // one double such as "mix".
      for (int i = 0; i < count; ++i) keys.emplace_back(r[i].time, r[i].doubleValue[0]);
    }
    CoTaskMemFree(records);
    return S_OK;
  }
  STDMETHODIMP ParameterUIResized(int32_t, int32_t) override { return S_OK; }
  STDMETHODIMP Reserved23() override { return S_OK; }
  STDMETHODIMP GetWindow(HWND* window) override {
    *window = window_;
    return S_OK;
  }
  IVfxPluginChainOwner* owner = nullptr;
  HWND Window() const { return window_; }

 private:
  Sent* sent_;
  HWND window_ = nullptr;
};

// The component's parameter page: records the declarations and the values
// pushed, and echoes every pushed double back as the hosted page does.
class TestPage final : public TestObject<IVfxParameterInterface> {
 public:
  // The page starts without an owner and with echo on, so values pushed once an owner is set are
  // reported back until a test turns the echo off.
  TestPage() : TestObject(IID_IVfxParameterInterface) {}
  ~TestPage() override {
    if (owner) owner->Release();
  }
  std::vector<std::wstring> log;  // "kind name" of each declaration
  // The plain name holds the current value, and the suffixes ".range" and ".default" hold the
  // declared limits and default. After the invert filter is declared there are "mix", "mix.range"
  // and "mix.default". A later push overwrites the earlier one.
  std::map<std::wstring, std::vector<double>> values;
  IVfxParameterInterfaceOwner* owner = nullptr;
  std::wstring plugin;
  bool echo = true;
  // Joins kind and name with one space, as in "double mix", so that a test can compare the
  // declarations and their order with a plain list of strings.
  void Log(const wchar_t* what, const wchar_t* name) { log.push_back(std::wstring(what) + L" " + name); }
  STDMETHODIMP AddInteger(const wchar_t* n) override { Log(L"integer", n); return S_OK; }
  STDMETHODIMP AddInteger2D(const wchar_t* n) override { Log(L"integer2d", n); return S_OK; }
  STDMETHODIMP AddInteger3D(const wchar_t* n) override { Log(L"integer3d", n); return S_OK; }
  STDMETHODIMP AddDouble(const wchar_t* n) override { Log(L"double", n); return S_OK; }
  STDMETHODIMP AddDouble2D(const wchar_t* n) override { Log(L"double2d", n); return S_OK; }
  STDMETHODIMP AddDouble3D(const wchar_t* n) override { Log(L"double3d", n); return S_OK; }
  STDMETHODIMP AddRGBA(const wchar_t* n) override { Log(L"rgba", n); return S_OK; }
  STDMETHODIMP AddRGB(const wchar_t* n) override { Log(L"rgb", n); return S_OK; }
  STDMETHODIMP AddBoolean(const wchar_t* n) override { Log(L"boolean", n); return S_OK; }
  STDMETHODIMP AddChoice(const wchar_t* n) override { Log(L"choice", n); return S_OK; }
  STDMETHODIMP AddGroup(const wchar_t* n) override { Log(L"group", n); return S_OK; }
  // Counting IUnknown's three methods as 0 to 2 and AddInteger as 3, this method stands at 14, as
  // its name says. COM calls go by position, so such placeholders keep the methods after them in
  // their places; the same holds for the other numbered ones.
  STDMETHODIMP Reserved14() override { return S_OK; }
  STDMETHODIMP AddPushButton(const wchar_t* n) override { Log(L"button", n); return S_OK; }
  STDMETHODIMP AddString(const wchar_t* n) override { Log(L"string", n); return S_OK; }
  // Only the first of the three labels is logged, in front of the name: label "mix" for parameter
  // "mix" gives "label:mix mix".
  STDMETHODIMP SetLabels(const wchar_t* n, const wchar_t* a, const wchar_t*, const wchar_t*) override {
    Log((std::wstring(L"label:") + a).c_str(), n);
    return S_OK;
  }
  STDMETHODIMP SetHint(const wchar_t*, const wchar_t*) override { return S_OK; }
  STDMETHODIMP SetParent(const wchar_t*, const wchar_t*) override { return S_OK; }
  STDMETHODIMP SetIntegerRange(const wchar_t*, int32_t, int32_t, int32_t, int32_t) override { return S_OK; }
  STDMETHODIMP SetInteger2DRange(const wchar_t*, const int32_t*, const int32_t*, const int32_t*, const int32_t*) override { return S_OK; }
  STDMETHODIMP SetInteger3DRange(const wchar_t*, const int32_t*, const int32_t*, const int32_t*, const int32_t*) override { return S_OK; }
  STDMETHODIMP SetDoubleRange(const wchar_t* n, double dmin, double dmax, double min, double max) override {
    // Stored in argument order, so index 3 is the last argument, the upper limit `max`.
    values[std::wstring(n) + L".range"] = {dmin, dmax, min, max};
    return S_OK;
  }
  STDMETHODIMP SetDouble2DRange(const wchar_t*, const double*, const double*, const double*, const double*) override { return S_OK; }
  STDMETHODIMP SetDouble3DRange(const wchar_t*, const double*, const double*, const double*, const double*) override { return S_OK; }
  STDMETHODIMP SetIncrement(const wchar_t*, double) override { return S_OK; }
  STDMETHODIMP SetDigits(const wchar_t*, int32_t) override { return S_OK; }
  STDMETHODIMP AddChoiceOption(const wchar_t*, const wchar_t*) override { return S_OK; }
  STDMETHODIMP SetAnimatable(const wchar_t*, BOOL) override { return S_OK; }
  STDMETHODIMP SetCanAnimate(const wchar_t*, BOOL) override { return S_OK; }
  STDMETHODIMP SetIntegerDefault(const wchar_t*, int32_t) override { return S_OK; }
  STDMETHODIMP SetInteger2DDefault(const wchar_t*, int32_t, int32_t) override { return S_OK; }
  STDMETHODIMP SetInteger3DDefault(const wchar_t*, int32_t, int32_t, int32_t) override { return S_OK; }
  STDMETHODIMP SetDoubleDefault(const wchar_t* n, double v) override {
    values[std::wstring(n) + L".default"] = {v};
    return S_OK;
  }
  STDMETHODIMP SetDouble2DDefault(const wchar_t*, double, double) override { return S_OK; }
  STDMETHODIMP SetDouble3DDefault(const wchar_t*, double, double, double) override { return S_OK; }
  STDMETHODIMP Reserved37() override { return S_OK; }
  STDMETHODIMP Reserved38() override { return S_OK; }
  STDMETHODIMP Reserved39() override { return S_OK; }
  STDMETHODIMP Reserved40() override { return S_OK; }
  STDMETHODIMP SetIntegerValue(const wchar_t*, int32_t) override { return S_OK; }
  STDMETHODIMP Reserved42() override { return S_OK; }
  STDMETHODIMP SetInteger2DValue(const wchar_t*, int32_t, int32_t) override { return S_OK; }
  STDMETHODIMP Reserved44() override { return S_OK; }
  STDMETHODIMP SetInteger3DValue(const wchar_t*, int32_t, int32_t, int32_t) override { return S_OK; }
  STDMETHODIMP Reserved46() override { return S_OK; }
  // The value is stored before the owner is called, so it is already in place if the owner looks
  // at the page or pushes another one. The call back happens inside the push itself: an owner that
  // answered each report with a new push would recurse without end.
  STDMETHODIMP SetDoubleValue(const wchar_t* n, double v) override {
    values[n] = {v};
    if (echo && owner) owner->SetDouble(n, v);  // the page reports the value it now shows
    return S_OK;
  }
  STDMETHODIMP Reserved48() override { return S_OK; }
  STDMETHODIMP SetDouble2DValue(const wchar_t*, double, double) override { return S_OK; }
  STDMETHODIMP Reserved50() override { return S_OK; }
  STDMETHODIMP SetDouble3DValue(const wchar_t*, double, double, double) override { return S_OK; }
  STDMETHODIMP Reserved52() override { return S_OK; }
  // Colours are recorded but not echoed, so a colour test sees no reports apart from those it
  // makes itself.
  STDMETHODIMP SetColourValue(const wchar_t* n, double r, double g, double b, double a) override {
    values[n] = {r, g, b, a};
    return S_OK;
  }
  STDMETHODIMP Reserved54() override { return S_OK; }
  STDMETHODIMP SetBooleanValue(const wchar_t*, BOOL) override { return S_OK; }
  STDMETHODIMP Reserved56() override { return S_OK; }
  STDMETHODIMP SetChoiceValue(const wchar_t*, int32_t) override { return S_OK; }
  STDMETHODIMP Reserved58() override { return S_OK; }
  STDMETHODIMP SetStringValue(const wchar_t*, const wchar_t*) override { return S_OK; }
  STDMETHODIMP SetEnabled(const wchar_t*, BOOL) override { return S_OK; }
  STDMETHODIMP SetVisible(const wchar_t*, BOOL) override { return S_OK; }
  STDMETHODIMP SetGroupOpen(const wchar_t*, BOOL) override { return S_OK; }
  STDMETHODIMP BeginUpdate() override { return S_OK; }
  STDMETHODIMP EndUpdate() override { return S_OK; }
  // As with the chain owner, the new reference is taken before the old one is dropped, so setting
  // the same owner again is harmless.
  STDMETHODIMP SetOwner(IVfxParameterInterfaceOwner* o) override {
    if (o) o->AddRef();
    if (owner) owner->Release();
    owner = o;
    return S_OK;
  }
  STDMETHODIMP SetMode(int32_t) override { return S_OK; }
  STDMETHODIMP SetPluginInfo(const wchar_t* maker, const wchar_t* name, const wchar_t*, const wchar_t*, int32_t,
                             int32_t) override {
    plugin = std::wstring(maker) + L":" + name;
    return S_OK;
  }
  // Succeeds with a null window: the page is pure bookkeeping, and its caller has to cope with a
  // page that has nothing to place.
  STDMETHODIMP GetWindow(HWND* window) override {
    *window = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetSize(int32_t* w, int32_t* h) override {
    *w = 200;
    *h = 100;
    return S_OK;
  }
  STDMETHODIMP SetViewMode(int32_t) override { return S_OK; }
};

// Plays the component's loader. It picks the object by assembly, type name and interface id
// together, and keeps a plain pointer to the latest object of each kind so that tests can look
// inside what the program was given.
class TestRuntime final : public IVideoEffectsUIRuntime {
 public:
  HRESULT CreateInstance(const wchar_t* assembly, const wchar_t* type, REFIID iid, void** out) override {
    *out = nullptr;
    // The assembly is compared first, so a right type name under a wrong assembly fails with
    // E_FAIL, while an unknown type or interface in the right assembly gives E_NOINTERFACE.
    if (wcscmp(assembly, kVideoEffectsUIAssembly) != 0) return E_FAIL;
    if (wcscmp(type, kVideoEffectsUIController) == 0 && IsEqualIID(iid, IID_IVfxController)) {
      controller = new TestController();
      // Must be set before the object is returned, since the host can call Initialize as soon as
      // it has the pointer.
      controller->refuse = refuseController;
      *out = static_cast<IVfxController*>(controller);
      return S_OK;
    }
    if (wcscmp(type, kVideoEffectsUIMainControl) == 0 && IsEqualIID(iid, IID_IVfxMainUI)) {
      if (noControl) return E_NOINTERFACE;
      // All controls this runtime makes write to the same record, so a second control goes on
      // where the first one left off.
      control = new TestControl(&sent);
      *out = static_cast<IVfxMainUI*>(control);
      return S_OK;
    }
    if (wcscmp(type, kVideoEffectsUIParameterInterface) == 0 && IsEqualIID(iid, IID_IVfxParameterInterface)) {
      page = new TestPage();
      *out = static_cast<IVfxParameterInterface*>(page);
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  // The three pointers are borrowed: the reference went to the caller, and they are not cleared
  // when the object dies. A test that reads one after the program may have released it must take a
  // reference first.
  TestPage* page = nullptr;
  TestController* controller = nullptr;
  TestControl* control = nullptr;
  Sent sent;
  HRESULT refuseController = S_OK;
  bool noControl = false;
};

// Gives each test a visible host window, a video track and one 5 s event whose chain the pane
// shows. Tests fill the chain with Insert, open the pane, then act through Owner() and compare the
// model, the Sent record and the number of undo steps.
class VideoFxPaneTest : public PlugInTreeTest {
 protected:
  void SetUp() override {
    PlugInTreeTest::SetUp();
    // The event this test makes may take the address of an earlier test's.
    VideoFxOwner_ForgetCurrentIndexes();
    // A real visible top-level window, because the pane is created as a window inside it.
    host_ = CreateWindowExW(0, TestWindowClass(), L"Video FX", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 600, 400,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video_, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    ASSERT_EQ(Track_AddEvent(&event_, project, video_, 0, 5 * kVideoFxPanesSecond), S_OK);
  }
  // The order matters. The window goes first and takes the pane with it, then the UI host stops,
  // then the chain is deleted. The base class comes last because it unloads the plug-ins, and the
  // chain's instances still need them while they are destroyed.
  void TearDown() override {
    if (host_) DestroyWindow(host_);
    VideoEffectsUIHost_Stop();
    // Empty unless SavePresetFolder ran. The file is deleted first, because RemoveDirectoryW fails
    // on a folder that is not empty.
    if (!presets_.empty()) {
      DeleteFileW((presets_ + L"Half.xml").c_str());
      RemoveDirectoryW(presets_.c_str());
    }
    if (event_ && event_->video.fxChain) {
      delete event_->video.fxChain;
      // Cleared so that the base class's teardown does not find a pointer to a deleted chain in
      // the event.
      event_->video.fxChain = nullptr;
    }
    PlugInTreeTest::TearDown();
  }
  // Puts a plug-in into the event's chain directly in the model, without the pane. The chain
  // pointer is passed by address, so the call can store a new chain in the event. A failed ASSERT
  // here ends this helper but not the test that called it.
  void Insert(const wchar_t* id, int kind) {
    const VideoPlugInDescriptor* d = VideoPlugInList_Get()->FindById(id, kind);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(CVideoEffectChain::InsertCreating(&event_->video.fxChain, d, nullptr, event_, kVideoFxEventChain,
                                                event_->length, -1, -1),
              S_OK);
  }
  // The UI host has to run before the pane is made, because the pane gets its control through it.
  // ShowOwner comes last and binds the event's chain, so plug-ins inserted before this call are in
  // the first list sent. Returns null if the host does not start, which tests check before they go
  // on.
  VideoFxUIPane* OpenPane() {
    if (VideoEffectsUIHost_Start(&runtime_, 0x409, L"C:\\settings") != S_OK) return nullptr;
    pane_ = VideoFxUIPane_Create(host_, RECT{0, 0, 580, 360});
    if (pane_) VideoFxUIPane_ShowOwner(pane_, VideoFxOwner{kVideoFxEventChain, event_});
    return pane_;
  }
  // A user preset "Half" of the invert filter, in a folder of the test's own.
  void SavePresetFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id in the folder name keeps test runs that go on at the same time from deleting
    // each other's preset.
    presets_ = std::wstring(temp) + L"tavro-vfxpane-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(presets_.c_str(), nullptr);
    const VideoPlugInDescriptor* d = VideoPlugInList_Get()->FindById(kInvertIdString, kVideoPlugInKindEffect);
    HRESULT hr = E_FAIL;
    std::unique_ptr<CVideoPluginInstance> instance(d->CreateInstance(&hr));
    ASSERT_EQ(hr, S_OK);
    // Has to come before SavePreset, which takes just a name and no folder. The first folder is
    // not created here, so the one preset file lies in the second.
    instance->GetPlumePlugIn()->PresetList()->SetFolders((presets_ + L"none\\").c_str(), presets_.c_str());
    // Differs from the default of 1.0, so that a test can tell from the value whether the preset
    // was really loaded.
    instance->GetPlumePlugIn()->FindParameter(L"mix")->SetDouble(0.5);
    ASSERT_EQ(instance->SavePreset(L"Half"), S_OK);
  }
  int Count() { return VideoEffectChain_Count(event_->video.fxChain); }
  // Null until the program has asked the runtime for a control. The pointer is borrowed from the
  // control, so it must not be released or kept past a change of owner.
  IVfxPluginChainOwner* Owner() { return runtime_.control ? runtime_.control->owner : nullptr; }

  TestRuntime runtime_;
  HWND host_ = nullptr;
  QZTRACK* video_ = nullptr;
  QZEVENT* event_ = nullptr;
  VideoFxUIPane* pane_ = nullptr;
  std::wstring presets_;
  // The chooser picks the invert filter `picks` times (0: cancels).
  int picks = 1;
  ChooserDriver videoChooser_;
  void SetUpChooser() {
    // The lambda captures the fixture and not the number, so `picks` is read when the chooser
    // opens; a test can change it between two openings. With picks at 2 the list would hold the
    // invert filter's name twice.
    videoChooser_.namesOf = [this] { return std::vector<std::wstring>(static_cast<size_t>(picks), InvertName()); };
  }
  // A drag of one video plug-in as the explorer and the effect browser make it.
  static PlugInDrag DragOf(const wchar_t* id, int32_t plugInClass, int32_t preset = 0) {
    // The item starts out zeroed, so fields not set below are 0. The id is cut to the record's
    // fixed text length and stays terminated.
    PlugInDrag drag;
    PlugInDragItem item{};
    item.record.kind = kPlugInDragPlugIn;
    item.record.flags = kPlugInDragVideo;
    item.record.memberOf = -1;
    item.record.plugInClass = plugInClass;
    item.record.presetIndex = preset;
    lstrcpynW(item.record.idString, id, kPlugInDragTextChars);
    drag.items.push_back(item);
    return drag;
  }
};

// Follows one controller from start to stop: the arguments of Initialize, the services it can
// call, the single shutdown, and then a second start that the controller refuses.
TEST_F(VideoFxPaneTest, TheHostStartsTheControllerAndOffersTheProgramsServices) {
  ASSERT_EQ(VideoEffectsUIHost_Start(&runtime_, 0x407, L"C:\\Users\\me\\Tavro"), S_OK);
  TestController* controller = runtime_.controller;
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->settingsFolder, L"C:\\Users\\me\\Tavro");
  EXPECT_EQ(controller->lcid, static_cast<LCID>(0x407));
  ASSERT_NE(controller->general, nullptr);
  VideoEffectsUIHost_Get()->SetMainWindow(host_);
  EXPECT_EQ(controller->mainWindow, host_);
  // Colours: the keyframe colours by id, UI colours by index, both opaque ARGB.
  uint32_t argb = 0;
  EXPECT_EQ(controller->general->GetColour(kVfxColourKeyframeHold, &argb), S_OK);
  // The entry at index 0 of the keyframe colours is the one for hold keyframes, so the id and the
  // table must keep to the same order.
  EXPECT_EQ(argb, Vfx_ColourToArgb(kVfxKeyframeColours[0]));
  EXPECT_EQ(argb >> 24, 0xFFu);
  EXPECT_EQ(controller->general->GetColour(QZSKINCOLOR_FACE, &argb), S_OK);
  EXPECT_EQ(argb, Vfx_ColourToArgb(Skin_GetColor(QZSKINCOLOR_FACE)));
  // A COLORREF keeps red in its lowest byte, so RGB(0x12, 0x34, 0x56) is 0x00563412. The
  // conversion swaps red and blue and sets the top byte to 0xFF, which gives 0xFF123456.
  EXPECT_EQ(Vfx_ColourToArgb(RGB(0x12, 0x34, 0x56)), 0xFF123456u);
  // A null result pointer is reported as such even with an id as far out as 1000.
  EXPECT_EQ(controller->general->GetColour(1000, nullptr), E_POINTER);
  EXPECT_EQ(controller->general->UseCustomColours(nullptr), E_POINTER);
  HFONT fonts[5] = {};
  EXPECT_EQ(controller->general->GetFonts(&fonts[0], &fonts[1], &fonts[2], &fonts[3], &fonts[4]), S_OK);
  EXPECT_EQ(fonts[0], QzGetUIFont(100));
  EXPECT_EQ(fonts[4], QzGetUIFont(110));
  IUnknown* unknown = nullptr;
  // The controller's services and the chain owner are separate objects to the component: the
  // general host does not hand out the chain owner's interface.
  EXPECT_EQ(controller->general->QueryInterface(IID_IVfxPluginChainOwner, reinterpret_cast<void**>(&unknown)),
            E_NOINTERFACE);
  // Stopping the host may drop the last reference and delete the controller, so the test takes its
  // own before it reads the shutdown count.
  controller->AddRef();
  VideoEffectsUIHost_Stop();
  EXPECT_EQ(controller->shutdowns, 1);
  controller->Release();
  // A controller that refuses: the host does not stay, and the flag says it failed.
  runtime_.refuseController = E_ACCESSDENIED;
  // The controller's own error code comes back unchanged, not a general failure.
  EXPECT_EQ(VideoEffectsUIHost_Start(&runtime_, 0x409, L""), E_ACCESSDENIED);
  EXPECT_EQ(VideoEffectsUIHost_Get(), nullptr);
  EXPECT_TRUE(VideoEffectsUIHost_StartFailed());
}

// The times the host writes and reads for the plug-ins' panes are times in
// their effect: with the ruler starting at 1 h a keyframe 2 s into the
// event reads 2 s, and 2 s read back is 2 s.
TEST_F(VideoFxPaneTest, TheHostsTimeTextsLeaveOutTheRulersOffset) {
  Insert(kInvertIdString, kVideoPlugInKindEffect);
  ASSERT_NE(OpenPane(), nullptr);
  ASSERT_NE(Owner(), nullptr);
  // The texts are made first and compared after the settings are back, and just EXPECTs stand in
  // between, so a failure cannot leave the project with the shifted ruler.
  const QZTIMESETTINGS saved = project->time;
  project->time.timeFormat = kTimeFormatTimeAndFrames;
  // An hour is 36,000,000,000 units. If the offset were not left out, the 2 s position would read
  // as 01:00:02:00 instead of 00:00:02:00.
  project->time.rulerOffset = -3600 * kVideoFxPanesSecond;
  wchar_t text[64] = {};
  int64_t read = 0;
  EXPECT_EQ(Owner()->FormatTime(2 * kVideoFxPanesSecond, text, 64), S_OK);
  EXPECT_EQ(Owner()->ParseTime(L"00:00:02:00", &read), S_OK);
  project->time = saved;
  EXPECT_STREQ(text, L"00:00:02:00");
  // 20,000,000 units: the parsed text goes back to exactly the time that FormatTime was given.
  EXPECT_EQ(read, 2 * kVideoFxPanesSecond);
}

TEST_F(VideoFxPaneTest, WithoutTheComponentThePaneSaysSo) {
  // A null runtime stands for a missing component; the start fails and the pane below is created
  // without a host.
  EXPECT_EQ(VideoEffectsUIHost_Start(nullptr, 0x409, L""), E_NOINTERFACE);
  struct Case {
    bool failed;
    const wchar_t* text;
  };
  for (const Case& c : {Case{true, L"The video effects component could not be started."}}) {
    EXPECT_EQ(VideoEffectsUIHost_StartFailed() != FALSE, c.failed);
    VideoFxUIPane* pane = VideoFxUIPane_Create(host_, RECT{0, 0, 500, 300});
    ASSERT_NE(pane, nullptr);
    // The pane exists but has no control; its child window is then the one that carries the
    // message.
    EXPECT_EQ(pane->control, nullptr);
    wchar_t text[128] = {};
    GetWindowTextW(pane->child, text, 128);
    EXPECT_STREQ(text, c.text);
    RECT r{};
    GetWindowRect(pane->child, &r);
    EXPECT_EQ(r.right - r.left, 350);
    // Binding and letting go work without a control.
    VideoFxUIPane_ShowOwner(pane, VideoFxOwner{kVideoFxEventChain, event_});
    // The first release after ShowOwner answers 0, and a second one with no ShowOwner in between
    // answers 21, so a caller can tell the two apart.
    EXPECT_EQ(VideoFxUIPane_ReleaseChain(pane), 0);
    EXPECT_EQ(VideoFxUIPane_ReleaseChain(pane), 21);
    DestroyWindow(pane->window);
  }
}

TEST_F(VideoFxPaneTest, TheControlGetsTheChainAndEditsItThroughTheChainOwner) {
  // The preset must be on disk before the pane opens, because opening it already sends the preset
  // names to the control.
  SavePresetFolder();
  Insert(kInvertIdString, kVideoPlugInKindEffect);
  Insert(kInvertIdString, kVideoPlugInKindEffect);
  ASSERT_NE(OpenPane(), nullptr);
  ASSERT_NE(Owner(), nullptr);
  // A reference and not a copy, so the checks after each edit see what the control was told as a
  // result of it.
  const Sent& sent = runtime_.sent;
  EXPECT_EQ(sent.names, (std::vector<std::wstring>{InvertName(), InvertName()}));
  EXPECT_EQ(sent.viewCount, 1);
  EXPECT_EQ(sent.enabled[0], std::vector<int>{1});
  EXPECT_EQ(sent.selected, 0);
  EXPECT_EQ(sent.kindLabel, VideoFxOwner_Label(kVideoFxEventChain));
  ASSERT_EQ(sent.presets.size(), 2u);
  EXPECT_EQ(sent.presets[0], (std::vector<std::wstring>{kPlumeDefaultPresetName, L"Half"}));
  // Disabling the second plug-in: one step, and the control hears of it.
  int32_t steps = Steps();
  EXPECT_EQ(Owner()->SetPluginEnabled(1, FALSE, 0), S_OK);
  // The model and the control are both checked: view 0 is bypassed in the chain, and the record
  // sent to the control has changed from {1} to {0}.
  EXPECT_TRUE(event_->video.fxChain->GetAt(1)->IsBypassedFor(0));
  EXPECT_EQ(sent.enabled[1], std::vector<int>{0});
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(Owner()->SetPluginEnabled(1, FALSE, 0), S_OK);
  EXPECT_EQ(Steps(), steps + 1) << "no change, no step";
  // A preset loaded from the control: a step of its own, the preset applied.
  steps = Steps();
  EXPECT_EQ(Owner()->LoadPreset(0, L"Half"), S_OK);
  double mix = 0;
  event_->video.fxChain->GetAt(0)->GetPlumePlugIn()->FindParameter(L"mix")->GetDouble(&mix);
  EXPECT_DOUBLE_EQ(mix, 0.5);
  EXPECT_EQ(sent.currentPreset[0], L"Half");
  EXPECT_EQ(Steps(), steps + 1);
  Undo();
  // The instance is looked up in the chain again after Undo instead of being kept from before, so
  // the check does not depend on undo leaving the same object there.
  event_->video.fxChain->GetAt(0)->GetPlumePlugIn()->FindParameter(L"mix")->GetDouble(&mix);
  EXPECT_DOUBLE_EQ(mix, 1.0);
  // Removing one: a step; undo brings it back.
  steps = Steps();
  // The chain has two plug-ins, so index 5 is refused. The step count below also covers this call:
  // the refused removal and the good one together add one step.
  EXPECT_EQ(Owner()->RemovePlugin(5), E_FAIL);
  EXPECT_EQ(Owner()->RemovePlugin(0), S_OK);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(sent.names.size(), 1u);
  EXPECT_EQ(Steps(), steps + 1);
  Undo();
  EXPECT_EQ(Count(), 2);
}

TEST_F(VideoFxPaneTest, MovingPlugInsAndSelectingOne) {
  Insert(kInvertIdString, kVideoPlugInKindEffect);
  Insert(kInvertIdString, kVideoPlugInKindEffect);
  // Both plug-ins are the same filter; the value 0.25 marks the second one, so that the order can
  // be read from the values.
  event_->video.fxChain->GetAt(1)->GetPlumePlugIn()->FindParameter(L"mix")->SetDouble(0.25);
  ASSERT_NE(OpenPane(), nullptr);
  auto mixAt = [&](int i) {
    double mix = 0;
    event_->video.fxChain->GetAt(i)->GetPlumePlugIn()->FindParameter(L"mix")->GetDouble(&mix);
    return mix;
  };
  const int32_t steps = Steps();
  // The plug-in at index 1 goes to index 0, so the values change from {1.0, 0.25} to {0.25, 1.0}.
  EXPECT_EQ(Owner()->MovePlugins(1, 0, 1, FALSE, FALSE), S_OK);
  EXPECT_DOUBLE_EQ(mixAt(0), 0.25);
  EXPECT_DOUBLE_EQ(mixAt(1), 1.0);
  EXPECT_EQ(Steps(), steps + 1);
  // The target 5 lies beyond the chain of two; the call fails and leaves no undo step behind.
  EXPECT_EQ(Owner()->MovePlugins(0, 5, 1, FALSE, FALSE), E_FAIL);
  EXPECT_EQ(Steps(), steps + 1);
  Undo();
  EXPECT_DOUBLE_EQ(mixAt(0), 1.0);
  // The choice is stored for the owner outside the pane, keyed by the event. That is why SetUp
  // clears these indexes.
  EXPECT_EQ(Owner()->SelectPlugin(1), S_OK);
  EXPECT_EQ(VideoFxOwner_GetCurrentIndex(VideoFxOwner{kVideoFxEventChain, event_}), 1);
  // The pane letting go sends an empty list.
  EXPECT_EQ(VideoFxUIPane_ReleaseChain(pane_), 0);
  EXPECT_TRUE(runtime_.sent.names.empty());
}

// The preview output holds an edit of the chain owner takes: how deep they
// are now, how many were taken and how deep they went.
struct OutputHolds {
  int depth = 0, taken = 0, deepest = 0;
};
// Shared between the hold object, which the chain owner calls, and the test, which resets it
// before each edit.
OutputHolds g_outputHolds;
void CountHold(BOOL hold) {
  if (hold) {
    ++g_outputHolds.taken;
    // The depth is raised inside the comparison, so `deepest` includes the hold being taken. Two
    // nested holds give taken 2 and deepest 2, and depth returns to 0 after both releases.
    g_outputHolds.deepest = std::max(g_outputHolds.deepest, ++g_outputHolds.depth);
  } else {
    --g_outputHolds.depth;
  }
}
// Adapts the counter to the interface the panes call; it stops no output and merely counts.
struct CountingHold final : IVideoFxOutputHold {
  void Hold(BOOL hold) override { CountHold(hold); }
} g_countingHold;

TEST_F(VideoFxPaneTest, EveryEditOfTheChainOwnerHoldsThePreviewOutputsUntilItEnds) {
  Insert(kInvertIdString, kVideoPlugInKindEffect);
  Insert(kInvertIdString, kVideoPlugInKindEffect);
  ASSERT_NE(OpenPane(), nullptr);
  // The earlier hold is kept and put back at the end. Just EXPECTs stand between the two calls,
  // because a failed ASSERT would return early and leave the counting object installed for later
  // tests.
  IVideoFxOutputHold* const before = VideoFxPanes_InstallOutputHold(&g_countingHold);
  struct Case {
    const char* name;
    std::function<HRESULT()> edit;
    int count;  // plug-ins afterwards
  };
  // The cases share one chain and run in this order, so each starts with what the one before it
  // left. The removal comes last because the others expect two plug-ins.
  const Case cases[] = {
      {"disabling a plug-in", [&] { return Owner()->SetPluginEnabled(1, FALSE, 0); }, 2},
      {"moving a plug-in", [&] { return Owner()->MovePlugins(1, 0, 1, FALSE, FALSE); }, 2},
      {"loading a preset", [&] { return Owner()->LoadPreset(0, kPlumeDefaultPresetName); }, 2},
      {"removing a plug-in", [&] { return Owner()->RemovePlugin(0); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_outputHolds = OutputHolds{};
    EXPECT_TRUE(SUCCEEDED(c.edit()));
    EXPECT_EQ(Count(), c.count);
    EXPECT_GE(g_outputHolds.taken, 1) << "the edit ran without holding the outputs";
    // Zero means that each hold taken during the edit was released before the call returned,
    // nested ones included.
    EXPECT_EQ(g_outputHolds.depth, 0) << "a hold was not given back";
  }
  // A refused edit takes no hold it keeps.
  g_outputHolds = OutputHolds{};
  // The chain has one plug-in left, so index 7 is refused. Whether a hold was taken on the way
  // does not matter, as long as none stays.
  EXPECT_EQ(Owner()->RemovePlugin(7), E_FAIL);
  EXPECT_EQ(g_outputHolds.depth, 0);
  VideoFxPanes_InstallOutputHold(before);
}

TEST_F(VideoFxPaneTest, ChangesOfOnePlugInJoinOneStepUntilAnotherStepComesBetween) {
  Insert(kInvertIdString, kVideoPlugInKindEffect);
  ASSERT_NE(OpenPane(), nullptr);
  const int32_t steps = Steps();
  CVideoPluginInstance* instance = event_->video.fxChain->GetAt(0);
  // Plays one change from a plug-in's page. BeginEdit answers S_OK when it opens a new step; with
  // another answer the value is set without recording, and so becomes part of the step before it.
  auto change = [&](double mix) {
    const HRESULT begun = VideoFxUIPane_BeginEdit(pane_, 0, nullptr, 0, FALSE);
    // The owner must be recorded before the value is set, since undo needs the state from before
    // the change.
    if (begun == S_OK) VideoFxUIPane_RecordOwner(pane_);
    instance->GetPlumePlugIn()->FindParameter(L"mix")->SetDouble(mix);
    // Ended just when this change opened the step; a joined change has none of its own to close.
    if (begun == S_OK) VideoFxUIPane_EndEdit(pane_, FALSE);
  };
  change(0.9);
  change(0.8);
  change(0.7);
  EXPECT_EQ(Steps(), steps + 1) << "three changes of the same plug-in, one step";
  VideoFxUIPane_ForgetJoin();  // the pane was activated again
  change(0.6);
  // 0.9 opened the first step, and 0.8 and 0.7 joined it. With the join forgotten, 0.6 opens a
  // second step, so one undo leads back to 0.7 and not to 1.0.
  EXPECT_EQ(Steps(), steps + 2);
  Undo();
  double mix = 0;
  instance = event_->video.fxChain->GetAt(0);
  instance->GetPlumePlugIn()->FindParameter(L"mix")->GetDouble(&mix);
  EXPECT_DOUBLE_EQ(mix, 0.7);
}

}  // namespace
}  // namespace fx_test

namespace fx_test {
namespace {

TEST_F(VideoFxPaneTest, TheChooserFromTheControlRebuildsTheChainInOneStep) {
  SetUpChooser();
  Insert(kInvertIdString, kVideoPlugInKindEffect);
  // The value 0.3 marks the plug-in already in the chain, because the one the chooser adds is the
  // same filter with its default of 1.0.
  event_->video.fxChain->GetAt(0)->GetPlumePlugIn()->FindParameter(L"mix")->SetDouble(0.3);
  ASSERT_NE(OpenPane(), nullptr);
  int32_t steps = Steps();
  picks = 1;
  EXPECT_EQ(Owner()->ShowPluginChooser(), S_OK);
  ASSERT_EQ(Count(), 2);
  double mix = 0;
  event_->video.fxChain->GetAt(0)->GetPlumePlugIn()->FindParameter(L"mix")->GetDouble(&mix);
  EXPECT_DOUBLE_EQ(mix, 0.3) << "the kept plug-in comes back with its settings";
  EXPECT_EQ(runtime_.sent.names.size(), 2u);
  EXPECT_EQ(Steps(), steps + 1);
  Undo();
  EXPECT_EQ(Count(), 1);
  // Cancelled: nothing changes and no step is left.
  steps = Steps();
  // An empty list of names makes the chooser driver cancel; the call then answers S_FALSE, which
  // is a success code and not an error.
  picks = 0;
  EXPECT_EQ(Owner()->ShowPluginChooser(), S_FALSE);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(Steps(), steps);
}

// First asks for the cursor on each pairing of plug-in class and chain kind without dropping
// anything, then drops for real and checks the chain and the undo steps.
TEST_F(VideoFxPaneTest, DroppedPlugInsGoWhereTheControlSaysAndTransitionsReplaceTheirOne) {
  Insert(kInvertIdString, kVideoPlugInKindEffect);
  ASSERT_NE(OpenPane(), nullptr);
  const PlugInDrag invert = DragOf(kInvertIdString, kVideoPlugInKindEffect);
  const PlugInDrag wipe = DragOf(L"{Plume:net.tavro.test.wipe}", kVideoPlugInKindTransition);
  struct Case {
    const char* name;
    int32_t ownerKind;
    const PlugInDrag* drag;
    LRESULT over;
  };
  const Case cases[] = {
      {"an effect on an event's chain", kVideoFxEventChain, &invert, kVfxDropCursorAccept},
      {"a transition on an event's chain", kVideoFxEventChain, &wipe, kVfxDropCursorRefuse},
      {"a transition on its slot", kVideoFxTransitionIn, &wipe, kVfxDropCursorAccept},
      {"an effect on a transition slot", kVideoFxTransitionIn, &invert, kVfxDropCursorRefuse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case binds the pane again, since whether a class is accepted depends on the kind of
    // chain shown.
    VideoFxUIPane_ShowOwner(pane_, VideoFxOwner{c.ownerKind, event_});
    EXPECT_EQ(VideoFxUIPane_OnDrop(pane_, *c.drag, 10, 10, kVfxDropOver), c.over);
  }
  // Dropped on the event's chain: appended, one step.
  VideoFxUIPane_ShowOwner(pane_, VideoFxOwner{kVideoFxEventChain, event_});
  int32_t steps = Steps();
  EXPECT_EQ(VideoFxUIPane_OnDrop(pane_, invert, 10, 10, kVfxDropDrop), 1);
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(Steps(), steps + 1);
  // The answer is 1 for a refused drop as well, the same as for the accepted one above, so the
  // chain and the step count are what show the refusal.
  EXPECT_EQ(VideoFxUIPane_OnDrop(pane_, wipe, 10, 10, kVfxDropDrop), 1);
  EXPECT_EQ(Count(), 2) << "a refused class changes nothing";
  EXPECT_EQ(Steps(), steps + 1);
  // A transition slot holds one: a second drop replaces it.
  VideoFxUIPane_ShowOwner(pane_, VideoFxOwner{kVideoFxTransitionIn, event_});
  steps = Steps();
  EXPECT_EQ(VideoFxUIPane_OnDrop(pane_, wipe, 10, 10, kVfxDropDrop), 1);
  // The second drop is a step of its own although the count stays at 1, so two undos are needed to
  // empty the slot again.
  EXPECT_EQ(VideoFxUIPane_OnDrop(pane_, wipe, 10, 10, kVfxDropDrop), 1);
  ASSERT_NE(event_->video.fadeInChain, nullptr);
  EXPECT_EQ(event_->video.fadeInChain->Count(), 1);
  EXPECT_EQ(Steps(), steps + 2);
  Undo();
  Undo();
  EXPECT_EQ(VideoEffectChain_Count(event_->video.fadeInChain), 0);
  // The fixture's TearDown deletes just the effect chain, so the chain in the transition slot is
  // deleted here while the plug-ins are still loaded.
  delete event_->video.fadeInChain;
  event_->video.fadeInChain = nullptr;
}

}  // namespace
}  // namespace fx_test

namespace fx_test {
namespace {

TEST_F(VideoFxPaneTest, TheParameterBridgeDeclaresThePlugInAndTurnsPageEditsIntoUndoSteps) {
  Insert(kInvertIdString, kVideoPlugInKindEffect);
  ASSERT_NE(OpenPane(), nullptr);
  CVideoPluginInstance* instance = event_->video.fxChain->GetAt(0);
  const int32_t steps = Steps();
  // Created with a reference that belongs to the test and is given back at the end. The page keeps
  // the bridge as its owner, which the test uses to speak for the page.
  CPlumeUIBridge* bridge = new CPlumeUIBridge(VideoFxOwner{kVideoFxEventChain, event_});
  ASSERT_EQ(bridge->Init(instance->GetPlumePlugIn()), S_OK);
  // With echo on, each double pushed during Init comes straight back through SetDouble. The bridge
  // has to see that as its own value returning; otherwise opening the page would already add an
  // undo step.
  EXPECT_EQ(Steps(), steps) << "the page echoing the values it was given is no edit";
  TestPage* page = runtime_.page;
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->log, (std::vector<std::wstring>{L"double mix", L"label:" + std::wstring(L"mix") + L" mix"}))
      << "declared with its label";
  EXPECT_EQ(page->values[L"mix"], std::vector<double>{1.0});
  EXPECT_EQ(page->values[L"mix.default"], std::vector<double>{1.0});
  EXPECT_EQ(page->values[L"mix.range"][3], 1.0);
  EXPECT_EQ(page->plugin, L"Ulvo:" + InvertName());
  // The cast picks the interface part of the bridge, so that both sides of the comparison have the
  // same pointer type.
  ASSERT_EQ(page->owner, static_cast<IVfxParameterInterfaceOwner*>(bridge));
  // The user's edits make one step, joined.
  auto mix = [&] {
    double v = 0;
    event_->video.fxChain->GetAt(0)->GetPlumePlugIn()->FindParameter(L"mix")->GetDouble(&v);
    return v;
  };
  // From here on the calls to SetDouble are just those the test makes, so the step count cannot be
  // changed by echoes.
  page->echo = false;
  EXPECT_EQ(page->owner->SetDouble(L"mix", 0.5), S_OK);
  // 0.5 opens the step and 0.4 joins it, so one undo goes back past both to 1.0.
  EXPECT_EQ(page->owner->SetDouble(L"mix", 0.4), S_OK);
  EXPECT_DOUBLE_EQ(mix(), 0.4);
  EXPECT_EQ(page->values[L"mix"], std::vector<double>{0.4}) << "the page shows the value taken";
  EXPECT_EQ(Steps(), steps + 1);
  // An unknown parameter name is answered with success, but it changes nothing and adds no step.
  EXPECT_EQ(page->owner->SetDouble(L"no such", 0.1), S_OK);
  EXPECT_EQ(Steps(), steps + 1);
  Undo();
  EXPECT_DOUBLE_EQ(mix(), 1.0);
  bridge->Release();
}

TEST_F(VideoFxPaneTest, ColoursThroughTheBridgeKeepEveryChannelOfAnRgbaParameter) {
  // The host is started without a pane, because the bridge needs it to get its page and nothing
  // else here needs a window.
  ASSERT_EQ(VideoEffectsUIHost_Start(&runtime_, 0x409, L""), S_OK);
  const VideoPlugInDescriptor* d = VideoPlugInList_Get()->FindById(L"{Plume:net.tavro.test.colour}", kVideoPlugInKindGenerator);
  ASSERT_NE(d, nullptr);
  HRESULT hr = E_FAIL;
  std::unique_ptr<CVideoPluginInstance> instance(d->CreateInstance(&hr));
  ASSERT_EQ(hr, S_OK);
  // An empty owner: the instance belongs to no event, and the edit must still reach the plug-in.
  CPlumeUIBridge* bridge = new CPlumeUIBridge(VideoFxOwner{});
  ASSERT_EQ(bridge->Init(instance->GetPlumePlugIn()), S_OK);
  TestPage* page = runtime_.page;
  EXPECT_EQ(page->log.front(), L"rgba colour");
  EXPECT_EQ(page->values[L"colour"], (std::vector<double>{1.0, 0.0, 0.0, 1.0}));
  // The four values all differ, so a lost or swapped channel would show in the comparison below,
  // alpha included.
  EXPECT_EQ(page->owner->SetColour(L"colour", 0.0, 0.5, 1.0, 0.25), S_OK);
  double rgba[4] = {};
  instance->GetPlumePlugIn()->FindParameter(L"colour")->GetRgba(&rgba[0], &rgba[1], &rgba[2], &rgba[3]);
  EXPECT_EQ(std::vector<double>(rgba, rgba + 4), (std::vector<double>{0.0, 0.5, 1.0, 0.25}));
  bridge->Release();
}

}  // namespace
}  // namespace fx_test

namespace fx_test {
namespace {

// Takes keyframes the whole way: sent to the control, added, changed, copied from the first
// instance to the second, and undone. Indexes follow the call order plug-in, parameter, key.
TEST_F(VideoFxPaneTest, KeyframeLanesAreSentEditedAndCopiedBetweenInstancesOfOnePlugIn) {
  Insert(kInvertIdString, kVideoPlugInKindEffect);
  Insert(kInvertIdString, kVideoPlugInKindEffect);
  ASSERT_NE(OpenPane(), nullptr);
  const Sent& sent = runtime_.sent;
  ASSERT_EQ(sent.lanes.at(0).size(), 1u);
  const Lane& lane = sent.lanes.at(0)[0];
  EXPECT_EQ(lane.name, L"mix");
  EXPECT_EQ(lane.type, kVfxParamDouble);
  EXPECT_EQ(lane.max, 1.0);
  // Taken as a number now, because the lane it is read from is refilled after each edit. Later
  // checks compare with it, so the test does not assume that a new parameter has no keyframes.
  const size_t keysBefore = lane.keys.size();
  // Two keyframes, each its own step, at the times the control gave.
  int32_t steps = Steps();
  EXPECT_EQ(Owner()->AddParamKeyframe(0, 0, 1 * kVideoFxPanesSecond), S_OK);
  EXPECT_EQ(Owner()->AddParamKeyframe(0, 0, 2 * kVideoFxPanesSecond), S_OK);
  // There is no plug-in 9 in a chain of two; the call fails, and the count below shows two steps
  // for the two good calls.
  EXPECT_EQ(Owner()->AddParamKeyframe(9, 0, kVideoFxPanesSecond), E_FAIL);
  EXPECT_EQ(Steps(), steps + 2);
  ASSERT_EQ(sent.lanes.at(0)[0].keys.size(), keysBefore + 2);
  // Finds a key by its time instead of assuming its index, since keys from before the edits may
  // shift it. Gives -1 when no key has that time.
  auto keyIndexAt = [&](int64_t t) {
    const auto& keys = sent.lanes.at(0)[0].keys;
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i].first == t) return static_cast<int>(i);
    return -1;
  };
  const int second = keyIndexAt(2 * kVideoFxPanesSecond);
  ASSERT_GE(second, 0);
  // A value set in the bracket the control opens: one step for the bracket.
  steps = Steps();
  // Changes between the two bracket calls share one undo step, as when a user drags a keyframe and
  // many values arrive in a row.
  Owner()->BeginKeyframeEdit();
  EXPECT_EQ(Owner()->SetKeyframeDouble(0, 0, second, 0, 0.25), S_OK);
  Owner()->EndKeyframeEdit();
  EXPECT_EQ(Steps(), steps + 1);
  double values[4] = {};
  event_->video.fxChain->GetAt(0)->GetParamKeyValue(0, second, values);
  EXPECT_DOUBLE_EQ(values[0], 0.25);
  // Copied to the clipboard under the plug-in's format and pasted into the
  // second instance 3 s later: the spacing is kept.
  const int first = keyIndexAt(1 * kVideoFxPanesSecond);
  // Announces two keyframes from plug-in 0 with 1 s as the time they are measured from; two
  // CopyKeyframe calls must follow before the copy is ended.
  ASSERT_EQ(Owner()->BeginCopyKeyframes(0, 2, 1 * kVideoFxPanesSecond, TRUE), S_OK);
  EXPECT_EQ(Owner()->CopyKeyframe(0, 0, first), S_OK);
  EXPECT_EQ(Owner()->CopyKeyframe(0, 0, second), S_OK);
  EXPECT_EQ(Owner()->EndCopyKeyframes(), S_OK);
  BOOL can = FALSE;
  EXPECT_EQ(Owner()->CanPasteKeyframes(1, &can), S_OK);
  EXPECT_TRUE(can);
  steps = Steps();
  // Each key moves by 4 s less 1 s: the one at 1 s lands at 4 s and the one at 2 s at 5 s.
  EXPECT_EQ(Owner()->PasteKeyframes(1, 4 * kVideoFxPanesSecond), S_OK);
  EXPECT_EQ(Steps(), steps + 1);
  CVideoPluginInstance* target = event_->video.fxChain->GetAt(1);
  std::vector<int64_t> times;
  // GetParamInfo fills in n before k is compared with it, so the count is fresh on each pass, and
  // the loop ends as well if the call fails.
  for (int k = 0, n = 0; target->GetParamInfo(0, &n, nullptr, nullptr, 0, nullptr, 0) == S_OK && k < n; ++k) {
    int64_t t = 0;
    target->GetParamKeyInfo(0, k, &t, nullptr);
    times.push_back(t);
  }
  EXPECT_NE(std::find(times.begin(), times.end(), 4 * kVideoFxPanesSecond), times.end());
  EXPECT_NE(std::find(times.begin(), times.end(), 5 * kVideoFxPanesSecond), times.end());
  // Another plug-in's instance is not offered these keyframes.
  const VideoPlugInDescriptor* wipe = VideoPlugInList_Get()->FindById(L"{Plume:net.tavro.test.wipe}", kVideoPlugInKindTransition);
  HRESULT hr = E_FAIL;
  std::unique_ptr<CVideoPluginInstance> other(wipe->CreateInstance(&hr));
  ASSERT_EQ(hr, S_OK);
  // The clipboard format depends on the plug-in: the two invert instances share one, while the
  // wipe has another that the copy did not put on the clipboard.
  const UINT wipeFormat = CVideoEffectsUIPaneHost::KeyframeFormat(other.get());
  EXPECT_NE(wipeFormat, CVideoEffectsUIPaneHost::KeyframeFormat(target));
  EXPECT_FALSE(IsClipboardFormatAvailable(wipeFormat));
  // Undoing the paste and the edits takes the keyframes away again.
  Undo();
  // Four undos match the four steps made: the paste, the value set in the bracket, the second
  // keyframe and the first.
  Undo();
  Undo();
  Undo();
  int left = -1;
  event_->video.fxChain->GetAt(0)->GetParamInfo(0, &left, nullptr, nullptr, 0, nullptr, 0);
  EXPECT_EQ(static_cast<size_t>(left), keysBefore);
}

}  // namespace
}  // namespace fx_test
