#pragma once

// The camera area's part in drawing outside the render loops: immediate
// mesh drawing through a mesh's shared vertex buffer and under the current
// camera's view. Installed with the camera classes.
void InstallCameraDrawServices();

