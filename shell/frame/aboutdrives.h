// The about box's drive page: the CD and DVD drives the drive library finds
// when the box opens, each with its disc. The drive library here is the
// program's image recorders (disc/drivelib/imagerecorder.h, simulated CD
// recorders whose discs are folders), which a library of real drives replaces.
#pragma once

#include <string>
#include <vector>

#include "disc/drivelib/imagerecorder.h"

// The page's text for these drives (each with its folder's disc state).
std::wstring AboutBox_DrivesTextOf(const std::vector<ImageRecorder>& drives);
// The page's text for the drives found now.
std::wstring AboutBox_DrivesText();
