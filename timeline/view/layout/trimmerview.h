// The trimmer's strip. The trimmer window registers the strip that shows its
// media when it makes it and takes it back when it goes; the timeline's panes
// ask for it where the trimmer's strip behaves apart from the others (its
// ruler offers the media's own frame rate, a scrub on it plays the media).
#pragma once

struct TrackViewContext;

// The trimmer's strip, or null while there is no trimmer window.
TrackViewContext* Trimmer_GetView();
// Registers the trimmer's strip (null takes it back).
void Trimmer_SetView(TrackViewContext* view);

// The trimmer's choice of the frames its ruler's frame formats count: the
// media's own or the project's (its preference "Trimmer Uses Media Frame
// Rate"). The trimmer registers it with its strip; the ruler's menu shows it
// and changes it, and the trimmer lays its ruler out again at a change.
struct TrimmerFrameRateChoice {
  bool (*usesMediaRate)();
  void (*useMediaRate)(bool media);
};
// Registers the choice (null takes it back).
void Trimmer_SetViewFrameRateChoice(const TrimmerFrameRateChoice* choice);
// The registered choice, or null while no trimmer registered one.
const TrimmerFrameRateChoice* Trimmer_ViewFrameRateChoice();

// The rate of the media preview the trimmer's strip plays (0 while it plays
// none); its video thumbnails follow the play position unless it plays at
// the normal rate.
void Trimmer_SetViewPlayRate(double rate);
double Trimmer_ViewPlayRate();

// Selects the whole media the trimmer's strip shows (all), or collapses the
// selection at the cursor.
void Trimmer_SelectAll(TrackViewContext* view, bool all);
