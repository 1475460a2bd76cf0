// Plug-in node objects: a node of the plug-in tree (the tree the plug-in
// explorer shows: folders, plug-ins, packages) for scripts to walk, made by
// Tavro.PlugIns(kind) for the first node of a walk and by an effect object's
// PlugInNode(effect id). A walk keeps its own copy of the tree, shared by
// the nodes made from it and freed with the last of them. Effect objects
// take a node where they take a plug-in's id text.
#pragma once

#include <string>

#include "scripting/objectbase.h"

struct PlugInTreeNode;

// {5B1E0A37-6C2D-4E8F-9A31-7D4C2B8E1F60}: a plug-in node object answers it with itself.
inline constexpr IID IID_ScriptPlugInNode = {0x5b1e0a37, 0x6c2d, 0x4e8f, {0x9a, 0x31, 0x7d, 0x4c, 0x2b, 0x8e, 0x1f, 0x60}};

class ScriptPlugInTree;

class ScriptPlugInNodeObject final : public ScriptObject {
 public:
  // The first node of a walk: kind 1 the tree's top, 2 to 15 a built-in
  // folder (2 audio plug-ins, 9 video effects, 11 transitions, 13 media
  // generators, ...); any other kind gives an object with no node, whose
  // walks answer E_UNEXPECTED. Null when out of memory.
  static ScriptPlugInNodeObject* CreateForKind(ScriptRoot* root, LONG kind);
  // The node of the plug-in of the id text (a video plug-in's id string, or
  // an audio plug-in's class id) in a new walk; E_FAIL when the tree has none.
  static HRESULT CreateForPlugIn(ScriptRoot* root, const wchar_t* idText, bool video, IDispatch** out);
  // The plug-in's id text of a node object the script passed (a video
  // plug-in's id string, else its class id); E_INVALIDARG for anything else.
  static HRESULT PlugInText(IDispatch* object, std::wstring* text);

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;

 protected:
  ~ScriptPlugInNodeObject() override;
  const ScriptMember* Members(int* count) const override;
  HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) override;

 private:
  ScriptPlugInNodeObject(ScriptRoot* root, ScriptPlugInTree* tree, PlugInTreeNode* node);
  HRESULT Found(PlugInTreeNode* node, VARIANT* result);
  std::wstring IdText() const;

  ScriptPlugInTree* tree_;  // referenced
  PlugInTreeNode* node_;    // in the tree; null for no node
};
