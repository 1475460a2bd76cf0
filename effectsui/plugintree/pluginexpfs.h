// The explorer control's storage for the plug-in tree: the folders and items
// it hands the control (names, icons, what may be renamed, deleted or made),
// their order, paths, name rules, and the renames, deletes, new folders and
// moves the control asks for, all on the tree of one explorer window.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "effectsui/plugintree/plugintreenode.h"
#include "kernel/ui/qzexplorerctl.h"
#include "ui/fxpackagebox.h"

struct PlugInExplorer;

enum : UINT {
  IDS_EXP_NEW_FOLDER = 16586,       // "New Folder"
  IDS_EXP_NOT_ALL_MOVED = 16605,    // caption "Not All Items Were Moved"
  IDS_EXP_NAMES_EXIST = 16604,      // some items were not moved: their names exist in the destination
  IDS_EXP_DROP_NAMES_EXIST = 16606, // some dropped items were not moved: their names exist
};
// The images of the strip bitmap, from the base index.
enum : int {
  kIconVideoPlugIn = 4,
  kIconVideoMissing = 5,
  kIconAutomatable = 6,
  kIconAudioPlugIn = 12,
  kIconAudioMissing = 13,
  kIconPackage = 16,
  kIconPackageMissing = 17,
  kIconVst = 18,
  kIconVideoAB = 19,
  kIconVideoNoB = 20,
  kStripImageCount = 21,
};

class CPlugInExpFS final : public IExpStorage {
 public:
  explicit CPlugInExpFS(PlugInExplorer* window);
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP Request(ExpStorageRequest* request) override;
  HIMAGELIST Images() const { return images_; }
  // The window is gone: later requests fail.
  void Detach() { window_ = nullptr; }

 private:
  ~CPlugInExpFS();
  volatile LONG refs_ = 1;
  HIMAGELIST images_ = nullptr;
  PlugInExplorer* window_;
};

// The control's item for a node; null when it is not shown.
ExplorerItem* PlugInExplorer_MakeItem(PlugInExplorer* window, const PlugInTreeNode* node);
int PlugInExplorer_CompareItems(const ExplorerItem* a, const ExplorerItem* b);
HRESULT PlugInExplorer_GetPath(PlugInExplorer* window, const PlugInTreeNode* node, wchar_t* buffer, int size);
HRESULT PlugInExplorer_ResolvePath(PlugInExplorer* window, const wchar_t* path, PlugInTreeNode* start,
                                   PlugInTreeNode** out);
int PlugInExplorer_FindChildClassId(PlugInExplorer* window, PlugInTreeNode* folder, const wchar_t* name, CLSID* id);
int PlugInExplorer_IsNameAllowed(PlugInExplorer* window, PlugInTreeNode* folder, const wchar_t* name, const CLSID& id);
PlugInTreeNode* PlugInExplorer_NewFolder(PlugInExplorer* window, PlugInTreeNode* folder);
HRESULT PlugInExplorer_RenameNode(PlugInExplorer* window, PlugInTreeNode* node, const wchar_t* first,
                                  const wchar_t* second, int32_t* result);
HRESULT PlugInExplorer_DeleteNode(PlugInExplorer* window, PlugInTreeNode* node);
HRESULT PlugInExplorer_DeletePackage(PlugInExplorer* window, PlugInTreeNode* node);
// Moves the nodes into the folder; E_FAIL when nothing moved. Names that
// exist in the folder stay and are named in one message box.
HRESULT PlugInExplorer_MoveNodes(PlugInExplorer* window, PlugInTreeNode* folder, PlugInTreeNode* const* nodes, int count,
                                 UINT stayedText);
// A dragged package that a receiver could not load and the user chose to
// remove: deleted in the package store and, when the Plug-In Manager is
// open, from its tree.
HRESULT PlugInExplorer_RemovePackage(const GUID& packageId, const wchar_t* name);
// The same as the remover of the package error box's receivers (ui/fxpackagebox.h), installed at start-up.
IFxPackageRemover* PlugInExplorer_PackageRemover();
// A copy of the image list (comctl32's ImageList_Duplicate), null when it cannot be had.
extern "C" HIMAGELIST PlugInExplorer_ImageListDuplicate(HIMAGELIST images);
