/*
 * Builds, stores, reloads and edits the tree of folders, audio and video plug-ins and effect
 * packages that the chooser and the manager work on. PlugInTree_Create is the way in: it loads the
 * stored arrangement and merges newly installed plug-ins into it, or builds everything anew from
 * the plug-in lists and saves that. Storage is a flat run of numbered values under one settings
 * key, so PlugInTree_SaveNode and PlugInTree_LoadNode must step through the ids in exactly the
 * same order. A plug-in may have nodes in several folders, which is why the rename and update
 * functions search the tree instead of touching one node. Audio plug-ins and packages are matched
 * by class id, video plug-ins by id string.
 */
#include "effectsui/plugintree/plugintree.h"

#include <cwchar>
#include <cwctype>

#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/plugintree/fxpackageinfo.h"
#include "effectsui/plugintree/pluginexplorer.h"
#include "effectsui/plugintree/pluginlists.h"
#include "effectsui/plugintree/pluginnames.h"
#include "framework/appprefs.h"
#include "kernel/base/qzmetric.h"
#include "kernel/vocabulary/results.h"
#include "model/core/project.h"
#include "model/mixer/trackfx.h"
#include "plumeengine/videopluginlist.h"

// {A2FC1A41-01F6-460E-AE5A-2BE4AF57B92E}
const GUID kPlugInVideoMarkerId = {0xa2fc1a41, 0x01f6, 0x460e, {0xae, 0x5a, 0x2b, 0xe4, 0xaf, 0x57, 0xb9, 0x2e}};

