// The Video page: the dynamic RAM preview's size, the render thread count,
// the external capture program, the preview's action- and title-safe areas,
// the multicamera take display and its active take's colour, and (with Ctrl
// and Alt held as it opens) the full-screen video settings.
#pragma once

#include <windows.h>

#include <cstdint>

INT_PTR CALLBACK VideoPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The largest RAM preview the page offers, in MB: this machine's memory less
// what the program needs, at least the factory size and at most the block's limit.
uint32_t VideoPage_RamPreviewLimit(uint64_t memoryMB, int32_t factoryMB, int32_t limitMB);
