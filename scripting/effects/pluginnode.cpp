/*
 * Lets scripts walk a private copy of the plug-in tree through reference-counted node objects. A
 * walk starts at a built-in folder or at a plug-in found by its id text; Child and the Find
 * members then make further objects over the same copy, so a node pointer stays good as long as
 * one of them lives. Names, flags and ids come from the copied node. Presets, media paths and
 * parameters go back to the program's video plug-in list on each call, so they can fail for a node
 * that is still in the tree.
 */
#include "scripting/effects/pluginnode.h"

#include <objbase.h>

#include <new>

#include <memory>

#include "effectsui/plugintree/plugintree.h"
#include "effectsui/plugintree/plugintreenode.h"
#include "media/mediarecord.h"
#include "media/readers/generated.h"
#include "media/readers/metamediapath.h"
#include "model/core/videoplugininstance.h"
#include "plumeengine/videopluginlist.h"
#include "scripting/bstr.h"
#include "scripting/effects/ofxobject.h"

// The copy of the plug-in tree a walk reads, freed with its last node.
class ScriptPlugInTree {
 public:
  // The top may be null when no tree could be made; the destructor and both Create functions allow
  // for that.
  ScriptPlugInTree() : top_(PlugInTree_Create(FALSE)) {}
  ~ScriptPlugInTree() {
    if (top_) PlugInTreeNode_Free(top_);
  }
  // A copied holder would free the same top node a second time.
  ScriptPlugInTree(const ScriptPlugInTree&) = delete;
  ScriptPlugInTree& operator=(const ScriptPlugInTree&) = delete;
  void AddRef() { InterlockedIncrement(&references_); }
  void Release() {
    // The decrement's own result is tested, not the field read again, so one releasing caller
    // alone sees zero.
    if (InterlockedDecrement(&references_) == 0) delete this;
  }
  PlugInTreeNode* Top() const { return top_; }

 private:
  // The first reference belongs to whoever creates the tree. A walk's start goes 1, then 2 in the
  // node object's constructor, then back to 1 when the creator releases.
  LONG references_ = 1;
  PlugInTreeNode* top_;
};

