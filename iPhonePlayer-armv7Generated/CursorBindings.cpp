// The native half of the managed Cursor over the engine core's cursor
// manager. The headless shell draws no pointer: the manager's current
// cursor is all that changes.

#include "Runtime/Core/Cursor/CursorRegistry.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Textures/Texture2D.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"
#include "iPhonePlayer-armv7Generated/RenderingBindingSupport.h"

namespace
{
// A texture that no longer resolves counts as none; the mode is not used.
void Cursor_INTERNAL_CALL_SetCursor(ScriptingObjectPtr texture, Vector2f* hotspot, int)
{
    RequireNonNull(hotspot);
    CursorManager::SetCursor(ScriptingObjectToNative<Texture2D>(texture), hotspot->x, hotspot->y);
}
} // namespace

void RegisterCursorInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Cursor::INTERNAL_CALL_SetCursor", Cursor_INTERNAL_CALL_SetCursor);
}
