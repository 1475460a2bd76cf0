// The disc library's answers to the Make Movie wizard's disc streams page
// (render/makemovie/discstreamformats.h): the rows of the disc video table
// and the DVD's AC-3 sound made into a file class and a template by the disc
// file renderers. Start-up installs them.
#pragma once

struct IDiscStreamFormats;

IDiscStreamFormats* Disc_WizardStreamFormats();
