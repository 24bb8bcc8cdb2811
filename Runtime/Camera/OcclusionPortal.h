#pragma once

#include <cstdint>

#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/Math/Vector3.h"

// A box of the level for the baked occlusion data; at run time it only
// carries its fields.
class OcclusionArea : public Korva::Component
{
    DECLARE_OBJECT_CLASS(OcclusionArea, Korva::Component, 192, "OcclusionArea", false)
public:
    OcclusionArea(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    void Reset() override;
    DECLARE_OBJECT_SERIALIZE()

    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size) { m_Size = size; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    bool GetIsViewVolume() const { return m_IsViewVolume; }

private:
    Vector3f m_Size = Vector3f(0, 0, 0);
    Vector3f m_Center = Vector3f(0, 0, 0);
    bool m_IsViewVolume = false;
};

// A box of the baked occlusion data that opens and closes at run time (a
// door): the scene gives it a portal index, and every change of its
// effective state goes to the scene's occlusion data.
class OcclusionPortal : public Korva::Component
{
    DECLARE_OBJECT_CLASS(OcclusionPortal, Korva::Component, 41, "OcclusionPortal", false)
public:
    OcclusionPortal(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    void PostLoad(int mode) override;
    void Deactivate(int mode) override;
    DECLARE_OBJECT_SERIALIZE()

    // Open when the game object is gone or inactive; else the open flag.
    bool IsOpenEffective() const;
    bool GetOpen() const { return m_Open; }
    void SetOpen(bool open);
    int GetPortalIndex() const { return m_PortalIndex; }
    void SetPortalIndex(int index) { m_PortalIndex = index; }
    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetSize() const { return m_Size; }

private:
    void Publish(bool open) const;
    bool m_Open = true;
    Vector3f m_Center = Vector3f(0, 0, 0);
    Vector3f m_Size = Vector3f(1, 1, 1);
    int m_PortalIndex = -1;
};

// Registers both classes and the scene's portal hooks.
void RegisterOcclusionClasses();

template <class TransferFunction> void OcclusionArea::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_IsViewVolume, "m_IsViewVolume");
    transfer.Align();
}

template <class TransferFunction> void OcclusionPortal::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Open, "m_Open");
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Size, "m_Size");
}
