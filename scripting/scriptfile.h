// Script files as text: read in the encoding their first bytes name; and
// whole files as bytes, written so that a failed write keeps the old file.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Encodings a script file is read in and written back with.
enum class ScriptFileEncoding : int { Ansi = 0, Utf16 = 1, Utf8 = 3 };

// UTF-16 with its byte-order mark, UTF-8 with its mark, else UTF-8 when the
// bytes are valid UTF-8, else the system code page. The file's failure, or
// E_OUTOFMEMORY for a file over 16 MB.
HRESULT ScriptFile_Read(const wchar_t* path, std::wstring* text, ScriptFileEncoding* encoding = nullptr);
// Writes the text: UTF-16 with a mark for Utf16, UTF-8 with a mark when the
// text holds a character above 0x7F or the encoding is Utf8, else plain
// ANSI bytes. The file is replaced only by a complete write.
HRESULT ScriptFile_Write(const wchar_t* path, const std::wstring& text, ScriptFileEncoding encoding);

// A whole file's bytes; E_OUTOFMEMORY for a file over `maxBytes`.
HRESULT ScriptFile_ReadBytes(const wchar_t* path, size_t maxBytes, std::vector<char>* bytes);
// The bytes as the whole file, replaced only by a complete write.
HRESULT ScriptFile_WriteBytes(const wchar_t* path, const void* bytes, size_t count);
