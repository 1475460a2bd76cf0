// Help topics asked for by windows. There is no help viewer here: the topic
// is named in the status bar ("Help topic N"), and the last request is kept
// for callers that ask (a viewer replaces this when the help file exists).
#pragma once

#include <windows.h>

// The help kind of a window's context help.
constexpr int kHelpContextTopic = 15;

void QzHelp_ContextHelp(int kind, HWND owner, int topic, int context, int reserved);
struct HelpRequest {
  int count;
  int topic;
  int context;
};
HelpRequest QzHelp_LastRequest();