namespace {

constexpr UINT IDS_PLUGINS = 16608;
// Audio plug-ins with this capability get no node when the tree is built and count as not
// installed when it is loaded.
constexpr uint32_t kAudioCapHidden = QZPLUGIN_CAP_HIDDEN;
constexpr uint32_t kChangePlugInNames = 0x800;
// The automation interface an automatable plug-in offers beside IMediaParamInfo.
const IID kIidParamAutomation = {0x6d6cbb61, 0xa223, 0x44aa, {0x84, 0x2f, 0xa2, 0xf0, 0x67, 0x50, 0xbe, 0x6e}};
const IID kIidMediaParamInfo = {0x6d6cbb60, 0xa223, 0x44aa, {0x84, 0x2f, 0xa2, 0xf0, 0x67, 0x50, 0xbe, 0x6d}};

// The name comes from the resource string, with the table's own text as fallback, and is cut to
// the descriptor's buffer.
PlugInNodeDesc FolderDesc(PlugInFolder folder) {
  const PlugInFolderInfo& info = PlugInFolder_Info(folder);
  PlugInNodeDesc d{};
  d.classId = info.id;
  lstrcpynW(d.name, FxText(info.nameId, info.fallback), kPlugInNameChars);
  d.flags = info.flags;
  return d;
}

// The top node is not stored as an entry: PlugInTree_SaveNode writes its id and its children, but
// no name or flags for it. Both are therefore set again here for every tree, loaded or built.
PlugInTreeNode* MakeTop() {
  auto* top = static_cast<PlugInTreeNode*>(calloc(1, sizeof(PlugInTreeNode)));
  if (!top) return nullptr;
  top->desc.flags = kPlugInNodeFolder | kPlugInNodeFixed;
  lstrcpynW(top->desc.name, FxText(IDS_PLUGINS, L"Plug-Ins"), kPlugInNameChars);
  return top;
}

// Empties a node but keeps the node itself. The list pointer is cleared so that the same node can
// be filled again, which PlugInTree_Create does after a failed load.
void FreeChildren(PlugInTreeNode* node) {
  for (int i = 0, n = PlugInTreeNode_GetChildCount(node); i < n; ++i) PlugInTreeNode_Free(PlugInTreeNode_GetChild(node, i));
  if (node->children) QzList_Destroy(node->children);
  node->children = nullptr;
}

// The descriptor of an audio plug-in record.
PlugInNodeDesc AudioDesc(const AudioPlugInRecord* record) {
  PlugInNodeDesc d{};
  d.classId = record->id;
  const wchar_t* rest = record->name;
  // A return of 0 means the maker word was found and rest now points behind it; otherwise rest
  // still holds the full name. The flag remembers the cut, so that a rename can put the word back
  // and PlugInTree_BuildAudio can choose between the two maker folders.
  if (PlugInName_StripMaker(record->name, &rest) == 0) d.flags |= kPlugInNodeMakerStripped;
  lstrcpynW(d.name, rest, kPlugInNameChars);
  d.live = record;
  if (record->capabilities & QZPLUGIN_CAP_AUTOMATABLE) d.flags |= kPlugInNodeAutomatable;
  if (record->capabilities & QZPLUGIN_CAP_VST) d.flags |= kPlugInNodeVst;
  return d;
}

// The class id stays zero here. A video node is identified by its id string together with
// plugInClass, and both are what gets stored for it.
PlugInNodeDesc VideoDesc(const VideoPlugInDescriptor* plugin) {
  PlugInNodeDesc d{};
  d.flags = kPlugInNodeVideo;
  d.live = plugin;
  lstrcpynW(d.name, plugin->GetName(), kPlugInNameChars);
  const uint32_t traits = plugin->ClassFlags();
  if (traits & kVideoPlugInClassSerialRender) d.flags |= kPlugInNodeVideoCapA;
  if (traits & kVideoPlugInClassFloatPixels) d.flags |= kPlugInNodeVideoCapB;
  plugin->GetIdString(d.idString, kPlugInNameChars);
  d.plugInClass = plugin->GetKind();
  return d;
}

PlugInTreeNode* AddFolder(PlugInTreeNode* parent, PlugInFolder folder) {
  const PlugInNodeDesc d = FolderDesc(folder);
  return PlugInTreeNode_NewChild(parent, &d);
}

// A null folder is skipped without an error, so the build functions need not check each folder
// they failed to create or find.
void AddTo(PlugInTreeNode* folder, const PlugInNodeDesc& d) {
  if (folder) PlugInTreeNode_NewChild(folder, &d);
}

// Like the other read and write helpers, this uses up one id per call whether or not the call
// succeeds. That keeps the numbering in step between saving and loading.
HRESULT WriteBinary(QZMETRICKEY* key, int* id, const void* data, DWORD size) {
  return QzSetMetricBinary(key, (*id)++, data, size);
}
HRESULT WriteInt(QZMETRICKEY* key, int* id, int32_t value) { return QzSetMetric(key, (*id)++, value); }
HRESULT WriteString(QZMETRICKEY* key, int* id, const wchar_t* text) { return QzSetMetricString(key, (*id)++, text); }

HRESULT ReadInt(QZMETRICKEY* key, int* id, int32_t* value) {
  const HRESULT hr = QzGetMetricEx(key, (*id)++, value, 0, INT32_MIN, INT32_MAX);
  return hr == QZ_E_NOTFOUND ? S_OK : hr;  // an absent integer reads as 0
}
// The name of an audio entry is deleted on saving, so a missing string is the normal case here and
// not damage. A string too long for the buffer does not fail the load either.
HRESULT ReadString(QZMETRICKEY* key, int* id, wchar_t* buffer, int capacity) {
  const HRESULT hr = QzGetMetricStringEx(key, (*id)++, buffer, capacity, L"");
  return hr == QZ_E_NOTFOUND || hr == STRSAFE_E_INSUFFICIENT_BUFFER ? S_OK : hr;  // an unwritten name reads as empty
}
// Binary values are the strict part of the format: a missing one fails, and so does one of another
// size. For a 16-byte GUID, 12 stored bytes give QZ_E_MALFORMED. Integers and strings may be
// absent, so a stored tree that breaks off is noticed at the next binary value.
HRESULT ReadBinary(QZMETRICKEY* key, int* id, void* data, DWORD size) {
  DWORD got = size;
  const HRESULT hr = QzGetMetricBinary(key, (*id)++, data, &got);
  if (FAILED(hr)) return hr;
  return got == size ? S_OK : QZ_E_MALFORMED;
}

// Video packages carry the video flag too, but they have a class id of their own, so they are
// stored and renamed like other packages and must not pass this test.
bool IsVideoEntry(uint32_t flags) {
  return (flags & kPlugInNodeVideo) && !(flags & (kPlugInNodeFolder | kPlugInNodePackage));
}

// Both interfaces are required. If the first query fails the second is not made and its pointer
// stays null, so the releases below handle either outcome.
bool Automatable(IUnknown* plugin) {
  IUnknown* info = nullptr;
  IUnknown* params = nullptr;
  const bool yes = SUCCEEDED(plugin->QueryInterface(kIidMediaParamInfo, reinterpret_cast<void**>(&info))) &&
                   SUCCEEDED(plugin->QueryInterface(kIidParamAutomation, reinterpret_cast<void**>(&params)));
  if (info) info->Release();
  if (params) params->Release();
  return yes;
}

// The first node of the class in a folder, or null.
PlugInTreeNode* FirstIn(PlugInTreeNode* tree, PlugInFolder folder, const CLSID& id) {
  return PlugInTreeNode_FindByClassId(PlugInTree_FindFolder(tree, folder), id);
}

// Goes through the whole subtree without stopping at a match, since the same plug-in can sit in
// several folders. The id strings must agree exactly, including case.
void RenameIdString(PlugInTreeNode* node, const wchar_t* idString, const wchar_t* name) {
  if (!node) return;
  if (IsVideoEntry(node->desc.flags) && wcscmp(node->desc.idString, idString) == 0)
    lstrcpynW(node->desc.name, name, kPlugInNameChars);
  for (int i = 0, n = PlugInTreeNode_GetChildCount(node); i < n; ++i)
    RenameIdString(PlugInTreeNode_GetChild(node, i), idString, name);
}

}  // namespace

