// The interfaces between the program and the hosted video-effects
// component: the services the program offers it (IGeneralHost, and the
// chain owner IPluginChainOwner of each pane) and the component's objects
// the program drives (IController, IMainUI). The component runs in the
// hosted runtime; the program reaches its types through IVideoEffectsUIRuntime.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <cstddef>
#include <cstdint>

// Fixes the binary contract between the program and the hosted component, so the order of virtual
// methods and the layout of records matter more than their names. IVideoEffectsUIRuntime creates
// the component's objects, and IVfxController receives the program's services when it is
// initialised. A pane then pushes plug-ins, presets, parameters and keyframes into its IVfxMainUI
// as flat records, and the control calls back through IVfxPluginChainOwner, naming a plug-in by
// its chain index. The parameter page and its owner form a second pair of the same shape, but they
// name parameters by string. Results come back through pointers, because the return value is an
// HRESULT.
inline constexpr wchar_t kVideoEffectsUIAssembly[] = L"Ulvo.Ketrion.VideoEffectsUI";
// CreateInstance takes assembly and type as separate strings, so the type names below are full
// dotted names even though they repeat the assembly name as a prefix.
inline constexpr wchar_t kVideoEffectsUIController[] = L"Ulvo.Ketrion.VideoEffectsUI.Controller";
inline constexpr wchar_t kVideoEffectsUIMainControl[] = L"Ulvo.Ketrion.VideoEffectsUI.MainUIControl";
inline constexpr wchar_t kVideoEffectsUIParameterInterface[] = L"Ulvo.Ketrion.VideoEffectsUI.ParameterInterface";

// {5DA42785-7D6F-4002-981A-56A2B6E7D9E5}
inline constexpr IID IID_IVfxController = {0x5DA42785, 0x7D6F, 0x4002, {0x98, 0x1A, 0x56, 0xA2, 0xB6, 0xE7, 0xD9, 0xE5}};
// {FF51052D-911C-4EAA-BC6F-6EA4D1DD1301}
inline constexpr IID IID_IVfxMainUI = {0xFF51052D, 0x911C, 0x4EAA, {0xBC, 0x6F, 0x6E, 0xA4, 0xD1, 0xDD, 0x13, 0x01}};
// {B5440F0E-C420-4227-A372-DF47B140F9E7}
inline constexpr IID IID_IVfxParameterInterface = {0xB5440F0E, 0xC420, 0x4227, {0xA3, 0x72, 0xDF, 0x47, 0xB1, 0x40, 0xF9, 0xE7}};
// {E1E04BAB-61CC-4F3B-B224-99EDF53D3D35}
inline constexpr IID IID_IVfxGeneralHost = {0xE1E04BAB, 0x61CC, 0x4F3B, {0xB2, 0x24, 0x99, 0xED, 0xF5, 0x3D, 0x3D, 0x35}};
// {8AD3419B-0D80-45CE-AE77-19F89AE8D068}
inline constexpr IID IID_IVfxPluginChainOwner = {0x8AD3419B, 0x0D80, 0x45CE, {0xAE, 0x77, 0x19, 0xF8, 0x9A, 0xE8, 0xD0, 0x68}};

// Colour ids of GetColour that name the keyframe colours; others are UI colour indices.
enum : int32_t {
  // The ids run without a gap from 1000 to 1005, so subtracting 1000 gives 0 to 5, the index range
  // of the six entries in kVfxKeyframeColours. An id of 1006 would already lie outside that table.
  kVfxColourKeyframeHold = 1000,
  kVfxColourKeyframeLinear = 1001,
  kVfxColourKeyframeSlow = 1002,
  kVfxColourKeyframeFast = 1003,
  kVfxColourKeyframeSmooth = 1004,
  kVfxColourKeyframeSharp = 1005,
};

// Implemented on the program's side by CGeneralImplementor and called by the component. After the
// three IUnknown slots its methods take slots 3 to 6, so a new method can only go at the end
// without moving the others.
struct IVfxGeneralHost : public IUnknown {
  // The answer is in `use`; the HRESULT says only whether the question could be answered.
  virtual HRESULT STDMETHODCALLTYPE UseCustomColours(BOOL* use) = 0;
  // 0xFFRRGGBB.
  virtual HRESULT STDMETHODCALLTYPE GetColour(int32_t id, uint32_t* argb) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetToolbarImageLists(HIMAGELIST* normal, HIMAGELIST* hot, HIMAGELIST* disabled) = 0;
  // UI fonts 100, 104, 130, 134 and 110.
  virtual HRESULT STDMETHODCALLTYPE GetFonts(HFONT* normal, HFONT* bold, HFONT* a, HFONT* b, HFONT* small) = 0;
};

