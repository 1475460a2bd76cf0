// Test OpenFX filter written only against the published interface
// (standardofx.h): it reports what its host hands it and renders an effect
// that tells red from blue. Reports go into the environment variable
// TAVRO_TEST_OFX_PROBE as "key=value;" entries, appended in the order they
// happen (a later entry of a key is the later event); "seq" entries name the
// actions in order.
//
// The effect, in the standard's R,G,B,A order: red stays, green becomes half
// the red, blue becomes 0, alpha stays; at 8 bits green is red / 2 rounded
// down. Only the render window is written.
//
// Each instance made reports the statuses of clip look-ups by a name of
// another case and by an empty name ("create.lookup") and how image memory
// locks ("create.memory").
//
// TAVRO_TEST_OFX_PROBE_ROD, when set to "x1 y1 x2 y2", is the region of
// definition the probe answers; otherwise it lets the host take its default.
// TAVRO_TEST_OFX_PROBE_FILE, when set, names a file the reports are also
// appended to, for a host in another process.
// TAVRO_TEST_OFX_PROBE_FIELDS, when set, is the field extraction both clips
// ask for ("OfxFieldSingle", "OfxFieldDoubled"); the reports then say which
// rows each image has and whether its rows come in equal pairs.
// TAVRO_TEST_OFX_PROBE_DEPTH, when set, is the one pixel depth the probe
// declares ("OfxBitDepthByte" or "OfxBitDepthFloat");
// TAVRO_TEST_OFX_PROBE_PREFER_DEPTH the depth its clip preferences ask for,
// TAVRO_TEST_OFX_PROBE_PREMULTIPLICATION the premultiplication they declare
// for its output (unpremultiplied when not set).
// TAVRO_TEST_OFX_PROBE_SAFETY, when set, is the render thread safety the
// probe declares (fully safe when not set); each render then lasts a while,
// so that renders a host runs at once meet, and one that starts while
// another is running reports "render.overlap=1"; each reports the name
// (the thread description) of the thread it runs on as "render.thread=name".
// TAVRO_TEST_OFX_PROBE_PARAMS, when set, makes the probe define three
// parameters in its context: "angle" (a double of the angle type, default
// 45, from -360 to 360), "mode" (a choice of "Soft" and "Hard", default 1)
// and "picture" (a file path string, default "C:\\probe.png").
// TAVRO_TEST_OFX_PROBE_IDENTITY, when set, makes every frame an identity of
// the source clip (reported as "seq=identity" with the field asked for).
// Each render reports what the instance's property set holds of the project
// then: "render.project" (size / offset / extent), "render.aspect",
// "render.rate", "render.duration" (in frames) and "render.interactive";
// and of its source clip and images "source.clip", "source.image" and
// "images.distinct" (1 when the source and output images have identifiers
// of their own).
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "plumeengine/tests/plugins/standardofx.h"

#define PROBE_EXPORT extern "C" __declspec(dllexport)

