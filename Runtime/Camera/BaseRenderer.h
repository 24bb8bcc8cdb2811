#pragma once

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"

namespace Korva
{
class GameObject;
}

// What culling keeps of a renderer's transform: its world matrix, its world
// and local boxes, the inverse of its uniform scale and its transform kind.
struct TransformInfo
{
    Matrix4x4f worldMatrix;
    AABB worldAABB;
    AABB localAABB;
    float invScale = 1.0f;
    int transformType = 0;
};

// The scene's side of a renderer: everything the renderer table, culling
// and light selection ask of the things they draw. The renderer classes
// implement it; the scene holds them by this interface alone.
class BaseRenderer
{
public:
    virtual ~BaseRenderer() {}

    virtual AABB GetWorldAABB() = 0;
    virtual int GetLayer() const = 0;
    // Refreshes the transform cache from the renderer's transform.
    virtual void UpdateTransformInfo() = 0;
    // "OnBecameVisible" / "OnBecameInvisible" to the renderer's scripts.
    virtual void BecameVisible() {}
    virtual void BecameInvisible() {}
    // The renderer's index in the scene table moved.
    virtual void SetSceneHandle(int handle) { m_SceneHandle = handle; }
    int GetSceneHandle() const { return m_SceneHandle; }
    // The game object that receives "OnWillRenderObject", or null.
    virtual Korva::GameObject* GetRendererGameObject() const { return nullptr; }
    virtual bool IsLightmapped() const { return false; }
    virtual bool IsIntermediateRenderer() const { return false; }
    virtual bool UsesLightProbes() const { return false; }

    const TransformInfo& GetTransformInfo() const { return m_TransformInfo; }
    bool m_TransformDirty = true;
    bool m_BoundsDirty = true;

protected:
    TransformInfo m_TransformInfo;
    int m_SceneHandle = -1;
};
