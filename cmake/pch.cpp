// The one source of the targets that only build a precompiled header
// (tavro_pch_owner in TavroTargets.cmake): nothing of its own.
