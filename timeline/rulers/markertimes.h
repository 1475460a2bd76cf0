// The main timeline's marker times as the project's length reaches to them:
// every marker's time, every region's end and every command marker's time
// of the strip's lists, handed to the timeline's length record
// (timeline/timelinelength.h) whenever the lists change. A change of the
// last time updates the project's length.
#pragma once

struct TrackViewContext;

void MarkerTimes_Publish(TrackViewContext* ctx);
// The strip's window goes: its times go with it.
void MarkerTimes_Withdraw(TrackViewContext* ctx);
