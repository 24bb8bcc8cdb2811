#pragma once

#include <string>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Tests/Core/Objects/ObjectTestSupport.h"

// The object model running with the player's classes and the player tests'
// own classes registered; every object is destroyed after each test.
void RecordPlayerTestClasses();

class PlayerObjectTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        SetExtraClassRecorder(&RecordPlayerTestClasses);
        ObjectModelTest::SetUp();
    }
};

// Makes a manager of the class and puts it at its manager-table index.
template <class T> T* MakeManager(int index)
{
    T* manager = static_cast<T*>(CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
    manager->Reset();
    SetGameManagerAtIndex(index, manager);
    return manager;
}
