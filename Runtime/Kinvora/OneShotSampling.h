#pragma once

namespace Korva
{
class GameObject;
}
class AnimationClip;

// Puts one clip at one time onto a game object's hierarchy without an
// animator update. A clip made for animators goes to the game object's
// animator (at the unwrapped time); otherwise the clip's key-frame curves
// of at least two keys are bound curve by curve below the game object and
// written at the time wrapped with `wrapMode`. Curves that do not bind are
// skipped; object-reference curves are not applied.
void SampleClipOnGameObject(Korva::GameObject& go, AnimationClip& clip, float time, int wrapMode);
