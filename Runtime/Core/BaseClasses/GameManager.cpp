/*
 * Clears a dying manager's entries in the manager table and applies the serialization macro to two
 * manager classes.
 */
#include "Runtime/Core/BaseClasses/GameManager.h"

#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"

GameManager::~GameManager()
{
    ManagerTable& table = GetManagerTable();
    // The scan goes on after a match, since one manager may fill several slots.
    for (int i = 0; i < kManagerCount; ++i)
        if (table.m_Managers[i] == this)
            table.m_Managers[i] = nullptr;
}

IMPLEMENT_OBJECT_SERIALIZE(GlobalGameManager)
IMPLEMENT_OBJECT_SERIALIZE(LevelGameManager)
