// CPlumePlugIn: the host-side object of one OpenFX image-effect plug-in in one
// context. A descriptor is one row of the plug-in manager's list, made by the
// scan and never rendered; an instance is made from a descriptor for an
// effect in a chain (or as a private render copy of another instance). All
// descriptors and instances of one plug-in entry share one binding.
//
// Parameters and clips are defined by the plug-in on the descriptor through
// the parameter and image-effect suites; an instance gets clones of both.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plumeengine/plumeofxapi.h"
#include "plumeengine/plumeplugincatalog.h"

class CPlumeLog;
class CPlumeModule;
struct ProgressMeterDialog;
class CPlumePlugInManager;
class CPlumePlugInOfx1_1;
class CPlumePlugInParameter;
struct PlumeClip;
class CPlumePropertySetEffectDescriptor;
class CPlumePropertySetHWndInteract;
class CPlumePresetList;
class PlumeResourceText;

// Supported-context bits, as the plug-in declares them.
enum : uint32_t {
  kPlumeSupportsGenerator = 0x01,
  kPlumeSupportsFilter = 0x02,
  kPlumeSupportsTransition = 0x04,
  kPlumeSupportsPaint = 0x08,
  kPlumeSupportsGeneral = 0x10,
  kPlumeSupportsRetimer = 0x20,
};

// Supported pixel-depth bits.
enum : uint32_t {
  kPlumeDepthByteBGR = 0x01,
  kPlumeDepthShortBGR = 0x02,
  kPlumeDepthFloatBGR = 0x04,
  kPlumeDepthDoubleBGR = 0x08,
  kPlumeDepthByte = 0x10,
  kPlumeDepthShort = 0x20,
  kPlumeDepthFloat = 0x40,
  kPlumeDepthDouble = 0x80,
};

// Bits a pixel of the two depths the host hands over: 8-bit and float RGBA.
inline constexpr int32_t kPlumeBytePixelBits = 32;
inline constexpr int32_t kPlumeFloatPixelBits = 128;

// Capability bits.
enum : uint32_t {
  kPlumeCapMultiResolution = 0x01,
  kPlumeCapMultipleClipDepths = 0x02,
  kPlumeCapMultipleClipPARs = 0x04,
  kPlumeCapTiles = 0x08,
  kPlumeCapTemporalClipAccess = 0x10,
  kPlumeCapFieldRenderTwiceAlways = 0x20,
  kPlumeCapHostFrameThreading = 0x40,
  kPlumeCapSingleInstance = 0x80,
  // Set by the clip preferences action.
  kPlumeCapFrameVarying = 0x100,
  kPlumeCapContinuousSamples = 0x200,
  // What a new descriptor starts with: multi-resolution, tiles, field render twice always.
  kPlumeCapDefaults = kPlumeCapMultiResolution | kPlumeCapTiles | kPlumeCapFieldRenderTwiceAlways,
};

enum PlumeThreadSafety : int32_t {
  kPlumeRenderUnsafe = 0,
  kPlumeRenderInstanceSafe = 1,
  kPlumeRenderFullySafe = 2,
};

// Scan state bits.
enum : uint32_t {
  kPlumeScanOlderVersion = 0x2,
  kPlumeScanFromCache = 0x4,
};

inline constexpr int kPlumeMaxUpliftGuids = 10;

// The name of a context in log file names and log lines ("UNKNOWN" for other values).
const wchar_t* PlumeContext_Name(int32_t context);

// Steps over a state block: reads its body size and seeks past the count and the body.
HRESULT PlumeState_Skip(IStream* stream);

class CPlumePlugIn {
 public:
  // Makes a descriptor of entry `index` of the module. With a binding the
  // descriptor shares it; otherwise a new binding is made and, when the module
  // is loaded, the entry is loaded and described. *hr gets S_OK, 1 (S_FALSE)
  // for an incompatible entry, or the failure; the object exists in every case.
  CPlumePlugIn(CPlumeModule* module, int index, CPlumePlugInOfx1_1* binding, CPlumePlugInManager* manager,
               PlumeContext context, CPlumeLog* scan_log, HRESULT* hr);
  ~CPlumePlugIn();
  CPlumePlugIn(const CPlumePlugIn&) = delete;
  CPlumePlugIn& operator=(const CPlumePlugIn&) = delete;

