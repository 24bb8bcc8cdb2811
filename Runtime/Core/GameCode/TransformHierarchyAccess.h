#pragma once

namespace Korva
{
class Component;
class GameObject;
} // namespace Korva

// Class id of the transform component, which every game object carries and
// whose children and father make the scene hierarchy.
enum
{
    kTransformClassID = 4
};

// How the game object reaches the transform hierarchy without depending on
// the transform class: the transform module installs these at start-up.
// Without them every game object is a root without children.
struct TransformHierarchyAccess
{
    // The game object of the transform's father, or null for a root.
    Korva::GameObject* (*getFatherGameObject)(Korva::Component* transform);
    int (*getChildCount)(Korva::Component* transform);
    Korva::GameObject* (*getChildGameObject)(Korva::Component* transform, int index);
    // Makes the transform a root, keeping its world pose.
    void (*makeRoot)(Korva::Component* transform);
    // Detaches the transform from its father (destruction of a subtree).
    void (*detachFromFather)(Korva::Component* transform);
};

void SetTransformHierarchyAccess(const TransformHierarchyAccess* access);
const TransformHierarchyAccess* GetTransformHierarchyAccess();
