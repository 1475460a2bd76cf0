// The take grid of multicamera editing in the Video Preview: the engine tells
// (on its render threads) how many takes its grid shows and which is active;
// the window marks that cell. A click in a cell makes its take the camera
// shown from the timeline's cursor on.
#pragma once

#include <windows.h>

#include <cstdint>

// The window the engine's news goes to (null: none).
void PreviewTakeGrid_Attach(HWND window);
// From any thread: posts the grid to the window when it differs from the last posted.
void PreviewTakeGrid_Notify(int32_t cells, int32_t active);
// On the window's thread: marks the active cell and shows the frame again.
void PreviewTakeGrid_OnMessage(int32_t cells, int32_t active);
// A click on cell `take` of the grid (Ctrl: with a transition).
void PreviewTakeGrid_SelectCell(int32_t take, bool withTransition);
