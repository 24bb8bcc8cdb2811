/*
 * Collects the "occlusion." lines of a level description and writes them as occlusion bytes into a
 * scene settings object. Add parses each line into a box and files it under objects, cells or the
 * occluders of the latest cell, so the order of lines carries meaning. WriteInto checks the
 * collected data against the object's renderer list, completes a copy with indices and visibility,
 * and stores the serialised bytes.
 */
#include "Tools/DataBuilder/OcclusionBake.h"

#include <cmath>
#include <cstdlib>

#include "Runtime/Core/Serialize/TypeTreeValue.h"

namespace
{
const char kPrefix[] = "occlusion.";

// `box` may already be overwritten when this returns false, so Add reads into a local and stores
// it after success.
bool ReadBox(const DescriptionValue& value, OcclusionBox& box, std::string& error)
{
    if (value.kind != DescriptionValue::kList || value.items.size() != 6)
    {
        error = "an occlusion box needs six numbers [min x, min y, min z, max x, max y, max z]";
        return false;
    }
    float f[6];
    for (int i = 0; i < 6; ++i)
    {
        const DescriptionValue& item = value.items[size_t(i)];
        char* end = nullptr;
        // `end` stays null for an item that is not a number, which the next test refuses along
        // with trailing characters and values too large for a float.
        f[i] = item.kind == DescriptionValue::kNumber ? std::strtof(item.text.c_str(), &end) : NAN;
        if (!end || *end != '\0' || !std::isfinite(f[i]))
        {
            error = "an occlusion box needs six numbers [min x, min y, min z, max x, max y, max z]";
            return false;
        }
    }
    box.min = Vector3f(f[0], f[1], f[2]);
    box.max = Vector3f(f[3], f[4], f[5]);
    // Equal sides pass, so a flat box is allowed.
    if (box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z)
    {
        error = "an occlusion box's minimum lies above its maximum";
        return false;
    }
    return true;
}
} // namespace

bool OcclusionBake::IsBakeLine(const std::string& fieldPath)
{
    return fieldPath.compare(0, sizeof(kPrefix) - 1, kPrefix) == 0;
}

bool OcclusionBake::Add(const DescriptionAssignment& line, std::string& error)
{
    // Needs a path that IsBakeLine has accepted; substr throws on one shorter than the prefix.
    const std::string kind = line.fieldPath.substr(sizeof(kPrefix) - 1);
    if (kind != "object" && kind != "cell" && kind != "occluder")
    {
        error = "unknown occlusion line '" + line.fieldPath + "' (object, cell or occluder)";
        return false;
    }
    OcclusionBox box;
    if (!ReadBox(line.value, box, error))
        return false;
    if (kind == "object")
        m_Data.objectBounds.push_back(box);
    else if (kind == "cell")
    {
        // Opens a new cell. Occluder lines that follow attach to it until the next cell line.
        m_Data.cells.emplace_back();
        m_Data.cells.back().bounds = box;
    }
    else
    {
        // back() on an empty vector is undefined, so an occluder without a cell must be refused
        // here.
        if (m_Data.cells.empty())
        {
            error = "an occluder belongs to a cell: describe the cell first";
            return false;
        }
        m_Data.cells.back().occluders.push_back(box);
    }
    // Set by accepted lines alone; zero is what IsEmpty reads as "nothing described".
    if (m_FirstLine == 0)
        m_FirstLine = line.line;
    return true;
}

bool OcclusionBake::WriteInto(TypeTreeValue& sceneSettings, std::string& error) const
{
    TypeTreeValue* objects = sceneSettings.FindChild("m_PVSObjectsArray");
    TypeTreeValue* data = sceneSettings.FindChild("m_PVSData");
    TypeTreeValue* objectArray =
        objects && objects->children.size() == 1 && objects->children[0].IsArray() ? &objects->children[0] : nullptr;
    TypeTreeValue* byteArray =
        data && data->children.size() == 1 && data->children[0].IsArray() ? &data->children[0] : nullptr;
    if (!objectArray || !byteArray)
    {
        error = "occlusion data goes to a SceneSettings object";
        return false;
    }
    if (m_Data.cells.empty())
    {
        error = "occlusion data needs at least one cell";
        return false;
    }
    // Objects and renderers are paired by index, so the counts must agree: 3 object lines against
    // 2 entries are refused.
    if (objectArray->children.size() != m_Data.objectBounds.size())
    {
        error = "the occlusion data bounds " + std::to_string(m_Data.objectBounds.size()) +
                " objects, m_PVSObjectsArray names " + std::to_string(objectArray->children.size());
        return false;
    }
    // Works on a copy, so m_Data keeps just what the lines said and a second call does not append
    // the indices again.
    OcclusionDataDescription description = m_Data;
    // Baked object i is entry i of the renderer list, seen from every cell.
    for (size_t i = 0; i < description.objectBounds.size(); ++i)
        description.objectUserIDs.push_back(int32_t(i));
    // Each cell lists all objects as visible, so for 2 cells and 3 objects both lists are 0, 1, 2.
    for (OcclusionDataDescription::Cell& cell : description.cells)
        for (size_t i = 0; i < description.objectBounds.size(); ++i)
            cell.visibleObjects.push_back(int(i));
    const std::vector<uint8_t> bytes = WriteOcclusionData(description);
    ResizeArray(*byteArray, bytes.size());
    // Each byte goes in as decimal text, such as "255". A failure here leaves the array resized
    // and partly filled.
    for (size_t i = 0; i < bytes.size(); ++i)
        if (!SetLeafFromText(byteArray->children[i], std::to_string(bytes[i]), error))
            return false;
    return true;
}
