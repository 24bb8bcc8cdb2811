// The native halves of the managed legacy particle components:
// ParticleEmitter, ParticleAnimator and ParticleRenderer. Particles cross in
// arrays of 60-byte records whose layout is checked against the runtime's
// before any is copied; the emission arguments likewise.

#include <cmath>
#include <cstddef>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"
#include "iPhonePlayer-armv7Generated/RenderingBindingSupport.h"

namespace
{
// The three resolvers below differ only in the native type they ask for. Each returns a reference,
// so callers use it without a null test and can write straight into public fields through it.
ParticleEmitter& LegacyEmitterSelf(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow<ParticleEmitter>(self);
}
ParticleAnimator& LegacyAnimatorSelf(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow<ParticleAnimator>(self);
}
ParticleRenderer& LegacyRendererSelf(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow<ParticleRenderer>(self);
}

// Compares the managed Particle with ScriptParticle, field by field and in total size, and returns
// the managed class that passed. Both directions of the particles property call it before they
// touch array memory, because they treat the elements as ScriptParticle records.
ScriptingClassPtr RequireLegacyParticleClass()
{
    // Static, so the outcome and the class it found outlive the call and are shared by all
    // emitters.
    static ManagedRecordCheck check;
    // Pairs each managed field name with the native offset it must have. A field added to or moved
    // in ScriptParticle has to be changed here and in the managed struct together.
    static const ManagedRecordField fields[] = {
        {"m_Position", offsetof(ScriptParticle, position)},
        {"m_Velocity", offsetof(ScriptParticle, velocity)},
        {"m_Size", offsetof(ScriptParticle, size)},
        {"m_Rotation", offsetof(ScriptParticle, rotation)},
        {"m_AngularVelocity", offsetof(ScriptParticle, angularVelocity)},
        {"m_Energy", offsetof(ScriptParticle, energy)},
        {"m_StartEnergy", offsetof(ScriptParticle, startEnergy)},
        {"m_Color", offsetof(ScriptParticle, color)},
    };
    // The class is read from the check only after this call, which is what fills it in.
    RequireManagedRecordLayout(check, "Particle", sizeof(ScriptParticle), fields, sizeof(fields) / sizeof(fields[0]));
    return check.checkedClass;
}

// The same kind of check for the argument block of ParticleEmitter_Emit3. It has its own static
// record, since the two managed types are checked separately, and it returns nothing because no
// array of this type is ever created here.
void RequireLegacyEmitArgumentsLayout()
{
    static ManagedRecordCheck check;
    static const ManagedRecordField fields[] = {
        {"pos", offsetof(ScriptEmitParticleArguments, position)},
        {"velocity", offsetof(ScriptEmitParticleArguments, velocity)},
        {"size", offsetof(ScriptEmitParticleArguments, size)},
        {"energy", offsetof(ScriptEmitParticleArguments, energy)},
        {"color", offsetof(ScriptEmitParticleArguments, color)},
        {"rotation", offsetof(ScriptEmitParticleArguments, rotation)},
        {"angularVelocity", offsetof(ScriptEmitParticleArguments, angularVelocity)},
    };
    RequireManagedRecordLayout(check, "InternalEmitParticleArguments", sizeof(ScriptEmitParticleArguments), fields,
                              sizeof(fields) / sizeof(fields[0]));
}

// Negative values (and NaN) are stored as 0.
float LegacyNonNegative(float v)
{
    // The comparison is false for NaN as well as for negative numbers, so both take the 0 branch:
    // -2 gives 0, NaN gives 0 and 1.5 stays 1.5. Turning the test round to v < 0 would let NaN
    // through.
    return v > 0.0f ? v : 0.0f;
}

// ---- ParticleEmitter ---------------------------------------------------------------

MonoBoolean ParticleEmitter_get_emit(ScriptingObjectPtr self)
{
    // The managed side gets exactly 1 or 0, never another non-zero value.
    return LegacyEmitterSelf(self).GetEmit() ? 1 : 0;
}
void ParticleEmitter_set_emit(ScriptingObjectPtr self, MonoBoolean value)
{
    LegacyEmitterSelf(self).SetEmit(value != 0);
}

// Defines a getter and setter pair over one public field of the emitter. The store argument is an
// expression evaluated inside the setter, where the script's number is called value; that is how a
// property chooses between clamping and storing as given.
#define LEGACY_EMITTER_FLOAT(name, field, store)                                                                       \
    float ParticleEmitter_get_##name(ScriptingObjectPtr self)                                                          \
    {                                                                                                                  \
        return LegacyEmitterSelf(self).field;                                                                          \
    }                                                                                                                  \
    void ParticleEmitter_set_##name(ScriptingObjectPtr self, float value)                                              \
    {                                                                                                                  \
        LegacyEmitterSelf(self).field = store;                                                                         \
    }
// Sizes, energies, emission counts and the random angular velocity cannot be negative and go
// through LegacyNonNegative. The last two, emitterVelocityScale and angularVelocity, keep their
// sign and are stored as given. Nothing here keeps a minimum below its maximum: setting minSize to
// 3 while maxSize is 1 stores both as they are.
LEGACY_EMITTER_FLOAT(minSize, m_MinSize, LegacyNonNegative(value))
LEGACY_EMITTER_FLOAT(maxSize, m_MaxSize, LegacyNonNegative(value))
LEGACY_EMITTER_FLOAT(minEnergy, m_MinEnergy, LegacyNonNegative(value))
LEGACY_EMITTER_FLOAT(maxEnergy, m_MaxEnergy, LegacyNonNegative(value))
LEGACY_EMITTER_FLOAT(minEmission, m_MinEmission, LegacyNonNegative(value))
LEGACY_EMITTER_FLOAT(maxEmission, m_MaxEmission, LegacyNonNegative(value))
LEGACY_EMITTER_FLOAT(rndAngularVelocity, m_RndAngularVelocity, LegacyNonNegative(value))
LEGACY_EMITTER_FLOAT(emitterVelocityScale, m_EmitterVelocityScale, value)
LEGACY_EMITTER_FLOAT(angularVelocity, m_AngularVelocity, value)
#undef LEGACY_EMITTER_FLOAT

#define LEGACY_EMITTER_VECTOR(name, field)                                                                             \
    void ParticleEmitter_INTERNAL_get_##name(ScriptingObjectPtr self, Vector3f* value)                                 \
    {                                                                                                                  \
        *value = LegacyEmitterSelf(self).field;                                                                        \
    }                                                                                                                  \
    void ParticleEmitter_INTERNAL_set_##name(ScriptingObjectPtr self, const Vector3f* value)                           \
    {                                                                                                                  \
        LegacyEmitterSelf(self).field = *value;                                                                        \
    }
LEGACY_EMITTER_VECTOR(worldVelocity, m_WorldVelocity)
LEGACY_EMITTER_VECTOR(localVelocity, m_LocalVelocity)
LEGACY_EMITTER_VECTOR(rndVelocity, m_RndVelocity)
#undef LEGACY_EMITTER_VECTOR

MonoBoolean ParticleEmitter_get_useWorldSpace(ScriptingObjectPtr self)
{
    return LegacyEmitterSelf(self).m_UseWorldSpace ? 1 : 0;
}
void ParticleEmitter_set_useWorldSpace(ScriptingObjectPtr self, MonoBoolean value)
{
    // The mask limits the test to the low 16 bits of the argument; any bit set among them counts
    // as true.
    LegacyEmitterSelf(self).m_UseWorldSpace = (value & 0xFFFF) != 0;
}
MonoBoolean ParticleEmitter_get_rndRotation(ScriptingObjectPtr self)
{
    return LegacyEmitterSelf(self).m_RndRotation ? 1 : 0;
}
void ParticleEmitter_set_rndRotation(ScriptingObjectPtr self, MonoBoolean value)
{
    LegacyEmitterSelf(self).m_RndRotation = value != 0;
}

// Returns a new managed array holding a copy of the live particles, so a script that edits it
// changes nothing in the emitter until it assigns the array back through
// ParticleEmitter_set_particles.
ScriptingArrayPtr ParticleEmitter_get_particles(ScriptingObjectPtr self)
{
    ParticleEmitter& emitter = LegacyEmitterSelf(self);
    ScriptingClassPtr klass = RequireLegacyParticleClass();
    // The count is taken once and used for both the allocation and the copy, so the copy cannot
    // run past the end of the array.
    const int count = emitter.GetParticleCount();
    ScriptingArrayPtr array = CreateScriptingArray(klass, size_t(count));
    // With no particles the array has no element 0 to take the address of, so the copy is skipped
    // and the script gets an empty array, not null.
    if (count > 0)
        emitter.ReadParticles(
            static_cast<ScriptParticle*>(ScriptingArrayElementAddress(array, 0, sizeof(ScriptParticle))), 0, count);
    return array;
}

// Replaces the emitter's particles with the script's. A null array raises, while an empty one is
// valid and hands over a count of 0.
void ParticleEmitter_set_particles(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    // Tested before the emitter is resolved, so a null array is reported first even if the wrapper
    // has no native emitter.
    if (!values)
        RaiseNullReferenceException("(null)");
    ParticleEmitter& emitter = LegacyEmitterSelf(self);
    // Only the check matters here, the returned class is not needed. It must come before the next
    // line, which views the managed memory as ScriptParticle records.
    RequireLegacyParticleClass();
    const ScriptParticle* data = PackedScriptingArrayData<ScriptParticle>(values, sizeof(ScriptParticle));
    // The length is read only when there is data, so a null pointer is always paired with a count
    // of 0.
    emitter.SetParticles(data, data ? GetScriptingArrayLength(values) : 0);
}

int ParticleEmitter_get_particleCount(ScriptingObjectPtr self)
{
    return LegacyEmitterSelf(self).GetParticleCount();
}

// The INTERNAL_CALL_ prefix is part of the managed name it is registered under, so the two must be
// renamed together.
void ParticleEmitter_INTERNAL_CALL_ClearParticles(ScriptingObjectPtr self)
{
    LegacyEmitterSelf(self).ClearParticles();
}

// Emits count particles using the emitter's own settings, in contrast to ParticleEmitter_Emit3,
// where the script describes a single particle in full. The count is passed on as given.
void ParticleEmitter_Emit2(ScriptingObjectPtr self, int count)
{
    ParticleEmitter& emitter = LegacyEmitterSelf(self);
    // Done before Emit, so that the emission starts from the reset position and not from the one
    // the emitter held before.
    emitter.ResetEmitterPosition();
    emitter.Emit(count, 0.0f);
}

// Emits one particle from a block of arguments that the managed side passes by pointer. The
// emitter is resolved first, then the layout is checked, then the pointer, and only after that is
// a field read.
void ParticleEmitter_Emit3(ScriptingObjectPtr self, const ScriptEmitParticleArguments* args)
{
    ParticleEmitter& emitter = LegacyEmitterSelf(self);
    RequireLegacyEmitArgumentsLayout();
    // A reference into the caller's block, not a copy; it is used only until this call returns.
    const ScriptEmitParticleArguments& a = *RequireNonNull(args);
    // The script gives the colour as floats, and it is converted to the 8-bit form the emitter
    // takes. Size and energy go through as given, without the clamping the min and max properties
    // apply.
    emitter.EmitParticle(a.position, a.velocity, a.size, a.energy, a.color.ToColorRGBA32(), a.rotation,
                         a.angularVelocity);
}

// Advances the particles by the given seconds in a single update, at once and apart from the
// normal frame.
void ParticleEmitter_Simulate(ScriptingObjectPtr self, float seconds)
{
    LegacyEmitterSelf(self).UpdateParticles(seconds);
}

MonoBoolean ParticleEmitter_get_enabled(ScriptingObjectPtr self)
{
    return LegacyEmitterSelf(self).GetEnabled() ? 1 : 0;
}
void ParticleEmitter_set_enabled(ScriptingObjectPtr self, MonoBoolean value)
{
    ParticleEmitter& emitter = LegacyEmitterSelf(self);
    const bool enabled = (value & 0xFFFF) != 0;
    // SetEnabled is called only on a real change, so a script that assigns the same value every
    // frame does not repeat whatever work the switch causes.
    if (enabled != emitter.GetEnabled())
        emitter.SetEnabled(enabled);
}

// ---- ParticleAnimator --------------------------------------------------------------

MonoBoolean ParticleAnimator_get_doesAnimateColor(ScriptingObjectPtr self)
{
    return LegacyAnimatorSelf(self).m_DoesAnimateColor ? 1 : 0;
}
void ParticleAnimator_set_doesAnimateColor(ScriptingObjectPtr self, MonoBoolean value)
{
    // Reads the low 16 bits only, as the useWorldSpace setter does.
    LegacyAnimatorSelf(self).m_DoesAnimateColor = (value & 0xFFFF) != 0;
}

// The vector pair for the animator. Vectors cross by pointer: the getter fills the caller's
// storage and the setter copies from it, so no pointer is kept after the call.
#define LEGACY_ANIMATOR_VECTOR(name, field)                                                                            \
    void ParticleAnimator_INTERNAL_get_##name(ScriptingObjectPtr self, Vector3f* value)                                \
    {                                                                                                                  \
        *value = LegacyAnimatorSelf(self).field;                                                                       \
    }                                                                                                                  \
    void ParticleAnimator_INTERNAL_set_##name(ScriptingObjectPtr self, const Vector3f* value)                          \
    {                                                                                                                  \
        LegacyAnimatorSelf(self).field = *value;                                                                       \
    }
// The vectors are stored as given; an axis is not normalised here.
LEGACY_ANIMATOR_VECTOR(worldRotationAxis, m_WorldRotationAxis)
LEGACY_ANIMATOR_VECTOR(localRotationAxis, m_LocalRotationAxis)
LEGACY_ANIMATOR_VECTOR(rndForce, m_RndForce)
LEGACY_ANIMATOR_VECTOR(force, m_Force)
#undef LEGACY_ANIMATOR_VECTOR

float ParticleAnimator_get_sizeGrow(ScriptingObjectPtr self)
{
    return LegacyAnimatorSelf(self).m_SizeGrow;
}
void ParticleAnimator_set_sizeGrow(ScriptingObjectPtr self, float value)
{
    // Written straight to the field, so a negative value is kept, unlike the emitter's sizes.
    LegacyAnimatorSelf(self).m_SizeGrow = value;
}
float ParticleAnimator_get_damping(ScriptingObjectPtr self)
{
    return LegacyAnimatorSelf(self).m_Damping;
}
void ParticleAnimator_set_damping(ScriptingObjectPtr self, float value)
{
    LegacyAnimatorSelf(self).m_Damping = value;
}
MonoBoolean ParticleAnimator_get_autodestruct(ScriptingObjectPtr self)
{
    // Autodestruct goes through the animator's accessors and not through a field, as the other
    // properties of this class do except the colour animation.
    return LegacyAnimatorSelf(self).GetAutodestruct() ? 1 : 0;
}
void ParticleAnimator_set_autodestruct(ScriptingObjectPtr self, MonoBoolean value)
{
    LegacyAnimatorSelf(self).SetAutodestruct((value & 0xFFFF) != 0);
}

// Copies the colour keys into a new managed array, so changing an element of the result has no
// effect until the whole array is assigned.
ScriptingArrayPtr ParticleAnimator_get_colorAnimation(ScriptingObjectPtr self)
{
    // GetColorAnimation is given no length, so the buffer must have the same 5 entries that the
    // setter below demands.
    ColorRGBAf keys[5];
    LegacyAnimatorSelf(self).GetColorAnimation(keys);
    return CreatePackedScriptingArray(RenderingCommonClasses().color, keys, 5);
}

// Takes all five colour keys at once. A null array or one of another length raises before the
// animator is touched, so a failed assignment leaves the old keys in place.
void ParticleAnimator_set_colorAnimation(ScriptingObjectPtr self, ScriptingArrayPtr colors)
{
    if (!colors)
        RaiseNullReferenceException("(null)");
    // SetColorAnimation gets a bare pointer without a count, so this test is what keeps it from
    // reading past a shorter array. Four colours raise, and so do six.
    if (GetScriptingArrayLength(colors) != 5)
        RaiseKorvaException(" Array needs to contain exactly 5 Colors for colorAnimation.");
    ParticleAnimator& animator = LegacyAnimatorSelf(self);
    // No test for missing data is needed, unlike in the particles setter: the length is known to
    // be 5 here.
    const ColorRGBAf* keys = PackedScriptingArrayData<ColorRGBAf>(colors, sizeof(ColorRGBAf));
    animator.SetColorAnimation(keys);
}

// ---- ParticleRenderer --------------------------------------------------------------

int ParticleRenderer_get_particleRenderMode(ScriptingObjectPtr self)
{
    // The render mode lives in m_StretchParticles as a plain number, not as a yes or no; getter
    // and setter pass it through without mapping or range check.
    return LegacyRendererSelf(self).m_StretchParticles;
}
void ParticleRenderer_set_particleRenderMode(ScriptingObjectPtr self, int value)
{
    LegacyRendererSelf(self).m_StretchParticles = value;
}

// The float pair for the renderer. It has no store argument like the emitter's macro, because none
// of these values is clamped.
#define LEGACY_RENDERER_FLOAT(name, field)                                                                             \
    float ParticleRenderer_get_##name(ScriptingObjectPtr self)                                                         \
    {                                                                                                                  \
        return LegacyRendererSelf(self).field;                                                                         \
    }                                                                                                                  \
    void ParticleRenderer_set_##name(ScriptingObjectPtr self, float value)                                             \
    {                                                                                                                  \
        LegacyRendererSelf(self).field = value;                                                                        \
    }
// A script reads back exactly the number it stored in these four.
LEGACY_RENDERER_FLOAT(lengthScale, m_LengthScale)
LEGACY_RENDERER_FLOAT(velocityScale, m_VelocityScale)
LEGACY_RENDERER_FLOAT(cameraVelocityScale, m_CameraVelocityScale)
LEGACY_RENDERER_FLOAT(maxParticleSize, m_MaxParticleSize)
#undef LEGACY_RENDERER_FLOAT

int ParticleRenderer_get_uvAnimationXTile(ScriptingObjectPtr self)
{
    return LegacyRendererSelf(self).GetUVAnimationXTile();
}
void ParticleRenderer_set_uvAnimationXTile(ScriptingObjectPtr self, int value)
{
    // The tile counts and the cycles go through the renderer's own setters, so any rule the
    // renderer has for them applies; a direct field write would bypass it.
    LegacyRendererSelf(self).SetUVAnimationXTile(value);
}
int ParticleRenderer_get_uvAnimationYTile(ScriptingObjectPtr self)
{
    return LegacyRendererSelf(self).GetUVAnimationYTile();
}
void ParticleRenderer_set_uvAnimationYTile(ScriptingObjectPtr self, int value)
{
    LegacyRendererSelf(self).SetUVAnimationYTile(value);
}
float ParticleRenderer_get_uvAnimationCycles(ScriptingObjectPtr self)
{
    return LegacyRendererSelf(self).GetUVAnimationCycles();
}
void ParticleRenderer_set_uvAnimationCycles(ScriptingObjectPtr self, float value)
{
    LegacyRendererSelf(self).SetUVAnimationCycles(value);
}

// Builds a new managed array of Rect from the renderer's tiles. As with the particles, edits to it
// count only once it is assigned back.
ScriptingArrayPtr ParticleRenderer_get_uvTiles(ScriptingObjectPtr self)
{
    return CreatePackedScriptingArray(RenderingCommonClasses().rect, LegacyRendererSelf(self).GetUVTiles());
}

// Replaces the tile rectangles. Null raises, while an empty array is passed on as no rectangles,
// which is how a script removes its tiles.
void ParticleRenderer_set_uvTiles(ScriptingObjectPtr self, ScriptingArrayPtr tiles)
{
    if (!tiles)
        RaiseNullReferenceException("(null)");
    ParticleRenderer& renderer = LegacyRendererSelf(self);
    const Rectf* rects = PackedScriptingArrayData<Rectf>(tiles, sizeof(Rectf));
    // The pointer and the count are kept consistent: without data the count is 0 and the managed
    // length is not read.
    renderer.SetUVTiles(rects, rects ? size_t(GetScriptingArrayLength(tiles)) : 0);
}
} // namespace

