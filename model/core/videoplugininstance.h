// The effect instance: one video effect, transition, media generator or
// compositor placed in an effect chain. The abstract class fixes the data every
// instance carries and the 105 operations through which chains, the renderer,
// the effect windows and scripting talk to it; the plug-in host implements it
// once for its own plug-ins and once for DirectX Transform filters.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "kernel/base/qzlist.h"
#include "kernel/dib/qzvideoextension.h"

struct QZPROJECT;
class CVideoEffectChain;
class CVideoPluginInstance;
class VideoPlugInDescriptor;      // the plug-in host's descriptor of an installed plug-in
class CPlumePlugIn;               // the plug-in host's object of one of its own plug-ins
struct tQZVIDEOFILTERCACHE;       // the kernel's state of one DirectX Transform filter
class CVideoPluginCookedInfo;     // the plug-in host's render state of one instance at one time

// Owner kinds: whose chain an instance sits in.
enum VideoFxOwnerKind : int32_t {
  kVideoFxOwnerEvent = 1,             // the event's effects
  kVideoFxOwnerTrack = 2,             // the track's effects
  kVideoFxOwnerTrackMask = 3,         // the track's video mask effects
  kVideoFxOwnerProject = 4,           // the project's video output effects
  kVideoFxOwnerGenerator = 5,         // a hosted media generator's chain
  kVideoFxOwnerMedia = 6,             // a media record's effects
  kVideoFxOwnerFadeIn = 7,            // the event's fade-in transition
  kVideoFxOwnerFadeOut = 8,           // the event's fade-out transition
  kVideoFxOwnerCompositor = 9,        // the track's composite-mode plug-in
  kVideoFxOwnerUnused = 10,           // no holder uses it; names no chain
  kVideoFxOwnerParentCompositor = 11, // the compositor the track applies to its child tracks
};

// Names one instance from outside: its owner's kind, the owner and its chain id.
struct VideoFxOwnerRef {
  int32_t kind;
  int32_t chainId;
  void* owner;

  void Clear() {
    kind = 0;
    chainId = 0;
    owner = nullptr;
  }
  void Set(int32_t ownerKind, void* ownerObject, int32_t id) {
    kind = ownerKind;
    owner = ownerObject;
    chainId = id;
  }
  void Copy(const VideoFxOwnerRef& from) { *this = from; }
  // The chain the owner keeps for the kind; null for an unknown kind, no
  // owner, or an owner that keeps no chain of that kind.
  CVideoEffectChain* GetChain() const;
  // The owner's duration in 100-ns units (the time base of the host's own
  // plug-ins); 0 without an owner.
  int64_t GetDuration() const;
  // The project reached from the owner; null for kinds without one.
  QZPROJECT* GetProject() const;
  // GetChain, then the instance with the reference's chain id there.
  CVideoPluginInstance* GetInstance() const;
  // Records the holder of the owner's chain into the project's open undo
  // step (the event, the track, the media record or the video output part);
  // S_OK with nothing recorded for kinds whose holder keeps no undo record.
  HRESULT RecordUndo(QZPROJECT* project) const;
};

// What a hosted media generator (owner kind 5) answers about its chain.
// {6C3A0F51-24B7-4E0C-9D2E-5A41C7E3B0F2}
extern const IID IID_IVideoFxChainHolder;
struct IVideoFxChainHolder : public IUnknown {
  virtual CVideoEffectChain* STDMETHODCALLTYPE GetEffectChain() = 0;
  virtual int64_t STDMETHODCALLTYPE GetEffectLength() = 0;
};

// Bits of an instance's flag word.
enum : uint32_t {
  kVideoFxFlagBypass = 1u << 0,          // the whole instance is bypassed
  kVideoFxFlagAlpha = 1u << 1,           // the output carries alpha
  kVideoFxFlagBit2 = 1u << 2,            // kept and reported only
  kVideoFxFlagFieldsTwice = 1u << 3,     // renders each field twice
  kVideoFxFlagFrameVarying = 1u << 4,    // output varies from frame to frame
  kVideoFxFlagBit5 = 1u << 5,            // kept and reported; windows skip its keyframes
  kVideoFxFlagPinnedFirst = 1u << 6,     // pinned to the front of the chain
  kVideoFxFlagPinnedLast = 1u << 7,      // pinned to the end of the chain
  kVideoFxFlagThreadSafe = 1u << 8,      // may render on several threads at once
  kVideoFxFlagFloatPixels = 1u << 9,     // accepts floating-point pixels
};
constexpr int kVideoFxViewBypassShift = 10;  // bit 10 + view: bypassed for that stereoscopic view
constexpr int kVideoFxViewCount = 8;
constexpr uint32_t kVideoFxViewBypassMask = 0xFFu << kVideoFxViewBypassShift;

