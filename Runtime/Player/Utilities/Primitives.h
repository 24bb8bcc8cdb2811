#pragma once

class Object;
namespace Korva
{
class GameObject;
class Component;
} // namespace Korva

// What making a primitive needs of the mesh, physics and material
// subsystems and of the built-in resources; a hook left null skips its step.
struct PrimitiveServices
{
    // A built-in resource by class id and name, null when missing.
    Object* (*getBuiltinResource)(int classID, const char* name);
    // Gives the MeshFilter its shared mesh (the mesh may be null).
    void (*setSharedMesh)(Korva::Component* meshFilter, Object* mesh);
    // Sets a capsule collider's height.
    void (*setCapsuleHeight)(Korva::Component* capsuleCollider, float height);
    // Gives the renderer the engine's default diffuse material as material 0.
    void (*setDefaultMaterial)(Korva::Component* renderer);
};
PrimitiveServices& GetPrimitiveServices();

enum PrimitiveType
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
    kPrimitiveQuad = 5
};

// A new active game object named after the primitive, with a MeshFilter
// holding the built-in mesh, a collider and a MeshRenderer with the default
// material; null (and nothing made) for an unknown type.
Korva::GameObject* CreatePrimitive(int type);
