#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Tools/DataBuilder/DataDescription.h"

// The prefab blocks of a description as they are read, before they are
// expanded into objects (the form is described in DataDescription.h).
struct PrefabComponentDraft
{
    std::string className;   // native class, or "" for a script component
    std::string scriptClass; // script components
    std::string assembly;
    int line = 0;
    int indent = 0;
    std::vector<DescriptionAssignment> assignments;
};

struct PrefabNodeDraft
{
    std::string name;
    std::string use; // a "use" line: the prefab copied here
    int line = 0;
    int indent = 0;
    int parent = -1;
    std::vector<int> children;
    std::vector<DescriptionAssignment> objectFields;
    std::vector<DescriptionAssignment> transformFields;
    std::vector<PrefabComponentDraft> components;
};

struct PrefabDraft
{
    std::string name;
    std::string file;
    int firstPathID = 0;
    int line = 0;
    int indent = 0;
    std::vector<PrefabNodeDraft> nodes; // nodes[0] is the root
};

// The blanks before a line's first word.
int IndentOf(const std::string& line);

// Adds one line of a prefab block. `readValue` reads "= <value>" after the
// keyword (`assignment`: the line is '<field> = <value>'), `nextWord` the next word of the line ("" at its end). False
// with the reason in `error`.
bool AddPrefabLine(PrefabDraft& prefab, const std::string& line, const std::string& keyword, bool assignment,
                   int number, std::string& error, const std::function<bool(DescriptionAssignment&)>& readValue,
                   const std::function<std::string()>& nextWord);

// Expands every prefab into objects of its file and resolves the path and
// prefab references of the whole description. False with
// "<source>:<line>: <message>" in `error`.
bool ExpandPrefabs(const std::vector<PrefabDraft>& prefabs, const std::string& sourceName, DataDescription& out,
                   std::string& error);
