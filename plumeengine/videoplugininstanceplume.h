// CVideoPluginInstancePlume: the effect instance of the host's own (OpenFX)
// plug-ins. It owns one CPlumePlugIn instance object made from the
// descriptor's plug-in and answers the instance operations through it:
// parameters and their keys as scripting and the effect windows address
// them, one summary keyframe list over every parameter's keys, renders
// through the plug-in's action path, and its record in project files (a
// header, the id "{Plume:identifier}", the preset name and the parameter
// state block).
//
// Cooked render states (CreateCooked) are CVideoPluginCookedPlume
// (plumeengine/cookedplume.h).
//
// The plug-in's own parameter window is made through its window interact
// (plumeengine/plumeinteract.cpp). Not here: the .NET bridge's parameter
// page.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "model/core/videoplugininstance.h"

class CPlumePlugIn;
class CPlumePlugInParameter;

inline constexpr wchar_t kPlumeDefaultPresetName[] = L"(Default)";
inline constexpr int kPlumeKeyframeRecordBytes = 32;
// UI kinds: 0 the generic parameter page, 1 the plug-in's own window.
inline constexpr int kPlumeUIKindGenericPage = 0;
inline constexpr int kPlumeUIKindOwnWindow = 1;

// One record of the keyframe summary.
struct PlumeKeyframeSummary {
  uint32_t size;
  uint32_t zero;
  int64_t time;
  uint32_t value_a;
  uint32_t value_b;
  uint32_t flags;
  uint32_t reserved;
};
static_assert(sizeof(PlumeKeyframeSummary) == kPlumeKeyframeRecordBytes, "stored keyframe record");

class CVideoPluginInstancePlume final : public CVideoPluginInstance {
 public:
  CVideoPluginInstancePlume(const VideoPlugInDescriptor* descriptor, HRESULT* hr);
  // The copy a chain's copy makes: current values and keys of every parameter.
  CVideoPluginInstancePlume(const CVideoPluginInstancePlume& source, HRESULT* hr);
  ~CVideoPluginInstancePlume() override;

  int GetName(wchar_t* buffer, int size) const override;
  HRESULT Persist(IStream* stream, DWORD flags) override;
  // The plug-in's own window (UI kind 1, when it offers a window interact);
  // kind 0, the generic parameter page, has no view here (E_NOTIMPL). The
  // extra word, when not 0, is the address of the caller's pointer to the
  // instance whose window it shows: the instance clears it when the window
  // closes, also when the instance goes with its window open, and then
  // under the instance window lock (model/core/instancewindowlock.h), which
  // the window holds while it reads the instance through that pointer.
  // Freed on another thread than the window's, the instance hands its
  // plug-in object to the window's thread, which disposes of the window and
  // frees it there.
  BOOL HasUI() const override { return ownWindow_ ? TRUE : FALSE; }
  int GetUIKindCount() override;
  HRESULT CreateUI(HWND parent, int kind, LPARAM extra) override;
  HRESULT DestroyUI() override;
  // The window's minimum size (A) and the size it prefers (B).
  void GetUISize(int* width, int* height) override;
  void GetUIAltSize(int* width, int* height) override;
  HRESULT MoveUI(const RECT* rect) override;
  HRESULT ShowUI() override;
  HRESULT AttachToOwner(void* owner, int kind, int64_t ownerLength) override;
  HRESULT SetTimeContext(int64_t duration, const VideoFxFormat* format) override;
  HRESULT SetVideoFormat(const VideoFxFormat* format) override;
  HRESULT SetRenderDuration(int64_t duration, LPARAM a, LPARAM b) override;
  int GetHelpContextId() override;
  HRESULT InvokeHelp(LPARAM value) override;
  HRESULT GetHelpFile(wchar_t* buffer, int size) override;
  int GetHelpDirectory(wchar_t* buffer, int size) override;
  CPlumePlugIn* GetPlumePlugIn() const override { return plugin_; }
  // Whether the plug-in asks to be rendered once per field of an interlaced
  // frame even when both fields are alike (its "field render twice always").
  BOOL RendersFieldsTwice() const override;

  HRESULT LoadPreset(const wchar_t* name) override;
  HRESULT SavePreset(const wchar_t* name) override;
  HRESULT DeletePreset(const wchar_t* name) override;
  int GetPresetCount() override;
  HRESULT GetPresetName(int index, wchar_t* buffer, int size) override;
  BOOL IsPluginPreset(int index) override;

  // A keyframe at the time: a key there of every parameter that animates,
  // holding its value at that time.
  HRESULT InsertKeyframe(int64_t time) override;
  int CopyKeyframe(int sourceIndex, int64_t time, BOOL select) override;
  int MoveKeyframe(int64_t limit, int index, int64_t newTime, int64_t spacing) override;
  int DeleteKeyframe(int index) override;
  void SortKeyframes(int /*mode*/) override { RebuildSummary(); }
  HRESULT GetKeyframeInfo(VideoFxKeyframeInfo* info, int index) override;
  HRESULT SetKeyframeInfo(const VideoFxKeyframeInfo* info, int index) override;
  int GetKeyframeCount() override;
  int64_t GetKeyframeTime(int index) override;
  // A keyframe's curve: the interpolation of the parameters' keys at its
  // time (the first animated one's when read), in the callers' codes.
  int GetKeyframeCurve(int index) override;
  HRESULT SetKeyframeCurve(int index, int curve) override;
  int GetKeyframeRecordSize() const override { return kPlumeKeyframeRecordBytes; }

