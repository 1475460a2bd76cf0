// Enter and a double click in the Project Media window open the selected
// media: in the Trimmer while the General page's "double-clicking a media
// file loads it into the trimmer" is on, otherwise as File > Open opens files
// (the frame's open list, reached through the opener start-up installs).
#pragma once

#include <windows.h>

struct MediaPoolWindow;

struct IMediaPoolFilesOpener {
  // Opens the files as the frame's open list does.
  virtual HRESULT OpenFiles(const wchar_t* const* paths, int count) = 0;

 protected:
  ~IMediaPoolFilesOpener() = default;
};

// Installs the opener (null takes it back); returns the one it replaces.
IMediaPoolFilesOpener* MediaPool_InstallFilesOpener(IMediaPoolFilesOpener* opener);

// The selected online media opened (a running preview stops first); S_FALSE
// when none is selected or nothing can open them.
HRESULT MediaPool_OpenSelectedMedia(MediaPoolWindow* pool);