// One entry serves three classes, so the class is an argument here. ParticleEmitter with Emit2
// gives "KorvaEngine.ParticleEmitter::Emit2" and the function ParticleEmitter_Emit2; a misspelt
// method fails to compile because no such function exists.
#define LEGACY_PARTICLE_CALL(klass, method)                                                                            \
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine." #klass "::" #method, klass##_##method)

// Has to run before scripts use these components. The getters and setters made by the macros above
// are not found by searching for their full names, so this list is the place to see which exist; a
// new property needs both of its lines here.
void RegisterLegacyParticleInternalCalls()
{
    LEGACY_PARTICLE_CALL(ParticleEmitter, get_emit);
    LEGACY_PARTICLE_CALL(ParticleEmitter, set_emit);
    LEGACY_PARTICLE_CALL(ParticleEmitter, get_minSize);
    LEGACY_PARTICLE_CALL(ParticleEmitter, set_minSize);
    LEGACY_PARTICLE_CALL(ParticleEmitter, get_maxSize);
    LEGACY_PARTICLE_CALL(ParticleEmitter, set_maxSize);
    LEGACY_PARTICLE_CALL(ParticleEmitter, get_minEnergy);
    LEGACY_PARTICLE_CALL(ParticleEmitter, set_minEnergy);
    LEGACY_PARTICLE_CALL(ParticleEmitter, get_maxEnergy);
    LEGACY_PARTICLE_CALL(ParticleEmitter, set_maxEnergy);
    LEGACY_PARTICLE_CALL(ParticleEmitter, get_minEmission);
    LEGACY_PARTICLE_CALL(ParticleEmitter, set_minEmission);
    LEGACY_PARTICLE_CALL(ParticleEmitter, get_maxEmission);
    LEGACY_PARTICLE_CALL(ParticleEmitter, set_maxEmission);
    LEGACY_PARTICLE_CALL(ParticleEmitter, get_emitterVelocityScale);
    LEGACY_PARTICLE_CALL(ParticleEmitter, set_emitterVelocityScale);
    LEGACY_PARTICLE_CALL(ParticleEmitter, INTERNAL_get_worldVelocity);
    LEGACY_PARTICLE_CALL(ParticleEmitter, INTERNAL_set_worldVelocity);
    LEGACY_PARTICLE_CALL(ParticleEmitter, INTERNAL_get_localVelocity);
    LEGACY_PARTICLE_CALL(ParticleEmitter, INTERNAL_set_localVelocity);
    LEGACY_PARTICLE_CALL(ParticleEmitter, INTERNAL_get_rndVelocity);
    LEGACY_PARTICLE_CALL(ParticleEmitter, INTERNAL_set_rndVelocity);
    LEGACY_PARTICLE_CALL(ParticleEmitter, get_useWorldSpace);
    LEGACY_PARTICLE_CALL(ParticleEmitter, set_useWorldSpace);
    LEGACY_PARTICLE_CALL(ParticleEmitter, get_rndRotation);
    LEGACY_PARTICLE_CALL(ParticleEmitter, set_rndRotation);
    LEGACY_PARTICLE_CALL(ParticleEmitter, get_angularVelocity);
    LEGACY_PARTICLE_CALL(ParticleEmitter, set_angularVelocity);
    LEGACY_PARTICLE_CALL(ParticleEmitter, get_rndAngularVelocity);
    LEGACY_PARTICLE_CALL(ParticleEmitter, set_rndAngularVelocity);
    LEGACY_PARTICLE_CALL(ParticleEmitter, get_particles);
    LEGACY_PARTICLE_CALL(ParticleEmitter, set_particles);
    LEGACY_PARTICLE_CALL(ParticleEmitter, get_particleCount);
    LEGACY_PARTICLE_CALL(ParticleEmitter, INTERNAL_CALL_ClearParticles);
    LEGACY_PARTICLE_CALL(ParticleEmitter, Emit2);
    LEGACY_PARTICLE_CALL(ParticleEmitter, Emit3);
    LEGACY_PARTICLE_CALL(ParticleEmitter, Simulate);
    LEGACY_PARTICLE_CALL(ParticleEmitter, get_enabled);
    LEGACY_PARTICLE_CALL(ParticleEmitter, set_enabled);

    // From here on the functions belong to ParticleAnimator; the INTERNAL_ names are the ones that
    // pass a vector by pointer.
    LEGACY_PARTICLE_CALL(ParticleAnimator, get_doesAnimateColor);
    LEGACY_PARTICLE_CALL(ParticleAnimator, set_doesAnimateColor);
    LEGACY_PARTICLE_CALL(ParticleAnimator, INTERNAL_get_worldRotationAxis);
    LEGACY_PARTICLE_CALL(ParticleAnimator, INTERNAL_set_worldRotationAxis);
    LEGACY_PARTICLE_CALL(ParticleAnimator, INTERNAL_get_localRotationAxis);
    LEGACY_PARTICLE_CALL(ParticleAnimator, INTERNAL_set_localRotationAxis);
    LEGACY_PARTICLE_CALL(ParticleAnimator, get_sizeGrow);
    LEGACY_PARTICLE_CALL(ParticleAnimator, set_sizeGrow);
    LEGACY_PARTICLE_CALL(ParticleAnimator, INTERNAL_get_rndForce);
    LEGACY_PARTICLE_CALL(ParticleAnimator, INTERNAL_set_rndForce);
    LEGACY_PARTICLE_CALL(ParticleAnimator, INTERNAL_get_force);
    LEGACY_PARTICLE_CALL(ParticleAnimator, INTERNAL_set_force);
    LEGACY_PARTICLE_CALL(ParticleAnimator, get_damping);
    LEGACY_PARTICLE_CALL(ParticleAnimator, set_damping);
    LEGACY_PARTICLE_CALL(ParticleAnimator, get_autodestruct);
    LEGACY_PARTICLE_CALL(ParticleAnimator, set_autodestruct);
    LEGACY_PARTICLE_CALL(ParticleAnimator, get_colorAnimation);
    LEGACY_PARTICLE_CALL(ParticleAnimator, set_colorAnimation);

    // The renderer's entries mix plain fields, up to maxParticleSize, with the texture tile
    // properties that go through accessors.
    LEGACY_PARTICLE_CALL(ParticleRenderer, get_particleRenderMode);
    LEGACY_PARTICLE_CALL(ParticleRenderer, set_particleRenderMode);
    LEGACY_PARTICLE_CALL(ParticleRenderer, get_lengthScale);
    LEGACY_PARTICLE_CALL(ParticleRenderer, set_lengthScale);
    LEGACY_PARTICLE_CALL(ParticleRenderer, get_velocityScale);
    LEGACY_PARTICLE_CALL(ParticleRenderer, set_velocityScale);
    LEGACY_PARTICLE_CALL(ParticleRenderer, get_cameraVelocityScale);
    LEGACY_PARTICLE_CALL(ParticleRenderer, set_cameraVelocityScale);
    LEGACY_PARTICLE_CALL(ParticleRenderer, get_maxParticleSize);
    LEGACY_PARTICLE_CALL(ParticleRenderer, set_maxParticleSize);
    LEGACY_PARTICLE_CALL(ParticleRenderer, get_uvAnimationXTile);
    LEGACY_PARTICLE_CALL(ParticleRenderer, set_uvAnimationXTile);
    LEGACY_PARTICLE_CALL(ParticleRenderer, get_uvAnimationYTile);
    LEGACY_PARTICLE_CALL(ParticleRenderer, set_uvAnimationYTile);
    LEGACY_PARTICLE_CALL(ParticleRenderer, get_uvAnimationCycles);
    LEGACY_PARTICLE_CALL(ParticleRenderer, set_uvAnimationCycles);
    LEGACY_PARTICLE_CALL(ParticleRenderer, get_uvTiles);
    LEGACY_PARTICLE_CALL(ParticleRenderer, set_uvTiles);
}

#undef LEGACY_PARTICLE_CALL