namespace {

using namespace standardofx;

OfxHost* g_host = nullptr;
const OfxPropertySuiteV1* g_props = nullptr;
const OfxImageEffectSuiteV1* g_effects = nullptr;
const OfxTavroStereoscopicImageEffectSuiteV1* g_stereo = nullptr;
const OfxParameterSuiteV1* g_params = nullptr;

constexpr wchar_t kReportVariable[] = L"TAVRO_TEST_OFX_PROBE";
constexpr wchar_t kRodVariable[] = L"TAVRO_TEST_OFX_PROBE_ROD";
constexpr wchar_t kReportFileVariable[] = L"TAVRO_TEST_OFX_PROBE_FILE";
constexpr wchar_t kFieldsVariable[] = L"TAVRO_TEST_OFX_PROBE_FIELDS";
constexpr wchar_t kDepthVariable[] = L"TAVRO_TEST_OFX_PROBE_DEPTH";
constexpr wchar_t kPreferDepthVariable[] = L"TAVRO_TEST_OFX_PROBE_PREFER_DEPTH";
constexpr wchar_t kPremultiplicationVariable[] = L"TAVRO_TEST_OFX_PROBE_PREMULTIPLICATION";
constexpr wchar_t kSafetyVariable[] = L"TAVRO_TEST_OFX_PROBE_SAFETY";
constexpr wchar_t kParamsVariable[] = L"TAVRO_TEST_OFX_PROBE_PARAMS";
constexpr wchar_t kIdentityVariable[] = L"TAVRO_TEST_OFX_PROBE_IDENTITY";
// How long a render lasts when the safety is set: far longer than a frame's
// hand-over, so that frames a host renders on several threads overlap.
constexpr DWORD kHeldRenderMs = 40;

std::atomic<int> g_rendering{0};  // renders in progress in this module

void Report(const std::string& key, const std::string& value) {
  // Render threads may report at once: each call reads into a buffer of its own.
  std::wstring old(32768, L'\0');
  const DWORD length = GetEnvironmentVariableW(kReportVariable, &old[0], 32768);
  std::wstring text(old.c_str(), length < 32768 ? length : 0);
  const std::string entry = key + "=" + value + ";";
  for (char c : entry) text += static_cast<wchar_t>(static_cast<unsigned char>(c));
  SetEnvironmentVariableW(kReportVariable, text.c_str());
  // A host in another process: the reports also go to the file named here.
  wchar_t file[MAX_PATH] = {};
  if (GetEnvironmentVariableW(kReportFileVariable, file, MAX_PATH) > 0) {
    HANDLE out = CreateFileW(file, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (out != INVALID_HANDLE_VALUE) {
      DWORD put = 0;
      WriteFile(out, entry.data(), static_cast<DWORD>(entry.size()), &put, nullptr);
      CloseHandle(out);
    }
  }
}

std::string Number(double value) {
  char text[64];
  snprintf(text, sizeof(text), "%g", value);
  return text;
}

std::string Text(OfxPropertySetHandle set, const char* name) {
  char* value = nullptr;
  const OfxStatus status = g_props->propGetString(set, name, 0, &value);
  if (status != kOK) return "status " + std::to_string(status);
  return value != nullptr ? value : "(null)";
}

std::string Doubles(OfxPropertySetHandle set, const char* name, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    double value = 0.0;
    const OfxStatus status = g_props->propGetDouble(set, name, i, &value);
    if (status != kOK) return "status " + std::to_string(status);
    out += (i ? " " : "") + Number(value);
  }
  return out;
}

std::string Ints(OfxPropertySetHandle set, const char* name, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    int value = 0;
    const OfxStatus status = g_props->propGetInt(set, name, i, &value);
    if (status != kOK) return "status " + std::to_string(status);
    out += (i ? " " : "") + std::to_string(value);
  }
  return out;
}

OfxPropertySetHandle EffectProps(const void* handle) {
  OfxPropertySetHandle props = nullptr;
  g_effects->getPropertySet(static_cast<OfxImageEffectHandle>(const_cast<void*>(handle)), &props);
  return props;
}

OfxImageClipHandle Clip(const void* handle, const char* name, OfxPropertySetHandle* props) {
  OfxImageClipHandle clip = nullptr;
  g_effects->clipGetHandle(static_cast<OfxImageEffectHandle>(const_cast<void*>(handle)), name, &clip, props);
  return clip;
}

void SetHost(OfxHost* host) {
  g_host = host;
  g_props = static_cast<const OfxPropertySuiteV1*>(host->fetchSuite(host->host, kPropertySuite, 1));
  g_effects = static_cast<const OfxImageEffectSuiteV1*>(host->fetchSuite(host->host, kImageEffectSuite, 1));
  g_params = static_cast<const OfxParameterSuiteV1*>(host->fetchSuite(host->host, kParameterSuite, 1));
  g_stereo = static_cast<const OfxTavroStereoscopicImageEffectSuiteV1*>(
      host->fetchSuite(host->host, kStereoscopicImageEffectSuite, 1));
}

