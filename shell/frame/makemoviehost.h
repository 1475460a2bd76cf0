// The program around the Make Movie wizard and the data CD: the main frame,
// the render job and its progress window, the job manager, the folder check,
// the busy overlay, the control surfaces, help and the shell's file opening.
#pragma once

struct IMakeMovieHost;

IMakeMovieHost* MakeMovieHost_Service();
