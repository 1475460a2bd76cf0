/*
 * Answers script calls about the file-format classes that the file-I/O manager lists, and finds
 * one of them by class id for other code. Call takes a manager reference and the class count
 * afresh for each request, deals itself with the members that take no class index, and otherwise
 * turns the first argument into a class reference for ClassCall. An index is therefore a position
 * in the manager's list at the time of the call, not a lasting handle. Templates leave here inside
 * a ScriptTemplateObject, which owns them.
 */
#include "scripting/render/renderer.h"

#include <objbase.h>

#include <new>

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/writers/renderformat.h"
#include "render/rendercore.h"
#include "scripting/bstr.h"
#include "scripting/paths.h"
#include "scripting/render/rendertemplate.h"
#include "scripting/render/templatefile.h"

namespace {

enum : DISPID {
  kRendererCount = kFirstMemberId,
  kFind,
  kRendererNameId,
  kExtensions,
  kRendererClassId,
  kTemplateCount,
  kTemplate,
  kTemplateFromFile,
};

constexpr ScriptMember kRendererMembers[] = {
    {L"Count", kRendererCount},           {L"Find", kFind},       {L"Name", kRendererNameId},         {L"Extensions", kExtensions},
    {L"ClassId", kRendererClassId},       {L"TemplateCount", kTemplateCount}, {L"Template", kTemplate},
    {L"TemplateFromFile", kTemplateFromFile},
};

// Capacity in characters, not bytes, as the class calls and StringFromGUID2 expect it; a class
// id's text needs 39 with its terminator.
constexpr int kTextChars = 260;

// The file-I/O manager (referenced); E_FAIL without one.
HRESULT Manager(IQzFileIOMgrForApp** manager) {
  *manager = nullptr;
  // A success code with a null pointer counts as failure too, so callers use the manager without a
  // second test.
  return SUCCEEDED(QzFileIOMgr_GetInstance(manager)) && *manager ? S_OK : E_FAIL;
}

}  // namespace

HRESULT ScriptRender_FindClass(REFGUID classId, IQzRenderFileClass** renderClass) {
  *renderClass = nullptr;
  IQzFileIOMgrForApp* manager = nullptr;
  HRESULT hr = Manager(&manager);
  if (FAILED(hr)) return hr;
  int32_t count = 0;
  manager->GetRenderFileClassCount(&count);
  // The first match ends the loop and its reference passes to the caller, who must release it; a
  // candidate that does not match is released at once. A class that cannot be fetched is passed
  // over, so it does not hide the ones after it.
  for (int32_t i = 0; i < count && !*renderClass; ++i) {
    IQzRenderFileClass* candidate = nullptr;
    if (FAILED(manager->GetRenderFileClassByIndex(i, &candidate)) || !candidate) continue;
    GUID id{};
    if (SUCCEEDED(candidate->GetClassId(&id)) && IsEqualGUID(id, classId)) *renderClass = candidate;
    else candidate->Release();
  }
  manager->Release();
  return *renderClass ? S_OK : E_UNEXPECTED;
}

ScriptRendererObject* ScriptRendererObject::Create(ScriptRoot* root) {
  return new (std::nothrow) ScriptRendererObject(root);
}

const ScriptMember* ScriptRendererObject::Members(int* count) const {
  *count = static_cast<int>(sizeof(kRendererMembers) / sizeof(kRendererMembers[0]));
  return kRendererMembers;
}

