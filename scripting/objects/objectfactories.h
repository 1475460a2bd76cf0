// The factories of the service objects (track, event, take, media, group,
// bins, markers), installed into the root's table at start-up.
#pragma once

// Installs the table (scripting/scriptfactories.h); Uninstall takes it back.
void ScriptObjects_InstallFactories();
void ScriptObjects_UninstallFactories();
