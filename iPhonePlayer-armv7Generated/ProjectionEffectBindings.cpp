// The native halves of the managed LensFlare, Projector, OcclusionArea and
// OcclusionPortal. Plain fields are read and stored as they are; the lens
// flare's setters also refresh its flare-manager entry, and a portal's open
// flag goes to the scene's occlusion data when the portal has an index.

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Shaders/Material.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"
#include "iPhonePlayer-armv7Generated/RenderingBindingSupport.h"

namespace
{
// Shared first step of the bindings in this file: it turns the managed object into its native one.
// It hands back a reference, so callers go straight on to the member call; the case of no native
// object is dealt with inside the conversion, by a throw.
template <class T> T& ProjectionEffectSelf(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow<T>(self);
}

// The instance id of a live object of the class, 0 for anything else.
int32_t InstanceIDOfClass(ScriptingObjectPtr object, int classID)
{
    // The class id is part of the lookup, so an object of another class comes back as null here
    // and is then treated just like a missing one.
    NativeObject* native = ScriptingObjectToObject(object, classID);
    return native ? native->GetInstanceID() : 0;
}

// ---- LensFlare -------------------------------------------------------------------

ScriptingObjectPtr LensFlare_get_flare(ScriptingObjectPtr self)
{
    // The component holds the flare as an instance id, so the managed object is looked up again at
    // each read.
    return InstanceIDToScriptingObject(ProjectionEffectSelf<LensFlare>(self).GetFlareID());
}
void LensFlare_set_flare(ScriptingObjectPtr self, ScriptingObjectPtr flare)
{
    // A null reference or an object that is not a Flare becomes id 0, which takes the flare away
    // instead of raising an error in the script.
    ProjectionEffectSelf<LensFlare>(self).SetFlare(InstanceIDOfClass(flare, Flare::GetClassIDStatic()));
}
float LensFlare_get_brightness(ScriptingObjectPtr self)
{
    return ProjectionEffectSelf<LensFlare>(self).GetBrightness();
}
void LensFlare_set_brightness(ScriptingObjectPtr self, float value)
{
    ProjectionEffectSelf<LensFlare>(self).SetBrightness(value);
}
float LensFlare_get_fadeSpeed(ScriptingObjectPtr self)
{
    return ProjectionEffectSelf<LensFlare>(self).GetFadeSpeed();
}
void LensFlare_set_fadeSpeed(ScriptingObjectPtr self, float value)
{
    ProjectionEffectSelf<LensFlare>(self).SetFadeSpeed(value);
}
// Structs cross the managed boundary through a pointer to the caller's storage, and such calls
// carry the INTERNAL_ prefix. ColorRGBAf must therefore keep the same layout as the managed color.
void LensFlare_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* color)
{
    *color = ProjectionEffectSelf<LensFlare>(self).GetColor();
}
void LensFlare_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBAf* color)
{
    ProjectionEffectSelf<LensFlare>(self).SetColor(*color);
}

// ---- Projector -------------------------------------------------------------------

#define PROJECTOR_FLOAT(name, Getter, Setter)                                                                         \
    float Projector_get_##name(ScriptingObjectPtr self) { return ProjectionEffectSelf<Projector>(self).Getter(); }                    \
    void Projector_set_##name(ScriptingObjectPtr self, float value) { ProjectionEffectSelf<Projector>(self).Setter(value); }

// Each line expands to two functions. This one makes Projector_get_nearClipPlane and
// Projector_set_nearClipPlane, names that a text search will not find in full here. Both still
// have to be registered one by one below. The values go to the native setters without a range
// check at this level.
PROJECTOR_FLOAT(nearClipPlane, GetNearClipPlane, SetNearClipPlane)
PROJECTOR_FLOAT(farClipPlane, GetFarClipPlane, SetFarClipPlane)
PROJECTOR_FLOAT(fieldOfView, GetFieldOfView, SetFieldOfView)
PROJECTOR_FLOAT(aspectRatio, GetAspectRatio, SetAspectRatio)
PROJECTOR_FLOAT(orthographicSize, GetOrthographicSize, SetOrthographicSize)
#undef PROJECTOR_FLOAT

MonoBoolean Projector_get_orthographic(ScriptingObjectPtr self)
{
    return ProjectionEffectSelf<Projector>(self).GetOrthographic();
}
void Projector_set_orthographic(ScriptingObjectPtr self, MonoBoolean value)
{
    // A managed boolean arrives as a byte; comparing with 0 makes any nonzero value count as true.
    ProjectionEffectSelf<Projector>(self).SetOrthographic(value != 0);
}
int Projector_get_ignoreLayers(ScriptingObjectPtr self)
{
    // The layer mask is unsigned on the native side and a signed int in scripts. The conversion
    // keeps all 32 bits, so a mask of 0xFFFFFFFF reads as -1.
    return int(ProjectionEffectSelf<Projector>(self).GetIgnoreLayers());
}
void Projector_set_ignoreLayers(ScriptingObjectPtr self, int value)
{
    // The reverse of the getter: a script's -1 is passed on as 0xFFFFFFFF, with the bit of each of
    // the 32 layers set.
    ProjectionEffectSelf<Projector>(self).SetIgnoreLayers(uint32_t(value));
}
ScriptingObjectPtr Projector_get_material(ScriptingObjectPtr self)
{
    return InstanceIDToScriptingObject(ProjectionEffectSelf<Projector>(self).GetMaterialID());
}
void Projector_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    // Follows the same rule as the lens flare's flare: null or an object of another class is
    // stored as id 0, meaning no material.
    ProjectionEffectSelf<Projector>(self).SetMaterialID(InstanceIDOfClass(material, Korva::Material::GetClassIDStatic()));
}

