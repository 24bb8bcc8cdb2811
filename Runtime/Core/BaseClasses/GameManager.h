#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/BaseObject.h"

// Base of the engine-wide singleton managers, kept in the manager table.
class GameManager : public Object
{
    DECLARE_OBJECT_CLASS(GameManager, Object, 9, "GameManager", true)
public:
    GameManager(MemLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    // Leaves every manager-table slot that holds it.
    ~GameManager() override;
    // Network managers disconnect, and poll their traffic each frame.
    virtual void CloseConnections() {}
    virtual void PollConnections() {}
};

// Managers loaded from the main data file, alive for the whole run.
class GlobalGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager, 6, "GlobalGameManager", true)
public:
    GlobalGameManager(MemLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
    const char* GetName() const override { return GetClassName(); }
    DECLARE_OBJECT_SERIALIZE()
};

// Managers that come with each level and are replaced by the next.
class LevelGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(LevelGameManager, GameManager, 3, "LevelGameManager", true)
public:
    LevelGameManager(MemLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
    const char* GetName() const override { return GetClassName(); }
    DECLARE_OBJECT_SERIALIZE()
};

template <class TransferFunction> inline void GlobalGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template <class TransferFunction> inline void LevelGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
