// The program's one place of wiring: every service that a lower subsystem
// declares as an interface and a later one implements is installed here at
// start-up and taken back at shutdown, in reverse order.
#pragma once

// Installs every implementation; a second call does nothing.
void ProgramServices_Install();
// Takes every implementation back; the lower subsystems then run without them.
void ProgramServices_Uninstall();