  // Copies the context-independent description of a multi-context
  // descriptor, then describes this object in its own context.
  HRESULT CopyDescriptorFrom(const CPlumePlugIn* multi);
  HRESULT DescribeInContext();

  // An instance of a descriptor (render copy false); *hr carries the first failure.
  static CPlumePlugIn* CreateInstance(CPlumePlugIn* source, HRESULT* hr, bool render_copy);

  bool IsDescriptor() const { return descriptor == nullptr; }
  const wchar_t* GetIdentifier() const;
  const wchar_t* GetName() const { return label; }
  const wchar_t* GetGrouping() const { return grouping; }
  const wchar_t* GetDescription() const { return description; }
  const wchar_t* GetHelpFile() const { return help_file; }
  const wchar_t* GetModulePath() const;
  bool IsFromModule(HMODULE handle) const;
  void GetVersion(uint32_t* major, uint32_t* minor) const;
  HRESULT GetResourceFolder(wchar_t* buffer, int size) const;
  void SetLabel(const wchar_t* text);
  void SetGrouping(const wchar_t* text);
  void SetDescription(const wchar_t* text);
  bool HasUpliftGuid(REFGUID guid) const;
  // A descriptor listed from the cache file: loads its module (once) and
  // entry and describes it in its context.
  HRESULT LoadCached();
  // Reads the module's resource files once and applies them to this descriptor.
  void ApplyResourceTexts();

  // Parameters, in definition order; exact name comparison.
  CPlumePlugInParameter* FindParameter(const wchar_t* name) const;
  // The scan's dumps into a log and the approximate bytes the object holds.
  void LogDumpPlugInInfo(CPlumeLog* log) const;
  void LogDumpPlugInParams(CPlumeLog* log) const;
  uint32_t EstimateMemory() const;
  // Presets, each after a rescan of the folders: save over a
  // user preset of that name or add one; load (then the all-changed
  // notification); delete a user preset; the number of presets.
  CPlumePresetList* PresetList() const;
  HRESULT SavePreset(const wchar_t* name);
  HRESULT LoadPreset(const wchar_t* name);
  HRESULT DeletePreset(const wchar_t* name);
  int GetPresetCount();
  void RemoveParameter(CPlumePlugInParameter* param);
  int ParameterCount() const { return static_cast<int>(parameters.size()); }
  CPlumePlugInParameter* ParameterAt(int index) const { return parameters[static_cast<size_t>(index)]; }
  // Clips, in definition order; exact name comparison.
  PlumeClip* FindClip(const wchar_t* name) const;
  // A compositor's picture beneath (background) or the layer laid on it
  // (foreground): the clip of that name, or for a general plug-in taken as a
  // compositor its first and second input clips. Null when there is none.
  PlumeClip* CompositorClip(bool foreground) const;
  // A general plug-in with two input clips and no other clip it must be
  // given (two mandatory inputs at most, the Output aside) is a compositor:
  // its context becomes kPlumeContextCompositor. True when it converted.
  bool ConvertGeneralToCompositor();
  // The state block: every persistent parameter's record, framed by its
  // byte count and name, behind a count of records.
  HRESULT WriteState(IStream* stream) const;
  HRESULT ReadState(IStream* stream);
  uint32_t StateSize() const;
  // Sets every animated parameter's static value to its value at the time
  // (100-ns units); the number of parameters set.
  int ApplyAnimationAt(int64_t time);
  // Transitions get a secret double "Transition", retimers "SourceTime".
  HRESULT EnsureHiddenTimeParameter();
  // Destroys the parameters (last first) and the clips.
  void FreeParametersAndClips();
  // Clones the source's parameters (values and keys unless reset) and clips into this object.
  HRESULT CopyParametersAndClips(const CPlumePlugIn* source, bool reset_values);