PlugInNodeDesc PlugInTree_DescribeVideo(const VideoPlugInDescriptor* plugin) { return VideoDesc(plugin); }

// The caller owns the returned tree and frees it with PlugInTreeNode_Free; null means the top node
// could not be allocated. Entries added by the merge are not written to the settings here, while a
// newly built tree is saved at once.
PlugInTreeNode* PlugInTree_Create(BOOL fresh) {
  // An open manager may hold changes that are not in the settings yet. They are saved first, or
  // the tree read below would miss them.
  if (PlugInExplorer* manager = PlugInExplorer_Manager()) PlugInExplorer_SaveTree(manager);
  PlugInTreeNode* top = MakeTop();
  if (!top) return nullptr;
  QZMETRICKEY* key = PlugInTree_SettingsKey();
  // Both values must fit: a tree stored under another version is not read at all but rebuilt,
  // since its run of values could have a different layout.
  const bool stored = QzGetMetric(key, kPlugInMetricVersion, 0) == kPlugInTreeVersion &&
                      QzGetMetric(key, kPlugInMetricStored, 0) != 0;
  bool build = fresh || !stored;
  if (!build) {
    if (SUCCEEDED(PlugInTree_Load(top))) {
      PlugInTree_MergeNew(top);
    } else {
      // A damaged stored tree: the arrangement cannot be trusted, build it anew.
      FreeChildren(top);
      build = true;
    }
  }
  if (build) {
    PlugInTree_BuildAudio(top, FALSE);
    PlugInTree_BuildVideo(top, FALSE);
    PlugInTree_Save(top);
  }
  return top;
}

// Fills the audio folders from the plug-in list and the packages. With merging set no folders are
// created, and only plug-ins and packages the tree does not have yet are added.
HRESULT PlugInTree_BuildAudio(PlugInTreeNode* top, BOOL merging) {
  if (!top) return E_POINTER;
  PlugInTreeNode* f[kFolderCount] = {};
  const PlugInFolder order[] = {kFolderPackages, kFolderSurround, kFolderVst, kFolderTrackOptimized,
                                kFolderAutomatable, kFolderOtherMakers, kFolderMaker, kFolderAll};
  if (!merging) {
    f[kFolderAudio] = AddFolder(top, kFolderAudio);
    if (!f[kFolderAudio]) return E_OUTOFMEMORY;
    // Only a failure to create the audio folder itself is reported. A subfolder that could not be
    // made stays null and AddTo passes over it.
    for (PlugInFolder one : order) f[one] = AddFolder(f[kFolderAudio], one);
  } else {
    for (PlugInFolder one : order) f[one] = PlugInTree_FindFolder(top, one);
  }
  for (int i = 0, n = AudioPlugInList_Count(); i < n; ++i) {
    const AudioPlugInRecord* record = AudioPlugInList_At(i);
    if (!record || (record->capabilities & kAudioCapHidden)) continue;
    // The folder of all plug-ins decides what is new. A plug-in found there is skipped for every
    // other folder too, so an entry the user took out of, say, the VST folder does not return at
    // the next merge.
    if (merging && PlugInTreeNode_FindByClassId(f[kFolderAll], record->id)) continue;
    const PlugInNodeDesc d = AudioDesc(record);
    AddTo(f[kFolderAll], d);
    // One record can give several nodes. An automatable VST plug-in without the maker word, for
    // example, lands in four folders: all, other makers, automatable and VST.
    AddTo((d.flags & kPlugInNodeMakerStripped) ? f[kFolderMaker] : f[kFolderOtherMakers], d);
    if (record->capabilities & QZPLUGIN_CAP_AUTOMATABLE) AddTo(f[kFolderAutomatable], d);
    if (record->capabilities & QZPLUGIN_CAP_TRACK_OPTIMIZED) AddTo(f[kFolderTrackOptimized], d);
    if (record->capabilities & QZPLUGIN_CAP_SURROUND) AddTo(f[kFolderSurround], d);
    if (record->capabilities & QZPLUGIN_CAP_VST) AddTo(f[kFolderVst], d);
  }
  for (const FxPackageInfo& package : FxPackage_Enumerate()) {
    // Kinds above the audio one are the video packages, which PlugInTree_BuildVideo files.
    if (package.kind > kFxPackageAudio) continue;
    if (merging && PlugInTreeNode_FindByClassId(f[kFolderPackages], package.id)) continue;
    PlugInNodeDesc d{};
    d.classId = package.id;
    lstrcpynW(d.name, package.name, kPlugInNameChars);
    d.flags = kPlugInNodePackage;
    AddTo(f[kFolderPackages], d);
  }
  return S_OK;
}