  HRESULT SetParamsFromTime(int64_t time) override;
  BOOL HasAnimatedParams() override { return GetAnimatedParamCount() > 0; }
  int GetAnimatedParamCount() override;
  HRESULT GetParamInfo(int param, int* keyCount, int* type, wchar_t* name, int nameSize, wchar_t* label,
                       int labelSize) override;
  HRESULT GetParamRange(int param, double* minMax) override;
  HRESULT GetParamDisplayRange(int param, double* minMax) override;
  HRESULT GetParamChoiceText(int param, int choice, wchar_t* buffer, int size) override;
  HRESULT GetParamKeyInfo(int param, int key, int64_t* time, int* interpolation) override;
  HRESULT GetParamKeyValue(int param, int key, double* values) override;
  HRESULT GetParamKeyTangents(int param, int key, int dimension, int64_t* inTime, double* inValue, int64_t* outTime,
                              double* outValue) override;
  HRESULT SetParamKeyValue(int param, int key, int64_t a, int64_t b, double c, double d) override;
  HRESULT SetParamKeyInterpolation(int param, int key, int interpolation) override;
  HRESULT MoveParamKey(int param, int64_t from, int64_t to) override;
  HRESULT CopyParamKey(int param, int64_t from, int64_t to) override;
  HRESULT SetParamKeyTangent(int param, int key, int dimension, int side, int64_t time, double value) override;
  HRESULT DeleteParamKey(int param, int64_t time) override;
  HRESULT ClearParamKeys(int param) override;
  HRESULT KeyParamAtTime(int param, int64_t time) override;
  HRESULT KeyParamByNameAtTime(const wchar_t* name, int64_t time) override;
  HRESULT PersistParamKey(int param, int key, IStream* stream) override;
  HRESULT LoadParamKey(int64_t time, IStream* stream) override;

  HRESULT ApplyFilter(const VideoFxImage& destination, const VideoFxImage& source, double position,
                      const DWORD* further) override;
  HRESULT ApplyTransition(const VideoFxImage& destination, const VideoFxImage& from, const VideoFxImage& to,
                          double position, const DWORD* further) override;
  CVideoPluginInstance* CreateCopy(HRESULT* result) const override;
  HRESULT CreateCooked(CVideoPluginCookedInfo** cooked, BOOL privateCopy, int64_t time, int64_t start,
                       int64_t length, double frameRate) override;

  // Reads the parameter state of a record into this instance and rebuilds the summary.
  HRESULT ReadState(IStream* stream);
  void RebuildSummary();
  // The keys were set in frames of `rate` before the owner's rate was known
  // (an old record taken over counts in time units): attaching to the owner
  // places them again at the same times in the owner's frames.
  void KeysPlacedAtRate(double rate) { keysPlacedAtRate_ = rate; }
  // Held while a cooked state that shares this instance's plug-in object
  // sets it up or renders through it.
  std::mutex& RenderLock() const { return renderLock_; }
  // Whole flag word, as the record carries it.
  uint32_t Flags() const { return flags_; }
  void ReplaceFlags(uint32_t word) { flags_ = word; }

  // Caller interpolation codes to key codes and back.
  static int32_t KeyInterpolationOf(int caller);
  static int CallerInterpolationOf(int32_t key);
  // The script type of a parameter kind.
  static int ScriptTypeOf(int32_t kind);

 protected:
  uint32_t FlagWord() const override { return flags_; }
  void SetFlagWord(uint32_t word) override { flags_ = word; }

 private:
  // First in the destructor: empties the showing window's pointer under the
  // instance window lock; true when the plug-in object went to the window's
  // thread with its window (nothing is left to free here).
  bool LetGoOfShowingWindow();
  CPlumePlugInParameter* Animated(int param) const;
  double Frames(int64_t time) const;
  int64_t Units(double frames) const;
  // For every parameter with a key at `from` (frames): moves or copies it; the count done.
  int ForEachKeyAt(double from, double to, bool copy);
  // The plug-in's edit bracket (its parameter suite's edit begin and end):
  // the outermost pair is one undo step over the holder of the owner's chain.
  static void ParameterEdit(void* context, bool begin);
  void EndParameterEdit();

  CPlumePlugIn* plugin_ = nullptr;
  uint32_t flags_ = 0;
  bool ownWindow_ = false;  // the plug-in's own window is open
  CVideoPluginInstance** shownBy_ = nullptr;
  HWND courier_ = nullptr;  // the window's thread's courier (plumeengine/windowthreadcourier.h)
  SIZE minSize_{};
  SIZE preferredSize_{};
  std::vector<PlumeKeyframeSummary> summary_;
  int editDepth_ = 0;                // nested edit brackets open
  double keysPlacedAtRate_ = 0.0;    // keys set in frames of this rate before an owner was known (0: none)
  QZPROJECT* editProject_ = nullptr;  // the project whose undo step the bracket opened
  mutable std::mutex renderLock_;
};

// The id string of a record: "{Plume:identifier}".
HRESULT PlumeInstance_IdString(const CPlumePlugIn* plugin, wchar_t* buffer, int size);