  // The plug-in's own parameter window, made, placed, shown and disposed of
  // through its window interact entry (plumeengine/plumeinteract.cpp); each
  // E_FAIL when the plug-in offers no such entry.
  HRESULT CreateInteractWindow(HWND parent, SIZE* min_size, SIZE* preferred_size);
  HRESULT MoveInteractWindow(const RECT& rect);
  HRESULT ShowInteractWindow();
  HRESULT DisposeInteractWindow();

  // Fields, in the order of the object's record.
  int32_t compatible = 0;
  int32_t context = kPlumeContextMultiple;
  int32_t render_copy = 0;
  int32_t context_count = 0;
  CPlumePropertySetEffectDescriptor* property_set = nullptr;
  int32_t render_thread_safety = kPlumeRenderFullySafe;
  int32_t input_clip_count = 0;
  uint32_t supported_contexts = 0;
  uint32_t supported_pixel_depths = 0;
  uint32_t capabilities = 0;
  int32_t property_logging = 0;
  void* overlay_interact_entry = nullptr;
  void* instance_data = nullptr;
  void* hwnd_interact_entry = nullptr;
  uint32_t scan_state = 0;
  wchar_t* label = nullptr;
  wchar_t* short_label = nullptr;
  wchar_t* long_label = nullptr;
  wchar_t* grouping = nullptr;
  wchar_t* description = nullptr;
  wchar_t* help_file = nullptr;
  int32_t help_context_id = 0;
  int64_t current_time = 0;
  int64_t duration = 0;
  double frame_rate = 0.0;
  int32_t user_interface_open = 0;
  // The progress dialog the plug-in's progress suite shows, from its start
  // to its end (owned; closed with the object too).
  ProgressMeterDialog* progress_dialog = nullptr;
  // The stereoscopic view the render action is rendering (0 the first or only one).
  int32_t rendering_view = 0;
  // The render engine's frame set of the render running (an IQzFrameSetRead,
  // not referenced): set by the cooked state for one render call and cleared
  // after it; the clips read frames of other times through it.
  IUnknown* frame_source = nullptr;
  // The clip-preferences action's last answers for the Output clip: the field
  // order its images get (a kPlumeImageField code; -1: the frame's own) and
  // its premultiplication (one of the standard's constant texts; null: premultiplied).
  int32_t preferred_field_order = -1;
  const char* preferred_premultiplication = nullptr;
  // The pixel depth the last answer asked the clips' images in (bits a
  // pixel: 32 bytes, 128 floats; 0 none asked, or none the plug-in takes).
  int32_t preferred_depth_bits = 0;
  CPlumePlugInOfx1_1* binding = nullptr;
  CPlumePlugIn* descriptor = nullptr;
  std::vector<CPlumePlugIn*> instances;
  CPlumePlugInManager* manager = nullptr;
  GUID uplift_guids[kPlumeMaxUpliftGuids] = {};
  int32_t uplift_count = 0;
  CPlumeLog* scan_log = nullptr;
  CPlumeLog* plugin_log = nullptr;
  std::vector<CPlumePlugInParameter*> parameters;
  std::vector<PlumeClip*> clips;
  // The module's resource texts (not owned) and the plug-in window's interact set (owned).
  PlumeResourceText* resources = nullptr;
  CPlumePropertySetHWndInteract* interact_set = nullptr;
  // A descriptor's presets (owned; made when it is described); instances use their descriptor's.
  CPlumePresetList* presets = nullptr;
  // Opens and closes an undo step around the plug-in's edits (the owning instance sets it).
  void (*edit_hook)(void* context, bool begin) = nullptr;
  void* edit_context = nullptr;

 private:
  CPlumePlugIn() = default;
  bool instance_created_ = false;
  void FindHelpFile();
  void ReleaseBinding();
};
