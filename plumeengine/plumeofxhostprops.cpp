/*
 * Answers a plug-in's questions about the host from constant tables, plus the label and version
 * taken from the plug-in manager. GetString, GetInt and GetDimension look a name up in the same
 * tables, so a new table row is at once readable and counted, and a name found nowhere ends in
 * kOfxStatErrValue. The label is converted once at construction while the version is read from the
 * manager on each call, so a manager that is given must outlive the set.
 */
#include "plumeengine/plumeofxhostprops.h"

#include "plumeengine/plumeheap.h"
#include "plumeengine/plumepluginmanager.h"

namespace {

const char* const kComponents[] = {kOfxImageComponentNone, kOfxImageComponentRGBA, kOfxImageComponentAlpha};
const char* const kContexts[] = {kOfxImageEffectContextGeneral,    kOfxImageEffectContextGenerator,
                                 kOfxImageEffectContextFilter,     kOfxImageEffectContextTransition,
                                 kOfxImageEffectContextRetimer,    kOfxImageEffectContextPaint};
const char* const kDepths[] = {kOfxBitDepthByte, kOfxBitDepthFloat};

struct StringList {
  const char* name;
  const char* const* values;
  int count;
};

// The counts are written by hand and must match the arrays above: GetString uses them as the index
// bound and GetDimension reports them to the plug-in.
const StringList kLists[] = {
    {kOfxImageEffectPropSupportedComponents, kComponents, 3},
    {kOfxImageEffectPropSupportedContexts, kContexts, 6},
    {kOfxImageEffectPropSupportedPixelDepths, kDepths, 2},
};

// The single-valued integer properties with their fixed answers.
struct IntFact {
  const char* name;
  int value;
};

const IntFact kInts[] = {
    {kOfxImageEffectHostPropIsBackground, 0},
    {kOfxImageEffectPropSetableFielding, 0},
    {kOfxImageEffectPropSetableFrameRate, 0},
    {kOfxImageEffectPropSupportsMultiResolution, 0},
    {kOfxImageEffectPropMultipleClipDepths, 0},
    {kOfxImageEffectPropSupportsMultipleClipPARs, 0},
    {kOfxImageEffectPropSupportsOverlays, 0},
    {kOfxImageEffectPropSupportsTiles, 0},
    // Frames of other times are read through the render's frame source.
    {kOfxImageEffectPropTemporalClipAccess, 1},
    {kOfxParamHostPropMaxPages, 0},
    {kOfxParamHostPropMaxParameters, 1000},
    {kOfxParamHostPropPageRowColumnCount, 0},
    {kOfxParamHostPropSupportsBooleanAnimation, 1},
    {kOfxParamHostPropSupportsChoiceAnimation, 1},
    {kOfxParamHostPropSupportsCustomAnimation, 0},
    {kOfxParamHostPropSupportsCustomInteract, 0},
    {kOfxParamHostPropSupportsStringAnimation, 1},
};

// Major number first, then minor, which is the index order GetInt answers in.
inline constexpr int kHostApiVersion[2] = {1, 1};

}  // namespace

CPlumePropertySetHost::CPlumePropertySetHost(CPlumePlugInManager* manager) : manager_(manager) {
  label_ = PlumeHeap_WideToAnsi(manager_ != nullptr ? manager_->HostName() : L"");
}

CPlumePropertySetHost::~CPlumePropertySetHost() { PlumeHeap_FreeAnsi(&label_); }

// The strings handed out are constants or the set's own label, so the caller must neither change
// nor free them, and the label is gone once the set is destroyed.
OfxStatus CPlumePropertySetHost::GetString(const char* name, int index, char** value) {
  if (PlumeProp_Is(name, kOfxPropType)) {
    *value = const_cast<char*>(kOfxTypeImageEffectHost);
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxPropName)) {
    *value = const_cast<char*>(kPlumeHostIdentifier);
    return kOfxStatOK;
  }
  // label_ is null if the conversion in the constructor gave nothing; the plug-in then gets an
  // empty string, not a null pointer.
  if (PlumeProp_Is(name, kOfxPropLabel)) {
    *value = const_cast<char*>(label_ != nullptr ? label_ : "");
    return kOfxStatOK;
  }
  for (const StringList& list : kLists) {
    if (PlumeProp_Is(name, list.name)) {
      // For the pixel depths, with a count of 2, index 1 gives kOfxBitDepthFloat and index 2 is
      // refused.
      if (index < 0 || index >= list.count) return kOfxStatErrValue;
      *value = const_cast<char*>(list.values[index]);
      return kOfxStatOK;
    }
  }
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetHost::GetInt(const char* name, int index, int* value) {
  // The index plays no part for these facts, so both values of the page row and column count read
  // as 0.
  for (const IntFact& fact : kInts) {
    if (PlumeProp_Is(name, fact.name)) {
      *value = fact.value;
      return kOfxStatOK;
    }
  }
  if (PlumeProp_Is(name, kOfxPropVersion)) {
    if (index == 0) *value = static_cast<int>(manager_ != nullptr ? manager_->HostVersionMajor() : 0);
    if (index == 1) *value = static_cast<int>(manager_ != nullptr ? manager_->HostVersionMinor() : 0);
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxPropAPIVersion)) {
    if (index == 0 || index == 1) *value = kHostApiVersion[index];
    return kOfxStatOK;
  }
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetHost::GetDimension(const char* name, int* count) {
  if (PlumeProp_Is(name, kOfxPropType) || PlumeProp_Is(name, kOfxPropName) || PlumeProp_Is(name, kOfxPropLabel)) {
    *count = 1;
    return kOfxStatOK;
  }
  for (const StringList& list : kLists) {
    if (PlumeProp_Is(name, list.name)) {
      *count = list.count;
      return kOfxStatOK;
    }
  }
  // This test has to come before the walk over kInts: the page row and column count is listed
  // there too, and that loop would report 1 value where there are 2.
  if (PlumeProp_Is(name, kOfxParamHostPropPageRowColumnCount) || PlumeProp_Is(name, kOfxPropVersion) ||
      PlumeProp_Is(name, kOfxPropAPIVersion)) {
    *count = 2;
    return kOfxStatOK;
  }
  for (const IntFact& fact : kInts) {
    if (PlumeProp_Is(name, fact.name)) {
      *count = 1;
      return kOfxStatOK;
    }
  }
  return kOfxStatErrValue;
}
