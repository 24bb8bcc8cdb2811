#pragma once

#include <cstddef>
#include <cstdint>

enum
{
    // Follow the references held by managed script objects.
    kUnloadFollowManagedReferences = 1
};

// Deletes every loaded object that nothing live refers to: a mark and sweep
// over the object table. Scene game objects, Transforms, components on game
// objects, asset bundles and objects with hide flag 4 are roots; the game
// managers are marked; references are followed through each class's remap
// pass. Deleted assets keep their persistent identity and load again when
// referenced. Runs on the main thread.
void UnloadUnusedAssets(int options);

// The scripting bridge's part: reports, through `mark`, the instance ids of
// engine objects that managed memory refers to (statics, script components'
// managed instances and their coroutines). Without it managed references
// keep nothing alive. `scripts` are the script components that are roots of
// the managed walk (those on a game object and those never saved), which
// the collector's own walk of the object table found, so the bridge needs
// no walk of its own. It answers whether it followed every reference of
// those scripts' managed instances: the collector's remap pass then leaves
// their fields out instead of walking them a second time.
class Object;
typedef void (*UnloadMarkFunction)(int32_t instanceID, void* context);
typedef bool (*UnloadManagedReferenceWalker)(Object* const* scripts, size_t scriptCount, UnloadMarkFunction mark,
                                             void* context);
void SetUnloadManagedReferenceWalker(UnloadManagedReferenceWalker walker);

// The bridge's work that needs no object of the table and can run ahead of
// the collection, on the loading thread while the main thread goes on with
// its frames: it learns the managed classes' static fields that can hold
// references, which the first collection would otherwise look for on the
// main thread. The unload operation runs it before it hands the collection
// to the main thread; the collection itself still runs at once and whole.
typedef void (*UnloadManagedReferencePreparer)();
void SetUnloadManagedReferencePreparer(UnloadManagedReferencePreparer preparer);
// Runs the bridge's preparation when managed references are followed.
void PrepareUnloadUnusedAssets(int options);
