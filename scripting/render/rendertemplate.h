// Render template objects: one render template (format class, audio and
// video settings, name) held as the object's own copy, made by the renderer
// object (Tavro.Renderer.Template(class, index)). Scripts read its settings
// and render the current project through it (Render(path, start, length,
// options): options an object of the script's that chooses the stretch, the
// loop region, the project's path in the file and whether to wait,
// scripting/render/renderoptions.h; the result is the render's status
// below; a path the render may not write is refused, renderpath.h),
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

// What a script's render answers (the same numbers as the root's render
// statuses): started (not waited for), complete, cancelled by the user,
// failed (nothing to render: no file).
constexpr LONG kScriptRenderStarted = 2, kScriptRenderComplete = 4, kScriptRenderCancelled = 5,
               kScriptRenderFailed = 6;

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
  HRESULT Render(const ScriptArgs& args, VARIANT* result);

  QZTEMPLATE* format_;
};