OfxStatus Describe(const void* handle) {
  OfxPropertySetHandle props = EffectProps(handle);
  // Both depths, or only the one TAVRO_TEST_OFX_PROBE_DEPTH names.
  const char* depths[] = {kBitDepthByte, kBitDepthFloat};
  int depth_count = 2;
  wchar_t only[32] = {};
  if (GetEnvironmentVariableW(kDepthVariable, only, 32) > 0) {
    depths[0] = wcscmp(only, L"OfxBitDepthFloat") == 0 ? kBitDepthFloat : kBitDepthByte;
    depth_count = 1;
  }
  OfxStatus status = g_props->propSetString(props, kPropLabel, 0, "Probe");
  if (status == kOK) status = g_props->propSetString(props, kPropSupportedContexts, 0, kContextFilter);
  if (status == kOK) status = g_props->propSetStringN(props, kPropSupportedPixelDepths, depth_count, depths);
  // The safety TAVRO_TEST_OFX_PROBE_SAFETY names, else fully safe.
  wchar_t wide_safety[64] = {};
  std::string safety = kRenderFullySafe;
  if (GetEnvironmentVariableW(kSafetyVariable, wide_safety, 64) > 0) {
    safety.clear();
    for (const wchar_t* c = wide_safety; *c; ++c) safety += static_cast<char>(*c);
  }
  if (status == kOK) status = g_props->propSetString(props, kPropRenderThreadSafety, 0, safety.c_str());
  if (status == kOK) status = g_props->propSetString(props, kPropPluginDescription, 0, "Reports what its host hands it");
  return status;
}

OfxStatus DefineParams(const void* handle) {
  if (g_params == nullptr) return kErrMissingHostFeature;
  OfxParamSetHandle set = nullptr;
  g_effects->getParamSet(static_cast<OfxImageEffectHandle>(const_cast<void*>(handle)), &set);
  OfxPropertySetHandle props = nullptr;
  OfxStatus status = g_params->paramDefine(set, kParamTypeDouble, "angle", &props);
  if (status == kOK) status = g_props->propSetString(props, kParamPropDoubleType, 0, kParamDoubleTypeAngle);
  if (status == kOK) status = g_props->propSetDouble(props, kParamPropDefault, 0, 45.0);
  if (status == kOK) status = g_props->propSetDouble(props, kParamPropMin, 0, -360.0);
  if (status == kOK) status = g_props->propSetDouble(props, kParamPropMax, 0, 360.0);
  if (status == kOK) status = g_params->paramDefine(set, kParamTypeChoice, "mode", &props);
  if (status == kOK) status = g_props->propSetString(props, kParamPropChoiceOption, 0, "Soft");
  if (status == kOK) status = g_props->propSetString(props, kParamPropChoiceOption, 1, "Hard");
  if (status == kOK) status = g_props->propSetInt(props, kParamPropDefault, 0, 1);
  if (status == kOK) status = g_params->paramDefine(set, kParamTypeString, "picture", &props);
  if (status == kOK) status = g_props->propSetString(props, kParamPropStringMode, 0, kParamStringIsFilePath);
  if (status == kOK) status = g_props->propSetString(props, kParamPropDefault, 0, "C:\\probe.png");
  return status;
}

OfxStatus DescribeInContext(const void* handle) {
  wchar_t wide[32] = {};
  std::string extraction;
  if (GetEnvironmentVariableW(kFieldsVariable, wide, 32) > 0) {
    for (const wchar_t* c = wide; *c; ++c) extraction += static_cast<char>(*c);
  }
  for (const char* name : {kSourceClip, kOutputClip}) {
    OfxPropertySetHandle clip = nullptr;
    OfxStatus status = g_effects->clipDefine(static_cast<OfxImageEffectHandle>(const_cast<void*>(handle)), name, &clip);
    if (status == kOK) status = g_props->propSetString(clip, kPropSupportedComponents, 0, kComponentRGBA);
    if (status == kOK && !extraction.empty())
      status = g_props->propSetString(clip, kClipPropFieldExtraction, 0, extraction.c_str());
    if (status != kOK) return status;
    Report(std::string("describe.") + name + ".extraction", Text(clip, kClipPropFieldExtraction));
  }
  if (GetEnvironmentVariableW(kParamsVariable, nullptr, 0) > 0) return DefineParams(handle);
  return kOK;
}

// 1 when every row of the image's even rows equals the row above it (a
// line-doubled field), else 0.
std::string RowsInPairs(const void* data, const int bounds[4], int row_bytes, int pixel) {
  const size_t bytes = static_cast<size_t>(bounds[2] - bounds[0]) * pixel;
  const int rows = bounds[3] - bounds[1];
  if (rows < 2) return "0";
  for (int y = 0; y + 1 < rows; y += 2) {
    const auto* row = static_cast<const unsigned char*>(data) + static_cast<ptrdiff_t>(y) * row_bytes;
    if (memcmp(row, row + row_bytes, bytes) != 0) return "0";
  }
  return "1";
}