namespace {

// Call switches on these ids and the table below gives them their script names, so a new member
// needs an entry here, a row there and a case in Call.
enum : DISPID {
  kChildCount = kFirstMemberId,
  kChild,
  kFindByClassId,
  kFindByIdString,
  kFindByName,
  kPluginNodeName,
  kClassId,
  kIdString,
  kFlags,
  kIsFolder,
  kKind,
  kNodePresetCount,
  kNodePresetName,
  kMediaPath,
  kNodeParameters,
};

constexpr ScriptMember kPluginNodeMembers[] = {
    {L"ChildCount", kChildCount}, {L"Child", kChild},     {L"FindByClassId", kFindByClassId},
    {L"FindByIdString", kFindByIdString}, {L"FindByName", kFindByName}, {L"Name", kPluginNodeName},
    {L"ClassId", kClassId},       {L"IdString", kIdString}, {L"Flags", kFlags},
    {L"IsFolder", kIsFolder},     {L"Kind", kKind},       {L"PresetCount", kNodePresetCount},
    {L"PresetName", kNodePresetName}, {L"MediaPath", kMediaPath},
    {L"Parameters", kNodeParameters},
};

// The built-in folder a walk of each kind starts at (kind 1 is the tree's top).
struct KindFolder {
  LONG kind;
  PlugInFolder folder;
};
// Scripts pass these numbers, so renumbering a row changes where existing scripts start their
// walk.
constexpr KindFolder kKindFolders[] = {
    {2, kFolderAll},          {3, kFolderMaker},       {4, kFolderOtherMakers},        {5, kFolderAutomatable},
    {6, kFolderTrackOptimized}, {7, kFolderPackages},  {8, kFolderVideo},              {9, kFolderVideoFx},
    {10, kFolderFilterPackages}, {11, kFolderTransitions}, {12, kFolderTransitionPackages}, {13, kFolderGenerators},
    {14, kFolderCompositors}, {15, kFolderGeneratorPackages},
};
constexpr LONG kTopKind = 1;

// A video node with an empty id string does not count as one here, so its id text falls back to
// the class id.
bool IsVideoPlugIn(const PlugInTreeNode* node) {
  return (node->desc.flags & kPlugInNodeVideo) && !(node->desc.flags & kPlugInNodeFolder) && node->desc.idString[0];
}

// The video plug-in of a node in the program's list, or null (folders, audio
// plug-ins, a plug-in the list no longer holds).
const VideoPlugInDescriptor* VideoDescriptorOf(const PlugInTreeNode* node) {
  if (!IsVideoPlugIn(node)) return nullptr;
  const VideoPlugInList* list = VideoPlugInList_Get();
  // The id string and the class must both match.
  return list ? list->FindById(node->desc.idString, node->desc.plugInClass) : nullptr;
}

// A new instance of the node's video plug-in, for what its presets are.
HRESULT PresetInstanceOf(const PlugInTreeNode* node, std::unique_ptr<CVideoPluginInstance>* out) {
  const VideoPlugInDescriptor* descriptor = VideoDescriptorOf(node);
  if (!descriptor) return E_FAIL;
  HRESULT hr = E_FAIL;
  out->reset(descriptor->CreateInstance(&hr));
  // A null instance is a failure even if the call left a success code behind.
  if (!*out) return FAILED(hr) ? hr : E_FAIL;
  return S_OK;
}

// The path of a new generated medium of a media generator's node: a pseudo
// path with the generator's id text and the next instance number.
HRESULT GeneratedMediaPath(const PlugInTreeNode* node, std::wstring* path) {
  // E_UNEXPECTED means the node is of the wrong sort for a generated medium; E_FAIL means a
  // generator whose lookup, id text or path failed.
  if (!IsVideoPlugIn(node)) return E_UNEXPECTED;
  const VideoPlugInDescriptor* descriptor = VideoDescriptorOf(node);
  if (!descriptor) return E_FAIL;
  if (descriptor->GetKind() != kVideoPlugInKindGenerator) return E_UNEXPECTED;
  MetaMediaDescriptor d{};
  d.kind = kMetaMediaGenerator;
  d.variant = -1;
  if (FAILED(descriptor->GetIdString(d.name, kMetaMediaNameChars))) return E_FAIL;
  // Taken only after the checks above, so a wrong node or a failed id text uses up no number.
  d.number = GeneratedMedia_TakeNumber(nullptr, 0, nullptr, TRUE);
  wchar_t text[kMediaPathChars] = {};
  // Success codes other than S_OK are refused as well.
  if (MetaMediaPath_Build(&d, kMediaPathChars, text) != S_OK) return E_FAIL;
  *path = text;
  return S_OK;
}

std::wstring GuidText(const GUID& id) {
  // The braced form needs 39 characters with its terminator, so 64 is enough.
  wchar_t text[64] = {};
  StringFromGUID2(id, text, 64);
  return text;
}

// The first node depth-first (the node itself first) whose id text is the text.
PlugInTreeNode* FindByIdText(PlugInTreeNode* node, const std::wstring& text, bool video) {
  if (!node) return nullptr;
  const bool folder = (node->desc.flags & kPlugInNodeFolder) != 0;
  if (!folder) {
    // Video id strings must match exactly, while class ids match without regard to case but need
    // the braces that GuidText writes. Folders never match themselves, yet their children are
    // still searched.
    if (video ? IsVideoPlugIn(node) && text == node->desc.idString
              : !(node->desc.flags & kPlugInNodeVideo) && _wcsicmp(text.c_str(), GuidText(node->desc.classId).c_str()) == 0)
      return node;
  }
  for (int i = 0, n = PlugInTreeNode_GetChildCount(node); i < n; ++i)
    if (PlugInTreeNode* found = FindByIdText(PlugInTreeNode_GetChild(node, i), text, video)) return found;
  return nullptr;
}


}  // namespace

ScriptPlugInNodeObject::ScriptPlugInNodeObject(ScriptRoot* root, ScriptPlugInTree* tree, PlugInTreeNode* node)
    : ScriptObject(root), tree_(tree), node_(node) {
  // Each node object holds its own reference to the tree; node_ is only borrowed from it.
  tree_->AddRef();
}

ScriptPlugInNodeObject::~ScriptPlugInNodeObject() { tree_->Release(); }

