// The VST effects page of the Preferences sheet: a tab that holds the VST
// preferences property page of the plug-in host (its search folders and
// the like), placed over the tab and told of apply. A change the hosted page
// reports lights Apply and makes the apply rebuild the audio plug-in tree
// once. Without a hosted page the tab stays empty and apply only commits.
#pragma once

#include <windows.h>
#include <ocidl.h>

INT_PTR CALLBACK VstPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// Where the hosted page comes from and what an apply after a reported change
// runs. Without one installed no page is offered (the tab stays empty) and
// nothing is rebuilt.
class IVstPageHost {
 public:
  // Makes the plug-in host's VST preferences page for the site (a failure
  // leaves the tab empty).
  virtual HRESULT MakePage(IPropertyPageSite* site, IPropertyPage** page) = 0;
  // Rebuilds the audio plug-in tree.
  virtual void RebuildPluginTree() = 0;

 protected:
  ~IVstPageHost() = default;
};
// Installs the host (null takes it back); returns the previous one.
IVstPageHost* VstPage_InstallHost(IVstPageHost* host);
// How many rebuilds the page has asked for since the program started.
int VstPage_RebuildCount();
