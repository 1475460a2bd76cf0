// The effect instance of a DirectX Transform filter: almost all of its state
// lives in the kernel's filter cache (the filter object, its state object,
// the flag word and the keyframe list of saved filter states); the class
// adapts that cache to the instance interface and edits the keyframe list
// directly for the timeline's time edits.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include <windows.h>
#include <objidl.h>

#include "kernel/videofx/qzvideofiltercache.h"
#include "model/core/videoplugininstance.h"

class CVideoPluginInstanceDXTransform final : public CVideoPluginInstance {
 public:
  // A new filter of the descriptor's record; the result of the cache's
  // initialisation goes to `result` (on failure the caller destroys the instance).
  CVideoPluginInstanceDXTransform(const VideoPlugInDescriptor* descriptor, HRESULT* result);
  // Wraps a loaded cache (owned from now on).
  CVideoPluginInstanceDXTransform(const VideoPlugInDescriptor* descriptor, tQZVIDEOFILTERCACHE* cache);
  // For a cache read from a stored record (tQZVIDEOFILTERCACHE::Read): makes
  // its filter, starts it from its defaults and loads its first keyframe's
  // state, each under the fault guard (named InitNew and Load in the render
  // log). On failure the caller deletes the instance, which lets go of
  // whatever the filter got to make.
  HRESULT StartStoredFilter();
  ~CVideoPluginInstanceDXTransform() override;

  BOOL HasStateObject() const override;
  int GetName(wchar_t* buffer, int size) const override;
  HRESULT Persist(IStream* stream, DWORD flags) override;
  int GetUIKindCount() override { return 1; }
  LPARAM GetUIDefault() const override { return -1; }
  HRESULT AttachToOwner(void* owner, int kind, int64_t ownerLength) override;
  BOOL IsBuiltInFilter() const override;
  tQZVIDEOFILTERCACHE* GetFilterCache() const override { return cache_; }
  HRESULT CopyKeyframesFrom(const tQZVIDEOFILTERCACHE* source) override;
  // Presets: the filter's own named settings first (its name list), then
  // the kernel's preset store of the filter's class. A name of the filter's
  // own list is selected through that list and can be neither saved over nor
  // deleted (E_ACCESSDENIED). Without a state object only the name is kept
  // (load) or nothing happens (save, delete).
  HRESULT LoadPreset(const wchar_t* name) override;
  // The filter's state saved over the keyframe in effect at `time`.
  HRESULT KeepLoadedPresetAt(int64_t time) override;
  HRESULT SavePreset(const wchar_t* name) override;
  HRESULT DeletePreset(const wchar_t* name) override;
  int GetPresetCount() override;
  // QZ_E_NOTFOUND past the end; there is no default entry.
  HRESULT GetPresetName(int index, wchar_t* buffer, int size) override;
  BOOL IsPluginPreset(int index) override;

  HRESULT InsertKeyframe(int64_t time) override;
  int CopyKeyframe(int sourceIndex, int64_t time, BOOL select) override;
  int MoveKeyframe(int64_t limit, int index, int64_t newTime, int64_t spacing) override;
  HRESULT ScaleKeyframeTimes(double factor) override;
  HRESULT ShiftKeyframeTimes(int64_t delta) override;
  HRESULT TrimKeyframes(int64_t offset, int64_t start, int64_t end) override;
  HRESULT EditKeyframesInRange(int64_t start, int64_t length, int mode, BOOL skipSelected) override;
  HRESULT CollapseKeyframes(int64_t end) override;
  int DeleteKeyframe(int index) override;
  void SortKeyframes(int mode) override;
  HRESULT GetKeyframeInfo(VideoFxKeyframeInfo* info, int index) override;
  HRESULT SetKeyframeInfo(const VideoFxKeyframeInfo* info, int index) override;
  int GetKeyframeCount() override;
  int64_t GetKeyframeTime(int index) override;
  int GetKeyframeCurve(int index) override;
  HRESULT SetKeyframeCurve(int index, int curve) override;
  HRESULT GetKeyframeRecord(void* record, int size, int index) override;
  HRESULT FreeKeyframeRecord(void* record) override;
  int GetKeyframeRecordSize() const override { return static_cast<int>(sizeof(QZVIDEOKEYFRAME)); }
  void SwapKeyframes(int a, int b) override;
  // The list's keyframes on a stream: their count (32-bit), then each one.
  HRESULT PersistKeyframes(tQZLIST* list, IStream* stream) override;
  HRESULT LoadKeyframes(tQZLIST* list, IStream* stream) override;
  // `record` is a QZVIDEOKEYFRAME. Mode bits: 0 adds the record's time to
  // `time`, 1 marks the new keyframe with the class flag, 2 replaces a
  // keyframe at that time (else the time moves on by 1 until it is free), 3
  // selects it. The time it went in at; -1 when it could not.
  int64_t InsertKeyframeRecord(int64_t time, int mode, const void* record) override;
  HRESULT SetParamsFromTime(int64_t time) override;
  BOOL HasAnimatedParams() override { return GetKeyframeCount() > 1; }
  int GetAnimatedParamCount() override { return !GetFlagBit5(); }
  HRESULT GetParamInfo(int param, int* keyCount, int* type, wchar_t* name, int nameSize, wchar_t* label,
                       int labelSize) override;
  HRESULT GetParamKeyInfo(int param, int key, int64_t* time, int* interpolation) override;
  HRESULT SetParamKeyInterpolation(int param, int key, int interpolation) override;
  HRESULT DeleteParamKey(int param, int64_t time) override;
  HRESULT ClearParamKeys(int param) override;
  HRESULT MoveParamKey(int param, int64_t from, int64_t to) override;
  HRESULT CopyParamKey(int param, int64_t from, int64_t to) override;
  // A keyframe at the time holding the filter's current state.
  HRESULT KeyParamAtTime(int param, int64_t time) override;
  HRESULT KeyParamByNameAtTime(const wchar_t* name, int64_t time) override;
  // One keyframe on a stream, and one read back in at a time (mode 7 of
  // InsertKeyframeRecord).
  HRESULT PersistParamKey(int param, int key, IStream* stream) override;
  HRESULT LoadParamKey(int64_t time, IStream* stream) override;

