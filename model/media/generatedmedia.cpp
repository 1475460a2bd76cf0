/*
 * Makes a medium for a video generator by way of a path: the generator id, a new number and the
 * preset go into a descriptor, the descriptor becomes a path, and the project's media list opens
 * it. The length is then given to the generator and written to each stream record.
 */
#include "model/media/generatedmedia.h"

#include <strsafe.h>

#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
#include "media/readers/metamediapath.h"
#include "media/readers/generated.h"
#include "media/readers/videogenerator.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/services/mediabins.h"
#include "model/video/videocontext.h"

HRESULT GeneratedMedia_GetPrivate(QZMEDIA* media, IQzVideoGeneratorPrivate** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!media || media->streamCount < 1) return E_INVALIDARG;
  IQzReadStream* stream = nullptr;
  HRESULT hr = MediaStream_GetInterface(&media->streams[0], &stream);
  if (FAILED(hr)) return hr;
  // The reference this adds is the caller's to release; the stream's own is dropped whether or not
  // the query succeeds.
  hr = stream->QueryInterface(IID_IQzVideoGeneratorPrivate, reinterpret_cast<void**>(out));
  stream->Release();
  return hr;
}

void GeneratedMedia_UseProjectFormat(QZPROJECT* project) {
  if (!project) return;
  int32_t pixelType = 0, size[2] = {0, 0}, rotation = 0, stereo = 0;
  tQZVIDEOEXTENSION format{};
  const double rate = Project_GetVideoFormat(project, Project_GetActiveVideoContext(project, FALSE), &pixelType,
                                             &format, size, &rotation, &stereo, nullptr);
  // Without a usable size and rate the earlier default stays in force. A pixel aspect of zero or
  // less becomes 1.0.
  if (size[0] > 0 && size[1] > 0 && rate > 0)
    GeneratedMedia_SetDefaultFormat({size[0], size[1], rate, format.pixelAspect > 0 ? format.pixelAspect : 1.0});
}

HRESULT Project_CreateGeneratedMedia(QZPROJECT* project, const wchar_t* generatorId, int64_t length, QZMEDIA** media,
                                     int32_t preset) {
  if (!media) return E_POINTER;
  *media = nullptr;
  if (!project || !generatorId) return E_POINTER;
  if (!project->mediaList.tree) return E_UNEXPECTED;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  MetaMediaDescriptor d{};
  d.kind = kMetaMediaGenerator;
  if (FAILED(StringCchCopyW(d.name, kMetaMediaNameChars, generatorId))) return E_INVALIDARG;
  // The new number sets this path apart from those of earlier media, so that FindOrCreate makes a
  // medium rather than finding one.
  d.number = GeneratedMedia_TakeNumber(nullptr, 0, nullptr, TRUE);
  d.variant = preset;
  wchar_t path[kMediaPathChars];
  HRESULT hr = MetaMediaPath_Build(&d, kMediaPathChars, path);
  // A success code other than S_OK is turned into an error as well, so the caller cannot see
  // success with a null medium.
  if (hr != S_OK) return FAILED(hr) ? hr : E_INVALIDARG;
  // Must come before FindOrCreate, as the default format applies to media opened after it is set.
  GeneratedMedia_UseProjectFormat(project);
  QZMEDIA* made = nullptr;
  int added = 0;
  hr = project->mediaList.FindOrCreate(path, nullptr, &made, 0, &added, 0);
  if (FAILED(hr)) return hr;
  if (!made) return E_FAIL;
  hr = MediaBins_AddMediaToCurrentBin(project, made);
  if (FAILED(hr)) return hr;
  IQzVideoGeneratorPrivate* generator = nullptr;
  if (SUCCEEDED(GeneratedMedia_GetPrivate(made, &generator))) {
    generator->SetLength(length, TRUE);
    generator->Release();
  }
  for (int i = 0; i < made->streamCount; ++i) {
    MediaStream& stream = made->streams[i];
    stream.length = length;
    stream.start = 0;
    IQzReadVideoStream* video = nullptr;
    if (SUCCEEDED(MediaStream_GetVideoStream(&stream, &video))) {
      int64_t frames = 0;
      // Read after SetLength, so the count matches the new length; a stream that gives no count
      // keeps its old one.
      if (SUCCEEDED(video->GetFrameCount(&frames))) stream.frameCount = frames;
      video->Release();
    }
  }
  made->flags |= QZMEDIA_F_CHANGED | QZMEDIA_F_REFRESH;
  *media = made;
  return S_OK;
}
