#pragma once

// Fills the frame's mouse-event step with the managed dispatch: the loop
// calls it between the GUI's input and the scripts' update.
void InstallMouseEventDispatch();

// One dispatch: the GUI's mouse-used flag of this frame and whether cameras
// that render into a texture are skipped. A managed exception is logged.
void SendMouseEventsToScripts(int mouseUsedByGUI, int skipTextureCameras);
