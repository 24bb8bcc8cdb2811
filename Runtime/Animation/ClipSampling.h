#pragma once

namespace Korva
{
class GameObject;
}
class AnimationClip;

// Samples a clip once into a game object's hierarchy at a time wrapped with
// the clip's own wrap mode: each curve is bound and written in turn.
void SampleAnimationClip(Korva::GameObject& go, AnimationClip& clip, float time);
