#pragma once

// Registers the legacy particle classes (the emitters, the animator, the
// world collider, the renderer and the empty pipeline component) and puts
// the emitters' per-frame step into the player loop.
void RegisterLegacyParticlesModule();
void RecordLegacyParticleClasses();
