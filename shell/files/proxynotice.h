// The information box shown when an audio proxy starts to be built: once on
// screen at a time, and not at all after the user ticked its check box
// (kept in the settings store).
#pragma once

#include <windows.h>

constexpr UINT kProxyNoticeDialog = 17280;
constexpr UINT kProxyNoticeTextControl = 17281;
constexpr UINT kProxyNoticeOffControl = 17282;
constexpr UINT kProxyNoticeText = 17280;
constexpr int kProxyNoticeOffMetric = 3710;

// Shows the box (modal) over the owner unless it is on screen already or the
// user turned it off; a tick in its check box turns it off for good.
void ProxyNotice_Show(HWND owner);
// The notice the audio proxy builder gives: the box over the main frame, held
// back while files are dragged over the program.
void ProxyNotice_OverFrame();
