#pragma once

#include <string>
#include <vector>

class Mesh;
class Object;

// The engine's built-in meshes (cube, sphere, capsule, cylinder, plane,
// quad, and the deferred lights' volumes), made as objects of the built-in resources file under their
// resource path ids; empty for any other file. The caller writes them with
// the file's other objects and destroys them afterwards.
std::vector<Object*> MakeBuiltinMeshesForFile(const std::string& fileName);
// Whether the file's object of that path id is one of those meshes, so
// that a description may refer to it.
bool IsBuiltinMeshObject(const std::string& fileName, int pathID);

// The light volumes of the deferred light pass: an icosahedron and a finer
// icosphere that hold the unit sphere, and a pyramid from the origin to a
// square at z = 1 that holds the unit circle there.
enum LightVolumeKind
{
    kLightVolumeIcosahedron = 0,
    kLightVolumeIcosphere = 1,
    kLightVolumePyramid = 2
};
const char* GetLightVolumeMeshName(LightVolumeKind kind);
void BuildLightVolumeMesh(LightVolumeKind kind, Mesh& mesh);

// The sample level's own generated meshes (the two-bone skinned strip in
// "mainData"), made like the built-in ones.
std::vector<Object*> MakeSampleMeshesForFile(const std::string& fileName);
bool IsSampleMeshObject(const std::string& fileName, int pathID);
// Fills `mesh` with a strip 0.4 wide and 2 high along +y, facing -z, in
// three rows of two vertices: the bottom row follows bone 0, the top row
// bone 1 (a child one unit up), the middle row both by halves.
void BuildTwoBoneStrip(Mesh& mesh);
