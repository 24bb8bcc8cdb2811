#pragma once

// Fills the start-up and shutdown slots that the object model, the
// serialisation layer and level loading answer: the persistent manager and
// its path remaps, the data folder, the class list, the manager table, the
// global managers of "mainData" and the first level; and the input manager's
// steps of the frame and its quit request. The player executable
// installs them before the engine starts; slots of other subsystems are left
// as they are.
void InstallPlayerEngineServices();