// The statuses of clip look-ups by a name of another case and by an empty
// name, as "lookup=<case> <empty>".
void ReportClipLookups(const void* handle) {
  auto effect = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
  OfxImageClipHandle clip = nullptr;
  const OfxStatus other_case = g_effects->clipGetHandle(effect, "source", &clip, nullptr);
  const OfxStatus empty = g_effects->clipGetHandle(effect, "", &clip, nullptr);
  Report("create.lookup", std::to_string(other_case) + " " + std::to_string(empty));
}

// Image memory as the probe sees it, as "memory=<same> <zeroed> <empty>
// <freed again>": 1 when a second lock, and a lock after an unlock, give the
// first lock's block; 1 when that block came zeroed; 1 when a record of no
// bytes locks to null; the status of a second free of the first record.
void ReportImageMemory(const void* handle) {
  auto effect = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
  constexpr size_t kBytes = 4096;
  OfxImageMemoryHandle memory = nullptr;
  if (g_effects->imageMemoryAlloc(effect, kBytes, &memory) != kOK) {
    Report("create.memory", "no record");
    return;
  }
  void* first = nullptr;
  void* second = nullptr;
  void* after_unlock = nullptr;
  g_effects->imageMemoryLock(memory, &first);
  bool zeroed = first != nullptr;
  for (size_t i = 0; zeroed && i < kBytes; ++i) zeroed = static_cast<const unsigned char*>(first)[i] == 0;
  if (first != nullptr) memset(first, 0x5A, kBytes);
  g_effects->imageMemoryLock(memory, &second);
  g_effects->imageMemoryUnlock(memory);
  g_effects->imageMemoryUnlock(memory);
  g_effects->imageMemoryLock(memory, &after_unlock);
  const bool same = first != nullptr && second == first && after_unlock == first;
  g_effects->imageMemoryUnlock(memory);
  g_effects->imageMemoryFree(memory);
  const OfxStatus freed_again = g_effects->imageMemoryFree(memory);
  OfxImageMemoryHandle empty = nullptr;
  void* nothing = &empty;
  if (g_effects->imageMemoryAlloc(effect, 0, &empty) == kOK) {
    g_effects->imageMemoryLock(empty, &nothing);
    g_effects->imageMemoryFree(empty);
  }
  Report("create.memory", std::string(same ? "1" : "0") + (zeroed ? " 1" : " 0") + (nothing == nullptr ? " 1" : " 0") +
                              " " + std::to_string(freed_again));
}

OfxStatus CreateInstance(const void* handle) {
  Report("seq", "create");
  OfxPropertySetHandle host = g_host->host;
  Report("create.label", Text(host, kPropLabel));
  Report("create.version", Ints(host, kPropVersion, 2));
  Report("create.temporal", Ints(host, kPropTemporalClipAccess, 1));
  OfxPropertySetHandle props = EffectProps(handle);
  Report("create.size", Doubles(props, kPropProjectSize, 2));
  Report("create.extent", Doubles(props, kPropProjectExtent, 2));
  Report("create.aspect", Doubles(props, kPropProjectPixelAspectRatio, 1));
  Report("create.rate", Doubles(props, kPropFrameRate, 1));
  ReportClipLookups(handle);
  ReportImageMemory(handle);
  return kOK;
}

// The probe declares its output unpremultiplied (or as the environment says).
OfxStatus ClipPreferences(OfxPropertySetHandle out) {
  Report("seq", "prefs");
  // Unpremultiplied, or what TAVRO_TEST_OFX_PROBE_PREMULTIPLICATION names.
  wchar_t named[64] = {};
  std::string premultiplication = kImageUnPreMultiplied;
  if (GetEnvironmentVariableW(kPremultiplicationVariable, named, 64) > 0) {
    premultiplication.clear();
    for (const wchar_t* c = named; *c; ++c) premultiplication += static_cast<char>(*c);
  }
  OfxStatus status = g_props->propSetString(out, kPropPreMultiplication, 0, premultiplication.c_str());
  // The depth of both clips' images, when TAVRO_TEST_OFX_PROBE_PREFER_DEPTH names one.
  wchar_t wide[32] = {};
  if (status == kOK && GetEnvironmentVariableW(kPreferDepthVariable, wide, 32) > 0) {
    std::string depth;
    for (const wchar_t* c = wide; *c; ++c) depth += static_cast<char>(*c);
    for (const char* clip : {kSourceClip, kOutputClip}) {
      if (status == kOK)
        status = g_props->propSetString(out, (std::string(kClipPropDepthPrefix) + clip).c_str(), 0, depth.c_str());
    }
  }
  return status == kOK ? kOK : kFailed;
}

