/*
 * Reduces the boxes of a LOD group's renderers to one reference point and one size, and turns a
 * requested LOD index into a one-bit mask. The fit resolves each renderer reference to an object,
 * carries its box corners from renderer space through world space into group space, and keeps a
 * running minimum and maximum. Both operations read and change the group through LODGroupAccess
 * and hold no state of their own.
 */
#include "Runtime/Core/LOD/LODGroupBounds.h"

#include <algorithm>
#include <limits>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Computes a * b, so the result applies b first and then a. The output is written while the inputs
// are still being read, so it must not alias either one.
void Multiply(const float a[16], const float b[16], float out[16])
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * k + r] * b[4 * c + k];
            out[4 * c + r] = sum;
        }
}

void TransformPoint(const float m[16], const float p[3], float out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
}

const char* const kForceOutOfRange = "SetLODs: Attempting to force a LOD outside the number available LODs";
} // namespace

Object* DereferenceRendererReference(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = FindObjectUnlocked(instanceID))
        return object;
    return LoadPersistentObject(instanceID);
}

void RecalculateLODGroupBounds(LODGroupAccess& group, const LODGroupRendererServices& services)
{
    float worldToLocal[16];
    group.GetWorldToLocalMatrix(worldToLocal);
    // The inverted infinities let the first corner replace both limits, and they stay in place if
    // no renderer contributes.
    const float inf = std::numeric_limits<float>::infinity();
    float minimum[3] = {inf, inf, inf};
    float maximum[3] = {-inf, -inf, -inf};

    for (int lod = 0; lod < group.GetLODCount(); ++lod)
    {
        for (int i = 0; i < group.GetRendererCount(lod); ++i)
        {
            Object* renderer = DereferenceRendererReference(group.GetRendererReference(lod, i));
            Korva::Component* component = CastToClass<Korva::Component>(renderer);
            if (!component || !component->GetGameObjectPtr())
                continue;
            LODBoundingBox box;
            if (!services.getLocalAABBForFitting || !services.getLocalAABBForFitting(renderer, box))
                continue;
            float localToWorld[16], toGroup[16];
            services.getDrawingLocalToWorld(renderer, localToWorld);
            Multiply(worldToLocal, localToWorld, toGroup);
            for (int corner = 0; corner < 8; ++corner)
            {
                float p[3], q[3];
                // Each bit of the corner number picks a side on one axis: corner 5 (binary 101) is
                // +x, -y, +z. All eight are needed because a rotation can make any of them the
                // extreme.
                for (int axis = 0; axis < 3; ++axis)
                    p[axis] = box.center[axis] + ((corner >> axis) & 1 ? box.extent[axis] : -box.extent[axis]);
                TransformPoint(toGroup, p, q);
                for (int axis = 0; axis < 3; ++axis)
                {
                    minimum[axis] = std::min(minimum[axis], q[axis]);
                    maximum[axis] = std::max(maximum[axis], q[axis]);
                }
            }
        }
    }

    float reference[3] = {0, 0, 0};
    float size = 1;
    // With nothing fitted, the reference point stays at the origin and the size starts from 1.
    bool empty = (minimum[0] == inf && minimum[1] == inf && minimum[2] == inf) ||
                 (maximum[0] == -inf && maximum[1] == -inf && maximum[2] == -inf);
    if (!empty)
    {
        size = 0;
        for (int axis = 0; axis < 3; ++axis)
        {
            reference[axis] = (minimum[axis] + maximum[axis]) * 0.5f;
            // Size is the longest edge: limits (-1,0,0) and (3,2,1) give reference (1,1,0.5) and
            // size 4.
            size = std::max(size, maximum[axis] - minimum[axis]);
        }
    }
    float scale = group.GetLargestAbsoluteWorldScale();
    if (scale > 0.0001f)
        size /= scale;
    group.SetLocalReferencePoint(reference);
    group.SetSize(size);
}

void ForceLODGroupLOD(LODGroupAccess& group, int index)
{
    if (index >= group.GetLODCount())
    {
        // Both refusals share one text, so the fixed line numbers, 66 here and 80 below, tell them
        // apart in the console.
        EmitLogMessage(kForceOutOfRange, 0, "", 66, kLogModeWarning, 0, 0);
        return;
    }
    if (group.GetLODGroupManagerIndex() < 0)
    {
        EmitLogMessage(kForceOutOfRange, 0, "", 80, kLogModeWarning, 0, 0);
        return;
    }
    // Index 2 gives mask 4, and a negative index gives 0.
    group.SetForcedLODMask(index >= 0 ? 1u << index : 0u);
}
