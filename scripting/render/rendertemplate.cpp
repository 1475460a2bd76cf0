/*
 * Serves one render template to scripts: it reads the settings, renders the current project
 * through the template, saves it or opens it in the editor. Call dispatches on the member id, and
 * Render settles the arguments, the options and the output path, in that order, before the program
 * is asked to render. The object owns its template from Create to its destructor. An edited
 * template becomes a second object and does not replace the one held.
 */
#include "scripting/render/rendertemplate.h"

#include <mmreg.h>
#include <objbase.h>

#include <new>

#include "kernel/fileio/writers/renderformat.h"
#include "kernel/vocabulary/results.h"
#include "scripting/bstr.h"
#include "scripting/paths.h"
#include "scripting/render/renderer.h"
#include "scripting/render/renderoptions.h"
#include "scripting/render/renderpath.h"
#include "scripting/render/templatefile.h"
#include "scripting/scriptprogram.h"

namespace {

enum : DISPID {
  kRenderTemplateName = kFirstMemberId,
  kRenderTemplateDescription,
  kRenderTemplateClassId,
  kAudioStreams,
  kVideoStreams,
  kSampleRate,
  kChannels,
  kChannelMask,
  kBitsPerSample,
  kWidth,
  kHeight,
  kFrameRate,
  kExtension,
  kRender,
  kSaveToFile,
  kSaveAsCustom,
  kCustomize,
};

constexpr ScriptMember kRenderTemplateMembers[] = {
    {L"Name", kRenderTemplateName},           {L"Description", kRenderTemplateDescription}, {L"ClassId", kRenderTemplateClassId},
    {L"AudioStreams", kAudioStreams}, {L"VideoStreams", kVideoStreams}, {L"SampleRate", kSampleRate},
    {L"Channels", kChannels},   {L"ChannelMask", kChannelMask}, {L"BitsPerSample", kBitsPerSample},
    {L"Width", kWidth},         {L"Height", kHeight},           {L"FrameRate", kFrameRate},
    {L"Extension", kExtension}, {L"Render", kRender},
    {L"SaveToFile", kSaveToFile}, {L"SaveAsCustom", kSaveAsCustom},
    {L"Customize", kCustomize},
};

constexpr int kExtensionChars = 260;

}  // namespace

ScriptTemplateObject* ScriptTemplateObject::Create(ScriptRoot* root, QZTEMPLATE* format) {
  ScriptTemplateObject* made = new (std::nothrow) ScriptTemplateObject(root, format);
  // The template belongs to this function from the moment of the call, so a caller must not free
  // it, whether the result is null or not.
  if (!made) QzFio_FreeTemplate(format);
  return made;
}

// Also runs with a null template, for an object made from an index past the class's list.
ScriptTemplateObject::~ScriptTemplateObject() { QzFio_FreeTemplate(format_); }

const ScriptMember* ScriptTemplateObject::Members(int* count) const {
  *count = static_cast<int>(sizeof(kRenderTemplateMembers) / sizeof(kRenderTemplateMembers[0]));
  return kRenderTemplateMembers;
}

