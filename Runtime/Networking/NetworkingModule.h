#pragma once

// Records the networking classes (the manager and the network view) and
// hooks the manager into the frame, the quit sequence and the engine's
// script messages.
void RecordNetworkingClasses();
void RegisterNetworkingModule();
