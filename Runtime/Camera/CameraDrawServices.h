#pragma once

// The camera area's part in drawing outside the render loops: grab passes
// (a copy of the current camera's frame into a texture that later passes
// sample), immediate mesh drawing through a mesh's shared vertex buffer and
// under the current camera's view. Installed with the camera classes.
void InstallCameraDrawServices();

// Releases every texture grab passes filled to the temporary pool: called
// when a camera has finished rendering.
void ClearGrabTextures();
// Forgets the grab textures without releasing them, for when every
// temporary render texture was destroyed at once.
void ResetGrabTextures();
