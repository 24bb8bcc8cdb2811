#pragma once

#include <string>
#include <vector>

class Mesh;
class Object;

// The engine's built-in meshes (cube, sphere, capsule, cylinder, plane,
// quad), made as objects of the built-in resources file under their
// resource path ids; empty for any other file. The caller writes them with
// the file's other objects and destroys them afterwards.
std::vector<Object*> MakeBuiltinMeshesForFile(const std::string& fileName);
// Whether the file's object of that path id is one of those meshes, so
// that a description may refer to it.
bool IsBuiltinMeshObject(const std::string& fileName, int pathID);

// The sample level's own generated meshes (the two-bone skinned strip in
// "mainData"), made like the built-in ones.
std::vector<Object*> MakeSampleMeshesForFile(const std::string& fileName);
bool IsSampleMeshObject(const std::string& fileName, int pathID);
// Fills `mesh` with a strip 0.4 wide and 2 high along +y, facing -z, in
// three rows of two vertices: the bottom row follows bone 0, the top row
// bone 1 (a child one unit up), the middle row both by halves.
void BuildTwoBoneStrip(Mesh& mesh);
