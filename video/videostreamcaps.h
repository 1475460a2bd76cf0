// What the video engine tells about copying part of a video stream.
#pragma once

#include <windows.h>

struct MediaStream;

// Creates the stream's video source, asks its capability word for bit 0x10
// (the source can be cut) and releases it. FALSE when no source can be made.
BOOL VideoEngine_CanCopyStreamPart(MediaStream* stream);
// The engine's capability word of a stream's video source.
class IVideoSourceCapabilities {
 public:
  virtual HRESULT Capabilities(MediaStream* stream, DWORD* capabilities) = 0;

 protected:
  ~IVideoSourceCapabilities() = default;
};
// The engine installs its query (null takes it back); without one no source can be made.
void VideoStream_InstallCapabilityQuery(IVideoSourceCapabilities* query);