// Starting and ending the component are explicit calls here, separate from the reference count of
// the object.
struct IVfxController : public IUnknown {
  // The services object is an argument, so it has to exist before the controller is initialised.
  virtual HRESULT STDMETHODCALLTYPE Initialize(const wchar_t* settingsFolder, LCID lcid, IVfxGeneralHost* host) = 0;
  virtual HRESULT STDMETHODCALLTYPE Shutdown() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMainWindow(HWND frame) = 0;
};

// One chain entry as the control receives it (584 bytes).
struct VfxPluginRecord {
  // 260 characters of 2 bytes make 520, the eight view flags add 32 and the eight fields after
  // them another 32: 584 bytes without padding.
  wchar_t name[260];
  // There is room for eight views, so a view number used as an index here must be 0 to 7.
  int32_t enabled[8];  // per view: 1 when not bypassed
  int32_t uiKindCount;
  int32_t uiKind0FlagA;
  // Holds the four bytes at offset 560. Without it uiKind0Generic would move from 564 to 560 and
  // the fields after it would shift too.
  int32_t reserved;
  int32_t uiKind0Generic;
  int32_t animatable;
  int32_t firstInChain;
  int32_t lastInChain;
  int32_t defaultUIKind;
};
static_assert(sizeof(VfxPluginRecord) == 584, "plug-in records are 584 bytes");

// One preset as the control receives it (524 bytes).
struct VfxPresetRecord {
  // 520 bytes of name and 4 of flag give 524. The strictest alignment is 4, so records in an array
  // follow each other directly, the second at offset 524.
  wchar_t name[260];
  int32_t pluginPreset;
};
static_assert(sizeof(VfxPresetRecord) == 524, "preset records are 524 bytes");

// Declared ahead because SetChainOwner below takes a pointer to it, while its definition in turn
// comes after the control's.
struct IVfxPluginChainOwner;

// The hosted control of a pane. Arrays passed in were allocated with
// CoTaskMemAlloc and belong to the control from then on.
struct IVfxMainUI : public IUnknown {
  // The pane passes its owner object right after creating the control, and passes null before it
  // detaches and releases that object, so that the control is told to let go first.
  virtual HRESULT STDMETHODCALLTYPE SetChainOwner(IVfxPluginChainOwner* owner) = 0;
  // The pane sends its kind label in both label arguments. With no owner shown, the strings are
  // empty but not null.
  virtual HRESULT STDMETHODCALLTYPE SetTitles(const wchar_t* kindLabel, const wchar_t* kindLabel2, const wchar_t* ownerName) = 0;
  // The program tells the control which plug-in is current; the method of the same name in
  // IVfxPluginChainOwner goes the other way. The pane sends the records first and then an index
  // from 0 to 31.
  virtual HRESULT STDMETHODCALLTYPE SelectPlugin(int32_t index) = 0;
  // Only the number of records is passed, not their size, so both sides rely on the 584 bytes
  // asserted above.
  virtual HRESULT STDMETHODCALLTYPE SetPlugins(BOOL eventKind, BOOL trackKind, int32_t viewCount, int32_t count,
                                               VfxPluginRecord* records) = 0;
  // With a void pointer the compiler cannot check the element type. The caller must match the
  // layout the control expects, here and in the other methods that take void pointers.
  virtual HRESULT STDMETHODCALLTYPE SetUIKinds(int32_t index, int32_t count, void* records) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPresets(int32_t index, const wchar_t* current, int32_t count,
                                               VfxPresetRecord* records) = 0;
  virtual HRESULT STDMETHODCALLTYPE HitTestDrop(int32_t x, int32_t y, int32_t* index) = 0;
  virtual HRESULT STDMETHODCALLTYPE HitTestDropEx(int32_t x, int32_t y, int32_t* index, int32_t* a, int32_t* b) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDropMarker(int32_t index, BOOL replace) = 0;
  // Carries the ruler offset and range along with the rest of the context; SetTimeRange sends
  // those two alone when nothing else has changed.
  virtual HRESULT STDMETHODCALLTYPE SetContext(BOOL timelineKind, BOOL generatorKind, BOOL cursorFollow, int32_t viewMode,
                                               int32_t width, int32_t height, int64_t rulerOffset, int64_t range) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTimeRange(int64_t rulerOffset, int64_t range) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPreferredSize(int32_t* width, int32_t* height) = 0;
  // Keeps slot 15 occupied, counting the IUnknown methods as 0 to 2. Removing it would make a call
  // to SetTime land one slot too early.
  virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTime(int64_t time) = 0;
  virtual HRESULT STDMETHODCALLTYPE BeginUpdate() = 0;
  virtual HRESULT STDMETHODCALLTYPE EndUpdate() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetParameters(int32_t index, int32_t count, void* records) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetChoiceOptions(int32_t index, int32_t param, int32_t count, void* names) = 0;
  // `index` picks the plug-in and `param` the lane within it, and `count` is the length of the
  // keyframe array, whose elements are 672 bytes each.
  virtual HRESULT STDMETHODCALLTYPE SetKeyframes(int32_t index, int32_t param, int32_t count, void* records) = 0;
  virtual HRESULT STDMETHODCALLTYPE ParameterUIResized(int32_t a, int32_t b) = 0;
  // Fills slot 23, so that GetWindow stays at slot 24.
  virtual HRESULT STDMETHODCALLTYPE Reserved23() = 0;
  // The pane makes this window its child and sizes it to its client area. A failure or a null
  // window leaves the pane without a child to place.
  virtual HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) = 0;
};