// The video counterpart of PlugInTree_BuildAudio, with the same meaning of merging. Package
// folders sit inside the folder of their kind, and compositors have none.
HRESULT PlugInTree_BuildVideo(PlugInTreeNode* top, BOOL merging) {
  if (!top) return E_POINTER;
  PlugInTreeNode* f[kFolderCount] = {};
  if (!merging) {
    f[kFolderVideo] = AddFolder(top, kFolderVideo);
    if (!f[kFolderVideo]) return E_OUTOFMEMORY;
    for (PlugInFolder one : {kFolderVideoFx, kFolderTransitions, kFolderGenerators, kFolderCompositors})
      f[one] = AddFolder(f[kFolderVideo], one);
    f[kFolderFilterPackages] = AddFolder(f[kFolderVideoFx], kFolderFilterPackages);
    f[kFolderTransitionPackages] = AddFolder(f[kFolderTransitions], kFolderTransitionPackages);
    f[kFolderGeneratorPackages] = AddFolder(f[kFolderGenerators], kFolderGeneratorPackages);
  } else {
    for (PlugInFolder one : {kFolderVideoFx, kFolderTransitions, kFolderGenerators, kFolderCompositors,
                             kFolderFilterPackages, kFolderTransitionPackages, kFolderGeneratorPackages})
      f[one] = PlugInTree_FindFolder(top, one);
  }
  const VideoPlugInList* list = VideoPlugInList_Get();
  for (int i = 0; list && i < list->Count(); ++i) {
    const VideoPlugInDescriptor* plugin = list->At(i);
    if (!plugin) continue;
    const PlugInNodeDesc d = VideoDesc(plugin);
    PlugInTreeNode* folder = nullptr;
    // The class picks the folder: 1, 2 and 12 go to the video effects, 5 to the transitions. A
    // class not listed, such as 4, leaves the folder null.
    switch (d.plugInClass) {
      case 1: case 2: case 12: folder = f[kFolderVideoFx]; break;
      case 3: folder = f[kFolderCompositors]; break;
      case 5: folder = f[kFolderTransitions]; break;
      case 11: folder = f[kFolderGenerators]; break;
      default: break;
    }
    PlugInTree_AddUniqueByIdString(folder, merging, &d);
  }
  for (const FxPackageInfo& package : FxPackage_Enumerate()) {
    // An audio package matches none of the three kinds, gets a null folder and is skipped below.
    PlugInTreeNode* folder = package.kind == kFxPackageVideoFilter ? f[kFolderFilterPackages]
                             : package.kind == kFxPackageTransition ? f[kFolderTransitionPackages]
                             : package.kind == kFxPackageGenerator ? f[kFolderGeneratorPackages]
                                                                   : nullptr;
    if (!folder || (merging && PlugInTreeNode_FindByClassId(folder, package.id))) continue;
    PlugInNodeDesc d{};
    d.classId = package.id;
    lstrcpynW(d.name, package.name, kPlugInNameChars);
    d.flags = kPlugInNodePackage | kPlugInNodeVideo;
    AddTo(folder, d);
  }
  return S_OK;
}