// ---- OcclusionArea and OcclusionPortal ------------------------------------------------

void OcclusionArea_INTERNAL_get_center(ScriptingObjectPtr self, Vector3f* value)
{
    *value = ProjectionEffectSelf<OcclusionArea>(self).GetCenter();
}
void OcclusionArea_INTERNAL_set_center(ScriptingObjectPtr self, const Vector3f* value)
{
    ProjectionEffectSelf<OcclusionArea>(self).SetCenter(*value);
}
void OcclusionArea_INTERNAL_get_size(ScriptingObjectPtr self, Vector3f* value)
{
    *value = ProjectionEffectSelf<OcclusionArea>(self).GetSize();
}
void OcclusionArea_INTERNAL_set_size(ScriptingObjectPtr self, const Vector3f* value)
{
    ProjectionEffectSelf<OcclusionArea>(self).SetSize(*value);
}
MonoBoolean OcclusionPortal_get_open(ScriptingObjectPtr self)
{
    return ProjectionEffectSelf<OcclusionPortal>(self).GetOpen();
}
void OcclusionPortal_set_open(ScriptingObjectPtr self, MonoBoolean value)
{
    // The byte is reduced to a plain bool before it is handed on, so 1 and 255 open the portal
    // alike.
    ProjectionEffectSelf<OcclusionPortal>(self).SetOpen(value != 0);
}
} // namespace

// Builds both halves of a registration from one pair of words. With LensFlare and get_flare, the
// managed name becomes KorvaEngine.LensFlare::get_flare and the function LensFlare_get_flare. A
// native function must follow this Class_method pattern, or the pasted name does not compile. The
// managed name is just a string, so a misspelling shared by both halves goes unnoticed by the
// compiler.
#define PROJECTION_EFFECT_CALL(klass, method)                                                                         \
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine." #klass "::" #method, klass##_##method)

// Runs as one step of RegisterEngineApiInternalCalls. A binding added above stays unreachable from
// scripts until it has a line here.
void RegisterProjectionEffectInternalCalls()
{
    PROJECTION_EFFECT_CALL(LensFlare, get_flare);
    PROJECTION_EFFECT_CALL(LensFlare, set_flare);
    PROJECTION_EFFECT_CALL(LensFlare, get_brightness);
    PROJECTION_EFFECT_CALL(LensFlare, set_brightness);
    PROJECTION_EFFECT_CALL(LensFlare, get_fadeSpeed);
    PROJECTION_EFFECT_CALL(LensFlare, set_fadeSpeed);
    PROJECTION_EFFECT_CALL(LensFlare, INTERNAL_get_color);
    PROJECTION_EFFECT_CALL(LensFlare, INTERNAL_set_color);

    // The float properties have their bodies in the PROJECTOR_FLOAT expansions, so each of the
    // five needs a getter line and a setter line here to match.
    PROJECTION_EFFECT_CALL(Projector, get_nearClipPlane);
    PROJECTION_EFFECT_CALL(Projector, set_nearClipPlane);
    PROJECTION_EFFECT_CALL(Projector, get_farClipPlane);
    PROJECTION_EFFECT_CALL(Projector, set_farClipPlane);
    PROJECTION_EFFECT_CALL(Projector, get_fieldOfView);
    PROJECTION_EFFECT_CALL(Projector, set_fieldOfView);
    PROJECTION_EFFECT_CALL(Projector, get_aspectRatio);
    PROJECTION_EFFECT_CALL(Projector, set_aspectRatio);
    PROJECTION_EFFECT_CALL(Projector, get_orthographic);
    PROJECTION_EFFECT_CALL(Projector, set_orthographic);
    PROJECTION_EFFECT_CALL(Projector, get_orthographicSize);
    PROJECTION_EFFECT_CALL(Projector, set_orthographicSize);
    PROJECTION_EFFECT_CALL(Projector, get_ignoreLayers);
    PROJECTION_EFFECT_CALL(Projector, set_ignoreLayers);
    PROJECTION_EFFECT_CALL(Projector, get_material);
    PROJECTION_EFFECT_CALL(Projector, set_material);

    PROJECTION_EFFECT_CALL(OcclusionArea, INTERNAL_get_center);
    PROJECTION_EFFECT_CALL(OcclusionArea, INTERNAL_set_center);
    PROJECTION_EFFECT_CALL(OcclusionArea, INTERNAL_get_size);
    PROJECTION_EFFECT_CALL(OcclusionArea, INTERNAL_set_size);
    PROJECTION_EFFECT_CALL(OcclusionPortal, get_open);
    PROJECTION_EFFECT_CALL(OcclusionPortal, set_open);
}

#undef PROJECTION_EFFECT_CALL
