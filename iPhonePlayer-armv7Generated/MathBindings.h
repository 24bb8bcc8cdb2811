#pragma once

// The native halves of the managed math value types (Vector3, Quaternion,
// Matrix4x4, Bounds) and of Mathf. They touch no engine state, so they are
// registered directly, without the exception-raising outer entry.
void RegisterMathInternalCalls();

// The native halves of the managed Time class, over the player's time manager.
void RegisterTimeInternalCalls();
