#pragma once

#include <string>

// Encodes a small movie for the movie and video tests: `frames` pictures of
// width x height at `fps`, MPEG-4 video in an MP4 file. Picture i is a
// solid grey of level (i * 16) % 256 with a white bar that moves one
// sixteenth of the width per picture, so neighbouring pictures differ.
bool WriteTestMovie(const std::string& path, int width, int height, int frames, int fps, std::string* error);
