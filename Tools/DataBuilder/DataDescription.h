#pragma once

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
//
// Values: integers, numbers, true/false, "text" (with \" and \\), null,
// ref <path id> (an object of the same file), ref <file> <path id> (a file
// name with blanks in double quotes), and
// lists [value, value, ...].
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

struct DataDescription
{
    std::vector<DescriptionFile> files;
};

// Parses a description; false with "<source>:<line>: <message>" in `error`.
bool ParseDataDescription(const std::string& text, const std::string& sourceName, DataDescription& out,
                          std::string& error);
