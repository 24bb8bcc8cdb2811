#pragma once

// Records the classes of the camera module (cameras, lights, the render and
// scene settings) and makes the graphics settings' class life carry the
// render manager's. Registered as a feature module before the engine
// records its classes.
void RegisterCameraClasses();

// The module's steps of the player's frame (the visibility history, the
// renderers' preparation, the two camera passes and the end of the frame)
// and the graphics-started callbacks at the end of graphics start-up.
void InstallCameraFrameServices();
