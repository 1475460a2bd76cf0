// The program's one place of wiring: every service that a lower subsystem
// declares as an interface and a later one implements is installed here at
// start-up and taken back at shutdown, in reverse order.
#pragma once

// Installs every implementation; a second call does nothing.
void ProgramServices_Install();
// Takes every implementation back; the lower subsystems then run without them.
void ProgramServices_Uninstall();

// The same by group, for test programs that run against some real subsystems.
// Framework: window classes and skins.
void ProgramServices_InstallFrameworkServices();
void ProgramServices_UninstallFrameworkServices();
// Shell: the frame's window table (main frame, tool windows), the wait cursor and
// the Make Movie wizard's host and disc formats.
void ProgramServices_InstallShellServices();
void ProgramServices_UninstallShellServices();
// Transport, audio engine, host mixer, MIDI and control surfaces.
void ProgramServices_InstallAudioServices();
void ProgramServices_UninstallAudioServices();
// Timeline view, undo, jobs, preview and media pool.
void ProgramServices_InstallTimelineServices();
void ProgramServices_UninstallTimelineServices();
// Media file readers: the DV codec behind the DV readers.
void ProgramServices_InstallMediaServices();
void ProgramServices_UninstallMediaServices();
// Video engine, video effects, motion and rendering.
void ProgramServices_InstallVideoServices();
void ProgramServices_UninstallVideoServices();
// The dock panes' hosts: the mixer's host and plug-in chooser, the trimmer's
// shell, the motion windows' and the video FX window's hosts, the plug-in
// explorer's modal frame, the time display's sinks and snap.
void ProgramServices_InstallPaneHosts();
void ProgramServices_UninstallPaneHosts();
