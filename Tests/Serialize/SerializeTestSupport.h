#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/TagManager/NamedObject.h"
#include "Runtime/Core/Transform/Transform.h"

// An asset with one field of every basic kind the passes treat apart.
class TestAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(TestAsset, NamedObject, 200, "TestAsset", false)
public:
    TestAsset(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()
    void PostLoad(int mode) override { postLoadModes.push_back(mode); }

    int32_t m_Int = 0;
    bool m_Flag = false;
    int32_t m_Value = 0;
    float m_Float = 0;
    std::vector<uint8_t> m_Bytes;
    std::vector<int32_t> m_Ints;
    PPtr<Object> m_Ref;
    PPtr<Object> m_Strong;
    std::vector<int> postLoadModes;
};

// A component naming another object and counting its post-loads.
class TestBehaviour : public Korva::Component
{
    DECLARE_OBJECT_CLASS(TestBehaviour, Korva::Component, 201, "TestBehaviour", false)
public:
    TestBehaviour(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()
    void PostLoad(int mode) override
    {
        Korva::Component::PostLoad(mode);
        postLoadModes.push_back(mode);
    }

    PPtr<Object> m_Target;
    int32_t m_Number = 0;
    std::vector<int> postLoadModes;
    // Level indices of the "OnLevelWasLoaded" messages received.
    std::vector<int> levelsLoaded;
    static void InitializeClass();
};

// A script behaviour whose field layout depends on its script, as script
// components' layouts do: with m_HasExtra it has one more field.
class TestScript : public Korva::Component
{
    DECLARE_OBJECT_CLASS(TestScript, Korva::Component, 114, "MonoBehaviour", false)
public:
    TestScript(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()
    bool IsScriptBehaviour() const override { return true; }
    void PostLoad(int) override { s_Order.push_back(GetInstanceID()); }
    int32_t m_Order = 0;
    int32_t m_Value = 0;
    bool m_HasExtra = false;
    int32_t m_Extra = 0;
    // Instance ids in the order their PostLoad ran.
    static std::vector<int32_t> s_Order;
};

template <class TransferFunction> void TestScript::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    if (m_HasExtra)
        transfer.Transfer(m_Extra, "m_Extra");
}

// A manager that lives with a level.
class TestLevelManager : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(TestLevelManager, LevelGameManager, 202, "TestLevelManager", false)
public:
    TestLevelManager(MemLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()
    int32_t m_Setting = 0;
};

template <class TransferFunction> void TestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Int, "m_Int");
    transfer.Transfer(m_Flag, "m_Flag");
    transfer.Align();
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Float, "m_Float");
    transfer.Transfer(m_Bytes, "m_Bytes");
    transfer.Transfer(m_Ints, "m_Ints");
    transfer.Transfer(m_Ref, "m_Ref");
    transfer.Transfer(m_Strong, "m_Strong", kMetaStrongReference);
}

template <class TransferFunction> void TestBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Target, "m_Target");
    transfer.Transfer(m_Number, "m_Number");
}

template <class TransferFunction> void TestLevelManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Setting, "m_Setting");
}

// The object model with the classes above, started once per test program.
void StartSerializeEngine();
void DestroyAllTestObjects();

// Everything printed to stdout and stderr while it lives.
class OutputCapture
{
public:
    OutputCapture();
    ~OutputCapture();
    const std::string& Text();
    bool Contains(const std::string& text) { return Text().find(text) != std::string::npos; }

private:
    bool m_Capturing = true;
    std::string m_Text;
};

// A fresh folder under the build tree, removed with the object.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

std::vector<uint8_t> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

Korva::GameObject* MakeTestGameObject(const char* name);
Transform* AddTestTransform(Korva::GameObject& go);
void SetTestParent(Transform& child, Transform* father);

template <class T> T* AddTestComponent(Korva::GameObject& go)
{
    T* component =
        static_cast<T*>(CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    go.AppendComponentEntry(*component);
    return component;
}

// A test with the engine running, the persistent manager made fresh and
// every object destroyed afterwards.
class SerializeTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};
