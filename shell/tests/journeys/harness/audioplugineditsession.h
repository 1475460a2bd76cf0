// What a journey's own process needs to edit a saved project's audio plug-in
// chains as the program does: the host mixer, COM on this thread and the
// program's list of audio plug-ins, each let go in turn at the end.
#pragma once

#include <windows.h>

#include "kernel/audio/qzdmoscan.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"

namespace journey {

class AudioPlugInEditSession {
 public:
  AudioPlugInEditSession() : com_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {
    BOOL rescan = FALSE;
    if (host_.Up()) listed_ = SUCCEEDED(QzPlugIn_CreateList(&rescan, QZPLUGINLIST_SCAN, nullptr, 0));
  }
  ~AudioPlugInEditSession() {
    if (listed_) QzPlugIn_FreeList();
    if (SUCCEEDED(com_)) CoUninitialize();
  }
  AudioPlugInEditSession(const AudioPlugInEditSession&) = delete;
  AudioPlugInEditSession& operator=(const AudioPlugInEditSession&) = delete;
  bool Up() const { return host_.Up() && listed_; }

 private:
  HostMixerForEdits host_;
  HRESULT com_;
  bool listed_ = false;
};

}  // namespace journey