constexpr int kVideoFxPresetNameChars = 260;
constexpr int kVideoPluginInstanceOperations = 105;
constexpr int64_t kVideoFxDefaultLastKeyframeTime = 100000000;  // 10 s, with fewer than two keyframes

// Keyframe information record (caller-owned).
enum : uint32_t {
  kVideoFxKeyInfoClass = 0x1,     // class flag
  kVideoFxKeyInfoSelected = 0x2,  // selection mark
  kVideoFxKeyInfoMoved = 0x4,     // moved by the last range edit
};
struct VideoFxKeyframeInfo {
  int64_t time;    // relative to the owner's start
  uint32_t valueA;
  uint32_t valueB;
  int32_t curve;   // interpolation curve of a filter keyframe; 0 for the host's own plug-ins
  uint32_t flags;  // kVideoFxKeyInfo*
};

// One image handed to a render: bitmap header, pixels, rectangle, stride,
// video extension and the image's time.
struct VideoFxImage {
  const BITMAPINFOHEADER* header;
  void* pixels;
  const RECT* rect;
  int32_t stride;
  const tQZVIDEOEXTENSION* extension;
  int64_t time;
};

// The video format handed to SetTimeContext and SetVideoFormat.
struct VideoFxFormat {
  int32_t width;
  int32_t height;
  double frameRate;
  double pixelAspect;
};

// The words after the position of an uncooked filter or transition render;
// they reach the kernel's apply call unchanged.
constexpr int kVideoFxFilterWords = 6;
constexpr int kVideoFxTransitionWords = 5;

class CVideoPluginInstance {
 public:
  // ---- Fields every instance carries ----
  int32_t reservedWord = 0;   // persisted and copied into cooked states only
  int32_t chainId = 0;        // unique in its chain, set at insertion
  const VideoPlugInDescriptor* descriptor = nullptr;  // not owned
  int32_t globalId = 0;       // unique among all instances while the program runs
  int32_t revision = 0;       // advanced by every change made through the effect windows (never 0 after one)
  wchar_t presetName[kVideoFxPresetNameChars] = {};  // the preset last applied
  VideoFxOwnerRef ownerRef = {};
  void* engine = nullptr;     // the class's back end (owned)

  CVideoPluginInstance(const CVideoPluginInstance&) = delete;
  CVideoPluginInstance& operator=(const CVideoPluginInstance&) = delete;

