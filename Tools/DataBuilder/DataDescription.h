#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The plain-text description of a data folder, line by line:
//
//   # a comment
//   file <name>                    the following objects go to this file
//   object <path id> <ClassName>   an object of the current file
//     <field>[.<field>...] = <value>
//     component <path id>          (game objects) attaches that object of the
//                                  same file and points its m_GameObject here
//   bundle <output name> raw|lzma <stream version> <file> [<file> ...]
//                                  packs the named files (described anywhere
//                                  in the description) into a web stream
//                                  written as <output name> instead of as
//                                  loose files; the first file is the one that
//                                  holds the AssetBundle object
//
// Values: integers, numbers, true/false, "text" (with \" and \\), null,
// ref <path id> (an object of the same file), ref <file> <path id>, and
// lists [value, value, ...]. A list given to a field that has fields of its
// own (a pair, an AssetInfo) sets those fields in order.
struct DescriptionValue
{
    enum Kind
    {
        kNumber,
        kBool,
        kString,
        kNull,
        kReference,
        kList
    };
    Kind kind = kNull;
    std::string text; // number or bool text, string contents, reference file ("" = same file)
    int pathID = 0;   // references
    std::vector<DescriptionValue> items;
};

struct DescriptionAssignment
{
    std::string fieldPath;
    DescriptionValue value;
    int line = 0;
};

struct DescriptionObject
{
    int pathID = 0;
    std::string className;
    int line = 0;
    std::vector<DescriptionAssignment> assignments;
    std::vector<std::pair<int, int>> components; // path id, line
};

struct DescriptionFile
{
    std::string name;
    int line = 0;
    std::vector<DescriptionObject> objects;
};

struct DescriptionBundle
{
    std::string name;
    bool compressed = false;
    uint32_t version = 3;
    std::vector<std::string> files;
    int line = 0;
};

struct DataDescription
{
    std::vector<DescriptionFile> files;
    std::vector<DescriptionBundle> bundles;
};

// Parses a description; false with "<source>:<line>: <message>" in `error`.
bool ParseDataDescription(const std::string& text, const std::string& sourceName, DataDescription& out,
                          std::string& error);
