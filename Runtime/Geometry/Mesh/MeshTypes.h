/*
 * Defines the plain records that describe a mesh: index ranges, bone influences and blend-shape
 * tables. Except for the two-bone form, each record has a Transfer template that passes its
 * fields, with their names, to the transfer object it is given, so that one function sets both the
 * field order and the stored names. BlendShapeData gathers the blend-shape records and adds
 * lookups by name and by hash. Nothing here checks ranges, so code that follows a stored index or
 * count has to test it first.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"

// Sub-mesh topologies: the device's primitive types (kPrimitiveTriangles ...).

// One range of the index buffer.
struct SubMesh
{
    // A byte offset, not an index number: with the 16-bit indices the mesh uploads, a range that
    // starts at index 6 has firstByte 12.
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = kPrimitiveTriangles;
    // Passed to the draw call beside the index range, so it has to be kept in step when the
    // indices change.
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    AABB localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(topology, "topology");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
    }
};

struct BoneInfluence
{
    // A slot with weight 0 is unused, and the bone bounds skip it; its boneIndex of 0 then does
    // not mean bone 0.
    float weight[4] = {0, 0, 0, 0};
    int32_t boneIndex[4] = {0, 0, 0, 0};

    static const char* GetTypeString() { return "BoneInfluence"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(weight[0], "weight[0]");
        transfer.Transfer(weight[1], "weight[1]");
        transfer.Transfer(weight[2], "weight[2]");
        transfer.Transfer(weight[3], "weight[3]");
        transfer.Transfer(boneIndex[0], "boneIndex[0]");
        transfer.Transfer(boneIndex[1], "boneIndex[1]");
        transfer.Transfer(boneIndex[2], "boneIndex[2]");
        transfer.Transfer(boneIndex[3], "boneIndex[3]");
    }
};

// Two-bone form: normalised first two weights and their bones.
struct BoneInfluence2Cached
{
    // Normalised means the pair sums to 1: 0.6 and 0.2 become 0.75 and 0.25. There are no default
    // values here, so both arrays must be filled before they are read.
    float weight[2];
    int32_t boneIndex[2];
};

// A sparse entry: vertex is an offset added to the position of the mesh vertex that index names,
// not a position itself. Several entries may name the same mesh vertex.
struct BlendShapeVertex
{
    Vector3f vertex = Vector3f(0, 0, 0);
    Vector3f normal = Vector3f(0, 0, 0);
    Vector3f tangent = Vector3f(0, 0, 0);
    uint32_t index = 0;

    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertex, "vertex");
        transfer.Transfer(normal, "normal");
        transfer.Transfer(tangent, "tangent");
        transfer.Transfer(index, "index");
    }
};

struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;

    static const char* GetTypeString() { return "MeshBlendShape"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(hasNormals, "hasNormals");
        transfer.Transfer(hasTangents, "hasTangents");
        // The two flags are narrower than the counts before them, so the stream is aligned before
        // whatever follows.
        transfer.Align();
    }
};

struct MeshBlendShapeChannel
{
    std::string name;
    // Stored next to the name and not computed here; code that renames a channel must set this
    // too, or FindChannelByHash keeps answering for the old name.
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;

    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(nameHash, "nameHash");
        transfer.Transfer(frameIndex, "frameIndex");
        transfer.Transfer(frameCount, "frameCount");
    }
};

struct BlendShapeData
{
    std::vector<BlendShapeVertex> vertices;
    std::vector<MeshBlendShape> shapes;
    std::vector<MeshBlendShapeChannel> channels;
    std::vector<float> fullWeights;

    // The name of channel index (no range check).
    const std::string& GetChannelName(int index) const { return channels[size_t(index)].name; }
    // The first channel with that name, byte for byte, or -1.
    int FindChannelByName(const std::string& name) const
    {
        for (size_t i = 0; i < channels.size(); ++i)
            if (channels[i].name == name)
                return int(i);
        return -1;
    }
    // The first channel with that name hash, or -1.
    int FindChannelByHash(uint32_t hash) const
    {
        // Compares stored hashes only, so two names that share a hash cannot be told apart here;
        // FindChannelByName can do that.
        for (size_t i = 0; i < channels.size(); ++i)
            if (channels[i].nameHash == hash)
                return int(i);
        return -1;
    }
    // Assigning a fresh object replaces all four vectors together, so references obtained from
    // GetChannelName are invalid afterwards.
    void Clear() { *this = BlendShapeData(); }

    static const char* GetTypeString() { return "BlendShapeData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(shapes, "shapes");
        transfer.Transfer(channels, "channels");
        transfer.Transfer(fullWeights, "fullWeights");
    }
};
