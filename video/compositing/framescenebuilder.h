// The program's sub-frame builder: the sub-frame lists make every record
// through it (the compositing tree of an instant, the edit-point view), and
// it keys, releases and describes the records. Installed with the video
// services; FrameSceneBuilder_Install puts it in place and takes it back.
//
// Not here yet, and how it stands meanwhile: the project keeps no media for
// its prerendered segment files, so no prerendered segment serves a frame
// directly; the single-media view answers E_NOTIMPL.
//
// The clipboard picture of the preview's split view comes from the source
// the video services install (their clipboard stream); without one the
// builder offers no clipboard stream.
#pragma once

#include <windows.h>

struct ISubFrameBuilder;
struct IQzReadVideoStream;

// Gives the clipboard video stream with one added reference, or null.
using ClipboardStreamSource = IQzReadVideoStream* (*)();

// The builder (one for the program).
ISubFrameBuilder* FrameSceneBuilder_Get();
// Installs it, or with `install` false puts back what it replaced.
void FrameSceneBuilder_Install(bool install);
// Installs where the clipboard picture comes from (null: none).
void FrameSceneBuilder_InstallClipboardSource(ClipboardStreamSource source);
