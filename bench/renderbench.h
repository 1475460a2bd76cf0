// What the render benchmarks share: the services a render needs, started as
// the program starts them; a project of one video format; clips on a track.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "dv/filecodecservice.h"
#include "framework/appprefs.h"
#include "kernel/fileio/dvcodecservice.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "media/medialist.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/video/videocontext.h"
#include "shell/startup/programservices.h"
#include "video/compositing/framescenebuilder.h"
#include "video/frames/renderservices.h"

namespace renderbench {

constexpr int64_t kSecond = 10000000;

inline std::wstring Wide(const char* s) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  std::wstring w(size_t(n > 0 ? n - 1 : 0), L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
  return w;
}

// An event at `at` of `length` showing the media from `offset`.
inline bool AddClip(QZPROJECT* project, QZTRACK* track, const std::wstring& path, int64_t at, int64_t length,
                    int64_t offset = 0) {
  QZMEDIA* media = nullptr;
  int added = 0;
  if (project->mediaList.FindOrCreate(path.c_str(), nullptr, &media, 0, &added, 0) != S_OK) {
    fwprintf(stderr, L"cannot open %ls\n", path.c_str());
    return false;
  }
  QZEVENT* event = nullptr;
  if (Track_AddEvent(&event, project, track, at, length) != S_OK) return false;
  QZTAKE pattern{};
  pattern.offset = offset;
  pattern.length = length;
  return Event_AddTake(project, event, media, &pattern, TRUE, TRUE) == S_OK;
}

// The project's video format, at the best quality.
inline void SetVideoFormat(QZPROJECT* project, int width, int height, double rate, double pixelAspect,
                           uint32_t fieldWord) {
  QZVIDEOCONTEXT* vc = Project_LockVideoContext(project, 0, QZVCLOCK_CHANGE);
  if (!vc) return;
  QZVIDEOCONTEXTSETTINGS s = vc->settings;
  s.width = width;
  s.height = height;
  s.format.size = sizeof(tQZVIDEOEXTENSION);
  s.format.frameRate = rate;
  s.format.pixelAspect = pixelAspect;
  s.format.fieldWord = fieldWord;
  s.scaleX = s.scaleY = 1;
  s.idleQuality = s.playbackQuality = s.effectiveQuality = 3;
  Project_RecomputeVideoContext(project, &s, 0);
  Project_UnlockVideoContext(project, vc, QZVCLOCK_CHANGE, TRUE);
}

// The file-I/O manager with the DV codec, the audio services, the frame
// scene builder and the video services, for the life of the object. With
// `serial` the video engine renders every frame on the writer's thread.
class RenderServices {
 public:
  explicit RenderServices(bool serial) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    QzFio_InstallDVCodec(DV_FileCodecService());
    if (QzFileIOMgr_Create(0, &manager_) != S_OK) return;
    QzFileIOMgr_SetInstance(manager_);
    ProgramServices_InstallAudioServices();
    FrameSceneBuilder_Install(true);
    if (serial) g_appPrefs.video.disableMultiCoreRendering = 1;
    started_ = VideoServices_Start() == S_OK;
  }
  ~RenderServices() {
    MediaList_GetGlobal()->Clear();
    if (started_) VideoServices_Stop();
    if (manager_) {
      FrameSceneBuilder_Install(false);
      ProgramServices_UninstallAudioServices();
      QzFileIOMgr_SetInstance(nullptr);
      manager_->Shutdown();
      manager_->Release();
    }
    QzFio_InstallDVCodec(nullptr);
    CoUninitialize();
  }
  RenderServices(const RenderServices&) = delete;
  RenderServices& operator=(const RenderServices&) = delete;
  bool Started() const { return started_; }

 private:
  IQzFileIOMgrForApp* manager_ = nullptr;
  bool started_ = false;
};

}  // namespace renderbench
