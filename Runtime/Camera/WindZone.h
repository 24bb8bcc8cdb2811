#pragma once

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Player/Behaviour/Behaviour.h"

enum WindZoneMode
{
    kWindDirectional = 0,
    kWindSpherical = 1
};

class WindZone;

// A link of the wind manager's circular list; the list head is a node of
// its own whose owner is null.
struct WindZoneNode
{
    WindZoneNode* prev = this;
    WindZoneNode* next = this;
    WindZone* owner = nullptr;

    bool IsLinked() const { return next != this; }
    void Unlink()
    {
        prev->next = next;
        next->prev = prev;
        prev = next = this;
    }
};

// Wind along the object's forward axis (directional) or out of the object's
// position, fading to nothing at the radius (spherical); both with
// turbulence and a slow pulse.
class WindZone : public Behaviour
{
    DECLARE_OBJECT_CLASS(WindZone, Behaviour, 182, "WindZone", false)
public:
    WindZone(MemLabel label, ObjectCreationMode mode);
    ~WindZone() override;
    DECLARE_OBJECT_SERIALIZE()

    void AddToManager() override;
    void RemoveFromManager() override;

    // The wind on the box at the time: force (x, y, z) and turbulence (w).
    Vector4f ComputeWindForce(const AABB& bounds, float time) const;

    int GetMode() const { return m_Mode; }
    void SetMode(int mode) { m_Mode = mode; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float value) { m_Radius = value; }
    float GetWindMain() const { return m_WindMain; }
    void SetWindMain(float value) { m_WindMain = value; }
    float GetWindTurbulence() const { return m_WindTurbulence; }
    void SetWindTurbulence(float value) { m_WindTurbulence = value; }
    float GetWindPulseMagnitude() const { return m_WindPulseMagnitude; }
    void SetWindPulseMagnitude(float value) { m_WindPulseMagnitude = value; }
    float GetWindPulseFrequency() const { return m_WindPulseFrequency; }
    void SetWindPulseFrequency(float value) { m_WindPulseFrequency = value; }

private:
    int m_Mode = kWindDirectional;
    float m_Radius = 20.0f;
    float m_WindMain = 1.0f;
    float m_WindTurbulence = 1.0f;
    float m_WindPulseMagnitude = 0.5f;
    float m_WindPulseFrequency = 0.01f;
    WindZoneNode m_Node;
};

// The enabled wind zones in the order they were enabled.
class WindManager
{
public:
    const WindZoneNode& GetList() const { return m_Head; }
    void Add(WindZoneNode& node);
    // The sum of every zone's wind on the box at the time since the level
    // was loaded; zero without zones.
    Vector4f ComputeWindForce(const AABB& bounds) const;
    Vector4f ComputeWindForce(const AABB& bounds, float time) const;

private:
    WindZoneNode m_Head;
};

WindManager& GetWindManager();

template <class TransferFunction> void WindZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_WindMain, "m_WindMain");
    transfer.Transfer(m_WindTurbulence, "m_WindTurbulence");
    transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude");
    transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency");
}