HRESULT ScriptRendererObject::Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  if (flags == DISPATCH_PROPERTYPUT) return DISP_E_MEMBERNOTFOUND;
  IQzFileIOMgrForApp* manager = nullptr;
  HRESULT hr = Manager(&manager);
  if (FAILED(hr)) return hr;
  int32_t count = 0;
  manager->GetRenderFileClassCount(&count);
  if (id == kRendererCount) {
    manager->Release();
    return ScriptResult_Long(result, count);
  }
  if (id == kTemplateFromFile) {
    // A template kept as a file: its object, or the reason it is refused.
    manager->Release();
    BSTR path = nullptr;
    if (FAILED(hr = args.Text(0, &path))) return hr;
    const BstrBuffer buffer(path);
    SysFreeString(path);
    QZTEMPLATE* format = nullptr;
    if (FAILED(hr = ScriptTemplate_ReadFile(buffer.Text(), &format))) return hr;
    // Create takes the template even when it fails, so nothing is left to free on the
    // out-of-memory path.
    ScriptTemplateObject* made = ScriptTemplateObject::Create(Root(), format);
    if (!made) return E_OUTOFMEMORY;
    return ScriptResult_Object(result, made);
  }
  if (id == kFind) {
    // The class of an extension (".wav" or "wav") or a format name: its index, -1 for none.
    BSTR text = nullptr;
    if (FAILED(hr = args.Text(0, &text))) {
      manager->Release();
      return hr;
    }
    const BstrBuffer buffer(text);
    SysFreeString(text);
    IQzRenderFileClass* found = nullptr;
    GUID wanted{};
    LONG index = -1;
    // The manager hands back a class, not its position, so the list is walked again for the same
    // class id. If entry 2 carries it, entries 0 and 1 are fetched and released first and the
    // answer is 2. No match is a successful call that answers -1.
    if (SUCCEEDED(manager->FindRenderFileClass(buffer.Text(), &found)) && found && SUCCEEDED(found->GetClassId(&wanted))) {
      for (int32_t i = 0; i < count && index < 0; ++i) {
        IQzRenderFileClass* candidate = nullptr;
        GUID id{};
        if (FAILED(manager->GetRenderFileClassByIndex(i, &candidate)) || !candidate) continue;
        if (SUCCEEDED(candidate->GetClassId(&id)) && IsEqualGUID(id, wanted)) index = i;
        candidate->Release();
      }
    }
    if (found) found->Release();
    manager->Release();
    return ScriptResult_Long(result, index);
  }
  LONG index = 0;
  hr = args.Long(0, &index);
  IQzRenderFileClass* renderClass = nullptr;
  // The other members take the class index as their first argument. With 5 classes, 0 to 4 pass
  // and 5 is refused.
  if (SUCCEEDED(hr) && (index < 0 || index >= count)) hr = E_INVALIDARG;
  if (SUCCEEDED(hr) && (FAILED(manager->GetRenderFileClassByIndex(index, &renderClass)) || !renderClass))
    hr = E_UNEXPECTED;
  // The class is held by its own reference, so the manager can go before the class is used.
  manager->Release();
  if (FAILED(hr)) return hr;
  // ClassCall only borrows the class; the release after it lets each of its cases return early.
  hr = ClassCall(id, renderClass, args, result);
  renderClass->Release();
  return hr;
}

HRESULT ScriptRendererObject::ClassCall(DISPID id, IQzRenderFileClass* renderClass, const ScriptArgs& args,
                                        VARIANT* result) {
  wchar_t text[kTextChars] = {};
  HRESULT hr = S_OK;
  switch (id) {
    case kRendererNameId:
      if (FAILED(hr = renderClass->GetName(text, kTextChars))) return hr;
      return ScriptResult_Text(result, text);
    case kExtensions:
      if (FAILED(hr = renderClass->GetExtensions(text, kTextChars))) return hr;
      return ScriptResult_Text(result, text);
    case kRendererClassId: {
      GUID classId{};
      if (FAILED(hr = renderClass->GetClassId(&classId))) return hr;
      StringFromGUID2(classId, text, kTextChars);
      return ScriptResult_Text(result, text);
    }
    case kTemplateCount: {
      int32_t count = 0;
      if (FAILED(renderClass->GetTemplateCount(&count))) return E_FAIL;
      return ScriptResult_Long(result, count);
    }
    case kTemplate: {
      LONG index = 0;
      // Argument 0 has already chosen the class, so the template's index is argument 1.
      if (FAILED(hr = args.Long(1, &index))) return hr;
      if (index < 0) return E_INVALIDARG;
      QZPROJECT* project = ScriptPath_CurrentProject();
      // Without a current project every template index fails, not just 0.
      if (!project) return E_FAIL;
      QZTEMPLATE* format = nullptr;
      if (index == 0) {
        // The class's template of the project's own settings.
        if (FAILED(hr = RenderTarget_MakeProjectTemplate(project, renderClass, &format))) return hr;
      } else {
        // Index 0 is taken by the project's template, so the class's own entry 0 is not reachable
        // here. With 3 templates, 1 and 2 are fetched, while 3 leaves the template null and still
        // succeeds.
        int32_t count = 0;
        renderClass->GetTemplateCount(&count);
        // Past the class's templates: an object holding none.
        if (index < count && FAILED(hr = renderClass->GetTemplate(index, &format))) return hr;
      }
      ScriptTemplateObject* made = ScriptTemplateObject::Create(Root(), format);
      if (!made) return E_OUTOFMEMORY;
      return ScriptResult_Object(result, made);
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
