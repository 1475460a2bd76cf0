// What opens a rendered file's source project for the media menu's Edit
// Source Project (mediapool/mediapoolsourceproject.h): the frame's open list,
// as File > Open does. Installed at start-up (shell/startup/programservices.cpp).
#pragma once

struct IMediaPoolProjectOpener;

IMediaPoolProjectOpener* SourceProject_Opener();