ScriptPlugInNodeObject* ScriptPlugInNodeObject::CreateForKind(ScriptRoot* root, LONG kind) {
  ScriptPlugInTree* tree = new (std::nothrow) ScriptPlugInTree();
  if (!tree) return nullptr;
  // Kind 1 has no row in the table, so the loop leaves the top in place. Kind 9 finds the video
  // effects folder by its class id, and an unknown kind such as 40 stays null and still gets an
  // object.
  PlugInTreeNode* node = kind == kTopKind ? tree->Top() : nullptr;
  for (const KindFolder& k : kKindFolders)
    if (k.kind == kind && tree->Top()) node = PlugInTreeNode_FindByClassId(tree->Top(), PlugInFolder_Info(k.folder).id);
  ScriptPlugInNodeObject* made = new (std::nothrow) ScriptPlugInNodeObject(root, tree, node);
  // Drops the creator's reference. If the node object could not be made, this was the last one and
  // the tree goes now.
  tree->Release();
  return made;
}

HRESULT ScriptPlugInNodeObject::CreateForPlugIn(ScriptRoot* root, const wchar_t* idText, bool video, IDispatch** out) {
  *out = nullptr;
  ScriptPlugInTree* tree = new (std::nothrow) ScriptPlugInTree();
  if (!tree) return E_OUTOFMEMORY;
  PlugInTreeNode* node = FindByIdText(tree->Top(), idText, video);
  ScriptPlugInNodeObject* made = node ? new (std::nothrow) ScriptPlugInNodeObject(root, tree, node) : nullptr;
  tree->Release();
  // Tested before the object, so a plug-in that is not found is told apart from lack of memory.
  // The tree may already be freed here, so the node is only compared with null.
  if (!node) return E_FAIL;
  *out = made;
  return made ? S_OK : E_OUTOFMEMORY;
}

HRESULT ScriptPlugInNodeObject::PlugInText(IDispatch* object, std::wstring* text) {
  ScriptPlugInNodeObject* node = nullptr;
  // Only this class answers the private id in the code here, and it answers with the C++ object
  // itself, which makes the cast hold.
  if (!object || FAILED(object->QueryInterface(IID_ScriptPlugInNode, reinterpret_cast<void**>(&node))) || !node)
    return E_INVALIDARG;
  const bool plugIn = node->node_ && !(node->node_->desc.flags & kPlugInNodeFolder);
  // The text is copied before the release below, which may destroy the object and its tree. On
  // failure the caller's text is left as it was.
  if (plugIn) *text = node->IdText();
  node->Release();
  return plugIn ? S_OK : E_INVALIDARG;
}

STDMETHODIMP ScriptPlugInNodeObject::QueryInterface(REFIID iid, void** out) {
  if (out && IsEqualIID(iid, IID_ScriptPlugInNode)) {
    AddRef();
    *out = this;
    return S_OK;
  }
  return ScriptObject::QueryInterface(iid, out);
}

const ScriptMember* ScriptPlugInNodeObject::Members(int* count) const {
  *count = static_cast<int>(sizeof(kPluginNodeMembers) / sizeof(kPluginNodeMembers[0]));
  return kPluginNodeMembers;
}

// Needs a node: Call and PlugInText both check for one first.
std::wstring ScriptPlugInNodeObject::IdText() const {
  return IsVideoPlugIn(node_) ? std::wstring(node_->desc.idString) : GuidText(node_->desc.classId);
}

// A new node object of the same walk for a node found (none: an empty result).
HRESULT ScriptPlugInNodeObject::Found(PlugInTreeNode* node, VARIANT* result) {
  if (!node) return ScriptResult_Object(result, nullptr);
  // Shares this object's tree and adds a reference, so the result may outlive the node it was
  // reached from.
  ScriptPlugInNodeObject* made = new (std::nothrow) ScriptPlugInNodeObject(Root(), tree_, node);
  if (!made) return E_OUTOFMEMORY;
  return ScriptResult_Object(result, made);
}

