#pragma once

// A frame whose GL calls are the same, call for call and byte for byte, as
// the frame before it draws the same pixels again. Where the shell keeps the
// presented frame in the colour buffer (headless, no multisampling, no
// lower-resolution target), the device records a frame's calls instead of
// making them and, at the frame's end, compares them with the previous
// frame's: a repeated frame makes only its state calls (bindings, uniforms,
// uploads, so the context ends in the state it would have), never its clears
// and draws, and the colour buffer still holds the same picture. Any other
// frame makes all its calls, in order.
//
// Only a frame that starts with a full clear of colour, depth and stencil
// (no scissor but one holding it, every mask on) on the framebuffer the
// display shows, which it never leaves, can repeat,
// since its pixels then depend on its calls alone. A call outside the
// recorded set (a query, a texture upload, object creation, a read-back,
// glFinish) makes the calls recorded so far at once, and the frame runs as
// usual from there; so does any GL work between frames, and the shell's
// drawing behind the device's back (ForgetRepeatedFrame).

struct GLFunctions;

// Installs the recording entries over the current g_GL table (once).
void InstallRepeatedFrameRecording();
bool IsRepeatedFrameRecordingInstalled();
// Puts the table under the recording entries back and forgets the counts
// (tests).
void RemoveRepeatedFrameRecording();
// Takes the extension entries just looked up in the table under the
// recording ones, and wraps them again.
void RefreshRepeatedFrameExtensions(const GLFunctions& looked);
// The frame's start and end, from the device's BeginFrame and EndFrame; the
// framebuffer the display shows and its size (none known: not recorded).
void BeginRepeatedFrameRecording(unsigned mainFramebuffer, int width, int height);
void EndRepeatedFrameRecording();
// Makes the calls recorded so far now (the frame can no longer repeat).
void FlushRepeatedFrameRecording();
// Something outside g_GL changed what the next frame draws over or with.
void ForgetRepeatedFrame();
// Frames that repeated (drew nothing), and frames recorded in all.
long RepeatedFrameCount();
long RecordedFrameCount();
