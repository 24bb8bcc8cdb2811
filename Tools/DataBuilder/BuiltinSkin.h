#pragma once

#include <string>
#include <vector>

#include "Runtime/IMGUI/GUIStyle.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

class Object;

// One background image of the default skin: a square frame round a fill,
// with an optional mark in the middle.
struct SkinImageDescription
{
    int pathID = 0;
    std::string name;
    int size = 0;
    int edgeWidth = 0;
    ColorRGBAf edge, fill, mark;
    bool hasMark = false;
};

// One of the skin's twenty styles; the states' backgrounds hold the path ids
// of images until the skin is written.
struct SkinStyleDescription
{
    std::string field;
    GUIStyle style;
    int line = 0;
};

struct SkinDescription
{
    int fontPathID = 0;
    std::vector<SkinImageDescription> images;
    std::vector<SkinStyleDescription> styles; // in the skin's field order
    bool option1 = true;
    bool option2 = true;
    ColorRGBAf cursorColour = ColorRGBAf(1, 1, 1, 1);
    float cursorFlashSpeed = -1;
    ColorRGBAf selectionColour = ColorRGBAf(0.5f, 0.5f, 1, 1);
};

// The skin's fields in the order the skin stores them, with the name each
// built-in style is looked up by.
struct SkinStyleField
{
    const char* field;
    const char* builtinName;
};
extern const SkinStyleField kSkinStyleFields[20];

// Parses the skin description (see DefaultSkin.txt); false with
// "<source>:<line>: <message>" in `error`. Every one of the twenty styles
// must be described once, every image a style names must be described, and
// image ids lie in the range the built-in resources keep for the skin.
bool ParseSkinDescription(const std::string& text, const std::string& sourceName, SkinDescription& out,
                          std::string& error);

// The RGBA pixels of a described image, rows from the bottom.
std::vector<uint8_t> DrawSkinImage(const SkinImageDescription& image);

// The RGBA pixels of the permission dialog's warning icon, size by size:
// a yellow triangle with a dark exclamation mark, clear outside it, its
// edges smoothed by coverage; rows from the bottom.
std::vector<uint8_t> DrawWarningSign(int size);

// The path ids of the built-in resources that the default skin makes: its
// images, the skin and its script record, and the warning icon.
bool IsBuiltinSkinObject(const std::string& fileName, int pathID);

// For the built-in resources file: the skin's images, the warning icon and
// the skin class's script record as live objects, and the skin itself as a raw object (its
// fields belong to a managed class the builder does not run). Nothing for
// other files. False with a message when the skin's description cannot be
// read or is wrong.
bool MakeBuiltinSkinForFile(const std::string& fileName, std::vector<Object*>& objects,
                            std::vector<RawSerializedObject>& raw, std::string& error);
