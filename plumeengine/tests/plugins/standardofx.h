// The published OpenFX 1.1 C interface as a third-party plug-in sees it,
// declared here for the probe plug-in on its own, from the standard's text:
// the handles, the host and plug-in records, the property and image-effect
// suites in the standard's slot order, the status codes and the names of
// the actions and properties the probe uses. Nothing here comes from the
// host's own declarations, so that a host that reads the standard another
// way than a plug-in does shows up in the probe's reports.
#pragma once

extern "C" {

// A plain int, so a code with no constant below still passes through unchanged. Success is zero,
// so test a status against kOK and not for truth.
typedef int OfxStatus;
// Counted in frames and held as a double, so a moment between two frames, such as 12.5, can be
// asked for.
typedef double OfxTime;
// The structs behind the handles are left undefined, so the plug-in can hold and pass a handle but
// cannot look inside it. Each handle has its own struct tag, so passing a clip where a property
// set is wanted fails to compile.
typedef struct OfxPropertySetStruct* OfxPropertySetHandle;
typedef struct OfxImageEffectStruct* OfxImageEffectHandle;
typedef struct OfxImageClipStruct* OfxImageClipHandle;
typedef struct OfxParamSetStruct* OfxParamSetHandle;
typedef struct OfxImageMemoryStruct* OfxImageMemoryHandle;

// Two corners, not a corner and a size: {-10, 0, 90, 50} is 100 wide and 50 high. The struct
// crosses the module boundary by pointer, so the order and type of its fields are part of the
// binary interface.
typedef struct OfxRectD {
  double x1, y1, x2, y2;
} OfxRectD;

typedef struct OfxHost {
  OfxPropertySetHandle host;
  // The result is untyped: the caller casts it to the struct that matches both the name and the
  // version asked for. A host without that suite answers null, so check the pointer before calling
  // through it.
  const void* (*fetchSuite)(OfxPropertySetHandle host, const char* suiteName, int suiteVersion);
} OfxHost;

// A function type, not a pointer type, which is why mainEntry below is declared with a star. What
// handle points to depends on the action, hence the const void* that the plug-in has to cast.
typedef OfxStatus(OfxPluginEntryPoint)(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                                       OfxPropertySetHandle outArgs);

// The host reads this record straight from the plug-in's memory. It holds pointers to its strings,
// not copies, so both the record and the strings have to live as long as the module is in use.
typedef struct OfxPlugin {
  const char* pluginApi;
  // Version of the plug-in interface, not of the plug-in; the plug-in's own version is the major
  // and minor pair below.
  int apiVersion;
  const char* pluginIdentifier;
  unsigned int pluginVersionMajor;
  unsigned int pluginVersionMinor;
  // Called before mainEntry gets its first action, so that the load action can already fetch
  // suites from the stored host.
  void (*setHost)(OfxHost* host);
  OfxPluginEntryPoint* mainEntry;
} OfxPlugin;

// A call through this table compiles to a fixed offset, so the order of the entries is the
// interface. propGetInt, the twelfth entry, sits at byte 88 with 8-byte pointers; one entry added
// or moved before it would make every later call reach a different function without any compile
// error.
typedef struct OfxPropertySuiteV1 {
  OfxStatus (*propSetPointer)(OfxPropertySetHandle properties, const char* property, int index, void* value);
  OfxStatus (*propSetString)(OfxPropertySetHandle properties, const char* property, int index, const char* value);
  OfxStatus (*propSetDouble)(OfxPropertySetHandle properties, const char* property, int index, double value);
  OfxStatus (*propSetInt)(OfxPropertySetHandle properties, const char* property, int index, int value);
  // The N forms move count values in one call, starting at index 0, where the forms above address
  // one value by its zero-based index.
  OfxStatus (*propSetPointerN)(OfxPropertySetHandle properties, const char* property, int count, void* const* value);
  OfxStatus (*propSetStringN)(OfxPropertySetHandle properties, const char* property, int count,
                              const char* const* value);
  OfxStatus (*propSetDoubleN)(OfxPropertySetHandle properties, const char* property, int count, const double* value);
  OfxStatus (*propSetIntN)(OfxPropertySetHandle properties, const char* property, int count, const int* value);
  OfxStatus (*propGetPointer)(OfxPropertySetHandle properties, const char* property, int index, void** value);
  // The text handed back belongs to the host: the plug-in must not free it and should copy what it
  // wants to keep.
  OfxStatus (*propGetString)(OfxPropertySetHandle properties, const char* property, int index, char** value);
  OfxStatus (*propGetDouble)(OfxPropertySetHandle properties, const char* property, int index, double* value);
  OfxStatus (*propGetInt)(OfxPropertySetHandle properties, const char* property, int index, int* value);
  // The caller provides the array, which needs room for count elements.
  OfxStatus (*propGetPointerN)(OfxPropertySetHandle properties, const char* property, int count, void** value);
  OfxStatus (*propGetStringN)(OfxPropertySetHandle properties, const char* property, int count, char** value);
  OfxStatus (*propGetDoubleN)(OfxPropertySetHandle properties, const char* property, int count, double* value);
  OfxStatus (*propGetIntN)(OfxPropertySetHandle properties, const char* property, int count, int* value);
  OfxStatus (*propReset)(OfxPropertySetHandle properties, const char* property);
  // Tells how many values a property holds, which gives the upper bound for the index of the
  // single-value calls.
  OfxStatus (*propGetDimension)(OfxPropertySetHandle properties, const char* property, int* count);
} OfxPropertySuiteV1;

// The slot rule of the property suite holds here too: the entries must keep their places even
// where the probe does not call them.
typedef struct OfxImageEffectSuiteV1 {
  OfxStatus (*getPropertySet)(OfxImageEffectHandle imageEffect, OfxPropertySetHandle* propHandle);
  OfxStatus (*getParamSet)(OfxImageEffectHandle imageEffect, OfxParamSetHandle* paramSet);
  // Declares a clip while the plug-in describes itself in a context; clipGetHandle below then
  // finds that clip by the same name on an instance.
  OfxStatus (*clipDefine)(OfxImageEffectHandle imageEffect, const char* name, OfxPropertySetHandle* propertySet);
  OfxStatus (*clipGetHandle)(OfxImageEffectHandle imageEffect, const char* name, OfxImageClipHandle* clip,
                             OfxPropertySetHandle* propertySet);
  OfxStatus (*clipGetPropertySet)(OfxImageClipHandle clip, OfxPropertySetHandle* propHandle);
  // An image arrives as a property set, and its pixels, bounds and row length are read through the
  // property suite. Each image obtained has to be given back with clipReleaseImage. A null region
  // leaves the choice of area to the host.
  OfxStatus (*clipGetImage)(OfxImageClipHandle clip, OfxTime time, const OfxRectD* region,
                            OfxPropertySetHandle* imageHandle);
  OfxStatus (*clipReleaseImage)(OfxPropertySetHandle imageHandle);
  OfxStatus (*clipGetRegionOfDefinition)(OfxImageClipHandle clip, OfxTime time, OfxRectD* bounds);
  // Returns a flag and not a status: nonzero means that rendering should stop, so comparing it
  // with kOK would ask the opposite question.
  int (*abort)(OfxImageEffectHandle imageEffect);
  // The handle is not an address. Memory is allocated, locked to get a pointer, unlocked and then
  // freed, and the pointer holds only while the lock does.
  OfxStatus (*imageMemoryAlloc)(OfxImageEffectHandle instanceHandle, size_t nBytes, OfxImageMemoryHandle* memHandle);
  OfxStatus (*imageMemoryFree)(OfxImageMemoryHandle memHandle);
  OfxStatus (*imageMemoryLock)(OfxImageMemoryHandle memHandle, void** returnedPtr);
  OfxStatus (*imageMemoryUnlock)(OfxImageMemoryHandle memHandle);
} OfxImageEffectSuiteV1;

// Of the parameter suite only its first entry: the probe defines parameters and reads none.
typedef struct OfxParameterSuiteV1 {
  // A shortened table works because this entry comes first and the host's table is only reached by
  // pointer. Further entries would have to follow in the standard's order, without gaps.
  OfxStatus (*paramDefine)(OfxParamSetHandle paramSet, const char* paramType, const char* name,
                           OfxPropertySetHandle* propertySet);
} OfxParameterSuiteV1;

// The host's own suite of one view of a stereoscopic clip image.
typedef struct OfxTavroStereoscopicImageEffectSuiteV1 {
  // Takes the arguments of clipGetImage with the view put between time and region, and gives back
  // an image property set in the same way. The suite has no release entry of its own.
  OfxStatus (*clipGetStereoscopicImage)(OfxImageClipHandle clip, OfxTime time, int view, const OfxRectD* region,
                                        OfxPropertySetHandle* imageHandle);
} OfxTavroStereoscopicImageEffectSuiteV1;

}  // extern "C"

