// The commands of the Explorer window's own menus (item, folder, region and
// views menus) that are not the Explorer control's: the pane carries them out.
#pragma once

#include <windows.h>

#include "kernel/vocabulary/commandids.h"

constexpr UINT kExplorerCmdRefresh = CMD_EXPLORER_RENAME + 1;
constexpr UINT kExplorerCmdNewFolder = CMD_EXPLORER_RENAME + 2;
constexpr UINT kExplorerCmdProperties = CMD_EXPLORER_RENAME + 3;
constexpr UINT kExplorerCmdAddToProject = CMD_EXPLORER_ADD_TO_PROJECT;
constexpr UINT kExplorerCmdExplore = CMD_EXPLORER_ADD_TO_PROJECT + 1;
constexpr UINT kExplorerCmdPlay = CMD_EXPLORER_ADD_TO_PROJECT + 3;
constexpr UINT kExplorerCmdOpenInPlayer = CMD_EXPLORER_ADD_TO_PROJECT + 4;
constexpr UINT kExplorerCmdOpenProject = CMD_EXPLORER_OPEN_PROJECT;
constexpr UINT kExplorerCmdOpenInTrimmer = CMD_MEDIAPOOL_OPEN_IN_TRIMMER;
constexpr UINT kExplorerCmdEditSourceProject = CMD_TRACK_VIEW_EVENT_EDIT_SOURCE_PROJECT;
constexpr UINT kExplorerCmdOpenInAudioEditor = CMD_EXPLORER_ADD_TO_PROJECT + 2;
constexpr UINT kExplorerCmdOpenInImageEditor = CMD_EXPLORER_ADD_TO_PROJECT + 5;
constexpr UINT kExplorerViewCount = 5;  // tree, region, summary, details, all files
