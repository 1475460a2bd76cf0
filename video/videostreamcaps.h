// What the video engine tells about copying part of a video stream.
#pragma once

#include <windows.h>

struct MediaStream;

// Creates the stream's video source, asks its capability word for bit 0x10
// (the source can be cut) and releases it. FALSE when no source can be made.
BOOL VideoEngine_CanCopyStreamPart(MediaStream* stream);
// The engine installs the capability query; without one no source can be made.
typedef HRESULT (*VideoSourceCapabilities)(MediaStream* stream, DWORD* capabilities);
void VideoStream_SetCapabilityQuery(VideoSourceCapabilities query);