  // Time, format, output size, duration and options: the filter's own
  // interfaces; the query's failure when the filter has none. Each call
  // runs under the fault guard: a filter that faults or throws there is
  // named in the render log and called through them no more (E_UNEXPECTED,
  // or the fault's code the first time).
  HRESULT SetTimeContext(int64_t duration, const VideoFxFormat* format) override;
  HRESULT SetVideoFormat(const VideoFxFormat* format) override;
  HRESULT SetOutputSize(int width, int height) override;
  HRESULT SetRenderDuration(int64_t duration, LPARAM a, LPARAM b) override;
  HRESULT CallFilterOption(LPARAM a, LPARAM b) override;

  // A cooked state at the time: with `privateCopy` a transform of its own
  // (for instances that are thread-safe), made and started under the fault
  // guard (no state when that fails or faults), else the cache's filter,
  // rendered under this instance's render lock.
  HRESULT CreateCooked(CVideoPluginCookedInfo** cooked, BOOL privateCopy, int64_t time, int64_t start,
                       int64_t length, double frameRate) override;
  // Uncooked renders with the cache's filter, under the render lock and the
  // fault guard: a filter that faults or throws there (also as a keyframe's
  // state is loaded into it) gives the fault's code and is named in the
  // render log, each time.
  HRESULT ApplyFilter(const VideoFxImage& destination, const VideoFxImage& source, double position,
                      const DWORD* further) override;
  HRESULT ApplyTransition(const VideoFxImage& destination, const VideoFxImage& from, const VideoFxImage& to,
                          double position, const DWORD* further) override;

  CVideoPluginInstance* CreateCopy(HRESULT* result) const override;

  // Runs `body` (code that calls a filter) under the fault guard: a fault
  // or throw gives the fault's code (E_UNEXPECTED for a throw) and one line
  // in the render log naming the filter (`nameOf`, asked only then) and
  // `what`. `faulted` (may be null) says whether it did.
  static HRESULT GuardFilterCall(const std::function<std::wstring()>& nameOf, const wchar_t* what,
                                 const std::function<HRESULT()>& body, bool* faulted = nullptr);

 protected:
  uint32_t FlagWord() const override { return cache_ ? cache_->flags : 0; }
  void SetFlagWord(uint32_t word) override {
    if (cache_) cache_->flags = word;
  }

 private:
  QZVIDEOKEYFRAME* Key(int index) const;
  // The filter's name in the plug-in list, for the render log.
  std::wstring NameText() const;
  // The filter's state as an IPersistStream (null without a state object).
  IPersistStream* Mapper() const;
  tQZLIST* Keys() const { return cache_ && cache_->state ? cache_->keyframes : nullptr; }
  // The ways the instance calls into its filter; a filter that faulted or
  // threw one way is not called that way again.
  // The filter's own named settings: their count (0 without a name list),
  // the name at an index, the index of a name (case kept; -1 when absent).
  int OwnSettingCount();
  HRESULT OwnSettingName(int index, wchar_t* buffer, int size);
  int FindOwnSetting(const wchar_t* name);
  enum FilterCall : uint32_t {
    kCallTold = 1u << 0,     // time, format, output size, duration, options
    kCallSave = 1u << 1,     // its state saved (keyframes, presets)
    kCallLoad = 1u << 2,     // a state loaded into it (keyframes, presets)
    kCallInitNew = 1u << 3,  // made and started from its defaults
    kCallPresets = 1u << 4,  // its class asked for the preset store
    kCallRelease = 1u << 5,  // let go of as the instance goes
  };
  // Runs `body` (code that calls the filter) under the fault guard: a fault
  // or throw is named once in the render log with `what`, and calls of that
  // way fail with E_UNEXPECTED from then on (the fault's code the first
  // time). `faulted` (may be null) says whether this call faulted.
  template <class Body>
  HRESULT GuardFilter(FilterCall way, const wchar_t* what, Body&& body, bool* faulted = nullptr);
  // Calls one of the filter's own interfaces under the fault guard.
  template <class Face, class Call>
  HRESULT TellFilter(REFIID iid, const wchar_t* what, Call&& call);
  // A keyframe of the filter's state now at `time` (its index, -1 when
  // the save failed), and the state of the keyframe at `time` loaded into
  // the filter: the cache's calls of Save and Load, under the guard.
  int InsertSavedState(int64_t time, HRESULT* result = nullptr);
  HRESULT LoadStateAt(int64_t time);
  // The cache's filter released under the guard, then the cache freed.
  void FreeCache();
  tQZVIDEOFILTERCACHE* cache_ = nullptr;
  // The ways (FilterCall bits) the filter faulted or threw in. Atomic: the
  // render threads cook their private copies (CreateCooked) at the same
  // time, each through the guard that reads and sets these bits.
  std::atomic<uint32_t> faulted_{0};
  // Held by every render on the cache's own filter object.
  CRITICAL_SECTION renderLock_;
};

// The script type of the one pseudo-parameter ("plugin") whose keys are the keyframes.
constexpr int kDxtParamType = 13;
