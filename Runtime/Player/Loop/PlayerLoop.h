#pragma once

// One frame of the engine, on the main thread: time, loading, input, the
// fixed-step loop, the script lists, animation, particles, audio, the
// native-to-script messages, rendering and present, and the end-of-frame
// bookkeeping. A call from inside a frame is refused.
bool PlayerLoop();
void RenderFrame();
void PresentFrame();
void UpdateCursorInsideScreen();

// Frames completed since start-up.
int GetPlayerLoopFrameCount();
