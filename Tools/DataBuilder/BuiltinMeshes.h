#pragma once

#include <string>
#include <vector>

class Object;

// The engine's built-in meshes (cube, sphere, capsule, cylinder, plane,
// quad), made as objects of the built-in resources file under their
// resource path ids; empty for any other file. The caller writes them with
// the file's other objects and destroys them afterwards.
std::vector<Object*> MakeBuiltinMeshesForFile(const std::string& fileName);
// Whether the file's object of that path id is one of those meshes, so
// that a description may refer to it.
bool IsBuiltinMeshObject(const std::string& fileName, int pathID);
