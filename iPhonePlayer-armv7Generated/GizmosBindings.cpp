/*
 * Binds the managed gizmo calls to native functions without effect, so scripts that use them still
 * find something to call. The functions keep no state, so a getter's answer does not depend on
 * what a setter was given before. RegisterGizmosInternalCalls ties each function to its managed
 * name and must run before scripts make these calls.
 */
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"

// The native half of the managed Gizmos: this player draws no gizmos, so
// every call is accepted and does nothing; the colour reads back white and
// the matrix as the identity.
namespace
{
void Gizmos_INTERNAL_CALL_DrawLine(const Vector3f*, const Vector3f*) {}
void Gizmos_INTERNAL_CALL_DrawWireSphere(const Vector3f*, float) {}
void Gizmos_INTERNAL_CALL_DrawSphere(const Vector3f*, float) {}
void Gizmos_INTERNAL_CALL_DrawWireCube(const Vector3f*, const Vector3f*) {}
void Gizmos_INTERNAL_CALL_DrawCube(const Vector3f*, const Vector3f*) {}
void Gizmos_INTERNAL_CALL_DrawIcon(const Vector3f*, ScriptingStringPtr, int) {}
void Gizmos_INTERNAL_CALL_DrawGUITexture(const Rectf*, ScriptingObjectPtr, int, int, int, int, ScriptingObjectPtr) {}
// The result goes out through the pointer, so it has to be written even here; otherwise the script
// would read whatever its variable held.
void Gizmos_INTERNAL_get_color(ColorRGBAf* value)
{
    *value = ColorRGBAf(1, 1, 1, 1);
}
void Gizmos_INTERNAL_set_color(const ColorRGBAf*) {}
void Gizmos_INTERNAL_get_matrix(Matrix4x4f* value)
{
    value->SetIdentity();
}
void Gizmos_INTERNAL_set_matrix(const Matrix4x4f*) {}
void Gizmos_INTERNAL_CALL_DrawFrustum(const Vector3f*, float, float, float, float) {}
} // namespace

// Derives the managed name and the function from one word, so a function above cannot be renamed
// without the managed declaration.
#define GIZMOS_CALL(method) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Gizmos::" #method, Gizmos_##method)

void RegisterGizmosInternalCalls()
{
    GIZMOS_CALL(INTERNAL_CALL_DrawLine);
    GIZMOS_CALL(INTERNAL_CALL_DrawWireSphere);
    GIZMOS_CALL(INTERNAL_CALL_DrawSphere);
    GIZMOS_CALL(INTERNAL_CALL_DrawWireCube);
    GIZMOS_CALL(INTERNAL_CALL_DrawCube);
    GIZMOS_CALL(INTERNAL_CALL_DrawIcon);
    GIZMOS_CALL(INTERNAL_CALL_DrawGUITexture);
    GIZMOS_CALL(INTERNAL_get_color);
    GIZMOS_CALL(INTERNAL_set_color);
    GIZMOS_CALL(INTERNAL_get_matrix);
    GIZMOS_CALL(INTERNAL_set_matrix);
    GIZMOS_CALL(INTERNAL_CALL_DrawFrustum);
}

#undef GIZMOS_CALL
