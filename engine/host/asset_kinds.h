// The asset kinds of every area, registered with the runtime's asset lookups.
#pragma once

void Host_RegisterAssetKinds();
