// The file side of edit lists: a whole file read into memory for a reader,
// and the writes of a writer.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

// Reads the file (shared read): QZ_E_FILEMISSING when it cannot be opened,
// E_OUTOFMEMORY when it does not fit.
HRESULT EdlFile_ReadAll(const wchar_t* path, std::vector<char>* bytes);
// Writes all the bytes; false on a failed or short write.
bool EdlFile_Write(HANDLE file, const char* bytes, size_t count);
