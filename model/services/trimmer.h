// What the model asks of the trimmer: saving and restoring its media around a
// project change, the media it shows, its private tracks, and whether its video
// is shown in the preview window. The preview implements it; start-up installs it.
#pragma once

#include <windows.h>

struct QZPROJECT;
struct QZTRACK;
struct QZMEDIA;

struct IModelTrimmer {
  virtual HRESULT SaveRestoreMedia(QZPROJECT* project, int flag) = 0;
  virtual QZMEDIA* GetMedia() = 0;
  virtual BOOL IsPrivateTrack(const QZTRACK* track) = 0;
  virtual BOOL IsVideoInPreview() = 0;

 protected:
  ~IModelTrimmer() = default;
};

// Installs the implementation (null takes it back). Without one, the calls
// below give the quiet answer stated beside each (no trimmer).
void ModelServices_SetTrimmer(IModelTrimmer* service);
IModelTrimmer* ModelServices_GetTrimmer();

// Flag 0 remembers the trimmer's media and unloads it; flag 1 reloads it.
// S_FALSE without a trimmer.
HRESULT Trimmer_SaveRestoreMedia(QZPROJECT* project, int flag);
// The media the trimmer shows, or null (null without a trimmer).
QZMEDIA* Trimmer_GetMedia();
// Whether the track is one of the trimmer's private tracks; FALSE without a trimmer.
BOOL Trimmer_IsPrivateTrack(const QZTRACK* track);
// True when the trimmer's video is shown in the preview window; FALSE without a trimmer.
BOOL Shell_IsTrimmerVideoInPreview();