// What the control asks of the program for its pane's chain.
struct IVfxPluginChainOwner : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE MovePlugins(int32_t from, int32_t to, int32_t count, BOOL firstInChain,
                                                BOOL lastInChain) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemovePlugin(int32_t index) = 0;
  // `enabled` has the same sense as in VfxPluginRecord, where 1 means not bypassed, and `view`
  // selects which of the per-view flags is meant.
  virtual HRESULT STDMETHODCALLTYPE SetPluginEnabled(int32_t index, BOOL enabled, int32_t view) = 0;
  virtual HRESULT STDMETHODCALLTYPE SelectPlugin(int32_t index) = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowPluginChooser() = 0;
  virtual HRESULT STDMETHODCALLTYPE ApplyEventLengthToGenerator() = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowGeneratorProperties() = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowPluginHelp() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetParameterViewMode(int32_t index, int32_t mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE RefreshPluginParameters(int32_t index) = 0;
  virtual HRESULT STDMETHODCALLTYPE RequestUndo(int32_t which) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrawOwnerBadge(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  // No window handle comes back. The window is addressed afterwards by the plug-in's chain index,
  // as in MovePluginWindow.
  virtual HRESULT STDMETHODCALLTYPE CreatePluginWindow(int32_t index, int32_t uiKind, HWND parent, int32_t* width,
                                                       int32_t* height, BOOL* resizable) = 0;
  virtual HRESULT STDMETHODCALLTYPE MovePluginWindow(int32_t index, int32_t x, int32_t y, int32_t width,
                                                     int32_t height) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadPreset(int32_t index, const wchar_t* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE SavePreset(int32_t index, const wchar_t* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeletePreset(int32_t index, const wchar_t* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE BeginKeyframeEdit() = 0;
  virtual HRESULT STDMETHODCALLTYPE EndKeyframeEdit() = 0;
  // Turns a time into text for the control, and ParseTime goes the opposite way, so the two need
  // to agree on the notation.
  virtual HRESULT STDMETHODCALLTYPE FormatTime(int64_t time, wchar_t* buffer, int32_t size) = 0;
  virtual HRESULT STDMETHODCALLTYPE ParseTime(const wchar_t* text, int64_t* time) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRulerDivisions(int64_t span, double scale, double* interval, int32_t* subdivisions,
                                                      double* frameRate, BOOL* flag) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetGeneratorFormat(int32_t* width, int32_t* height, int64_t length) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCurrentTime(int64_t time) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCursorFollow(BOOL follow) = 0;
  virtual HRESULT STDMETHODCALLTYPE StoreViewSettings(int32_t a, int32_t b, int32_t c, int32_t d) = 0;
  // Keyframes of the lanes; times are chain-relative.
  virtual HRESULT STDMETHODCALLTYPE MoveParamKeyframe(int32_t index, int32_t param, int64_t from, int64_t to) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyParamKeyframe(int32_t index, int32_t param, int64_t from, int64_t to) = 0;
  // The keyframe is given by number here and in the SetKeyframe methods, but by its time in the
  // move, copy and delete methods. The two kinds of argument must not be mixed up.
  virtual HRESULT STDMETHODCALLTYPE SetParamKeyframeInterpolation(int32_t index, int32_t param, int32_t key,
                                                                  int32_t code) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteParamKeyframe(int32_t index, int32_t param, int64_t time) = 0;
  virtual HRESULT STDMETHODCALLTYPE ClearParamKeyframes(int32_t index, int32_t param) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddParamKeyframe(int32_t index, int32_t param, int64_t time) = 0;
  // Unlike its neighbours it finds the parameter by name, the way the parameter page identifies
  // parameters, instead of by lane number.
  virtual HRESULT STDMETHODCALLTYPE AddParamKeyframeByName(int32_t index, const wchar_t* name, int64_t time) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetKeyframeInteger(int32_t index, int32_t param, int32_t key, int32_t component,
                                                       int32_t value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetKeyframeDouble(int32_t index, int32_t param, int32_t key, int32_t component,
                                                      double value) = 0;
  // All four channels travel in one call, so no component number is needed; `unused` stands in the
  // position where the integer and double setters have theirs.
  virtual HRESULT STDMETHODCALLTYPE SetKeyframeColour(int32_t index, int32_t param, int32_t key, int32_t unused, double r,
                                                      double g, double b, double a) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetKeyframeText(int32_t index, int32_t param, int32_t key, const wchar_t* text) = 0;
  // `side` tells the two handles of a keyframe apart, which VfxKeyframeRecord stores as its in and
  // out arrays; a handle has both a time and a value for a component.
  virtual HRESULT STDMETHODCALLTYPE SetKeyframeHandle(int32_t index, int32_t param, int32_t key, int32_t component,
                                                      int32_t side, int64_t time, double value) = 0;
  virtual HRESULT STDMETHODCALLTYPE CanPasteKeyframes(int32_t index, BOOL* can) = 0;
  virtual HRESULT STDMETHODCALLTYPE PasteKeyframes(int32_t index, int64_t time) = 0;
  // Announces the number of keyframes and the origin of their times. CopyKeyframe then names one
  // keyframe per call, and EndCopyKeyframes closes the sequence.
  virtual HRESULT STDMETHODCALLTYPE BeginCopyKeyframes(int32_t index, int32_t count, int64_t origin, BOOL clear) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyKeyframe(int32_t index, int32_t param, int32_t key) = 0;
  virtual HRESULT STDMETHODCALLTYPE EndCopyKeyframes() = 0;
};

// Parameter type codes of the lanes.
enum : int32_t {
  // The numbers cross the component boundary in VfxParameterRecord::type, so they are written out
  // and must not be renumbered. Integer codes 2 to 4 and double codes 5 to 7 rise with the number
  // of components: the three-component double is 5 + 2 = 7.
  kVfxParamOther = 0,
  kVfxParamString = 1,
  kVfxParamInteger = 2,
  kVfxParamInteger2D = 3,
  kVfxParamInteger3D = 4,
  kVfxParamDouble = 5,
  kVfxParamDouble2D = 6,
  kVfxParamDouble3D = 7,
  kVfxParamRGB = 8,
  kVfxParamRGBA = 9,
  kVfxParamBoolean = 10,
  kVfxParamChoice = 11,
  kVfxParamCustom = 12,
};

// One lane parameter as the control receives it (1192 bytes).
struct VfxParameterRecord {
  // Two names take 1040 bytes, type and key count 8, and the first integer limits 24, so the
  // doubles start at 1072, a multiple of 8. The display integers end at 1144, also a multiple of
  // 8, so no padding is inserted and the total is 1192.
  wchar_t name[260];
  wchar_t label[260];
  int32_t type;
  int32_t keyCount;
  // Three entries cover the types with up to three components, one entry for each component.
  int32_t intMin[3];
  int32_t intMax[3];
  double doubleMin[3];
  double doubleMax[3];
  int32_t intDisplayMin[3];
  int32_t intDisplayMax[3];
  double doubleDisplayMin[3];
  double doubleDisplayMax[3];
};
static_assert(sizeof(VfxParameterRecord) == 1192, "parameter records are 1192 bytes");

// One keyframe of a lane (672 bytes).
#pragma pack(push, 4)
struct VfxKeyframeRecord {
  // The fields before the text end at 8 + 4 + 12 + 32 + 4 × 24 = 152, and 520 bytes of text bring
  // the record to 672. The 8-byte fields already fall on multiples of 8, so the packing lowers the
  // alignment of the record without moving a field.
  int64_t time;
  int32_t interpolation;
  int32_t intValue[3];
  // Four entries leave room for red, green, blue and alpha, whereas the handle arrays below stop
  // at three components.
  double doubleValue[4];
  double inValue[3];
  int64_t inTime[3];
  double outValue[3];
  int64_t outTime[3];
  wchar_t text[260];
};
#pragma pack(pop)
static_assert(sizeof(VfxKeyframeRecord) == 672, "keyframe records are 672 bytes");
// The size alone would not reveal two fields that had changed places, so the start of the doubles
// and of the text are checked as well.
static_assert(offsetof(VfxKeyframeRecord, doubleValue) == 24 && offsetof(VfxKeyframeRecord, text) == 152,
              "keyframe record layout");

// {25DDE3F7-CC95-4E75-996C-98563706D6EF}
inline constexpr IID IID_IVfxParameterInterfaceOwner = {0x25DDE3F7, 0xCC95, 0x4E75, {0x99, 0x6C, 0x98, 0x56, 0x37, 0x06, 0xD6, 0xEF}};

// What the hosted parameter page reports of the user's input.
struct IVfxParameterInterfaceOwner : public IUnknown {
  // The control is identified by the name under which it was added to the page, as in the other
  // calls here that take a name.
  virtual HRESULT STDMETHODCALLTYPE ButtonPressed(const wchar_t* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetInteger(const wchar_t* name, int32_t value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetInteger2D(const wchar_t* name, int32_t x, int32_t y) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetInteger3D(const wchar_t* name, int32_t x, int32_t y, int32_t z) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDouble(const wchar_t* name, double value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDouble2D(const wchar_t* name, double x, double y) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDouble3D(const wchar_t* name, double x, double y, double z) = 0;
  // Reports a colour as four doubles in one call; there is no separate form for a colour without
  // alpha.
  virtual HRESULT STDMETHODCALLTYPE SetColour(const wchar_t* name, double r, double g, double b, double a) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetBoolean(const wchar_t* name, BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetChoice(const wchar_t* name, int32_t option) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetString(const wchar_t* name, const wchar_t* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAnimated(const wchar_t* name, BOOL animated) = 0;
  virtual HRESULT STDMETHODCALLTYPE ParameterUIResized(int32_t a, int32_t b) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetGroupOpen(const wchar_t* name, BOOL open) = 0;
  // `handled` carries the answer back to the page, apart from the HRESULT.
  virtual HRESULT STDMETHODCALLTYPE ShowAbout(BOOL* handled) = 0;
};

// The hosted parameter page of a plug-in (slots in the component's order;
// the reserved ones are not called).
struct IVfxParameterInterface : public IUnknown {
  // Each Add method introduces a parameter under a name, and the setters further down refer to it
  // by that same name. A parameter therefore has to be added before its range, default or value is
  // set.
  virtual HRESULT STDMETHODCALLTYPE AddInteger(const wchar_t* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddInteger2D(const wchar_t* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddInteger3D(const wchar_t* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddDouble(const wchar_t* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddDouble2D(const wchar_t* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddDouble3D(const wchar_t* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddRGBA(const wchar_t* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddRGB(const wchar_t* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddBoolean(const wchar_t* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddChoice(const wchar_t* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddGroup(const wchar_t* name) = 0;
  // Slot 14, kept so that AddPushButton is reached at slot 15.
  virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddPushButton(const wchar_t* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddString(const wchar_t* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetLabels(const wchar_t* name, const wchar_t* a, const wchar_t* b, const wchar_t* c) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHint(const wchar_t* name, const wchar_t* hint) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetParent(const wchar_t* name, const wchar_t* parent) = 0;
  // The `dmin` and `dmax` pair comes before `min` and `max`. All four have the same type, so
  // swapped pairs would compile without a warning.
  virtual HRESULT STDMETHODCALLTYPE SetIntegerRange(const wchar_t* name, int32_t dmin, int32_t dmax, int32_t min, int32_t max) = 0;
  // The limits are arrays passed without a length: two entries for each pointer here, three in the
  // 3D form.
  virtual HRESULT STDMETHODCALLTYPE SetInteger2DRange(const wchar_t* name, const int32_t* dmin, const int32_t* dmax,
                                                      const int32_t* min, const int32_t* max) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetInteger3DRange(const wchar_t* name, const int32_t* dmin, const int32_t* dmax,
                                                      const int32_t* min, const int32_t* max) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDoubleRange(const wchar_t* name, double dmin, double dmax, double min, double max) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDouble2DRange(const wchar_t* name, const double* dmin, const double* dmax,
                                                     const double* min, const double* max) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDouble3DRange(const wchar_t* name, const double* dmin, const double* dmax,
                                                     const double* min, const double* max) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetIncrement(const wchar_t* name, double increment) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDigits(const wchar_t* name, int32_t digits) = 0;
  // Adds one option per call. Values and user input later refer to an option by number, not by
  // this text.
  virtual HRESULT STDMETHODCALLTYPE AddChoiceOption(const wchar_t* name, const wchar_t* option) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAnimatable(const wchar_t* name, BOOL flag) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCanAnimate(const wchar_t* name, BOOL flag) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetIntegerDefault(const wchar_t* name, int32_t value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetInteger2DDefault(const wchar_t* name, int32_t x, int32_t y) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetInteger3DDefault(const wchar_t* name, int32_t x, int32_t y, int32_t z) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDoubleDefault(const wchar_t* name, double value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDouble2DDefault(const wchar_t* name, double x, double y) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDouble3DDefault(const wchar_t* name, double x, double y, double z) = 0;
  // Four placeholders fill slots 37 to 40, which puts SetIntegerValue at slot 41.
  virtual HRESULT STDMETHODCALLTYPE Reserved37() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved38() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved39() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved40() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetIntegerValue(const wchar_t* name, int32_t value) = 0;
  // From here to slot 59 the value setters sit on odd slots with a reserved method on each even
  // slot between them. Dropping one would send later setters to the wrong method.
  virtual HRESULT STDMETHODCALLTYPE Reserved42() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetInteger2DValue(const wchar_t* name, int32_t x, int32_t y) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved44() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetInteger3DValue(const wchar_t* name, int32_t x, int32_t y, int32_t z) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved46() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDoubleValue(const wchar_t* name, double value) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved48() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDouble2DValue(const wchar_t* name, double x, double y) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved50() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDouble3DValue(const wchar_t* name, double x, double y, double z) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved52() = 0;
  // One setter serves parameters added with AddRGB and with AddRGBA, so a value for alpha is
  // passed in both cases.
  virtual HRESULT STDMETHODCALLTYPE SetColourValue(const wchar_t* name, double r, double g, double b, double a) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved54() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetBooleanValue(const wchar_t* name, BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved56() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetChoiceValue(const wchar_t* name, int32_t option) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved58() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetStringValue(const wchar_t* name, const wchar_t* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetEnabled(const wchar_t* name, BOOL flag) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetVisible(const wchar_t* name, BOOL flag) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetGroupOpen(const wchar_t* name, BOOL flag) = 0;
  virtual HRESULT STDMETHODCALLTYPE BeginUpdate() = 0;
  virtual HRESULT STDMETHODCALLTYPE EndUpdate() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOwner(IVfxParameterInterfaceOwner* owner) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMode(int32_t mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPluginInfo(const wchar_t* maker, const wchar_t* name, const wchar_t* grouping,
                                                  const wchar_t* description, int32_t major, int32_t minor) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSize(int32_t* width, int32_t* height) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetViewMode(int32_t mode) = 0;
};

// The hosted runtime's creation of the component's types: an object of the
// type from the assembly, asked for the interface (one reference in `out`).
struct IVideoEffectsUIRuntime {
  // The reference returned in `out` belongs to the caller, who has to release it. The method does
  // not use the COM calling convention, so an implementation has to be C++ built with the same
  // default convention.
  virtual HRESULT CreateInstance(const wchar_t* assembly, const wchar_t* type, REFIID iid, void** out) = 0;

 protected:
  // Protected and not virtual: nobody can delete a runtime through this interface, so its lifetime
  // stays with whoever made it.
  ~IVideoEffectsUIRuntime() = default;
};