  // ---- The 105 operations, in the order of the table ----
  // 1. Destroys the instance and its back end.
  virtual ~CVideoPluginInstance() = default;
  // 2-19. Flags.
  virtual void SetBypassFor(BOOL on, int view);
  virtual void SetBypass(BOOL on);
  virtual BOOL IsBypassedFor(int view) const;
  virtual BOOL IsBypassed() const;
  virtual void SetPinnedFirst(BOOL on);
  virtual void SetPinnedLast(BOOL on);
  virtual BOOL IsPinnedFirst() const;
  virtual BOOL IsPinnedLast() const;
  virtual BOOL ProducesAlpha() const;
  virtual BOOL GetFlagBit2() const;
  virtual BOOL IsFrameVarying() const;
  virtual BOOL GetFlagBit5() const;
  virtual BOOL HasUI() const;
  virtual BOOL HasUIPage() const;
  virtual BOOL IsThreadSafe() const;
  virtual BOOL RendersFieldsTwice() const;
  virtual BOOL SupportsFloatPixels() const;
  virtual BOOL HasStateObject() const;
  // 20-21. Name and persistence.
  virtual int GetName(wchar_t* buffer, int size) const;
  virtual HRESULT Persist(IStream* stream, DWORD flags);
  // 22-37. User interface.
  virtual HRESULT CreateUI(HWND parent, int kind, LPARAM extra);
  virtual HRESULT DestroyUI();
  virtual void GetUISize(int* width, int* height);
  virtual void GetUIAltSize(int* width, int* height);
  virtual void NextUISize(int* width, int* height);
  virtual void GetUISizeDelta(int* dx, int* dy);
  virtual void SetUISizeDelta(int width, int height);
  virtual HRESULT MoveUI(const RECT* rect);
  virtual HRESULT ShowUI();
  virtual int GetUIKindCount();
  virtual HRESULT GetUIKindName(int kind, wchar_t* buffer, int size);
  virtual BOOL GetNotFlagBit5() const;
  virtual BOOL HasUIPageObject() const;
  virtual BOOL IsUIArgumentZero(LPARAM value) const;
  virtual LPARAM GetUIDefault() const;
  virtual void NotifyUI(LPARAM value);
  // 38-39. Time and format.
  virtual HRESULT SetTimeContext(int64_t duration, const VideoFxFormat* format);
  virtual HRESULT SetVideoFormat(const VideoFxFormat* format);
  // 40-43. Help.
  virtual int GetHelpDirectory(wchar_t* buffer, int size);
  // S_OK when the plug-in showed help of its own (then nothing else is shown);
  // E_NOTIMPL without such help.
  virtual HRESULT InvokeHelp(LPARAM value);
  virtual HRESULT GetHelpFile(wchar_t* buffer, int size);
  virtual int GetHelpContextId();
  // 44-49. Presets.
  virtual HRESULT LoadPreset(const wchar_t* name);
  // After a LoadPreset: the loaded state kept in the keyframe in effect at
  // `time` (the one at or before it, else the first), so renders follow it.
  // S_OK where the loaded values already are what renders read.
  virtual HRESULT KeepLoadedPresetAt(int64_t time);
  virtual HRESULT SavePreset(const wchar_t* name);
  virtual HRESULT DeletePreset(const wchar_t* name);
  virtual int GetPresetCount();
  virtual HRESULT GetPresetName(int index, wchar_t* buffer, int size);
  virtual BOOL IsPluginPreset(int index);
  // 50-55. Filter options, owner and back ends.
  virtual HRESULT CallFilterOption(LPARAM a, LPARAM b);
  virtual HRESULT CopyKeyframesFrom(const tQZVIDEOFILTERCACHE* source);
  virtual HRESULT AttachToOwner(void* owner, int kind, int64_t ownerLength);
  virtual BOOL IsBuiltInFilter() const;
  virtual tQZVIDEOFILTERCACHE* GetFilterCache() const;
  virtual CPlumePlugIn* GetPlumePlugIn() const;
  // 56-79. Keyframes.
  virtual HRESULT InsertKeyframe(int64_t time);
  virtual int CopyKeyframe(int sourceIndex, int64_t time, BOOL select);
  virtual int MoveKeyframe(int64_t limit, int index, int64_t newTime, int64_t spacing);
  virtual HRESULT ScaleKeyframeTimes(double factor);
  virtual HRESULT ShiftKeyframeTimes(int64_t delta);
  virtual HRESULT TrimKeyframes(int64_t offset, int64_t start, int64_t end);
  virtual HRESULT EditKeyframesInRange(int64_t start, int64_t length, int mode, BOOL skipSelected);
  virtual HRESULT CollapseKeyframes(int64_t end);
  virtual int DeleteKeyframe(int index);
  virtual void SortKeyframes(int mode);
  virtual HRESULT GetKeyframeInfo(VideoFxKeyframeInfo* info, int index);
  virtual HRESULT SetKeyframeInfo(const VideoFxKeyframeInfo* info, int index);
  virtual int GetKeyframeCount();
  virtual int64_t GetKeyframeTime(int index);
  virtual int GetKeyframeCurve(int index);
  virtual HRESULT SetKeyframeCurve(int index, int curve);
  virtual HRESULT PersistKeyframes(tQZLIST* list, IStream* stream);
  virtual HRESULT LoadKeyframes(tQZLIST* list, IStream* stream);
  virtual int64_t InsertKeyframeRecord(int64_t time, int mode, const void* record);
  virtual HRESULT GetKeyframeRecord(void* record, int size, int index);
  virtual HRESULT FreeKeyframeRecord(void* record);
  virtual int GetKeyframeRecordSize() const;
  virtual int64_t GetLastKeyframeTime();
  virtual void SwapKeyframes(int a, int b);
  // 80-100. Parameters as scripting and the effect windows see them.
  virtual HRESULT SetParamsFromTime(int64_t time);
  virtual BOOL HasAnimatedParams();
  virtual int GetAnimatedParamCount();
  virtual HRESULT GetParamInfo(int param, int* keyCount, int* type, wchar_t* name, int nameSize, wchar_t* label,
                               int labelSize);
  // Minimum and maximum of each dimension, in pairs (at most four dimensions).
  virtual HRESULT GetParamRange(int param, double* minMax);
  virtual HRESULT GetParamDisplayRange(int param, double* minMax);
  virtual HRESULT GetParamChoiceText(int param, int choice, wchar_t* buffer, int size);
  virtual HRESULT GetParamKeyInfo(int param, int key, int64_t* time, int* interpolation);
  virtual HRESULT GetParamKeyValue(int param, int key, double* values);
  virtual HRESULT GetParamKeyTangents(int param, int key, int dimension, int64_t* inTime, double* inValue,
                                      int64_t* outTime, double* outValue);
  virtual HRESULT SetParamKeyValue(int param, int key, int64_t a, int64_t b, double c, double d);
  virtual HRESULT SetParamKeyInterpolation(int param, int key, int interpolation);
  virtual HRESULT MoveParamKey(int param, int64_t from, int64_t to);
  virtual HRESULT CopyParamKey(int param, int64_t from, int64_t to);
  virtual HRESULT SetParamKeyTangent(int param, int key, int dimension, int side, int64_t time, double value);
  virtual HRESULT DeleteParamKey(int param, int64_t time);
  virtual HRESULT ClearParamKeys(int param);
  virtual HRESULT KeyParamAtTime(int param, int64_t time);
  virtual HRESULT KeyParamByNameAtTime(const wchar_t* name, int64_t time);
  virtual HRESULT PersistParamKey(int param, int key, IStream* stream);
  virtual HRESULT LoadParamKey(int64_t time, IStream* stream);
  // 101-105. Output size, duration, cooking and uncooked renders.
  virtual HRESULT SetOutputSize(int width, int height);
  virtual HRESULT SetRenderDuration(int64_t duration, LPARAM a, LPARAM b);
  virtual HRESULT CreateCooked(CVideoPluginCookedInfo** cooked, BOOL privateCopy, int64_t time, int64_t start,
                               int64_t length, double frameRate);
  // `further` holds kVideoFxFilterWords words (null: zeros).
  virtual HRESULT ApplyFilter(const VideoFxImage& destination, const VideoFxImage& source, double position,
                              const DWORD* further);
  // `further` holds kVideoFxTransitionWords words (null: zeros).
  virtual HRESULT ApplyTransition(const VideoFxImage& destination, const VideoFxImage& from,
                                  const VideoFxImage& to, double position, const DWORD* further);

  // ---- After the table ----
  // A new instance of the same class with this one's settings (the copy a
  // chain's copy makes); null with the failure when it cannot be built.
  virtual CVideoPluginInstance* CreateCopy(HRESULT* result) const = 0;

 protected:
  CVideoPluginInstance() = default;
  // The flag word as the class keeps it; the base operations on flags go
  // through these two. A class without a word of its own answers 0.
  virtual uint32_t FlagWord() const { return 0; }
  virtual void SetFlagWord(uint32_t /*word*/) {}
};

// The exported creation entry: does nothing and answers S_OK (instances are
// made through the plug-in host's descriptors and the chains).
HRESULT CVideoPluginInstance_Create(IStream* stream, DWORD flags, CVideoEffectChain* chain, const GUID* translation,
                                    int count, const GUID* id, IUnknown* outer);

// The instance's preset at the index: its name, then LoadPreset with it; the
// first failure.
HRESULT VideoPluginInstance_ApplyPresetByIndex(CVideoPluginInstance* instance, int presetIndex);
