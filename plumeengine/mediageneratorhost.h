// The video plug-in host's generators for generated media: a generated
// medium of a media generator plug-in draws its frames through one instance
// of the plug-in, kept in a one-instance effect chain that the video FX
// window edits as the medium's generator chain (owner kind 5). The
// medium's reader owns the generator; the chain answers through
// IVideoFxChainHolder, which the reader hands out for it.
#pragma once

#include <windows.h>

class IMediaVideoGenerator;
class IMediaVideoGeneratorHost;
class CVideoEffectChain;

// The host over the program's plug-in list (VideoPlugInList_Get at each call).
IMediaVideoGeneratorHost* MediaGeneratorHost_Get();
// Every generator the host made lets go of its plug-in instance (the plug-in
// list's shutdown runs it first: media may outlive the list, their plug-ins
// may not).
void MediaGeneratorHost_DropInstances();
// The chain of a generator the host made; null for any other generator.
CVideoEffectChain* MediaGenerator_GetChain(IMediaVideoGenerator* generator);
