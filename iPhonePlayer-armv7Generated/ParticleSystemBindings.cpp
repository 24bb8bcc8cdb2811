/*
 * Exposes particle systems and their renderers to managed scripts as a flat set of functions,
 * which RegisterParticleSystemInternalCalls binds to managed method names. A call arrives with the
 * managed object as self; ParticleSystemSelf or ParticleRendererSelf turns it into a native
 * reference, and the function then reads or writes one field or forwards to one native method. No
 * state is kept here: values live in the system's settings, its running state, its emission and
 * initial modules, or the renderer. Particle and collision-event arrays cross as raw memory, so
 * their element size is checked before any bytes move.
 */
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Physics/Collider.h"

// The native half of the managed ParticleSystem and ParticleSystemRenderer.
// Every call that reads or writes a system first lets a pending job update
// finish, so scripts never see particles a worker is still changing; the
// collision-event queries read the list the jobs do not write and do not
// wait.
namespace
{
// Resolves self twice around the wait. The first lookup is made only for its throw, so a bad self
// is reported before any time is spent on jobs; the second yields the reference that is returned.
// CompletePendingUpdate is static and takes no system, so the wait is not specific to self.
// Functions that touch a system twice keep the returned reference in a local, which avoids
// repeating the lookups and the wait.
ParticleSystem& ParticleSystemSelf(ScriptingObjectPtr self)
{
    ScriptingObjectToObjectOrThrow(self, ParticleSystem::GetClassIDStatic());
    ParticleSystem::CompletePendingUpdate();
    return *static_cast<ParticleSystem*>(ScriptingObjectToObjectOrThrow(self, ParticleSystem::GetClassIDStatic()));
}

// Checks the type and casts, without the CompletePendingUpdate that ParticleSystemSelf performs.
// The renderer accessors below touch fields of the renderer, not the particle data.
ParticleSystemRenderer& ParticleRendererSelf(ScriptingObjectPtr self)
{
    return *static_cast<ParticleSystemRenderer*>(
        ScriptingObjectToObjectOrThrow(self, ParticleSystemRenderer::GetClassIDStatic()));
}

// The element size of a managed value-type array as the runtime lays it
// out; a record of another size than the engine's is refused.
size_t ParticleArrayElementSize(ScriptingArrayPtr array, size_t expected, const char* what)
{
    // Starts from the array's own class, so the size comes from the element type the script really
    // allocated and not from what the binding expects.
    MonoClass* element = mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
    uint32_t alignment = 0;
    // The value size excludes the object header, which matches how value types sit packed in an
    // array. A missing element class gives 0, which cannot equal the sizes the callers pass and so
    // ends in the exception below. The alignment is an output the Mono call fills in; it plays no
    // part in the check.
    const size_t size = element ? size_t(mono_class_value_size(element, &alignment)) : 0;
    // The callers multiply this size by a count and copy that many bytes, so a differing layout
    // would shift every record after the first: with 44-byte elements read as 40, the second
    // record would start 4 bytes early.
    if (size != expected)
        RaiseKorvaException("The managed %s is %d bytes, the engine's %d", what, int(size), int(expected));
    return size;
}

ScriptingObjectPtr ParticleSystem_InstanceIDToCollider(int instanceID)
{
    // Zero is answered as no object, without a lookup.
    if (instanceID == 0)
        return nullptr;
    // Only a live collider answers: the managed result is typed Collider.
    Object* object = ObjectFromInstanceID(instanceID);
    // An ID that finds nothing and an ID that belongs to some other kind of object both end as
    // null, so the script sees no difference between them.
    Collider* collider = object ? CastToClass<Collider>(object) : nullptr;
    return collider ? GetOrCreateManagedWrapper(collider) : nullptr;
}

float ParticleSystem_get_startDelay(ScriptingObjectPtr self)
{
    return ParticleSystemSelf(self).GetSettings().startDelay;
}
void ParticleSystem_set_startDelay(ScriptingObjectPtr self, float value)
{
    ParticleSystemSelf(self).GetSettings().startDelay = value;
}
bool ParticleSystem_get_isPlaying(ScriptingObjectPtr self)
{
    return ParticleSystemSelf(self).IsPlaying();
}
bool ParticleSystem_get_isStopped(ScriptingObjectPtr self)
{
    return ParticleSystemSelf(self).IsStopped();
}
bool ParticleSystem_get_isPaused(ScriptingObjectPtr self)
{
    return ParticleSystemSelf(self).IsPaused();
}
bool ParticleSystem_get_loop(ScriptingObjectPtr self)
{
    return ParticleSystemSelf(self).GetSettings().looping;
}
void ParticleSystem_set_loop(ScriptingObjectPtr self, bool value)
{
    ParticleSystemSelf(self).GetSettings().looping = value;
}
bool ParticleSystem_get_playOnAwake(ScriptingObjectPtr self)
{
    return ParticleSystemSelf(self).GetSettings().playOnAwake;
}
void ParticleSystem_set_playOnAwake(ScriptingObjectPtr self, bool value)
{
    ParticleSystemSelf(self).GetSettings().playOnAwake = value;
}
// The time belongs to the running state, while the start delay, looping and speed belong to the
// settings.
float ParticleSystem_get_time(ScriptingObjectPtr self)
{
    return ParticleSystemSelf(self).GetState().time;
}
// Moves the clock value alone; this call neither simulates nor emits. Internal_Simulate is the
// entry that advances the system.
void ParticleSystem_set_time(ScriptingObjectPtr self, float value)
{
    ParticleSystemSelf(self).GetState().time = value;
}
// Read-only for scripts: no setter is registered for the duration.
float ParticleSystem_get_duration(ScriptingObjectPtr self)
{
    return ParticleSystemSelf(self).GetSettings().lengthInSec;
}
float ParticleSystem_get_playbackSpeed(ScriptingObjectPtr self)
{
    return ParticleSystemSelf(self).GetSettings().speed;
}
void ParticleSystem_set_playbackSpeed(ScriptingObjectPtr self, float value)
{
    ParticleSystemSelf(self).GetSettings().speed = value;
}
// The count is taken after the pending update has finished, so it includes that update's births
// and deaths.
int ParticleSystem_get_particleCount(ScriptingObjectPtr self)
{
    return int(ParticleSystemSelf(self).GetParticles().GetCount());
}
int ParticleSystem_get_safeCollisionEventSize(ScriptingObjectPtr self)
{
    // Resolved directly rather than through ParticleSystemSelf, which would wait for the jobs; a
    // bad self is still rejected. GetCollisionEvents below does the same.
    const ParticleSystem* ps =
        static_cast<ParticleSystem*>(ScriptingObjectToObjectOrThrow(self, ParticleSystem::GetClassIDStatic()));
    return ps->GetSafeCollisionEventSize();
}
bool ParticleSystem_get_enableEmission(ScriptingObjectPtr self)
{
    return ParticleSystemSelf(self).m_EmissionModule.enabled;
}
// The change of a module value is followed by invalidateProcedural on the running state. The
// setters for emission rate, start speed, start lifetime and gravity follow the same pattern, so
// keep the two writes together when editing any of them.
void ParticleSystem_set_enableEmission(ScriptingObjectPtr self, bool value)
{
    ParticleSystem& ps = ParticleSystemSelf(self);
    ps.m_EmissionModule.enabled = value;
    ps.GetState().invalidateProcedural = true;
}
float ParticleSystem_get_emissionRate(ScriptingObjectPtr self)
{
    return ParticleSystemSelf(self).m_EmissionModule.settings.rate.GetScalar();
}
void ParticleSystem_set_emissionRate(ScriptingObjectPtr self, float value)
{
    ParticleSystem& ps = ParticleSystemSelf(self);
    ps.m_EmissionModule.settings.rate.SetScalar(value);
    ps.GetState().invalidateProcedural = true;
}
float ParticleSystem_get_startSpeed(ScriptingObjectPtr self)
{
    return ParticleSystemSelf(self).m_InitialModule.startSpeed.GetScalar();
}
void ParticleSystem_set_startSpeed(ScriptingObjectPtr self, float value)
{
    ParticleSystem& ps = ParticleSystemSelf(self);
    ps.m_InitialModule.startSpeed.SetScalar(value);
    ps.GetState().invalidateProcedural = true;
}
float ParticleSystem_get_startSize(ScriptingObjectPtr self)
{
    return ParticleSystemSelf(self).m_InitialModule.startSize.GetScalar();
}
void ParticleSystem_set_startSize(ScriptingObjectPtr self, float value)
{
    ParticleSystemSelf(self).m_InitialModule.startSize.SetScalar(value);
}
// The colour is stored as four bytes and handed out as floats from 0 to 1, so a stored 255 becomes
// 1.0 and 51 becomes 0.2. Only maxColor of the start colour is read, the same member the setter
// writes.
void ParticleSystem_INTERNAL_get_startColor(ScriptingObjectPtr self, ColorRGBAf* value)
{
    const ColorRGBA32 c = ParticleSystemSelf(self).m_InitialModule.startColor.maxColor;
    *value = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}
void ParticleSystem_INTERNAL_set_startColor(ScriptingObjectPtr self, const ColorRGBAf* value)
{
    ParticleSystemSelf(self).m_InitialModule.startColor.maxColor = value->ToColorRGBA32();
}
float ParticleSystem_get_startRotation(ScriptingObjectPtr self)
{
    return ParticleSystemSelf(self).m_InitialModule.startRotation.GetScalar();
}
void ParticleSystem_set_startRotation(ScriptingObjectPtr self, float value)
{
    ParticleSystemSelf(self).m_InitialModule.startRotation.SetScalar(value);
}
float ParticleSystem_get_startLifetime(ScriptingObjectPtr self)
{
    return ParticleSystemSelf(self).m_InitialModule.startLifetime.GetScalar();
}
void ParticleSystem_set_startLifetime(ScriptingObjectPtr self, float value)
{
    ParticleSystem& ps = ParticleSystemSelf(self);
    ps.m_InitialModule.startLifetime.SetScalar(value);
    ps.GetState().invalidateProcedural = true;
}
float ParticleSystem_get_gravityModifier(ScriptingObjectPtr self)
{
    return ParticleSystemSelf(self).m_InitialModule.gravityModifier;
}
void ParticleSystem_set_gravityModifier(ScriptingObjectPtr self, float value)
{
    ParticleSystem& ps = ParticleSystemSelf(self);
    ps.m_InitialModule.gravityModifier = value;
    ps.GetState().invalidateProcedural = true;
}
int ParticleSystem_get_maxParticles(ScriptingObjectPtr self)
{
    return ParticleSystemSelf(self).m_InitialModule.maxNumParticles;
}
// A value above the limit is stored as the limit, so the getter may return less than the script
// wrote; a value at or below it is stored unchanged.
void ParticleSystem_set_maxParticles(ScriptingObjectPtr self, int value)
{
    // A script cannot lift one system past the limit a file may ask for.
    ParticleSystemSelf(self).m_InitialModule.maxNumParticles = std::min(value, kParticleSystemMaxParticles);
}
// Maps the flag to the number scripts use: 0 when the particles move with the transform, 1 when
// they do not.
int ParticleSystem_get_simulationSpace(ScriptingObjectPtr self)
{
    return ParticleSystemSelf(self).GetSettings().moveWithTransform ? 0 : 1;
}
// Only 0 turns moveWithTransform on. Any other number turns it off, so writing 5 reads back as 1.
void ParticleSystem_set_simulationSpace(ScriptingObjectPtr self, int value)
{
    ParticleSystemSelf(self).GetSettings().moveWithTransform = value == 0;
}
uint32_t ParticleSystem_get_randomSeed(ScriptingObjectPtr self)
{
    return ParticleSystemSelf(self).GetSettings().randomSeed;
}
void ParticleSystem_set_randomSeed(ScriptingObjectPtr self, uint32_t value)
{
    ParticleSystemSelf(self).GetSettings().randomSeed = value;
}

// Replaces the system's particles from a managed array by way of a native copy. The array and its
// element size are checked before the system is changed, and the buffer is created after those
// checks, so a refused array leaves the particles as they were.
void ParticleSystem_SetParticles(ScriptingObjectPtr self, ScriptingArrayPtr particles, int size)
{
    ParticleSystem& ps = ParticleSystemSelf(self);
    const int length = GetScriptingArrayLength(RequireNonNull(particles));
    const size_t element = ParticleArrayElementSize(particles, size_t(ParticleRecord::Size()), "particle");
    // A negative size means the whole array, and a size beyond the end is cut to the length. For
    // an array of 100, size -1 gives 100, 250 gives 100, 30 gives 30 and 0 gives 0.
    const int count = (size < 0 || size > length) ? length : size;
    std::vector<ParticleRecord> records(static_cast<size_t>(count));
    // An empty array has no element 0 to take the address of, so the copy is skipped. The buffer
    // is sized in ParticleRecord objects but filled in units of element, so ParticleRecord::Size()
    // must stay equal to the struct's real size.
    if (count > 0)
        std::memcpy(records.data(), ScriptingArrayElementAddress(particles, 0, element), size_t(count) * element);
    // Also reached with a count of 0, so an empty request still goes to the system.
    ps.SetParticles(records.data(), count);
}

// Copies out as many particles as fit and returns that number. With 30 particles and an array of
// 100 the result is 30, and elements 30 to 99 keep their old contents, so the script must loop to
// the returned count and not to the array length.
int ParticleSystem_GetParticles(ScriptingObjectPtr self, ScriptingArrayPtr particles)
{
    ParticleSystem& ps = ParticleSystemSelf(self);
    const int length = GetScriptingArrayLength(RequireNonNull(particles));
    const size_t element = ParticleArrayElementSize(particles, size_t(ParticleRecord::Size()), "particle");
    // The count stays valid for the copy below because ParticleSystemSelf has already let the
    // pending update finish.
    const int count = std::min(length, int(ps.GetParticles().GetCount()));
    std::vector<ParticleRecord> records(static_cast<size_t>(count));
    ps.GetParticles(records.data(), count);
    if (count > 0)
        std::memcpy(ScriptingArrayElementAddress(particles, 0, element), records.data(), size_t(count) * element);
    return count;
}

// Fills the array with the events recorded against one game object, which is identified to the
// system by its instance ID. Unlike the particle calls, it writes straight into the managed array,
// with the array's length as the capacity.
int ParticleSystem_GetCollisionEvents(ScriptingObjectPtr self, ScriptingObjectPtr gameObject, ScriptingArrayPtr events)
{
    const ParticleSystem* ps =
        static_cast<ParticleSystem*>(ScriptingObjectToObjectOrThrow(self, ParticleSystem::GetClassIDStatic()));
    Korva::GameObject* go = static_cast<Korva::GameObject*>(
        ScriptingObjectToObjectOrThrow(gameObject, Korva::GameObject::GetClassIDStatic()));
    const int length = GetScriptingArrayLength(RequireNonNull(events));
    // The expected size is a literal here, not a Size() call, so a change to the event record's
    // layout has to be carried over by hand. The check precedes the empty test, so even an empty
    // array of the wrong element type is refused.
    const size_t element = ParticleArrayElementSize(events, 40, "collision event");
    if (length == 0)
        return 0;
    return ps->GetCollisionEvents(go->GetInstanceID(), ScriptingArrayElementAddress(events, 0, element), length);
}

void ParticleSystem_Internal_Simulate(ScriptingObjectPtr self, float t, bool restart)
{
    ParticleSystemSelf(self).Simulate(t, restart);
}
void ParticleSystem_Internal_Play(ScriptingObjectPtr self)
{
    ParticleSystemSelf(self).Play(true);
}
void ParticleSystem_Internal_Stop(ScriptingObjectPtr self)
{
    ParticleSystemSelf(self).Stop();
}
void ParticleSystem_Internal_Pause(ScriptingObjectPtr self)
{
    ParticleSystemSelf(self).Pause();
}
void ParticleSystem_Internal_Clear(ScriptingObjectPtr self)
{
    ParticleSystemSelf(self).Clear(true);
}
bool ParticleSystem_Internal_IsAlive(ScriptingObjectPtr self)
{
    return ParticleSystemSelf(self).IsAlive();
}
void ParticleSystem_INTERNAL_CALL_Emit(ScriptingObjectPtr self, int count)
{
    ParticleSystemSelf(self).Emit(count);
}
// Takes one particle by pointer and emits that record, where INTERNAL_CALL_Emit passes only a
// count. The pointer goes through RequireNonNull before it is dereferenced.
void ParticleSystem_Internal_Emit(ScriptingObjectPtr self, const ParticleRecord* particle)
{
    ParticleSystemSelf(self).EmitParticle(*RequireNonNull(particle));
}

int ParticleSystemRenderer_get_renderMode(ScriptingObjectPtr self)
{
    return ParticleRendererSelf(self).m_RenderMode;
}
void ParticleSystemRenderer_set_renderMode(ScriptingObjectPtr self, int value)
{
    ParticleRendererSelf(self).m_RenderMode = value;
}
float ParticleSystemRenderer_get_lengthScale(ScriptingObjectPtr self)
{
    return ParticleRendererSelf(self).m_LengthScale;
}
void ParticleSystemRenderer_set_lengthScale(ScriptingObjectPtr self, float value)
{
    ParticleRendererSelf(self).m_LengthScale = value;
}
float ParticleSystemRenderer_get_velocityScale(ScriptingObjectPtr self)
{
    return ParticleRendererSelf(self).m_VelocityScale;
}
void ParticleSystemRenderer_set_velocityScale(ScriptingObjectPtr self, float value)
{
    ParticleRendererSelf(self).m_VelocityScale = value;
}
float ParticleSystemRenderer_get_cameraVelocityScale(ScriptingObjectPtr self)
{
    return ParticleRendererSelf(self).m_CameraVelocityScale;
}
void ParticleSystemRenderer_set_cameraVelocityScale(ScriptingObjectPtr self, float value)
{
    ParticleRendererSelf(self).m_CameraVelocityScale = value;
}
float ParticleSystemRenderer_get_maxParticleSize(ScriptingObjectPtr self)
{
    return ParticleRendererSelf(self).m_MaxParticleSize;
}
void ParticleSystemRenderer_set_maxParticleSize(ScriptingObjectPtr self, float value)
{
    ParticleRendererSelf(self).m_MaxParticleSize = value;
}
// A renderer without a mesh gives null, and no wrapper is requested for it.
ScriptingObjectPtr ParticleSystemRenderer_get_mesh(ScriptingObjectPtr self)
{
    Mesh* mesh = ParticleRendererSelf(self).GetMesh();
    return mesh ? GetOrCreateManagedWrapper(mesh) : nullptr;
}
// A null from the script is valid and clears the mesh, so it is handled before the conversion.
void ParticleSystemRenderer_set_mesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    ParticleSystemRenderer& r = ParticleRendererSelf(self);
    r.SetMesh(mesh ? static_cast<Mesh*>(ScriptingObjectToObject(mesh, Mesh::GetClassIDStatic())) : nullptr);
}
} // namespace

