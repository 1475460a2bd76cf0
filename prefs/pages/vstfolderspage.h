// The plug-in host's VST preferences page, shown in the VST effects tab: the
// folders the VST scan walks, listed one a line, with an edit and Add to put
// a folder in and Remove to take the selected one out. An edit of the list
// tells the page's site (the tab lights Apply); Apply stores the list in the
// plug-in tree's settings and the tab's apply rebuilds the plug-in lists.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include "prefs/pages/vstpage.h"

// The page's controls (children of its own window).
enum : int {
  kVstFoldersList = 101,
  kVstFolderEdit = 102,
  kVstFolderAdd = 103,
  kVstFolderRemove = 104,
};
// The class of the page's own window.
extern const wchar_t kVstFoldersPageClass[];

// Makes the page for a site (the page referenced once).
HRESULT VstFoldersPage_Create(IPropertyPageSite* site, IPropertyPage** page);

// The program's host of the VST effects tab: this page, and a rebuild of the plug-in lists.
IVstPageHost* VstFoldersPage_Host();
