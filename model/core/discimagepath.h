// The disc image a project burns: its default name (the project's file name,
// or the untitled name, with the image extension), its name and its path in
// the disc image folder.
#pragma once

#include <windows.h>

#include "kernel/vocabulary/results.h"

struct QZPROJECT;

constexpr int QZFOLDER_DISC_IMAGE = 17;
constexpr UINT IDS_DISC_IMAGE_EXTENSION = 18370;
HRESULT Project_GetDefaultDiscImageName(wchar_t* dst, int size, const QZPROJECT* project);
HRESULT Project_GetDiscImageName(wchar_t* dst, int size, const QZPROJECT* project, BOOL create);
HRESULT Project_GetDiscImagePath(wchar_t* dst, int size, QZPROJECT* project, BOOL create);
HRESULT Project_SetDiscImagePath(const wchar_t* path, QZPROJECT* project, int flag);