OfxStatus RegionOfDefinition(OfxPropertySetHandle in, OfxPropertySetHandle out) {
  Report("seq", "rod");
  Report("rod.time", Doubles(in, kPropTime, 1));
  wchar_t text[128] = {};
  if (GetEnvironmentVariableW(kRodVariable, text, 128) == 0) return kReplyDefault;
  double rod[4] = {};
  if (swscanf(text, L"%lf %lf %lf %lf", &rod[0], &rod[1], &rod[2], &rod[3]) != 4) return kFailed;
  return g_props->propSetDoubleN(out, kPropRegionOfDefinition, 4, rod) == kOK ? kOK : kFailed;
}

OfxStatus RegionsOfInterest(OfxPropertySetHandle in, OfxPropertySetHandle out) {
  Report("seq", "roi");
  Report("roi.asked", Doubles(in, kPropRegionOfInterest, 4));
  Report("roi.default", Doubles(out, (std::string(kClipPropRoIPrefix) + kSourceClip).c_str(), 4));
  return kReplyDefault;
}

// The calling thread's description ("" when it has none or the system keeps none).
std::string ThreadName() {
  using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  HMODULE kernel = GetModuleHandleW(L"kernelbase.dll");
  if (kernel == nullptr) kernel = GetModuleHandleW(L"kernel32.dll");
  const auto get = kernel != nullptr ? reinterpret_cast<GetDescription>(reinterpret_cast<void*>(
                                           GetProcAddress(kernel, "GetThreadDescription")))
                                     : nullptr;
  PWSTR wide = nullptr;
  std::string name;
  if (get != nullptr && SUCCEEDED(get(GetCurrentThread(), &wide)) && wide != nullptr) {
    for (const wchar_t* c = wide; *c; ++c) name += static_cast<char>(*c);
    LocalFree(wide);
  }
  return name;
}

// Counts a render in progress while it lasts; when the safety is set, a
// render that starts while another runs says so, and each render is held.
class RenderInProgress {
 public:
  RenderInProgress() {
    if (g_rendering.fetch_add(1) > 0) overlapped_ = true;
    held_ = GetEnvironmentVariableW(kSafetyVariable, nullptr, 0) > 0;
    if (held_ && overlapped_) Report("render.overlap", "1");
    if (held_) Report("render.thread", ThreadName());
  }
  ~RenderInProgress() {
    if (held_) Sleep(kHeldRenderMs);
    g_rendering.fetch_sub(1);
  }
  RenderInProgress(const RenderInProgress&) = delete;
  RenderInProgress& operator=(const RenderInProgress&) = delete;

 private:
  bool overlapped_ = false;
  bool held_ = false;
};

