#pragma once

// Registers the particle system classes with the engine and fills the
// player loop's particle steps and the render manager's particle wait.
void RegisterParticlesModule();
// The class callbacks alone (for tests that bring up the object model).
void RecordParticleClasses();