// Builds both names from one token: get_time gives the string KorvaEngine.ParticleSystem::get_time
// and the function ParticleSystem_get_time. A function must therefore carry the class prefix
// followed by the exact managed method name, or the line will not compile.
#define PARTICLE_SYSTEM_CALL(method)                                                                                   \
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ParticleSystem::" #method, ParticleSystem_##method)
#define PARTICLE_RENDERER_CALL(method)                                                                                 \
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ParticleSystemRenderer::" #method, ParticleSystemRenderer_##method)

// Has to run before managed code first calls one of these methods. A new binding needs both its
// function above and a line here; the function alone is not reachable from scripts. A mistyped
// name fails at compile time through the pasted function name, but a name that differs from the
// managed declaration is not caught by the compiler.
void RegisterParticleSystemInternalCalls()
{
    PARTICLE_SYSTEM_CALL(InstanceIDToCollider);
    PARTICLE_SYSTEM_CALL(get_startDelay);
    PARTICLE_SYSTEM_CALL(set_startDelay);
    PARTICLE_SYSTEM_CALL(get_isPlaying);
    PARTICLE_SYSTEM_CALL(get_isStopped);
    PARTICLE_SYSTEM_CALL(get_isPaused);
    PARTICLE_SYSTEM_CALL(get_loop);
    PARTICLE_SYSTEM_CALL(set_loop);
    PARTICLE_SYSTEM_CALL(get_playOnAwake);
    PARTICLE_SYSTEM_CALL(set_playOnAwake);
    PARTICLE_SYSTEM_CALL(get_time);
    PARTICLE_SYSTEM_CALL(set_time);
    PARTICLE_SYSTEM_CALL(get_duration);
    PARTICLE_SYSTEM_CALL(get_playbackSpeed);
    PARTICLE_SYSTEM_CALL(set_playbackSpeed);
    PARTICLE_SYSTEM_CALL(get_particleCount);
    PARTICLE_SYSTEM_CALL(get_safeCollisionEventSize);
    PARTICLE_SYSTEM_CALL(get_enableEmission);
    PARTICLE_SYSTEM_CALL(set_enableEmission);
    PARTICLE_SYSTEM_CALL(get_emissionRate);
    PARTICLE_SYSTEM_CALL(set_emissionRate);
    PARTICLE_SYSTEM_CALL(get_startSpeed);
    PARTICLE_SYSTEM_CALL(set_startSpeed);
    PARTICLE_SYSTEM_CALL(get_startSize);
    PARTICLE_SYSTEM_CALL(set_startSize);
    // The INTERNAL_ prefix is part of the managed method name and must be kept on both sides.
    PARTICLE_SYSTEM_CALL(INTERNAL_get_startColor);
    PARTICLE_SYSTEM_CALL(INTERNAL_set_startColor);
    PARTICLE_SYSTEM_CALL(get_startRotation);
    PARTICLE_SYSTEM_CALL(set_startRotation);
    PARTICLE_SYSTEM_CALL(get_startLifetime);
    PARTICLE_SYSTEM_CALL(set_startLifetime);
    PARTICLE_SYSTEM_CALL(get_gravityModifier);
    PARTICLE_SYSTEM_CALL(set_gravityModifier);
    PARTICLE_SYSTEM_CALL(get_maxParticles);
    PARTICLE_SYSTEM_CALL(set_maxParticles);
    PARTICLE_SYSTEM_CALL(get_simulationSpace);
    PARTICLE_SYSTEM_CALL(set_simulationSpace);
    PARTICLE_SYSTEM_CALL(get_randomSeed);
    PARTICLE_SYSTEM_CALL(set_randomSeed);
    PARTICLE_SYSTEM_CALL(SetParticles);
    PARTICLE_SYSTEM_CALL(GetParticles);
    PARTICLE_SYSTEM_CALL(GetCollisionEvents);
    PARTICLE_SYSTEM_CALL(Internal_Simulate);
    PARTICLE_SYSTEM_CALL(Internal_Play);
    PARTICLE_SYSTEM_CALL(Internal_Stop);
    PARTICLE_SYSTEM_CALL(Internal_Pause);
    PARTICLE_SYSTEM_CALL(Internal_Clear);
    PARTICLE_SYSTEM_CALL(Internal_IsAlive);
    PARTICLE_SYSTEM_CALL(INTERNAL_CALL_Emit);
    PARTICLE_SYSTEM_CALL(Internal_Emit);

    PARTICLE_RENDERER_CALL(get_renderMode);
    PARTICLE_RENDERER_CALL(set_renderMode);
    PARTICLE_RENDERER_CALL(get_lengthScale);
    PARTICLE_RENDERER_CALL(set_lengthScale);
    PARTICLE_RENDERER_CALL(get_velocityScale);
    PARTICLE_RENDERER_CALL(set_velocityScale);
    PARTICLE_RENDERER_CALL(get_cameraVelocityScale);
    PARTICLE_RENDERER_CALL(set_cameraVelocityScale);
    PARTICLE_RENDERER_CALL(get_maxParticleSize);
    PARTICLE_RENDERER_CALL(set_maxParticleSize);
    PARTICLE_RENDERER_CALL(get_mesh);
    PARTICLE_RENDERER_CALL(set_mesh);
}

#undef PARTICLE_SYSTEM_CALL
#undef PARTICLE_RENDERER_CALL
