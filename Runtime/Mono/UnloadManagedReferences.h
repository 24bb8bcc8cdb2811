#pragma once

// Installs the scripting bridge's part of unloading unused assets: the
// managed references that keep engine objects alive (the runtime start-up
// calls it).
void InstallUnloadManagedReferenceWalker();