OfxStatus Render(const void* handle, OfxPropertySetHandle in) {
  const RenderInProgress in_progress;
  Report("seq", "render");
  double time = 0.0;
  g_props->propGetDouble(in, kPropTime, 0, &time);
  int window[4] = {};
  g_props->propGetIntN(in, kPropRenderWindow, 4, window);
  Report("render.window", Ints(in, kPropRenderWindow, 4));
  Report("render.field", Text(in, kPropFieldToRender));
  // What the instance's own property set says of the project at this render.
  const OfxPropertySetHandle effect = EffectProps(handle);
  Report("render.project", Doubles(effect, kPropProjectSize, 2) + " / " + Doubles(effect, kPropProjectOffset, 2) +
                               " / " + Doubles(effect, kPropProjectExtent, 2));
  Report("render.aspect", Doubles(effect, kPropProjectPixelAspectRatio, 1));
  Report("render.rate", Doubles(effect, kPropFrameRate, 1));
  Report("render.duration", Doubles(effect, kPropEffectDuration, 1));
  Report("render.interactive", Ints(effect, kPropIsInteractive, 1));

  OfxPropertySetHandle source_props = nullptr, output_props = nullptr;
  OfxImageClipHandle source = Clip(handle, kSourceClip, &source_props);
  OfxImageClipHandle output = Clip(handle, kOutputClip, &output_props);
  if (source == nullptr || output == nullptr) return kFailed;
  Report("source.order", Text(source_props, kClipPropFieldOrder));
  Report("output.order", Text(output_props, kClipPropFieldOrder));
  Report("output.premultiplication", Text(output_props, kPropPreMultiplication));

  // Each view of the source through the host's stereoscopic suite: the view
  // being rendered is the frame at hand, the other one is not.
  if (g_stereo != nullptr) {
    int view = 0;
    g_props->propGetInt(in, "OfxImageEffectPropRenderView", 0, &view);
    for (int v = 0; v < 2; ++v) {
      OfxPropertySetHandle image = nullptr;
      const OfxStatus status = g_stereo->clipGetStereoscopicImage(source, time, v, nullptr, &image);
      Report(v == view ? "stereo.rendered" : "stereo.other", std::to_string(status));
      if (status == kOK) g_effects->clipReleaseImage(image);
    }
  } else {
    Report("stereo.rendered", "no suite");
  }
  // A frame at another time: a render without a frame source has none to give.
  OfxPropertySetHandle earlier = nullptr;
  const OfxStatus earlier_status = g_effects->clipGetImage(source, time - 1.0, nullptr, &earlier);
  Report("earlier", std::to_string(earlier_status));
  if (earlier_status == kOK) {
    // Handed as the frame at hand is: the field its own time falls on.
    Report("earlier.bounds", Ints(earlier, kImagePropBounds, 4));
    const std::string earlier_field = Text(earlier, kImagePropField);
    Report("earlier.field", earlier_field);
    Report("earlier.same_field", earlier_field == Text(in, kPropFieldToRender) ? "1" : "0");
    void* earlier_data = nullptr;
    int earlier_bounds[4] = {}, earlier_row = 0;
    g_props->propGetPointer(earlier, kImagePropData, 0, &earlier_data);
    g_props->propGetIntN(earlier, kImagePropBounds, 4, earlier_bounds);
    g_props->propGetInt(earlier, kImagePropRowBytes, 0, &earlier_row);
    const int earlier_pixel = Text(earlier, kPropPixelDepth) == kBitDepthFloat ? 16 : 4;
    if (earlier_data != nullptr) Report("earlier.pairs", RowsInPairs(earlier_data, earlier_bounds, earlier_row, earlier_pixel));
    g_effects->clipReleaseImage(earlier);
  }

  OfxPropertySetHandle in_image = nullptr, out_image = nullptr;
  if (g_effects->clipGetImage(source, time, nullptr, &in_image) != kOK) return kFailed;
  if (g_effects->clipGetImage(output, time, nullptr, &out_image) != kOK) {
    g_effects->clipReleaseImage(in_image);
    return kFailed;
  }
  Report("source.field", Text(in_image, kImagePropField));
  Report("source.depth", Text(in_image, kPropPixelDepth));
  Report("source.components", Text(in_image, kPropComponents));
  Report("source.bounds", Ints(in_image, kImagePropBounds, 4));
  // The source clip as it stands with its image fetched (unmapped depth and
  // components, connected, rate, pixel aspect), and both images' own sets.
  Report("source.clip", Text(source_props, kClipPropUnmappedPixelDepth) + " " +
                            Text(source_props, kClipPropUnmappedComponents) + " " +
                            Ints(source_props, kClipPropConnected, 1) + " " + Doubles(source_props, kPropFrameRate, 1) +
                            " " + Doubles(source_props, kImagePropPixelAspectRatio, 1));
  Report("source.image", Doubles(in_image, kPropRenderScale, 2) + " " + Doubles(in_image, kImagePropPixelAspectRatio, 1));
  Report("images.distinct", Text(in_image, kImagePropUniqueIdentifier) != Text(out_image, kImagePropUniqueIdentifier) ? "1" : "0");
  const std::string depth = Text(in_image, kPropPixelDepth);
  void* in_data = nullptr;
  void* out_data = nullptr;
  int in_bounds[4] = {}, out_bounds[4] = {}, in_row = 0, out_row = 0;
  g_props->propGetPointer(in_image, kImagePropData, 0, &in_data);
  g_props->propGetPointer(out_image, kImagePropData, 0, &out_data);
  g_props->propGetIntN(in_image, kImagePropBounds, 4, in_bounds);
  g_props->propGetIntN(out_image, kImagePropBounds, 4, out_bounds);
  g_props->propGetInt(in_image, kImagePropRowBytes, 0, &in_row);
  g_props->propGetInt(out_image, kImagePropRowBytes, 0, &out_row);
  const bool floats = depth == kBitDepthFloat;
  const int pixel = floats ? 16 : 4;
  Report("output.field", Text(out_image, kImagePropField));
  Report("output.bounds", Ints(out_image, kImagePropBounds, 4));
  Report("source.pairs", RowsInPairs(in_data, in_bounds, in_row, pixel));
  // The red of the image's first pixel (its bottom-left corner), which tells its rows apart.
  if (floats) Report("source.corner", Number(static_cast<const float*>(in_data)[0]));
  else Report("source.corner", std::to_string(static_cast<const unsigned char*>(in_data)[0]));
  for (int y = window[1]; y < window[3]; ++y) {
    const auto* s = static_cast<const unsigned char*>(in_data) + static_cast<ptrdiff_t>(y - in_bounds[1]) * in_row;
    auto* o = static_cast<unsigned char*>(out_data) + static_cast<ptrdiff_t>(y - out_bounds[1]) * out_row;
    for (int x = window[0]; x < window[2]; ++x) {
      const unsigned char* sp = s + static_cast<ptrdiff_t>(x - in_bounds[0]) * pixel;
      unsigned char* op = o + static_cast<ptrdiff_t>(x - out_bounds[0]) * pixel;
      if (floats) {
        const float* sf = reinterpret_cast<const float*>(sp);
        float* of = reinterpret_cast<float*>(op);
        of[0] = sf[0];
        of[1] = sf[0] * 0.5f;
        of[2] = 0.0f;
        of[3] = sf[3];
      } else {
        op[0] = sp[0];
        op[1] = static_cast<unsigned char>(sp[0] >> 1);
        op[2] = 0;
        op[3] = sp[3];
      }
    }
  }
  g_effects->clipReleaseImage(in_image);
  g_effects->clipReleaseImage(out_image);
  return kOK;
}

