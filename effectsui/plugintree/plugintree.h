// Making plug-in trees: the Audio and Video branches built from the plug-in
// lists and the FX packages, stored in the plug-in tree's settings section
// and read back (entries whose plug-in or package is gone are dropped, new
// ones added), and kept up to date when plug-ins are renamed, show that they
// can be automated or that they handle 5.1 audio. GUI thread only.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include "effectsui/plugintree/plugintreenode.h"

class CQzAudioGraph;
class VideoPlugInDescriptor;
struct QZMETRICKEY;

// The stored tree's format version.
constexpr int32_t kPlugInTreeVersion = 14;
// Marks a video plug-in entry (given by id string) in the stored tree and in chain streams.
extern const GUID kPlugInVideoMarkerId;

// A new tree (its top node); `fresh` builds it anew instead of reading the stored one.
PlugInTreeNode* PlugInTree_Create(BOOL fresh);
HRESULT PlugInTree_BuildAudio(PlugInTreeNode* top, BOOL merging);
HRESULT PlugInTree_BuildVideo(PlugInTreeNode* top, BOOL merging);
// The node descriptor the tree keeps for a video plug-in: name, id string,
// class and the two capability flags.
PlugInNodeDesc PlugInTree_DescribeVideo(const VideoPlugInDescriptor* plugin);
HRESULT PlugInTree_MergeNew(PlugInTreeNode* top);
HRESULT PlugInTree_Save(PlugInTreeNode* top);
HRESULT PlugInTree_SaveNode(QZMETRICKEY* key, const PlugInTreeNode* node, int* nextId);
HRESULT PlugInTree_LoadNode(QZMETRICKEY* key, PlugInTreeNode* node, int* nextId);
HRESULT PlugInTree_Load(PlugInTreeNode* top);
// The live record (AudioPlugInRecord or VideoPlugInDescriptor) of an entry, or null.
const void* PlugInTree_FindLivePlugIn(const CLSID& id, const wchar_t* idString, int32_t plugInClass, BOOL video);
// Sets or clears the missing bit of a package entry; a found one takes the
// store's name for its id.
void PlugInTree_CheckPackage(PlugInNodeDesc* desc);
void PlugInTree_RenameClass(PlugInTreeNode* node, const CLSID& id, const wchar_t* name);
HRESULT PlugInTree_RenamePlugIn(PlugInTreeNode* top, PlugInTreeNode* node, const wchar_t* name);
// After a chooser on the graph closed: the automatable folder follows the
// plug-ins that offer parameter automation. 1 when there was nothing to do.
HRESULT PlugInTree_UpdateAutomatable(CQzAudioGraph* graph);
void PlugInTree_UpdateSurround(const CLSID& id, BOOL on);
// What an audio FX chain reports of a plug-in's formats (bit 0 of flags: it handles them).
void PlugIn_OnSurroundSupport(const CLSID& id, const WAVEFORMATEX* input, const WAVEFORMATEX* output, DWORD flags);
