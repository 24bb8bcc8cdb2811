#pragma once

#include "Runtime/Core/GameCode/Component.h"

// The component on a tree prefab's instances that feeds the wind into its
// renderer: before the game object's mesh renderer is drawn, the summed
// force of the wind zones at its bounds goes into "_Wind" of the renderer's
// own properties (any other of them is dropped each frame).
class Tree : public Korva::Component
{
    DECLARE_OBJECT_CLASS(Tree, Korva::Component, 193, "Tree", false)
public:
    Tree(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();
    // The scene marks the renderer of a game object with this bit to send it
    // "OnWillRenderObject".
    uint32_t GetMessageInterest() const override { return 16; }
    void OnWillRenderObject();

    // The tree keeps no tree data: the script reference is always empty.
    Object* GetTreeData() const { return nullptr; }
    void SetTreeData(int32_t) {}
};

template <class TransferFunction> void Tree::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
