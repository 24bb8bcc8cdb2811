#pragma once

// Fixed arrays of plain functions through which modules hook into engine
// events (a level loaded, the old scene destroyed, the global managers
// loading, graphics started) without the engine naming them.
class CallbackArray
{
public:
    typedef void (*Function)();
    enum
    {
        kSlotCount = 6
    };

    // Into the first empty slot. A full array keeps what it holds and refuses
    // the function with an error line, so a module that hooks in too late is
    // told rather than silently never called. The same function registered
    // twice takes two slots.
    bool Register(Function function);
    // Clears every slot that holds the function.
    void Unregister(Function function);
    // Calls the filled slots in slot order.
    void Invoke() const;

    Function GetSlot(int index) const { return index >= 0 && index < kSlotCount ? m_Slots[index] : nullptr; }

private:
    Function m_Slots[kSlotCount];
};

// The engine-wide arrays, zeroed at static initialisation. Indices 3, 5 and
// 7 are spare: nothing registers or invokes them.
struct GlobalCallbacks
{
    CallbackArray levelLoaded;            // 0: end of every level load
    CallbackArray animationCacheRelease;  // 1: never invoked here
    CallbackArray sceneObjectsDestroyed;  // 2: after the old scene's objects went
    CallbackArray spare3;                 // 3
    CallbackArray globalManagersLoading;  // 4: before the global managers are checked
    CallbackArray spare5;                 // 5
    CallbackArray graphicsInitialized;    // 6: end of graphics start-up
    CallbackArray spare7;                 // 7
};

GlobalCallbacks& GetGlobalCallbacks();
