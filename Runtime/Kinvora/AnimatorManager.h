#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"

class Animator;

// The animators to update: those that animate physics in every fixed step,
// the others once per frame. Each animator caches its position in the list
// that holds it, so adding (append) and removing (the last one moves into
// the gap) take constant time. Used on the main thread only.
class AnimatorManager
{
public:
    void AddAnimator(Animator& animator);
    void RemoveAnimator(Animator& animator);

    // The four passes the player loop runs: each over one list with the
    // time manager's delta time (fixed or current), and only when the list
    // is not empty and that delta time is not 0.
    void UpdateFixedFirstPass();
    void UpdateFixedSecondPass();
    void UpdateFirstPass();
    void UpdateSecondPass();

    const dynamic_array<Animator*>& GetFrameList() const { return m_FrameList; }
    const dynamic_array<Animator*>& GetFixedList() const { return m_FixedList; }

private:
    void RunPass(dynamic_array<Animator*>& list, float deltaTime, bool firstPass, bool secondPass);

    dynamic_array<Animator*> m_FrameList{kMemDynamicArray};
    dynamic_array<Animator*> m_FixedList{kMemDynamicArray};
};

// Creates the single manager and fills the player loop's four animator hook
// entries; destroying clears both.
void CreateAnimatorManager();
void DestroyAnimatorManager();
AnimatorManager* GetAnimatorManager();

// The engine's animation interface over animators (skinning from evaluated
// skeleton poses); registered and unregistered with the manager.
void CreateKinvoraAnimation();
void DestroyKinvoraAnimation();
