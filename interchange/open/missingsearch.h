// The search of whole drives for a missing media file by its name: the
// drives a look-in text names, and a breadth-first walk of their folders
// that reports each file of the name (case-insensitive) as it finds it and
// stops when asked. It runs on the search dialog's worker thread
// (shell/files/missingsearchdialog.cpp).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct MissingSearchMatch {
  std::wstring folder;  // without its trailing backslash, except a drive root ("C:\")
  std::wstring name;
  int64_t size = 0;
  FILETIME modified{};
};

// What the walk asks and tells; called on the walking thread.
struct IMissingSearchSink {
  // Polled before each folder entry: true ends the walk.
  virtual bool Stopped() = 0;
  // The folder the walk reads now (with its trailing backslash).
  virtual void Reading(const std::wstring& folder) = 0;
  virtual void Found(const MissingSearchMatch& match) = 0;

 protected:
  ~IMissingSearchSink() = default;
};

// The roots of the drives the look-in text names: every character followed
// by ':' gives "<character>:\", in the text's order, each once ("Local hard
// drives (C:,D:)" gives C:\ and D:\; "Disk (E:)" gives E:\).
std::vector<std::wstring> MissingSearch_Roots(const wchar_t* lookIn);

// Walks the folders under each root (with its trailing backslash) breadth
// first, root after root: S_OK at the end, S_FALSE when stopped (what was
// found stays found), E_OUTOFMEMORY. Folders whose paths would not fit in
// MAX_PATH are left out, which also ends any loop of linked folders.
// *matches (may be null) counts the files found.
HRESULT MissingSearch_Walk(const std::vector<std::wstring>& roots, const wchar_t* target, IMissingSearchSink* sink,
                           int* matches);
