/*
 * Defines the settings table, starting with audio proxies on and German note names off.
 */
#include "media/mediasettings.h"

MediaSettings g_mediaSettings = {1, 0, FALSE, MediaPeakPrefs{}};
