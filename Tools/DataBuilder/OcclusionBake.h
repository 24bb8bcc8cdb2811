#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Occlusion/OcclusionCulling.h"
#include "Tools/DataBuilder/DataDescription.h"

struct TypeTreeValue;

// The baked occlusion data of a level, described by lines of their own in
// the description of its SceneSettings object. Each value is a box, six
// numbers [min x, min y, min z, max x, max y, max z], in world space:
//
//   occlusion.object = [...]    the bounds of the next entry of
//                               m_PVSObjectsArray, one line per entry, in order
//   occlusion.cell = [...]      a view cell; every object can be seen from it
//   occlusion.occluder = [...]  a solid box of the last cell: from a camera in
//                               that cell it hides what lies wholly behind it
//
// The data builder writes the bytes into m_PVSData, so the level loads them
// as the kit's data; baked object i is entry i of m_PVSObjectsArray.
class OcclusionBake
{
public:
    static bool IsBakeLine(const std::string& fieldPath);

    // Takes one line; false with a message when it is not a box or names an
    // occluder before any cell.
    bool Add(const DescriptionAssignment& line, std::string& error);
    bool IsEmpty() const { return m_FirstLine == 0; }
    int GetFirstLine() const { return m_FirstLine; }

    // Fills m_PVSData of a SceneSettings' fields; false with a message when
    // the lines do not make whole data (no cell, an object count other than
    // the renderer list's).
    bool WriteInto(TypeTreeValue& sceneSettings, std::string& error) const;

    const OcclusionDataDescription& GetData() const { return m_Data; }

private:
    OcclusionDataDescription m_Data;
    int m_FirstLine = 0;
};
