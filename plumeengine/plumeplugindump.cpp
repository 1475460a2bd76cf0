// The scan's dumps of a described plug-in into its own log:
// the information dump and the parameter dump (each parameter's stored
// values follow its kind line).
#include <cwchar>

#include "plumeengine/plumeclip.h"
#include "plumeengine/plumelog.h"
#include "plumeengine/plumeparamdump.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"

namespace {

constexpr wchar_t kSeparator[] = L"=========================================================================";

const wchar_t* Text(const wchar_t* text) { return text != nullptr ? text : L""; }
const wchar_t* TextOrNull(const wchar_t* text) { return text != nullptr ? text : L"NULL"; }
const wchar_t* YesNo(uint32_t flags, uint32_t bit) { return (flags & bit) != 0 ? L"YES" : L"NO"; }
size_t PlumePluginDumpTextBytes(const wchar_t* text) { return text != nullptr ? (wcslen(text) + 1) * sizeof(wchar_t) : 0; }

const wchar_t* EffectTypeWord(int32_t context) {
  switch (context) {
    case kPlumeContextCompositor: return L"Compositor ";
    case kPlumeContextGeneral: return L"General    ";
    case kPlumeContextFilter: return L"Filter     ";
    case kPlumeContextGenerator: return L"Generator  ";
    case kPlumeContextTransition: return L"Transition ";
    case kPlumeContextRetimer: return L"Retimer    ";
    case kPlumeContextPaint: return L"Paint      ";
    default: return L"Unknown    ";
  }
}

const wchar_t* const kKindWords[] = {L"PAGE",      L"GROUP",    L"PUSHBUTTON", L"BOOLEAN",   L"CHOICE",
                                     L"RGB",       L"RGBA",     L"INTEGER",    L"INTEGER2D", L"INTEGER3D",
                                     L"DOUBLE",    L"DOUBLE2D", L"DOUBLE3D",   L"STRING",    L"CUSTOM"};

}  // namespace

uint32_t CPlumePlugIn::EstimateMemory() const {
  size_t bytes = 696;
  if (presets != nullptr) bytes += 1048;
  if (plugin_log != nullptr) bytes += 1084;
  for (const wchar_t* text : {label, short_label, long_label, grouping, description, help_file}) bytes += PlumePluginDumpTextBytes(text);
  for (const PlumeClip* clip : clips) {
    bytes += 152 + PlumePluginDumpTextBytes(clip->name) + PlumePluginDumpTextBytes(clip->label) + PlumePluginDumpTextBytes(clip->short_label) +
             PlumePluginDumpTextBytes(clip->long_label);
  }
  for (const CPlumePlugInParameter* param : parameters) {
    bytes += 248 + PlumePluginDumpTextBytes(param->name) + PlumePluginDumpTextBytes(param->label) + PlumePluginDumpTextBytes(param->hint) + PlumePluginDumpTextBytes(param->parent) +
             PlumePluginDumpTextBytes(param->text_value) + PlumePluginDumpTextBytes(param->default_text);
    for (const PlumeChoiceOption& option : param->options) bytes += sizeof(option) + PlumePluginDumpTextBytes(option.text);
    if (param->children != nullptr) bytes += param->children->size() * sizeof(PlumePageChild);
  }
  return static_cast<uint32_t>(bytes);
}