HRESULT ScriptPlugInNodeObject::Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  if (flags == DISPATCH_PROPERTYPUT) return DISP_E_MEMBERNOTFOUND;
  // An object without a node answers this for every member, before the id is looked at.
  if (!node_) return E_UNEXPECTED;
  std::wstring text;
  HRESULT hr = S_OK;
  switch (id) {
    case kChildCount:
      return ScriptResult_Long(result, PlugInTreeNode_GetChildCount(node_));
    // With three children, 0 to 2 give a node, while 3 and -1 give the empty result.
    case kChild: {
      LONG index = 0;
      if (FAILED(hr = args.Long(0, &index))) return hr;
      // Past the children: no node, not a failure.
      return Found(index >= 0 && index < PlugInTreeNode_GetChildCount(node_) ? PlugInTreeNode_GetChild(node_, index)
                                                                               : nullptr,
                   result);
    }
    case kFindByClassId: {
      CLSID classId{};
      if (FAILED(hr = ScriptArgs_CutText(args, 0, &text))) return hr;
      // Malformed id text is an error; a well-formed id that matches no node gives an empty
      // result.
      if (FAILED(CLSIDFromString(text.c_str(), &classId))) return E_INVALIDARG;
      return Found(PlugInTreeNode_FindByClassId(node_, classId), result);
    }
    case kFindByIdString:
      if (FAILED(hr = ScriptArgs_CutText(args, 0, &text))) return hr;
      // The search starts from this node, not from the top of the tree. Empty text is never looked
      // up, so it cannot match a node without an id string.
      return Found(text.empty() ? nullptr : PlugInTreeNode_FindByIdString(node_, text.c_str()), result);
    case kFindByName:
      if (FAILED(hr = ScriptArgs_CutText(args, 0, &text))) return hr;
      // Without regard to case; an empty name finds nothing.
      return Found(text.empty() ? nullptr : PlugInTreeNode_FindByName(node_, text.c_str(), TRUE), result);
    case kPluginNodeName:
      return ScriptResult_Text(result, node_->desc.name);
    case kClassId:
      return ScriptResult_Text(result, GuidText(node_->desc.classId).c_str());
    case kIdString:
      return ScriptResult_Text(result, IdText().c_str());
    case kFlags:
      return ScriptResult_Long(result, static_cast<LONG>(node_->desc.flags));
    case kIsFolder:
      return ScriptResult_Bool(result, (node_->desc.flags & kPlugInNodeFolder) != 0);
    case kKind:
      return ScriptResult_Long(result, node_->desc.plugInClass);
    case kNodePresetCount: {
      // Folders and audio plug-ins have none here; a video plug-in's count
      // the default entry.
      std::unique_ptr<CVideoPluginInstance> instance;
      // Every failure reads as zero, including an instance that could not be created; PresetName
      // reports that failure instead.
      if (FAILED(PresetInstanceOf(node_, &instance))) return ScriptResult_Long(result, 0);
      return ScriptResult_Long(result, instance->GetPresetCount());
    }
    case kNodePresetName: {
      LONG index = 0;
      if (FAILED(hr = args.Long(0, &index))) return hr;
      // Checked apart from the instance so that a node with no listed video plug-in gives
      // E_UNEXPECTED, while a failed creation keeps its own code.
      if (!VideoDescriptorOf(node_)) return E_UNEXPECTED;
      std::unique_ptr<CVideoPluginInstance> instance;
      if (FAILED(hr = PresetInstanceOf(node_, &instance))) return hr;
      // Unlike Child, an index out of range is an error: with four presets, 4 fails.
      if (index < 0 || index >= instance->GetPresetCount()) return E_INVALIDARG;
      wchar_t name[kVideoFxPresetNameChars] = {};
      // A preset whose name cannot be read gives empty text, not whatever the failed call left in
      // the buffer.
      if (FAILED(instance->GetPresetName(index, name, kVideoFxPresetNameChars))) name[0] = 0;
      return ScriptResult_Text(result, name);
    }
    case kMediaPath:
      // Reading this property has an effect: each read that reaches the numbering takes another
      // instance number.
      if (FAILED(hr = GeneratedMediaPath(node_, &text))) return hr;
      return ScriptResult_Text(result, text.c_str());
    case kNodeParameters: {
      // The parameters of an own-API video plug-in's description.
      const VideoPlugInDescriptor* descriptor = VideoDescriptorOf(node_);
      if (!descriptor || !descriptor->PlumePlugIn()) return E_FAIL;
      // Gets the id text and class rather than the node, so the parameter object does not depend
      // on this walk's tree.
      ScriptOfxObject* parameters =
          ScriptOfxObject::CreateForDescription(Root(), node_->desc.idString, node_->desc.plugInClass);
      if (!parameters) return E_OUTOFMEMORY;
      return ScriptResult_Object(result, parameters);
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