namespace standardofx {

// Status codes.
constexpr OfxStatus kOK = 0;
constexpr OfxStatus kFailed = 1;
constexpr OfxStatus kErrMissingHostFeature = 4;
// Not an error: it says that the plug-in leaves the action to the host's default handling. A bare
// test for a status other than kOK would take this 14 for a failure.
constexpr OfxStatus kReplyDefault = 14;

// Suites, actions, contexts.
constexpr char kImageEffectPluginApi[] = "OfxImageEffectPluginAPI";
// The suite names carry no version; it goes to fetchSuite as a separate number, 1 for the V1
// structs above.
constexpr char kPropertySuite[] = "OfxPropertySuite";
constexpr char kImageEffectSuite[] = "OfxImageEffectSuite";
constexpr char kParameterSuite[] = "OfxParameterSuite";
constexpr char kStereoscopicImageEffectSuite[] = "OfxTavroStereoscopicImageEffectSuite";
// Host and plug-in each have their own copy of these strings, so actions and property names must
// be compared by content, never by address.
constexpr char kActionLoad[] = "OfxActionLoad";
constexpr char kActionUnload[] = "OfxActionUnload";
constexpr char kActionDescribe[] = "OfxActionDescribe";
constexpr char kActionCreateInstance[] = "OfxActionCreateInstance";
constexpr char kActionDestroyInstance[] = "OfxActionDestroyInstance";
constexpr char kActionDescribeInContext[] = "OfxImageEffectActionDescribeInContext";
constexpr char kActionGetClipPreferences[] = "OfxImageEffectActionGetClipPreferences";
constexpr char kActionGetRegionOfDefinition[] = "OfxImageEffectActionGetRegionOfDefinition";
constexpr char kActionGetRegionsOfInterest[] = "OfxImageEffectActionGetRegionsOfInterest";
constexpr char kActionIsIdentity[] = "OfxImageEffectActionIsIdentity";
constexpr char kActionRender[] = "OfxImageEffectActionRender";
constexpr char kActionBeginSequenceRender[] = "OfxImageEffectActionBeginSequenceRender";
constexpr char kContextFilter[] = "OfxImageEffectContextFilter";
constexpr char kSourceClip[] = "Source";
constexpr char kOutputClip[] = "Output";

// Properties.
constexpr char kPropLabel[] = "OfxPropLabel";
constexpr char kPropVersion[] = "OfxPropVersion";
constexpr char kPropTime[] = "OfxPropTime";
constexpr char kPropName[] = "OfxPropName";
constexpr char kPropFrameStep[] = "OfxImageEffectPropFrameStep";
constexpr char kPropPluginDescription[] = "OfxPropPluginDescription";
constexpr char kPropSupportedContexts[] = "OfxImageEffectPropSupportedContexts";
constexpr char kPropSupportedPixelDepths[] = "OfxImageEffectPropSupportedPixelDepths";
constexpr char kPropSupportedComponents[] = "OfxImageEffectPropSupportedComponents";
constexpr char kPropTemporalClipAccess[] = "OfxImageEffectPropTemporalClipAccess";
constexpr char kPropProjectSize[] = "OfxImageEffectPropProjectSize";
constexpr char kPropProjectExtent[] = "OfxImageEffectPropProjectExtent";
constexpr char kPropProjectOffset[] = "OfxImageEffectPropProjectOffset";
constexpr char kPropEffectDuration[] = "OfxImageEffectInstancePropEffectDuration";
constexpr char kPropIsInteractive[] = "OfxPropIsInteractive";
constexpr char kPropProjectPixelAspectRatio[] = "OfxImageEffectPropProjectPixelAspectRatio";
constexpr char kPropFrameRate[] = "OfxImageEffectPropFrameRate";
// Four integers in pixels, x1, y1, x2, y2, with the upper edges excluded, whereas the region of
// definition is given in doubles.
constexpr char kPropRenderWindow[] = "OfxImageEffectPropRenderWindow";
constexpr char kPropFieldToRender[] = "OfxImageEffectPropFieldToRender";
constexpr char kPropRegionOfDefinition[] = "OfxImageEffectPropRegionOfDefinition";
constexpr char kPropRegionOfInterest[] = "OfxImageEffectPropRegionOfInterest";
constexpr char kPropPixelDepth[] = "OfxImageEffectPropPixelDepth";
constexpr char kPropComponents[] = "OfxImageEffectPropComponents";
constexpr char kPropPreMultiplication[] = "OfxImageEffectPropPreMultiplication";
constexpr char kClipPropFieldOrder[] = "OfxImageClipPropFieldOrder";
constexpr char kClipPropFieldExtraction[] = "OfxImageClipPropFieldExtraction";
// Only the start of a name: the clip's name is appended, so the property for kSourceClip is
// "OfxImageClipPropRoI_Source". The depth prefix below works the same way.
constexpr char kClipPropRoIPrefix[] = "OfxImageClipPropRoI_";
constexpr char kClipPropDepthPrefix[] = "OfxImageClipPropDepth_";
constexpr char kImagePropData[] = "OfxImagePropData";
constexpr char kImagePropBounds[] = "OfxImagePropBounds";
// The step in bytes from one row to the next. It can be larger than the width times the pixel
// size, and negative, so rows must be reached through it and not through the width.
constexpr char kImagePropRowBytes[] = "OfxImagePropRowBytes";
constexpr char kImagePropField[] = "OfxImagePropField";
constexpr char kImagePropUniqueIdentifier[] = "OfxImagePropUniqueIdentifier";
constexpr char kImagePropPixelAspectRatio[] = "OfxImagePropPixelAspectRatio";
constexpr char kPropRenderScale[] = "OfxImageEffectPropRenderScale";
constexpr char kClipPropUnmappedPixelDepth[] = "OfxImageClipPropUnmappedPixelDepth";
constexpr char kClipPropUnmappedComponents[] = "OfxImageClipPropUnmappedComponents";
constexpr char kClipPropConnected[] = "OfxImageClipPropConnected";

// Parameters.
constexpr char kParamTypeDouble[] = "OfxParamTypeDouble";
constexpr char kParamTypeChoice[] = "OfxParamTypeChoice";
constexpr char kParamTypeString[] = "OfxParamTypeString";
constexpr char kParamPropDefault[] = "OfxParamPropDefault";
constexpr char kParamPropMin[] = "OfxParamPropMin";
constexpr char kParamPropMax[] = "OfxParamPropMax";
constexpr char kParamPropDoubleType[] = "OfxParamPropDoubleType";
// Holds one string per index, and the index is the parameter's value, so changing the order of the
// options changes what a stored value means.
constexpr char kParamPropChoiceOption[] = "OfxParamPropChoiceOption";
constexpr char kParamPropStringMode[] = "OfxParamPropStringMode";
constexpr char kParamDoubleTypeAngle[] = "OfxParamDoubleTypeAngle";
constexpr char kParamStringIsFilePath[] = "OfxParamStringIsFilePath";

// Values.
constexpr char kBitDepthByte[] = "OfxBitDepthByte";
constexpr char kBitDepthFloat[] = "OfxBitDepthFloat";
constexpr char kComponentRGBA[] = "OfxImageComponentRGBA";
constexpr char kImageUnPreMultiplied[] = "OfxImageAlphaUnPremultiplied";
// A value for kPropRenderThreadSafety, the property named below.
constexpr char kRenderFullySafe[] = "OfxImageEffectRenderFullySafe";
constexpr char kPropRenderThreadSafety[] = "OfxImageEffectPluginRenderThreadSafety";

}  // namespace standardofx
