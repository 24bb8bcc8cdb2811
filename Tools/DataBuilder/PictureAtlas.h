#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Atlases of pictures drawn by the data builder from a text description,
// line by line (a line starting with "#" is a comment; colours are r g b a from 0 to 255):
//
//   atlas <name> <width> <height>      first line: the atlas and its size
//   rect <name> <w> <h> <colour>       a plain block
//   frame <name> <w> <h> <border> <edge colour> <fill colour>
//                                      a framed panel; its inner rectangle
//                                      lies inside the border, so it
//                                      stretches without the frame
//   bars <prefix> <w> <h> <border> <edge colour> <fill colour>
//                                      eleven bars <prefix>0 to <prefix>10,
//                                      filled to tenths from the left
//   star <name> <size> <colour>        a five-pointed star
//   circle <name> <size> <colour>      a disc
//   glyphs <prefix> <font> <pixel size> <colour> <characters>
//                                      one picture per character, named
//                                      <prefix><character>, drawn through
//                                      FreeType from a font file below the
//                                      system's font folder (<font> like
//                                      "liberation2/LiberationSans-Bold.ttf");
//                                      the prefix "-" names each picture by
//                                      its character alone
//   word <name> <w> <h> <font> <pixel size> <fill colour> <ink colour> <text>
//                                      a block of the fill with the text
//                                      centred on it in the ink (the text
//                                      must fit the block)
//   textword <name> <w> <h> <fonts> <pixel size> <fill colour> <ink colour> <text key>
//                                      a word block of the build's text of
//                                      the key (the text table of the
//                                      build's locale), in the first of the
//                                      fonts (a comma-separated list) that
//                                      has all its glyphs; a right-to-left
//                                      text is drawn in display order
//
// Pictures are packed in rows in the order given, a pixel apart; their
// regions are in pixels from the atlas's top-left corner.
struct AtlasRegion
{
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
    int innerX = 0, innerY = 0, innerWidth = 0, innerHeight = 0;
};

struct DrawnAtlas
{
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // rows top-down
    std::vector<AtlasRegion> regions;
};

// The system's font folder that "glyphs" lines name fonts below.
extern const char* const kPictureFontFolder;

// Draws an atlas; false with "<source>:<line>: <message>" in `error`.
// `texts` are the build's texts by key, which "textword" lines draw (none:
// such a line fails).
bool DrawPictureAtlas(const std::string& text, const std::string& sourceName, DrawnAtlas& atlas, std::string& error,
                      const std::map<std::string, std::string>* texts = nullptr);

// Whether the font file (below the system's font folder) has a glyph for
// every character of every text, line breaks and tabs aside. False with the
// first character it cannot draw in `error` and that text's index in
// `textIndex`, or why the font cannot be read and the texts' count.
bool FontDrawsTexts(const std::string& fontName, const std::vector<std::string>& texts, size_t& textIndex,
                    std::string& error);
