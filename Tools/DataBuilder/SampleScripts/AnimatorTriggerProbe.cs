using System;
using KorvaEngine;

// Drives the sample character's animator from the player's input: space
// sets the controller's "Rest" trigger, which sends the swinging state back
// to rest. After every frame's animation it prints the layer's state, its
// time, whether a transition runs and where the tip bone stands.
public class AnimatorTriggerProbe : MonoBehaviour
{
    Animator m_Animator;

    Animator Character()
    {
        if (m_Animator == null)
            m_Animator = (Animator)FindObjectOfType(typeof(Animator));
        return m_Animator;
    }

    void Update()
    {
        Animator animator = Character();
        if (animator != null && Input.GetKeyDown(KeyCode.Space))
        {
            animator.SetTrigger("Rest");
            Console.WriteLine("AnimatorTriggerProbe: trigger Rest in frame " + Time.frameCount);
        }
    }

    void LateUpdate()
    {
        Animator animator = Character();
        if (animator == null)
            return;
        AnimatorStateInfo state = animator.GetCurrentAnimatorStateInfo(0);
        string name = state.IsName("Idle") ? "Idle" : state.IsName("Swing") ? "Swing" : "none";
        Transform tip = animator.transform.Find("Bone1/Bone2");
        Vector3 at = tip != null ? tip.position : Vector3.zero;
        Console.WriteLine("AnimatorTriggerProbe frame " + Time.frameCount + " state " + name + " time " +
                          state.normalizedTime.ToString("0.00") + " transition " + animator.IsInTransition(0) +
                          " tip " + at.x.ToString("0.00") + " " + at.y.ToString("0.00"));
    }
}
