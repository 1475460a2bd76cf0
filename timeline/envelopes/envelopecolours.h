// The envelope painter's colours built again from the running scheme's colour
// set (a colour picked for an envelope kind on the Display page is drawn in
// place of the painter's own), in the mode of the last build; the track
// colours are read again with them. The first paint does it by itself.
#pragma once

void EnvelopeColors_Reload();
