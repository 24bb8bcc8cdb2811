#pragma once

#include <cstdint>

class Object;

// One legacy animation state as a network view synchronises it.
struct NetworkedAnimationState
{
    uint8_t enabled;
    float weight;
    float time;
};

// How network views read and write the states of an Animation component;
// registered by the legacy animation module while it runs
// (GetAnimationStateNetworkProviderInterface, null otherwise).
class IAnimationStateNetworkProvider
{
public:
    virtual int GetStateCount(Object& animation) = 0;
    // Records follow the component's state order; count is at most the
    // state count.
    virtual void GetStates(Object& animation, NetworkedAnimationState* states, int count) = 0;
    virtual void SetStates(Object& animation, const NetworkedAnimationState* states, int count) = 0;

protected:
    ~IAnimationStateNetworkProvider() = default;
};
