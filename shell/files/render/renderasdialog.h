// The Render As dialog (2140): the output file, the format (every writer
// plug-in, then the EDL table, which has no templates or options and is
// chosen with the kind RENDER_KIND_EDL), the format's templates with their description, the project's
// settings first, and the options: render the loop region only, save the
// project's markers, save a path reference to the project, stretch the video
// over the output's frame (offered for a format that holds video; the choice
// shared with the Make Movie pages and the command line's renders, metric
// 10469, and kept when the dialog renders). The format chosen last and the
// loop region, markers and project data options are stored preferences
// (metrics 10431, 10449, 10381 and 10820; the loop region's only when the
// timeline had one to choose), the template chosen last of each format in
// the template memory (kept in the settings store). Custom
// opens the template editor on the chosen template; what it makes becomes a
// template of the user's, listed and chosen. Delete, offered while a template
// of the user's is chosen, asks and then removes it from the list and the
// settings store (the format's default template is chosen in its place).
// Channel Mapping, offered for a format of many channels, opens the choice
// of the buses a multichannel render takes (shell/files/render/multichannelbusdialog.h);
// choosing buses there checks Multichannel Bus Routing, the project's switch
// for such renders, which the dialog sets on the project when it renders. With
// the switch on, a template is refused (a box, the dialog stays) when no
// buses are chosen, or when it places more than two channels at speakers in
// a stereo project.
// A path that names a media file of the project is taken only once the
// user agreed to the render replacing it. F1 shows the dialog's help topic.
#pragma once

#include <windows.h>

#include "render/rendercore.h"

struct QZPROJECT;

enum : int {
  IDD_RENDER_AS = 2140,
  IDC_RENDER_AS_PATH = 1001,
  IDC_RENDER_AS_FORMAT = 1076,
  IDC_RENDER_AS_TEMPLATE = 1071,
  IDC_RENDER_AS_DESCRIPTION = 1247,
  IDC_RENDER_AS_LOOP_ONLY = 1419,
  IDC_RENDER_AS_MARKERS = 1002,
  IDC_RENDER_AS_LINK = 1003,
  IDC_RENDER_AS_CUSTOM = 1053,
  IDC_RENDER_AS_DELETE = 1054,
  IDC_RENDER_AS_CHANNELS = 1055,
  IDC_RENDER_AS_ROUTING = 1056,
  IDC_RENDER_AS_STRETCH = 1428,
};

// Runs the dialog over `owner` on a target seeded with the project's path:
// IDOK with the target filled (class, template, path, options), IDCANCEL.
// `loopStart`/`loopLength` is the timeline's loop region (length 0: none).
INT_PTR RenderAsDlg_Run(HWND owner, QZPROJECT* project, RenderTarget* target, int64_t loopStart, int64_t loopLength);
// The same dialog for Render to New Track ("Render to New Track"): the
// formats that hold sound, their templates remembered apart from Render
// As's, no options; IDOK with the target a sound render of [start, start +
// length) to the path (a template without sound keeps the dialog open).
INT_PTR RenderAsDlg_RunForNewTrack(HWND owner, QZPROJECT* project, RenderTarget* target, int64_t start,
                                   int64_t length);