void CPlumePlugIn::LogDumpPlugInInfo(CPlumeLog* log) const {
  if (log == nullptr) return;
  uint32_t major = 0;
  uint32_t minor = 0;
  GetVersion(&major, &minor);
  log->Write(kPlumeLogCallTrace, kSeparator);
  log->Write(kPlumeLogCallTrace, L"**** Dumping video plug-in Information ****");
  log->Write(kPlumeLogCallTrace, L"    pPlugin Address               = 0x%p", static_cast<const void*>(this));
  log->Write(kPlumeLogCallTrace, L"    pPlugin Memory Approx         = 0x%x", EstimateMemory());
  log->Write(kPlumeLogCallTrace, L"    EffectType                    = %s", EffectTypeWord(context));
  log->Write(kPlumeLogCallTrace, L"    UniqueID                      = '%s'", Text(GetIdentifier()));
  log->Write(kPlumeLogCallTrace, L"    Label                         = '%s'", Text(label));
  log->Write(kPlumeLogCallTrace, L"    Short Label                   = '%s'", Text(short_label));
  log->Write(kPlumeLogCallTrace, L"    Long Label                    = '%s'", Text(long_label));
  log->Write(kPlumeLogCallTrace, L"    Grouping                      = '%s'", Text(grouping));
  log->Write(kPlumeLogCallTrace, L"    Description                   = '%s'", Text(description));
  log->Write(kPlumeLogCallTrace, L"    Plugin Path                   = '%s'", Text(GetModulePath()));
  log->Write(kPlumeLogCallTrace, L"    Version                       = %d.%d", static_cast<int>(major), static_cast<int>(minor));
  const wchar_t* safety = render_thread_safety == kPlumeRenderUnsafe     ? L"Unsafe"
                          : render_thread_safety == kPlumeRenderFullySafe ? L"Fully Safe"
                                                                           : L"Instance Safe";
  log->Write(kPlumeLogCallTrace, L"    Thread Safety                 = %s", safety);
  const wchar_t* const capability_lines[] = {
      L"    Supports MultiResolution      = %d", L"    Supports Multiple Clip Depths = %d",
      L"    Supports Multiple Clip PARs   = %d", L"    Supports Tiles                = %d",
      L"    Temporal Clip Access          = %d", L"    Field Render Twice Always     = %d",
      L"    Host Frame Threading          = %d", L"    Single Instance               = %d"};
  for (int bit = 0; bit < 8; ++bit) {
    log->Write(kPlumeLogCallTrace, capability_lines[bit], (capabilities >> bit) & 1u);
  }
  const wchar_t* const depth_words[] = {L"BGRA Byte  ", L"BGRA Short ", L"BGRA Float ", L"BGRA Double",
                                        L"RGBA Byte  ", L"RGBA Short ", L"RGBA Float ", L"RGBA Double"};
  for (int bit = 0; bit < 8; ++bit) {
    if ((supported_pixel_depths >> bit) & 1u) {
      log->Write(kPlumeLogCallTrace, L"    BitDepth Available            : %s", depth_words[bit]);
    }
  }
  log->Write(kPlumeLogCallTrace, L"    pHWndInteract Address         = 0x%p", hwnd_interact_entry);
  log->Write(kPlumeLogCallTrace, kSeparator);
  log->Write(kPlumeLogCallTrace, L"**** %d Clips defined ****", static_cast<int>(clips.size()));
  int index = 0;
  for (const PlumeClip* clip : clips) {
    log->Write(kPlumeLogCallTrace, L"    Clip %d", index++);
    log->Write(kPlumeLogCallTrace, L"        Name             = '%s'", Text(clip->name));
    log->Write(kPlumeLogCallTrace, L"        Label            = '%s'", Text(clip->label));
    log->Write(kPlumeLogCallTrace, L"        Temporal Access  = %d", (clip->flags & kPlumeClipTemporalAccess) ? 1 : 0);
    log->Write(kPlumeLogCallTrace, L"        Optional         = %d", (clip->flags & kPlumeClipOptional) ? 1 : 0);
    log->Write(kPlumeLogCallTrace, L"        Is Mask          = %d", (clip->flags & kPlumeClipIsMask) ? 1 : 0);
    log->Write(kPlumeLogCallTrace, L"        Supports Tiles   = %d", (clip->flags & kPlumeClipSupportsTiles) ? 1 : 0);
    if (clip->component_mask & kPlumeComponentNone) log->Write(kPlumeLogCallTrace, L"        Supported Component : None");
    if (clip->component_mask & kPlumeComponentRGBA) log->Write(kPlumeLogCallTrace, L"        Supported Component : RGBA");
    if (clip->component_mask & kPlumeComponentAlpha) log->Write(kPlumeLogCallTrace, L"        Supported Component : Alpha");
    const wchar_t* extraction = clip->field_extraction == kPlumeExtractSingle    ? L"Single"
                                : clip->field_extraction == kPlumeExtractDoubled ? L"Double"
                                                                                 : L"Both";
    log->Write(kPlumeLogCallTrace, L"        Field Extraction = %s", extraction);
  }
}

void CPlumePlugIn::LogDumpPlugInParams(CPlumeLog* log) const {
  if (log == nullptr) return;
  log->Write(kPlumeLogCallTrace, kSeparator);
  log->Write(kPlumeLogCallTrace, L"**** Dumping video plug-in Parameters ****");
  int index = 0;
  for (const CPlumePlugInParameter* param : parameters) {
    log->Write(kPlumeLogCallTrace, L"");
    if (param == nullptr) {
      log->Write(kPlumeLogCallTrace, L"  == Plug-In Parameter is NULL ==");
      ++index;
      continue;
    }
    log->Write(kPlumeLogCallTrace, L"  == Plug-In Parameter %d ==", index++);
    log->Write(kPlumeLogCallTrace, L"    pParam Address     = 0x%p", static_cast<const void*>(param));
    log->Write(kPlumeLogCallTrace, L"    Name               = '%s'", TextOrNull(param->name));
    log->Write(kPlumeLogCallTrace, L"    Label              = '%s'", TextOrNull(param->label));
    log->Write(kPlumeLogCallTrace, L"    Hint               = '%s'", TextOrNull(param->hint));
    log->Write(kPlumeLogCallTrace, L"    Parent             = '%s'", param->parent != nullptr ? param->parent : L"***NONE***");
    log->Write(kPlumeLogCallTrace, L"    Slaved             = %s", YesNo(param->flags, 0x04));
    log->Write(kPlumeLogCallTrace, L"    Enabled            = %s", YesNo(param->flags, kPlumeParamEnabled));
    log->Write(kPlumeLogCallTrace, L"    Secret             = %s", YesNo(param->flags, kPlumeParamSecret));
    log->Write(kPlumeLogCallTrace, L"    Can Animate        = %s", YesNo(param->flags, kPlumeParamAnimates));
    log->Write(kPlumeLogCallTrace, L"    Persist            = %s", YesNo(param->flags, kPlumeParamPersistent));
    log->Write(kPlumeLogCallTrace, L"    Evaluate On Change = %s", YesNo(param->flags, kPlumeParamEvaluateOnChange));
    if (param->kind >= kPlumeParamPage && param->kind <= kPlumeParamCustom) {
      log->Write(kPlumeLogCallTrace, L"    --PLUMEPLUGIN_PARAMTYPE_%s", kKindWords[param->kind - kPlumeParamPage]);
      PlumeParamDump_Values(log, *param);
    } else {
      log->Write(kPlumeLogCallTrace, L"%hs: unknown parameter eType=%d", "CPlumePlugIn::LogDumpPlugInParams", param->kind);
    }
  }
}
