// Media with more audio channels than the project plays arrive on the
// timeline: the project is offered, once, to switch to 5.1 surround, so the
// channels (or stereo pairs) placed at their speakers are heard there.
#pragma once

#include <windows.h>

struct QZPROJECT;
struct QZMEDIA;

// Text of the question (string 33217).
constexpr UINT IDS_SURROUND_SWITCH_QUESTION = 33217;
// The undo record of the project's audio properties (a project part).
constexpr int kUndoPartAudioProperties = 25;

// Whether one of the media's audio streams has more channels than the
// project's output plays (MediaStream_HasMoreChannelsThanOutput).
BOOL Media_HasMultichannelAudio(QZMEDIA* media, QZPROJECT* project);
// Asks once per project whether to switch it to 5.1 (Yes/No). On Yes the
// project's audio properties are recorded into the undo step the caller has
// open and the master bus becomes 5.1 with six output channels. Either
// answer marks the question asked. 1 when the project was switched, else 0
// (also when it was asked before, and when the switch failed).
int Project_PromptSwitchToSurround(QZPROJECT* project);
