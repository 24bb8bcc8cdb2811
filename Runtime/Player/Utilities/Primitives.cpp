#include "Runtime/Player/Utilities/Primitives.h"

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Player/GameObjects/ComponentRequirements.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"

namespace
{
const int kMeshClassID = 43;
const int kMeshFilterClassID = 33;

PrimitiveServices s_PrimitiveServices = {};

// What follows once the mesh is set: nothing, the capsule's height, or a
// reset of the collider so that it fits the new mesh.
enum AfterMesh
{
    kAfterMeshNothing,
    kAfterMeshCapsuleHeight,
    kAfterMeshResetCollider
};

struct PrimitiveRecipe
{
    const char* name;
    const char* collider;
    const char* mesh;
    AfterMesh after;
};

const PrimitiveRecipe kRecipes[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx", kAfterMeshNothing},
    {"Capsule", "CapsuleCollider", "New-Capsule.fbx", kAfterMeshCapsuleHeight},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx", kAfterMeshCapsuleHeight},
    {"Cube", "BoxCollider", "Cube.fbx", kAfterMeshResetCollider},
    {"Plane", "MeshCollider", "New-Plane.fbx", kAfterMeshResetCollider},
    {"Quad", "MeshCollider", "Quad.fbx", kAfterMeshResetCollider},
};

// The first component deriving from the named class; null when the class is
// not registered.
Korva::Component* ComponentDerivedFrom(Korva::GameObject& go, const char* className)
{
    const int classID = ClassIDFromCString(className);
    return classID == -1 ? nullptr : go.FindComponentDerivedFrom(classID);
}
} // namespace

PrimitiveServices& GetPrimitiveServices()
{
    return s_PrimitiveServices;
}

Korva::GameObject* CreatePrimitive(int type)
{
    if (type < kPrimitiveSphere || type > kPrimitiveQuad)
        return nullptr;
    const PrimitiveRecipe& recipe = kRecipes[type];
    // Made as CreateGameObjectWithComponents makes it: active, no hide
    // flags, the components added by name under the component rules.
    Korva::GameObject* go =
        CreateGameObjectWithHideFlags(recipe.name, 1, 0, "MeshFilter", recipe.collider, "MeshRenderer", nullptr);
    if (!go)
        return nullptr;

    Object* mesh = s_PrimitiveServices.getBuiltinResource
                       ? s_PrimitiveServices.getBuiltinResource(kMeshClassID, recipe.mesh)
                       : nullptr;
    if (Korva::Component* filter = go->FindComponentDerivedFrom(kMeshFilterClassID))
        if (s_PrimitiveServices.setSharedMesh)
            s_PrimitiveServices.setSharedMesh(filter, mesh);

    if (Korva::Component* collider = ComponentDerivedFrom(*go, "Collider"))
    {
        if (recipe.after == kAfterMeshCapsuleHeight && s_PrimitiveServices.setCapsuleHeight)
            s_PrimitiveServices.setCapsuleHeight(collider, 2.0f);
        else if (recipe.after == kAfterMeshResetCollider)
            ResetAndPostLoad(*collider);
    }

    if (Korva::Component* renderer = ComponentDerivedFrom(*go, "Renderer"))
        if (s_PrimitiveServices.setDefaultMaterial)
            s_PrimitiveServices.setDefaultMaterial(renderer);
    return go;
}
