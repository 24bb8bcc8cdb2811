#pragma once

#include <cstddef>
#include <cstdint>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

// Which managed objects of a class can be reached from a root object, or
// from the static fields of the script classes. The asset collector uses it
// to find the engine objects that managed memory still refers to.
//
// The walk reads the managed heap through the runtime's public embedding
// interface: it follows every reference field by reflection over the
// classes' field lists (objects, inline structs, arrays), never allocates a
// managed object and never runs managed code. A field is left out when its
// declared type fixes the class of what it holds (a sealed class, an array
// of structs or of such a class) and that class can lead to nothing the
// walk reports (a list of numbers, an array of strings). Every object it has listed is
// pinned by a GC handle until the state is closed, so the addresses it
// reports stay valid and no object is listed twice. What it learns of the
// classes (their reference slots, the static fields that can hold
// references) is kept for the next state while the domain, the filter and
// the script images stay the same; a state holds it while it is open, so
// states are opened one at a time, on the thread that walks them.
struct LivenessState;

// Receives at most 64 reached objects of the filter class per call.
typedef void (*LivenessReportCallback)(MonoObject** objects, int count, void* userData);

// Opens a state: filterClass null reports every reached object, else only
// instances of the class and of its subclasses. expectedCount sizes the
// lists (at least 1000).
LivenessState* korva_liveness_begin(MonoClass* filterClass, uint32_t expectedCount, LivenessReportCallback callback,
                                    void* userData);
// Finds what the first walk from the statics would otherwise look for: the
// static fields of the script classes that can hold references, for the
// filter class's states. It may run on a thread in the managed runtime other
// than the walks' (a loading thread, while the main thread goes on with its
// frames), waiting for a state that is open; on a thread outside the
// runtime it does nothing.
void korva_liveness_prepare(MonoClass* filterClass);
// Walks from every static field of the engine's loaded assemblies (the core
// library excluded) and reports what it finds.
void korva_liveness_from_statics(LivenessState* state);
// Walks from one object: the root itself is scanned, not reported (unless
// it is reached again).
void korva_liveness_from_root(MonoObject* root, LivenessState* state);
// Walks from each of the roots, as one walk: each root is scanned, not
// reported (unless it is reached again), and what any of them reaches is
// reported once, after them all: the objects walks from each root in turn
// would report together, with the memory reads of one root's objects
// overlapping the next roots' (a collection walks from thousands of script
// instances, each holding a few references).
void korva_liveness_from_roots(MonoObject* const* roots, size_t count, LivenessState* state);
// Releases every pin and frees the state.
void korva_liveness_end(LivenessState* state);
