// What the frame's window shows, as its notify window asks for it
// (COPYDATA_FRAME_PICTURE): the client area of the frame with its child
// windows, read from the frame's own window in this process.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// The record of the part of the client area (the whole of it for null):
// width and height (32-bit each), then width * height 32-bit pixels (blue,
// green, red, unused), top row first. Large areas are asked for in strips:
// a message carries a few megabytes at most.
HRESULT FramePicture_Describe(HWND frame, const RECT* part, std::vector<uint8_t>* record);

// The same for another window of this program; E_ACCESSDENIED for a window
// of another process.
HRESULT FramePicture_DescribeOwnWindow(HWND window, const RECT* part, std::vector<uint8_t>* record);