HRESULT ScriptTemplateObject::Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  if (flags == DISPATCH_PROPERTYPUT) return DISP_E_MEMBERNOTFOUND;
  // The cases below use the template unchecked and depend on this test.
  if (!format_) return E_UNEXPECTED;
  // Null without audio streams, and the sample rate, channels, channel mask and bits per sample
  // then all read 0 instead of failing.
  const WAVEFORMATEX* wave = format_->audioStreams ? QzFio_TemplateWaveFormat(format_) : nullptr;
  switch (id) {
    case kRenderTemplateName:
      return ScriptResult_Text(result, format_->name);
    case kRenderTemplateDescription:
      return ScriptResult_Text(result, format_->description);
    case kRenderTemplateClassId: {
      wchar_t text[64] = {};
      StringFromGUID2(format_->classId, text, 64);
      return ScriptResult_Text(result, text);
    }
    case kAudioStreams:
      return ScriptResult_Long(result, static_cast<LONG>(format_->audioStreams));
    case kVideoStreams:
      return ScriptResult_Long(result, static_cast<LONG>(format_->videoStreams));
    case kSampleRate:
      return ScriptResult_Long(result, wave ? static_cast<LONG>(wave->nSamplesPerSec) : 0);
    case kChannels:
      return ScriptResult_Long(result, wave ? wave->nChannels : 0);
    case kChannelMask: {
      LONG mask = 0;
      // The mask lies beyond a plain WAVEFORMATEX, so the tag and the size must both agree before
      // the cast. 22 is what WAVEFORMATEXTENSIBLE adds: 40 bytes in all, less the 18 of
      // WAVEFORMATEX. For other formats the answer is 0, meaning that no mask is given.
      if (wave && wave->wFormatTag == WAVE_FORMAT_EXTENSIBLE && wave->cbSize >= 22)
        mask = static_cast<LONG>(reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(wave)->dwChannelMask);
      return ScriptResult_Long(result, mask);
    }
    case kBitsPerSample:
      return ScriptResult_Long(result, wave ? wave->wBitsPerSample : 0);
    case kWidth:
      // Width, height and frame rate read 0 without video streams, whatever the record's fields
      // hold.
      return ScriptResult_Long(result, format_->videoStreams ? format_->width : 0);
    case kHeight:
      return ScriptResult_Long(result, format_->videoStreams ? format_->height : 0);
    case kFrameRate:
      return ScriptResult_Double(result, format_->videoStreams ? format_->videoExtension.frameRate : 0.0);
    case kExtension: {
      wchar_t text[kExtensionChars] = {};
      IQzRenderFileClass* renderClass = nullptr;
      // The extension comes from the render class, so this read, unlike the other settings, fails
      // when the manager no longer lists the class.
      HRESULT hr = ScriptRender_FindClass(format_->classId, &renderClass);
      if (FAILED(hr)) return hr;
      hr = QzFio_GetDefaultRendererExtension(renderClass, format_, text, kExtensionChars);
      renderClass->Release();
      return FAILED(hr) ? hr : ScriptResult_Text(result, text);
    }
    case kRender:
      return Render(args, result);
    case kSaveToFile:
    case kSaveAsCustom: {
      BSTR text = nullptr;
      HRESULT hr = args.Text(0, &text);
      if (FAILED(hr)) return hr;
      // Argument 0 is the file's path for SaveToFile and the new name for SaveAsCustom.
      const BstrBuffer first(text);
      SysFreeString(text);
      if (id == kSaveToFile) return ScriptTemplate_WriteFile(format_, first.Text());
      BSTR described = nullptr;
      if (args.Has(1) && FAILED(hr = args.Text(1, &described))) return hr;
      const BstrBuffer description(described);
      SysFreeString(described);
      // When the script leaves the description out, null is passed and the saved copy keeps the
      // description the template already has.
      return ScriptTemplate_SaveAsCustom(format_, first.Text(), described ? description.Text() : nullptr);
    }
    case kCustomize: {
      // The template editor on this template: the user's new template, or nothing when cancelled.
      QZTEMPLATE* edited = QzFio_AllocTemplate();
      if (!edited) return E_OUTOFMEMORY;
      const HRESULT hr = ScriptProgram().CustomizeTemplate(format_, edited);
      // A success code other than S_OK is the cancelled case: the script gets an empty object, not
      // an error. The unused template is freed here because no object has taken it yet.
      if (hr != S_OK) {
        QzFio_FreeTemplate(edited);
        return FAILED(hr) ? hr : ScriptResult_Object(result, nullptr);
      }
      ScriptTemplateObject* made = ScriptTemplateObject::Create(Root(), edited);
      if (!made) return E_OUTOFMEMORY;
      return ScriptResult_Object(result, made);
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

// The current project rendered through the template into the file, over
// [start, start + length) when a length above 0 is given (a negative one:
// the whole project), with the choices of the options object when one is
// given. The result is the render's status: complete, cancelled by the user,
// or started (the options did not wait); a failure is the call's error.
HRESULT ScriptTemplateObject::Render(const ScriptArgs& args, VARIANT* result) {
  BSTR path = nullptr;
  HRESULT hr = args.Text(0, &path);
  if (FAILED(hr)) return hr;
  const BstrBuffer buffer(path);
  // Measured on the string itself, before it is freed: the shortened copy could otherwise pass for
  // a valid path to a different file.
  const bool cut = path && SysStringLen(path) >= MAX_PATH;  // the buffer keeps the first 3,999 characters only
  SysFreeString(path);
  int64_t start = 0, length = 0;
  if (args.Has(1) && FAILED(hr = args.Int64(1, &start))) return hr;
  if (args.Has(2) && FAILED(hr = args.Int64(2, &length))) return hr;
  // A negative start is an error, but a negative length is not: start 500 with length -1 goes on
  // as 500 and 0.
  if (buffer.Empty() || cut || start < 0) return E_INVALIDARG;
  if (length < 0) length = 0;
  ScriptRenderOptions options;
  // Without an options object the defaults of ScriptRenderOptions stand.
  if (!args.IsNothing(3)) {
    IDispatch* object = nullptr;
    if (FAILED(hr = args.Object(3, &object))) return hr;
    hr = ScriptRenderOptions_Read(object, &options);
    // Released before the result is tested, so a failed read does not keep the script's object
    // alive.
    object->Release();
    if (FAILED(hr)) return hr;
  }
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  wchar_t whole[MAX_PATH] = L"";
  // The path is checked against the current project's own files, so the project has to be known
  // first.
  if (FAILED(hr = ScriptRender_CheckPath(project, buffer.Text(), whole))) return hr;
  hr = ScriptProgram().Render(whole, format_, start, length, options);
  // Tested ahead of the general failure, so that a cancelled render is a status the script can
  // read and not an error raised in it.
  if (hr == QZ_E_CANCELLED) return ScriptResult_Long(result, kScriptRenderCancelled);
  if (FAILED(hr)) return hr;
  // This is a success code, so it must be caught before the last line, which would report a
  // finished or started render.
  if (hr == QZ_S_NOTRUN) return ScriptResult_Long(result, kScriptRenderFailed);  // nothing to render: no file
  return ScriptResult_Long(result, options.wait ? kScriptRenderComplete : kScriptRenderStarted);
}