HRESULT PlugInTree_MergeNew(PlugInTreeNode* top) {
  const HRESULT hr = PlugInTree_BuildAudio(top, TRUE);
  return FAILED(hr) ? hr : PlugInTree_BuildVideo(top, TRUE);
}

// Writes the node's id and child count, then for every child its identity, name and flags,
// followed by the child's own id, count and children through the recursion. An audio plug-in thus
// takes 5 ids (class id, name, flags, node id, count) and a video plug-in 7, as the marker is
// followed by the id string and class. Any change to this order needs the same change in
// PlugInTree_LoadNode and a new kPlugInTreeVersion.
HRESULT PlugInTree_SaveNode(QZMETRICKEY* key, const PlugInTreeNode* node, int* nextId) {
  if (!node || !nextId) return E_POINTER;
  HRESULT hr = WriteBinary(key, nextId, &node->id, sizeof node->id);
  if (SUCCEEDED(hr)) hr = WriteInt(key, nextId, PlugInTreeNode_GetChildCount(node));
  for (int i = 0, n = PlugInTreeNode_GetChildCount(node); i < n && SUCCEEDED(hr); ++i) {
    const PlugInTreeNode* child = PlugInTreeNode_GetChild(node, i);
    const uint32_t flags = child->desc.flags;
    if (IsVideoEntry(flags)) {
      // The marker stands where other entries have their class id. It tells the loader that an id
      // string and a class follow before the name.
      hr = WriteBinary(key, nextId, &kPlugInVideoMarkerId, sizeof(GUID));
      if (SUCCEEDED(hr)) hr = WriteString(key, nextId, child->desc.idString);
      if (SUCCEEDED(hr)) hr = WriteInt(key, nextId, child->desc.plugInClass);
    } else {
      hr = WriteBinary(key, nextId, &child->desc.classId, sizeof(GUID));
    }
    if (FAILED(hr)) break;
    if (flags & (kPlugInNodeVideo | kPlugInNodeFolder | kPlugInNodePackage)) {
      hr = WriteString(key, nextId, child->desc.name);
    } else {
      // The id is used up although nothing is written, so the flags keep their place. Deleting
      // matters because an earlier, differently arranged tree may have left a value of another
      // type under this id.
      QzDeleteMetric(key, (*nextId)++);  // an audio entry takes its name from the plug-in list
    }
    if (SUCCEEDED(hr)) hr = WriteInt(key, nextId, static_cast<int32_t>(flags));
    if (SUCCEEDED(hr)) hr = PlugInTree_SaveNode(key, child, nextId);
  }
  return hr;
}

HRESULT PlugInTree_Save(PlugInTreeNode* top) {
  if (!top) return E_POINTER;
  QZMETRICKEY* key = PlugInTree_SettingsKey();
  int next = kPlugInMetricTreeFirst;
  HRESULT hr = PlugInTree_SaveNode(key, top, &next);
  // The two marks are written after the tree, so a first save that fails partway does not count as
  // stored, and PlugInTree_Create builds the tree again.
  if (SUCCEEDED(hr)) hr = QzSetMetric(key, kPlugInMetricStored, 1);
  if (SUCCEEDED(hr)) hr = QzSetMetric(key, kPlugInMetricVersion, kPlugInTreeVersion);
  return hr;
}

