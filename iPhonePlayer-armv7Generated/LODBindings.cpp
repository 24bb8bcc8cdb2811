/*
 * Backs the managed LODGroup: each function resolves the script's wrapper to its native group
 * through LODSelf and forwards to it. Most of the work is in LODGroup_SetLODS, which copies a
 * managed array into a native vector, checks it, hands it over whole and then has the bounds
 * recalculated. The layout it reads by is looked up by GetLODValueLayout and kept for later calls.
 * RegisterLODGroupInternalCalls ties the functions to their managed names, so it has to run before
 * a script reaches one of them.
 */
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdio>
#include <vector>

#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingUtility.h"

// The native half of the managed LODGroup. A script's LOD array is read
// element by element with the runtime's own layout of the LOD value, and
// never more levels than the group's fixed table holds.
namespace
{
// The static_cast rests on the class id given to the lookup, and the result is dereferenced
// without a null test because the throwing form of the lookup is used.
LODGroup& LODSelf(ScriptingObjectPtr self)
{
    return *static_cast<LODGroup*>(ScriptingObjectToObjectOrThrow(self, LODGroup::GetClassIDStatic()));
}

// Where the height and the renderer array sit in one element of a LOD[].
struct LODValueLayout
{
    // Doubles as the "filled" flag: while it is null the other three values are not to be used.
    MonoClass* klass = nullptr;
    size_t elementSize = 0;
    size_t heightOffset = 0;
    size_t renderersOffset = 0;
};

// Looks the layout up on first use and hands out the same instance afterwards. If the class or one
// of its two fields is not found it raises, and the next call starts the lookup again.
const LODValueLayout& GetLODValueLayout()
{
    static LODValueLayout layout;
    if (!layout.klass)
    {
        MonoClass* klass = (MonoClass*)GetMonoManager().GetEngineClass("LOD");
        // The null test on klass skips the field lookups for a missing class, so all the failures
        // meet in the one check below.
        MonoClassField* height = klass ? mono_class_get_field_from_name(klass, "screenRelativeHeight") : nullptr;
        MonoClassField* renderers = klass ? mono_class_get_field_from_name(klass, "renderers") : nullptr;
        if (!height || !renderers)
            RaiseKorvaException("The managed LOD value is missing its fields");
        // Field offsets of a value type count the boxed object's header.
        layout.heightOffset = size_t(mono_field_get_offset(height)) - g_ScriptingLayout.objectHeaderSize;
        // As an example, with a header of 8 bytes a field reported at offset 12 lies 4 bytes into
        // the array element.
        layout.renderersOffset = size_t(mono_field_get_offset(renderers)) - g_ScriptingLayout.objectHeaderSize;
        layout.elementSize = size_t(mono_class_value_size(klass, nullptr));
        // Assigned last, so a raise above never leaves a half-filled layout that looks ready.
        layout.klass = klass;
    }
    return layout;
}

const char* const kTooManyLODs = "SetLODs: Attempting to set more then the maximum number of LODS (%i) clamping";
const char* const kLODOrder = "SetLODs: Attempting to set LOD where the screen relative size is greater then or equal "
                              "to a higher detail LOD level.";

void LODGroup_INTERNAL_get_localReferencePoint(ScriptingObjectPtr self, Vector3f* value)
{
    *value = LODSelf(self).GetLocalReferencePoint();
}
void LODGroup_INTERNAL_set_localReferencePoint(ScriptingObjectPtr self, const Vector3f* value)
{
    LODSelf(self).SetLocalReferencePoint(*value);
}
float LODGroup_get_size(ScriptingObjectPtr self)
{
    return LODSelf(self).GetSize();
}
void LODGroup_set_size(ScriptingObjectPtr self, float value)
{
    LODSelf(self).SetSize(value);
}
int LODGroup_get_lodCount(ScriptingObjectPtr self)
{
    return LODSelf(self).GetLODCount();
}
bool LODGroup_get_enabled(ScriptingObjectPtr self)
{
    return LODSelf(self).GetEnabled();
}
void LODGroup_set_enabled(ScriptingObjectPtr self, bool value)
{
    LODSelf(self).SetEnabled(value);
}
void LODGroup_RecalculateBounds(ScriptingObjectPtr self)
{
    RecalculateLODGroupBounds(LODSelf(self), GetLODGroupRendererServices());
}

// Replaces all levels in one go. The list is built aside, so an order error returns with the
// group's old levels and bounds untouched.
void LODGroup_SetLODS(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    LODGroup& group = LODSelf(self);
    int count = GetScriptingArrayLength(array);
    if (count > kMaximumLODLevels)
    {
        char message[128];
        std::snprintf(message, sizeof(message), kTooManyLODs, int(kMaximumLODLevels));
        WarningStringObject(message, group.GetInstanceID());
        // Levels past the limit are dropped with a warning; the ones before it are still applied.
        count = kMaximumLODLevels;
    }
    const LODValueLayout& layout = GetLODValueLayout();
    std::vector<LOD> lods(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const char* element = (const char*)ScriptingArrayElementAddress(array, size_t(i), layout.elementSize);
        float height = *(const float*)(element + layout.heightOffset);
        // Clamped to 0..1; a height that is not a number takes the low end,
        // so it never reaches the group's levels or the distance table.
        height = !(height >= 0.0f) ? 0.0f : (height > 1.0f ? 1.0f : height);
        // Heights must fall strictly, and they are compared after clamping. 0.6, 0.3, 0.1 passes;
        // 0.5, 0.5 is refused, and so is 1.5, 1.2, because both have become 1.0.
        if (i >= 1 && !(height < lods[size_t(i - 1)].screenRelativeHeight))
        {
            ErrorStringObject(kLODOrder, group.GetInstanceID());
            return;
        }
        LOD& lod = lods[size_t(i)];
        lod.screenRelativeHeight = height;
        ScriptingArrayPtr renderers = *(ScriptingArrayPtr const*)(element + layout.renderersOffset);
        const int rendererCount = GetScriptingArrayLength(renderers);
        lod.renderers.resize(size_t(rendererCount));
        for (int r = 0; r < rendererCount; ++r)
        {
            // An entry that gives no live Renderer keeps its slot with id 0, so the native list
            // has the same length and order as the script's array.
            NativeObject* renderer =
                ScriptingObjectToObject(GetScriptingArrayElementObject(renderers, size_t(r)), Renderer::GetClassIDStatic());
            lod.renderers[size_t(r)].renderer.m_InstanceID = renderer ? renderer->GetInstanceID() : 0;
        }
    }
    group.SetLODs(lods);
    // Runs after SetLODs, so the bounds are worked out from the new renderers and not from the
    // replaced ones.
    RecalculateLODGroupBounds(group, GetLODGroupRendererServices());
}

void LODGroup_ForceLOD(ScriptingObjectPtr self, int index)
{
    ForceLODGroupLOD(LODSelf(self), index);
}
} // namespace

// Makes both names from one token: get_size gives "KorvaEngine.LODGroup::get_size" and
// LODGroup_get_size.
#define LODGROUP_CALL(method) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.LODGroup::" #method, LODGroup_##method)

void RegisterLODGroupInternalCalls()
{
    LODGROUP_CALL(INTERNAL_get_localReferencePoint);
    LODGROUP_CALL(INTERNAL_set_localReferencePoint);
    LODGROUP_CALL(get_size);
    LODGROUP_CALL(set_size);
    LODGROUP_CALL(get_lodCount);
    LODGROUP_CALL(get_enabled);
    LODGROUP_CALL(set_enabled);
    LODGROUP_CALL(RecalculateBounds);
    LODGROUP_CALL(SetLODS);
    LODGROUP_CALL(ForceLOD);
}

#undef LODGROUP_CALL
