using KorvaEngine;

// Reads the particle system on its object through the scripting interface
// in its third frame, when the system's first burst has been emitted, and
// prints what it found: the play state, the loop switch, the particle count
// and the first particle's size, then whether a scripted particle of no
// lifetime is refused.
public class ParticleProbe : MonoBehaviour
{
    int m_Frames;

    void Update()
    {
        if (++m_Frames != 3)
            return;
        ParticleSystem system = GetComponent<ParticleSystem>();
        ParticleSystem.Particle[] particles = new ParticleSystem.Particle[4];
        int count = system.GetParticles(particles);
        Debug.Log("ParticleProbe playing " + system.isPlaying + " loop " + system.loop + " particles " +
                  system.particleCount + " read " + count + " size " + particles[0].size.ToString("0.00"));
        system.Emit(Vector3.zero, Vector3.zero, 1f, 0f, new Color32(255, 255, 255, 255));
        Debug.Log("ParticleProbe after an empty emit " + system.particleCount);
    }
}
