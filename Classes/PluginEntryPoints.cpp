#include "Classes/PluginEntryPoints.h"

// The entries themselves live with the plug-ins and the shell services they
// reach; this file keeps their declarations in one compiled place.
