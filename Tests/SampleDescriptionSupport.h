#pragma once

#include <algorithm>
#include <filesystem>
#include <string>

#include "Tools/DataBuilder/DataDescription.h"

// The sample description as a test that builds it without the game's
// scripts takes it: its images are read from beside it, and its script
// components keep only their own fields (the script reference among them),
// so that the fields of the game's scripts, which only the game's assemblies
// can lay out, keep their defaults. The player tests show those fields.
inline void PrepareSampleDescriptionWithoutScriptFields(DataDescription& description, const std::string& path)
{
    description.sourceFolder = std::filesystem::path(path).parent_path().string();
    for (DescriptionFile& file : description.files)
        for (DescriptionObject& object : file.objects)
            if (object.className == "MonoBehaviour")
                object.assignments.erase(std::remove_if(object.assignments.begin(), object.assignments.end(),
                                                        [](const DescriptionAssignment& assignment)
                                                        {
                                                            return assignment.fieldPath != "m_Script" &&
                                                                   assignment.fieldPath != "m_Enabled" &&
                                                                   assignment.fieldPath != "m_Name";
                                                        }),
                                         object.assignments.end());
}
