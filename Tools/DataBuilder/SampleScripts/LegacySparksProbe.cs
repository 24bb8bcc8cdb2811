using KorvaEngine;

// Drives the sample level's legacy particle emitter ("Legacy Sparks")
// through the script API once, at start, and reports what the emitter, its
// animator and its renderer stored: scripted emission, reading and
// replacing the particles, the clamping setters, the colour keys' length
// check, the flip-book tiles and a scripted simulation step.
public class LegacySparksProbe : MonoBehaviour
{
    void Start()
    {
        GameObject sparks = GameObject.Find("Legacy Sparks");
        ParticleEmitter emitter = sparks.particleEmitter;
        ParticleAnimator animator = sparks.GetComponent<ParticleAnimator>();
        ParticleRenderer renderer = sparks.GetComponent<ParticleRenderer>();

        emitter.emit = false;
        emitter.ClearParticles();
        Debug.Log("LegacySparks cleared: " + emitter.particleCount);

        emitter.Emit(new Vector3(1, 2, 3), Vector3.zero, 0.5f, 4.0f, Color.red);
        Particle first = emitter.particles[0];
        Debug.Log("LegacySparks emitted one: " + emitter.particleCount + " at " + first.position.x + "," +
                  first.position.y + "," + first.position.z + " energy " + first.energy + " rotation " +
                  first.rotation + " red " + first.color.r + " green " + first.color.g);
        emitter.Emit(5);
        Debug.Log("LegacySparks emitted five more: " + emitter.particleCount);

        Particle[] three = new Particle[3];
        for (int i = 0; i < 3; ++i)
        {
            three[i].position = new Vector3(i, 0, 0);
            three[i].rotation = 45;
            three[i].startEnergy = 1;
            three[i].size = 0.6f;
            three[i].color = Color.white;
        }
        three[0].energy = 1;
        three[1].energy = 0;
        three[2].energy = 2;
        emitter.particles = three;
        Particle[] back = emitter.particles;
        Debug.Log("LegacySparks assigned three: " + back.Length + ", rotation " + back[0].rotation.ToString("F2") +
                  ", x " + back[1].position.x + ", start energy " + back[1].startEnergy);

        emitter.minSize = -1;
        emitter.angularVelocity = -30;
        Debug.Log("LegacySparks setters: minSize " + emitter.minSize + ", angularVelocity " + emitter.angularVelocity);

        string refused = "none";
        try
        {
            animator.colorAnimation = new Color[4];
        }
        catch (KorvaException e)
        {
            refused = e.Message;
        }
        animator.damping = 1.5f;
        Debug.Log("LegacySparks animator: keys " + animator.colorAnimation.Length + ", refused '" + refused +
                  "', magenta " + animator.colorAnimation[2].r + "," + animator.colorAnimation[2].g + "," +
                  animator.colorAnimation[2].b + ", damping " + animator.damping);

        renderer.uvAnimationXTile = 0;
        renderer.particleRenderMode = ParticleRenderMode.Stretch;
        int mode = (int)renderer.particleRenderMode;
        renderer.particleRenderMode = ParticleRenderMode.Billboard;
        renderer.uvTiles = new Rect[] { new Rect(0, 0, 1, 1) };
        renderer.tintStrength = 5;
        Debug.Log("LegacySparks renderer: xTile " + renderer.uvAnimationXTile + ", mode " + mode + ", tiles " +
                  renderer.uvTiles.Length + ", no-op " + renderer.tintStrength);

        animator.damping = 1;
        emitter.Simulate(0.5f);
        Debug.Log("LegacySparks simulated: " + emitter.particleCount + " left, energy " + emitter.particles[1].energy);
        emitter.emit = true;
    }
}
