// File reading and folder creation.
#pragma once

#include <windows.h>

// Reads `bytes`, looping over short system reads until the end of the file;
// `read` gets the bytes delivered. FALSE when the system read failed.
BOOL QzReadFile(HANDLE file, void* buffer, DWORD bytes, DWORD* read, OVERLAPPED* overlapped);
// Creates a folder and its missing parents; S_OK when it exists afterwards.
HRESULT QzCreateDirectoryTree(const wchar_t* folder);
