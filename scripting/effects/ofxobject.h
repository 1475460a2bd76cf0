// The parameter object of one video effect of the host's own plug-in kind
// (an OpenFX plug-in), made by an effect object's Parameters(effect id). It
// keeps the effect's owner key and id and finds the effect again on every
// call: it follows the effect through moves and fails, without touching
// anything, once the effect is gone.
//
// Parameters are named by their place in the plug-in's list, keyframes by
// their id (their places change as they move). Times are 100-ns units; the
// plug-in counts in frames of the project's rate. Values are read one
// component at a time and written with every component of the type.
// A parameter's OpenFX properties are read by their OpenFX names; the
// plug-in hears of a change only when a script tells it (ParameterChanged,
// AllParametersChanged), as the effect windows tell it of a user's edit.
//
// A plug-in node's Parameters gives the same members over the installed
// plug-in's description (its parameters as the plug-in defines them, found
// again by the node's id text and kind on every call, a plug-in known from
// the scan's cache loaded and described first): read only, so that
// no script changes what every new effect of the plug-in starts from.
#pragma once

#include <string>

#include "scripting/effects/effectowner.h"
#include "scripting/objectbase.h"

class CPlumePlugIn;
class CPlumePlugInParameter;

class ScriptOfxObject final : public ScriptObject {
 public:
  static ScriptOfxObject* Create(ScriptRoot* root, const ScriptFxOwnerKey& key, LONG effectId);  // null: no memory
  // The description of the installed video plug-in of the id text and kind
  // (as the plug-in list finds it); null when out of memory.
  static ScriptOfxObject* CreateForDescription(ScriptRoot* root, const wchar_t* idText, int32_t kind);

 protected:
  const ScriptMember* Members(int* count) const override;
  HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) override;

 private:
  ScriptOfxObject(ScriptRoot* root, const ScriptFxOwnerKey& key, LONG effectId)
      : ScriptObject(root), key_(key), effectId_(effectId) {}
  ScriptOfxObject(ScriptRoot* root, const wchar_t* idText, int32_t kind)
      : ScriptObject(root), key_{}, effectId_(0), descriptionId_(idText), descriptionKind_(kind), description_(true) {}
  HRESULT Read(DISPID id, CPlumePlugIn* plugin, double rate, const ScriptArgs& args, VARIANT* result);
  HRESULT ReadParameter(DISPID id, CPlumePlugInParameter* param, double rate, const ScriptArgs& args,
                        VARIANT* result);
  HRESULT Change(DISPID id, const ScriptArgs& args, VARIANT* result);

  const ScriptFxOwnerKey key_;
  const LONG effectId_;
  // A plug-in's description in place of an effect.
  const std::wstring descriptionId_;
  const int32_t descriptionKind_ = 0;
  const bool description_ = false;
};