// Reads what PlugInTree_SaveNode wrote, in the same order. A null node means that the entry was
// dropped: its values are still read, because the ids of everything behind it depend on that, but
// nothing is attached. On an error the nodes attached so far remain, and the caller has to clear
// them.
HRESULT PlugInTree_LoadNode(QZMETRICKEY* key, PlugInTreeNode* node, int* nextId) {
  if (!nextId) return E_POINTER;
  int32_t scratch = 0;
  HRESULT hr = ReadBinary(key, nextId, node ? &node->id : &scratch, sizeof(int32_t));
  if (FAILED(hr)) return hr;
  int32_t count = 0;
  hr = ReadInt(key, nextId, &count);
  if (FAILED(hr)) return hr;
  // A missing count reads as 0 and makes the node a leaf; a negative one can only be damage and
  // ends the load.
  if (count < 0) return QZ_E_MALFORMED;
  for (int32_t i = 0; i < count; ++i) {
    PlugInNodeDesc d{};
    hr = ReadBinary(key, nextId, &d.classId, sizeof(GUID));
    if (FAILED(hr)) return hr;
    if (IsEqualGUID(d.classId, kPlugInVideoMarkerId)) {
      hr = ReadString(key, nextId, d.idString, kPlugInNameChars);
      if (SUCCEEDED(hr)) hr = ReadInt(key, nextId, &d.plugInClass);
      if (FAILED(hr)) return hr;
    }
    hr = ReadString(key, nextId, d.name, kPlugInNameChars);
    if (FAILED(hr)) return hr;
    int32_t flags = 0;
    hr = ReadInt(key, nextId, &flags);
    if (FAILED(hr)) return hr;
    // The stored flag is not relied on, since the plug-in's name may have changed since the save.
    // It is set again below from the current name.
    d.flags = static_cast<uint32_t>(flags) & ~kPlugInNodeMakerStripped;
    if (d.flags & kPlugInNodeFolder) {
      // kept as it is
    } else if (d.flags & kPlugInNodePackage) {
      PlugInTree_CheckPackage(&d);
    } else {
      const bool video = (d.flags & kPlugInNodeVideo) != 0;
      // For a video entry d.classId still holds the marker, so it is the id string and class that
      // find the plug-in.
      d.live = PlugInTree_FindLivePlugIn(d.classId, d.idString, d.plugInClass, video);
      if (d.live) {
        if (!video) {
          const auto* record = static_cast<const AudioPlugInRecord*>(d.live);
          const wchar_t* rest = record->name;
          if (PlugInName_StripMaker(record->name, &rest) == 0) d.flags |= kPlugInNodeMakerStripped;
          // The current name from the plug-in list replaces the empty one just read. Video entries
          // keep their stored name, which may be one the user gave.
          lstrcpynW(d.name, rest, kPlugInNameChars);
        }
        d.flags &= ~kPlugInNodeMissing;
      } else {
        d.flags |= kPlugInNodeMissing;
      }
    }
    PlugInTreeNode* child = nullptr;
    // Plug-ins and packages that are no longer there get no node, so they also vanish from the
    // settings at the next save of this tree.
    if (node && !(d.flags & kPlugInNodeMissing)) {
      child = PlugInTreeNode_AddChild(node, &d, FALSE);
      if (!child) return E_OUTOFMEMORY;
    }
    // Runs for a dropped entry too, with a null child. Even a missing plug-in without children has
    // a node id and a count stored, and skipping those two would make the next entry read its
    // class id from the wrong place.
    hr = PlugInTree_LoadNode(key, child, nextId);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT PlugInTree_Load(PlugInTreeNode* top) {
  if (!top) return E_POINTER;
  int next = kPlugInMetricTreeFirst;
  // PlugInTree_LoadNode overwrites the node's id with the stored one. The top node keeps the id it
  // had before the load.
  const int32_t topId = top->id;
  const HRESULT hr = PlugInTree_LoadNode(PlugInTree_SettingsKey(), top, &next);
  top->id = topId;
  return hr;
}

// The result is an AudioPlugInRecord for audio and a VideoPlugInDescriptor for video, so the
// caller must cast by the same video value it passed in. Null means not installed, or hidden in
// the case of audio.
const void* PlugInTree_FindLivePlugIn(const CLSID& id, const wchar_t* idString, int32_t plugInClass, BOOL video) {
  if (!video) {
    const AudioPlugInRecord* record = AudioPlugInList_Find(id);
    return record && !(record->capabilities & kAudioCapHidden) ? record : nullptr;
  }
  const VideoPlugInList* list = VideoPlugInList_Get();
  if (!list) return nullptr;
  // With an id string the class id is not looked at. Without one, the loop below searches for the
  // video plug-in whose filter record has that class id.
  if (idString && *idString) return list->FindById(idString, plugInClass);
  for (int i = 0; i < list->Count(); ++i) {
    const QZVIDEOFILTERRECORD* filter = list->At(i) ? list->At(i)->Filter() : nullptr;
    if (filter && IsEqualCLSID(filter->clsid, id)) return list->At(i);
  }
  return nullptr;
}

void PlugInTree_CheckPackage(PlugInNodeDesc* desc) {
  if (!desc) return;
  // The entry counts as missing until the package is found, so the early return leaves the flag
  // set and PlugInTree_LoadNode drops the node.
  desc->flags |= kPlugInNodeMissing;
  FxPackageInfo info{};
  if (!FxPackage_FindById(desc->classId, &info)) return;
  desc->flags &= ~kPlugInNodeMissing;
  // A package renamed outside the program keeps its place under its new name.
  lstrcpynW(desc->name, info.name, kPlugInNameChars);
}

// Renames every node of the class in the subtree. The return on a match ends only that branch; the
// callers' loops go on to the siblings and other folders.
void PlugInTree_RenameClass(PlugInTreeNode* node, const CLSID& id, const wchar_t* name) {
  if (!node || !name) return;
  if (IsEqualCLSID(node->desc.classId, id)) {
    const wchar_t* rest = name;
    // The name arrives with its maker word. Nodes that show the short form get it cut again, the
    // others take the full name.
    if (node->desc.flags & kPlugInNodeMakerStripped) PlugInName_StripMaker(name, &rest);
    lstrcpynW(node->desc.name, rest, kPlugInNameChars);
    return;
  }
  for (int i = 0, n = PlugInTreeNode_GetChildCount(node); i < n; ++i)
    PlugInTree_RenameClass(PlugInTreeNode_GetChild(node, i), id, name);
}

// Takes the name as the user typed it. Folders change only their own node, audio plug-ins are
// renamed in the plug-in list as well, and packages and video plug-ins only in the tree. The tree
// is not saved here.
HRESULT PlugInTree_RenamePlugIn(PlugInTreeNode* top, PlugInTreeNode* node, const wchar_t* name) {
  if (!top || !node || !name) return E_POINTER;
  wchar_t text[kPlugInNameChars];
  const wchar_t* start = name;
  while (*start && iswspace(*start)) ++start;
  lstrcpynW(text, start, kPlugInNameChars);
  // Trailing blanks are cut after the copy, so blanks that end up last because a long name was
  // shortened go too. A name of blanks only becomes empty and is refused.
  for (size_t n = wcslen(text); n > 0 && iswspace(text[n - 1]); --n) text[n - 1] = 0;
  if (!text[0]) return E_INVALIDARG;
  const uint32_t flags = node->desc.flags;
  // The node shows its name without the maker word, so the user will normally type it without. The
  // word is put back for the plug-in list: "Reverb" becomes the maker word, a space and "Reverb",
  // while a name already starting with the word passes unchanged.
  if ((flags & kPlugInNodeMakerStripped) && wcsncmp(text, kPlugInMakerWord, kPlugInMakerWordChars) != 0) {
    wchar_t withMaker[kPlugInNameChars];
    swprintf(withMaker, kPlugInNameChars, L"%ls %.255ls", kPlugInMakerWord, text);
    lstrcpynW(text, withMaker, kPlugInNameChars);
  }
  if (flags & kPlugInNodeFolder) {
    lstrcpynW(node->desc.name, text, kPlugInNameChars);
    return S_OK;
  }
  const CLSID id = node->desc.classId;
  const bool audio = !(flags & (kPlugInNodeVideo | kPlugInNodePackage));
  if (audio) {
    // Comes before any change to the tree, so when the plug-in list refuses the name the nodes
    // keep the old one.
    const HRESULT hr = QzPlugIn_Rename(id, text);
    if (FAILED(hr)) return hr;
  }
  if (IsVideoEntry(flags)) {
    // Video entries carry no class of their own (zero, or the marker once
    // stored): every entry of the same id string takes the name.
    RenameIdString(top, node->desc.idString, text);
  } else {
    PlugInTree_RenameClass(top, id, text);
  }
  if (audio) {
    if (App_CurrentProject) Project_SetChanged(App_CurrentProject, kChangePlugInNames);
  }
  return S_OK;
}

// Brings the automatable marks in line with what the plug-ins of the graph really offer. Returns
// S_OK after a saved change and S_FALSE (1) when there was nothing to do.
HRESULT PlugInTree_UpdateAutomatable(CQzAudioGraph* graph) {
  if (!graph || graph->Count() == 0) return 1;
  PlugInTreeNode* tree = PlugInTree_Create(FALSE);
  if (!tree) return E_OUTOFMEMORY;
  PlugInTreeNode* all = PlugInTree_FindFolder(tree, kFolderAll);
  PlugInTreeNode* automatable = PlugInTree_FindFolder(tree, kFolderAutomatable);
  bool changed = false;
  for (int i = 0, n = graph->Count(); i < n; ++i) {
    IQzAudioFilter* plugin = nullptr;
    // A plug-in that cannot be fetched is skipped and the rest are still checked. One that was
    // fetched comes with a reference, released below once its class id is known.
    if (FAILED(Graph_GetPlugIn(graph, &plugin, i)) || !plugin) continue;
    const bool yes = Automatable(plugin);
    CLSID id{};
    plugin->GetClassId(&id);
    plugin->Release();
    PlugInTreeNode* entry = PlugInTreeNode_FindByClassId(all, id);
    // Nothing to do when the plug-in has no entry or its mark already agrees. A plug-in used twice
    // in the graph is therefore handled once, as the first pass has corrected the mark.
    if (!entry || ((entry->desc.flags & kPlugInNodeAutomatable) != 0) == yes) continue;
    if (yes) entry->desc.flags |= kPlugInNodeAutomatable;
    else entry->desc.flags &= ~kPlugInNodeAutomatable;
    if (yes) {
      // The entry's flag was changed just above, so the copy placed in the automatable folder
      // already carries it.
      AddTo(automatable, entry->desc);
    } else if (PlugInTreeNode* old = PlugInTreeNode_FindByClassId(automatable, id)) {
      PlugInTreeNode_Remove(tree, old);
    }
    // The same plug-in's nodes in these folders hold their own copy of the descriptor and would
    // otherwise keep the old mark.
    for (PlugInFolder folder : {kFolderTrackOptimized, kFolderMaker, kFolderVst})
      if (PlugInTreeNode* same = FirstIn(tree, folder, id)) same->desc = entry->desc;
    changed = true;
  }
  HRESULT hr = S_FALSE;
  if (changed) {
    hr = PlugInTree_Save(tree);
    if (PlugInExplorer* manager = PlugInExplorer_Manager()) PlugInExplorer_Refresh(manager);
  }
  PlugInTreeNode_Free(tree);
  return hr;
}

// Works on the tree of an open window if there is one, the chooser before the manager, so that the
// change shows there. Otherwise a tree is loaded for this one change.
void PlugInTree_UpdateSurround(const CLSID& id, BOOL on) {
  PlugInExplorer* window = PlugInExplorer_OpenChooser();
  if (!window) window = PlugInExplorer_Manager();
  PlugInTreeNode* tree = window ? PlugInExplorer_Tree(window) : PlugInTree_Create(FALSE);
  PlugInTreeNode* folder = PlugInTree_FindFolder(tree, kFolderSurround);
  bool changed = false;
  if (folder) {
    PlugInTreeNode* entry = PlugInTreeNode_FindByClassId(folder, id);
    if (entry && !on) {
      PlugInTreeNode_Remove(tree, entry);
      changed = true;
    } else if (!entry && on) {
      // The new entry is copied from any node of the plug-in under the audio folder. A plug-in the
      // user removed from there entirely is not added.
      if (PlugInTreeNode* source = PlugInTreeNode_FindByClassId(PlugInTree_FindFolder(tree, kFolderAudio), id)) {
        AddTo(folder, source->desc);
        changed = true;
      }
    }
  }
  // A window owns its tree and is only told of the change. A tree created here has to be saved and
  // freed here.
  if (window) {
    if (changed) PlugInExplorer_TreeChanged(window);
  } else {
    if (changed) PlugInTree_Save(tree);
    if (tree) PlugInTreeNode_Free(tree);
  }
}

void PlugIn_OnSurroundSupport(const CLSID& id, const WAVEFORMATEX* input, const WAVEFORMATEX* output, DWORD flags) {
  // Only an answer for six channels in and six out says something about surround; a stereo format,
  // for example, is ignored.
  if (!input || !output || input->nChannels != 6 || output->nChannels != 6) return;
  const AudioPlugInRecord* record = AudioPlugInList_Find(id);
  if (!record) return;
  const bool handles = (flags & 1) != 0;
  // Bit 0 of flags is the plug-in's answer. If the recorded capability already agrees, neither the
  // tree nor the plug-in list is touched.
  if (((record->capabilities & QZPLUGIN_CAP_SURROUND) != 0) == handles) return;
  const uint32_t capabilities =
      handles ? record->capabilities | QZPLUGIN_CAP_SURROUND : record->capabilities & ~QZPLUGIN_CAP_SURROUND;
  PlugInTree_UpdateSurround(id, handles ? TRUE : FALSE);
  QzPlugIn_UpdateFlags(id, capabilities);
}