// With the identity variable set, every frame is its source as it is: the
// probe names the source clip and leaves the time, so a host copies the
// source and never asks for the render.
OfxStatus IsIdentity(OfxPropertySetHandle in, OfxPropertySetHandle out) {
  if (GetEnvironmentVariableW(kIdentityVariable, nullptr, 0) == 0) return kReplyDefault;
  Report("seq", "identity");
  Report("identity.field", Text(in, kPropFieldToRender));
  return g_props->propSetString(out, kPropName, 0, kSourceClip);
}

OfxStatus Main(const char* action, const void* handle, OfxPropertySetHandle in, OfxPropertySetHandle out) {
  if (strcmp(action, kActionLoad) == 0) {
    if (g_props == nullptr || g_effects == nullptr) return kErrMissingHostFeature;
    Report("load.label", Text(g_host->host, kPropLabel));
    Report("load.version", Ints(g_host->host, kPropVersion, 2));
    return kOK;
  }
  if (strcmp(action, kActionUnload) == 0 || strcmp(action, kActionDestroyInstance) == 0) return kOK;
  if (strcmp(action, kActionDescribe) == 0) return Describe(handle);
  if (strcmp(action, kActionDescribeInContext) == 0) return DescribeInContext(handle);
  if (strcmp(action, kActionCreateInstance) == 0) return CreateInstance(handle);
  if (strcmp(action, kActionGetClipPreferences) == 0) return ClipPreferences(out);
  if (strcmp(action, kActionGetRegionOfDefinition) == 0) return RegionOfDefinition(in, out);
  if (strcmp(action, kActionGetRegionsOfInterest) == 0) return RegionsOfInterest(in, out);
  if (strcmp(action, kActionRender) == 0) return Render(handle, in);
  if (strcmp(action, kActionBeginSequenceRender) == 0) {
    Report("begin.step", Doubles(in, kPropFrameStep, 1));
    return kOK;
  }
  if (strcmp(action, kActionIsIdentity) == 0) return IsIdentity(in, out);
  return kReplyDefault;
}

OfxPlugin g_plugin = {kImageEffectPluginApi, 1, "net.tavro.test.probe", 1, 0, SetHost, Main};

}  // namespace

PROBE_EXPORT int OfxGetNumberOfPlugins() { return 1; }
PROBE_EXPORT OfxPlugin* OfxGetPlugin(int nth) { return nth == 0 ? &g_plugin : nullptr; }
