/*
 * Holds one borrowed pointer to the hierarchy callbacks; the installer must keep the table alive.
 */
#include "Runtime/Core/GameCode/TransformHierarchyAccess.h"

namespace
{
const TransformHierarchyAccess* g_HierarchyAccess = nullptr;
}

void SetTransformHierarchyAccess(const TransformHierarchyAccess* access)
{
    g_HierarchyAccess = access;
}
const TransformHierarchyAccess* GetTransformHierarchyAccess()
{
    return g_HierarchyAccess;
}
