#pragma once

#include <string>

class Font;
class Texture2D;

// Makes a font a dynamic font over a font file of the system's font folder
// (PictureAtlas.h's kPictureFontFolder): the file's bytes, its family name,
// the pixel size, the line spacing and ascent from the file's metrics, and
// an empty glyph texture the engine fills as texts ask for glyphs; the
// font's other fields (its default material) stay as they are. False with
// the reason in `error`.
bool MakeSystemDynamicFont(const std::string& fontName, int pixelSize, Font& font, Texture2D& glyphs,
                           std::string& error);
