// Render template objects: one render template (format class, audio and
// video settings, name) held as the object's own copy, made by the renderer
// object (Tavro.Renderer.Template(class, index)). Scripts read its settings
// and render the current project through it (Render(path, start, length,
// options): options an object of the script's whose StretchToFrame fills
// the output's frame with the video, scripting/render/renderoptions.h),
// keep it as a file (SaveToFile(path), read back by the renderer's
// TemplateFromFile) or as one of the user's templates under a new name
// (SaveAsCustom(name, description)), or have the user customise it in the
// template editor (Customize(): the user's new template, nothing when
// cancelled).
// An object made for a template index past the class's list holds no
// template: every read answers E_UNEXPECTED.
#pragma once

#include "kernel/fileio/qzrenderinterfaces.h"
#include "scripting/objectbase.h"

class ScriptTemplateObject final : public ScriptObject {
 public:
  // Takes the template (a heap copy, null for none); null when out of memory
  // (the template is freed then).
  static ScriptTemplateObject* Create(ScriptRoot* root, QZTEMPLATE* format);

 protected:
  ~ScriptTemplateObject() override;
  const ScriptMember* Members(int* count) const override;
  HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) override;

 private:
  ScriptTemplateObject(ScriptRoot* root, QZTEMPLATE* format) : ScriptObject(root), format_(format) {}
  HRESULT Render(const ScriptArgs& args);

  QZTEMPLATE* format_;
};
