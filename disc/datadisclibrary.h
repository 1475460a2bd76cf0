// The disc library the data CD burns through (render/makemovie/
// disclibrary.h), over the drive library: its recorders are the image
// recorders, its data burner lays the files out as an ISO 9660 image with
// Joliet names and writes it as a job of the recorder (disc/drivelib/
// isoburn.h), its capacity check is the audio CD's (asking for a disc,
// counting 2,048-byte sectors), its error box the drive library's.
// Start-up installs it.
#pragma once

struct IDiscLibrary;

IDiscLibrary* Disc_DataDiscLibrary();
