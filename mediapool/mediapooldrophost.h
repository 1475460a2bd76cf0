// What the media pool asks of the main frame's drop code while media are
// dragged out of its list: the frame treats them as files dragged from the
// shell (onto the timeline they become events). The shell installs it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct IMediaPoolDropHost {
  // The drag starts with these files; false when the frame takes none of them.
  virtual bool Enter(const std::vector<std::wstring>& paths) = 0;
  // The cursor to show over the screen point.
  virtual HCURSOR Over(POINT screen) = 0;
  virtual void Leave() = 0;
  // The files dropped at the screen point (right: the right button dragged).
  virtual int Drop(POINT screen, BOOL right) = 0;

 protected:
  ~IMediaPoolDropHost() = default;
};

// Installs the host (null takes it back); without one media drags out of the
// pool drop nowhere in the program (they may still leave it by OLE).
void MediaPool_InstallDropHost(IMediaPoolDropHost* host);
IMediaPoolDropHost* MediaPool_DropHost();
// The HDROP block of the paths (a movable global block), or null.
HGLOBAL MediaPool_MakeHDrop(const std::vector<std::wstring>& paths);
// Drags the files by OLE drag and drop (to other programs or instances):
// the drop effect, DROPEFFECT_NONE when nothing took them.
DWORD MediaPool_OleDragFiles(const std::vector<std::wstring>& paths);
