#pragma once

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Player/Behaviour/Behaviour.h"

// Base of the listener and the source; adds nothing of its own.
class AudioBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour, 180, "AudioBehaviour", true)
public:
    AudioBehaviour(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};

// The component that hears the scene: each step it gives the kit the
// listener's position, velocity and orientation.
class AudioListener : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour, 81, "AudioListener", false)
public:
    AudioListener(MemLabel label, ObjectCreationMode mode);
    ~AudioListener() override;
    DECLARE_OBJECT_SERIALIZE()

    void Update() override;
    void FixedUpdate() override;
    void AttachFilters();
    // A filter added to the listener's object is attached at once.
    static void InitializeClass();
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void ResolveVelocityUpdateMode();
    void DoUpdate();
    Vector3f m_LastPosition;
    int m_VelocityUpdateMode = 0;
};

template <class TransferFunction> void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
