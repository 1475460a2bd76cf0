// The interfaces between the program and the hosted video-effects
// component: the services the program offers it (IGeneralHost, and the
// chain owner IPluginChainOwner of each pane) and the component's objects
// the program drives (IController, IMainUI). The component runs in the
// hosted runtime; the program reaches its types through IVideoEffectsUIRuntime.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <cstdint>

inline constexpr wchar_t kVideoEffectsUIAssembly[] = L"Ulvo.Ketrion.VideoEffectsUI";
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
  kVfxColourKeyframeHold = 1000,
  kVfxColourKeyframeLinear = 1001,
  kVfxColourKeyframeSlow = 1002,
  kVfxColourKeyframeFast = 1003,
  kVfxColourKeyframeSmooth = 1004,
  kVfxColourKeyframeSharp = 1005,
};

struct IVfxGeneralHost : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE UseCustomColours(BOOL* use) = 0;
  // 0xFFRRGGBB.
  virtual HRESULT STDMETHODCALLTYPE GetColour(int32_t id, uint32_t* argb) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetToolbarImageLists(HIMAGELIST* normal, HIMAGELIST* hot, HIMAGELIST* disabled) = 0;
  // UI fonts 100, 104, 130, 134 and 110.
  virtual HRESULT STDMETHODCALLTYPE GetFonts(HFONT* normal, HFONT* bold, HFONT* a, HFONT* b, HFONT* small) = 0;
};

struct IVfxController : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Initialize(const wchar_t* settingsFolder, LCID lcid, IVfxGeneralHost* host) = 0;
  virtual HRESULT STDMETHODCALLTYPE Shutdown() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMainWindow(HWND frame) = 0;
};

// One chain entry as the control receives it (584 bytes).
struct VfxPluginRecord {
  wchar_t name[260];
  int32_t enabled[8];  // per view: 1 when not bypassed
  int32_t uiKindCount;
  int32_t uiKind0FlagA;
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
  wchar_t name[260];
  int32_t pluginPreset;
};
static_assert(sizeof(VfxPresetRecord) == 524, "preset records are 524 bytes");

struct IVfxPluginChainOwner;

// The hosted control of a pane. Arrays passed in were allocated with
// CoTaskMemAlloc and belong to the control from then on.
struct IVfxMainUI : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetChainOwner(IVfxPluginChainOwner* owner) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTitles(const wchar_t* kindLabel, const wchar_t* kindLabel2, const wchar_t* ownerName) = 0;
  virtual HRESULT STDMETHODCALLTYPE SelectPlugin(int32_t index) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPlugins(BOOL eventKind, BOOL trackKind, int32_t viewCount, int32_t count,
                                               VfxPluginRecord* records) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetUIKinds(int32_t index, int32_t count, void* records) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPresets(int32_t index, const wchar_t* current, int32_t count,
                                               VfxPresetRecord* records) = 0;
  virtual HRESULT STDMETHODCALLTYPE HitTestDrop(int32_t x, int32_t y, int32_t* index) = 0;
  virtual HRESULT STDMETHODCALLTYPE HitTestDropEx(int32_t x, int32_t y, int32_t* index, int32_t* a, int32_t* b) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDropMarker(int32_t index, BOOL replace) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetContext(BOOL timelineKind, BOOL generatorKind, BOOL cursorFollow, int32_t viewMode,
                                               int32_t width, int32_t height, int64_t rulerOffset, int64_t range) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTimeRange(int64_t rulerOffset, int64_t range) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPreferredSize(int32_t* width, int32_t* height) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTime(int64_t time) = 0;
  virtual HRESULT STDMETHODCALLTYPE BeginUpdate() = 0;
  virtual HRESULT STDMETHODCALLTYPE EndUpdate() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetParameters(int32_t index, int32_t count, void* records) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetChoiceOptions(int32_t index, int32_t param, int32_t count, void* names) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetKeyframes(int32_t index, int32_t param, int32_t count, void* records) = 0;
  virtual HRESULT STDMETHODCALLTYPE ParameterUIResized(int32_t a, int32_t b) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved23() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) = 0;
};

// What the control asks of the program for its pane's chain.
struct IVfxPluginChainOwner : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE MovePlugins(int32_t from, int32_t to, int32_t count, BOOL firstInChain,
                                                BOOL lastInChain) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemovePlugin(int32_t index) = 0;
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
  virtual HRESULT STDMETHODCALLTYPE CreatePluginWindow(int32_t index, int32_t uiKind, HWND parent, int32_t* width,
                                                       int32_t* height, BOOL* resizable) = 0;
  virtual HRESULT STDMETHODCALLTYPE MovePluginWindow(int32_t index, int32_t x, int32_t y, int32_t width,
                                                     int32_t height) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadPreset(int32_t index, const wchar_t* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE SavePreset(int32_t index, const wchar_t* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeletePreset(int32_t index, const wchar_t* name) = 0;
};

// The hosted runtime's creation of the component's types: an object of the
// type from the assembly, asked for the interface (one reference in `out`).
struct IVideoEffectsUIRuntime {
  virtual HRESULT CreateInstance(const wchar_t* assembly, const wchar_t* type, REFIID iid, void** out) = 0;

 protected:
  ~IVideoEffectsUIRuntime() = default;
};
