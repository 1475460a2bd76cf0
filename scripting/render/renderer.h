// The renderer object scripts reach as Tavro.Renderer: the file-format
// classes the file-I/O manager renders to, named by their index in its list
// (their names, extensions, class ids and templates), and the template
// objects made of a class's templates. Template 0 of every class is the one
// matching the current project.
#pragma once

#include "kernel/fileio/qzrenderinterfaces.h"
#include "scripting/objectbase.h"

// The render class of the class id (referenced); E_FAIL without the
// file-I/O manager, E_UNEXPECTED when it has no such class.
HRESULT ScriptRender_FindClass(REFGUID classId, IQzRenderFileClass** renderClass);

class ScriptRendererObject final : public ScriptObject {
 public:
  static ScriptRendererObject* Create(ScriptRoot* root);  // null when out of memory

 protected:
  const ScriptMember* Members(int* count) const override;
  HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) override;

 private:
  explicit ScriptRendererObject(ScriptRoot* root) : ScriptObject(root) {}
  HRESULT ClassCall(DISPID id, IQzRenderFileClass* renderClass, const ScriptArgs& args, VARIANT* result);
};
