// The disc-authoring application: whether it is installed (its App Paths key
// under HKEY_LOCAL_MACHINE), where its program is, and the parameter text
// that hands it the rendered video and audio streams of a DVD or Blu-ray.
#pragma once

#include <windows.h>

#include <string>

// Whether the App Paths key of the authoring application can be opened for reading.
BOOL AuthoringApp_IsInstalled();
// The program's path (the key's default value, a string, expanded and made
// long); TRUE only when that file exists.
BOOL AuthoringApp_GetPath(wchar_t* buffer, int size);
// "/vms(bd, video="...", audio="...")" for a Blu-ray disc, "dvd," in place of
// "bd," for a DVD.
std::wstring AuthoringApp_Parameters(bool bluRay, const wchar_t* videoPath, const wchar_t* audioPath);
