using System.Globalization;
using KorvaEngine;
using Object = KorvaEngine.Object;

namespace KorvaTests
{
    // Script-side uses of a particle system and its renderer; each answers
    // its observations as text.
    public static class ParticleSystemProbes
    {
        static GameObject s_Made;

        static string R(float v)
        {
            return v.ToString("0.###", CultureInfo.InvariantCulture);
        }

        // A stopped, empty system that emits nothing by itself.
        public static ParticleSystem Make()
        {
            DestroyMade();
            s_Made = new GameObject("probe particles");
            ParticleSystem ps = s_Made.AddComponent<ParticleSystem>();
            ps.emissionRate = 0;
            ps.Stop();
            ps.Clear();
            return ps;
        }

        public static void DestroyMade()
        {
            if (s_Made != null)
                Object.DestroyImmediate(s_Made);
            s_Made = null;
        }

        static ParticleSystem.Particle Record(float x, float lifetime, float startLifetime)
        {
            ParticleSystem.Particle p = new ParticleSystem.Particle();
            p.position = new Vector3(x, 0, 0);
            p.lifetime = lifetime;
            p.startLifetime = startLifetime;
            p.size = 1;
            p.color = new Color32(255, 255, 255, 255);
            return p;
        }

        // Particle records in and out: the size rules of SetParticles, dead
        // records left out, lifetimes clamped to the start lifetime, partial
        // reads, and emitted records.
        public static string Records()
        {
            ParticleSystem ps = Make();
            ParticleSystem.Particle[] r = { Record(0, 2, 5), Record(1, -1, 5), Record(2, 9, 5) };
            string s = "";
            ps.SetParticles(r, -1);
            s += ps.particleCount + " ";
            ParticleSystem.Particle[] back = new ParticleSystem.Particle[5];
            int n = ps.GetParticles(back);
            float[] xs = { back[0].position.x, back[1].position.x };
            System.Array.Sort(xs);
            s += n + " " + R(xs[0]) + "," + R(xs[1]) + " ";
            for (int i = 0; i < n; ++i)
                if (back[i].position.x == 2)
                    s += R(back[i].lifetime);
            s += " " + R(back[2].startLifetime) + ";";
            s += ps.GetParticles(new ParticleSystem.Particle[1]) + " ";
            ps.SetParticles(r, 99);
            s += ps.particleCount + " ";
            ps.SetParticles(r, 0);
            s += ps.particleCount + ";";
            ps.Emit(Record(0, 0, 1));
            s += ps.particleCount + " ";
            ps.Emit(Record(0, 3, 1));
            ParticleSystem.Particle[] one = new ParticleSystem.Particle[1];
            ps.GetParticles(one);
            s += ps.particleCount + " " + R(one[0].lifetime);
            return s;
        }

        // Plain settings, the colour's conversion, the inverted simulation
        // space, the particle limit and the renderer's fields.
        public static string Settings()
        {
            ParticleSystem ps = Make();
            string s = "";
            ps.startColor = new Color(2, -1, 0.5f, 1);
            Color c = ps.startColor;
            s += (int)(c.r * 255 + 0.5f) + " " + (int)(c.g * 255 + 0.5f) + " " + (int)(c.b * 255 + 0.5f) + " "
                + (int)(c.a * 255 + 0.5f) + ";";
            ps.simulationSpace = ParticleSystemSimulationSpace.World;
            s += ps.simulationSpace + " ";
            ps.simulationSpace = ParticleSystemSimulationSpace.Local;
            s += ps.simulationSpace + ";";
            ps.startDelay = 0.5f;
            ps.loop = false;
            ps.playbackSpeed = 2;
            ps.startSize = 0.25f;
            ps.startRotation = 1.5f;
            ps.gravityModifier = 3;
            ps.randomSeed = 4000000000;
            s += R(ps.startDelay) + " " + ps.loop + " " + R(ps.playbackSpeed) + " " + R(ps.startSize) + " "
                + R(ps.startRotation) + " " + R(ps.gravityModifier) + " " + ps.randomSeed + ";";
            ps.maxParticles = 2000000000;
            s += ps.maxParticles + ";";
            ParticleSystemRenderer renderer = s_Made.GetComponent<ParticleSystemRenderer>();
            renderer.renderMode = ParticleSystemRenderMode.Stretch;
            renderer.lengthScale = 3;
            renderer.velocityScale = 0.5f;
            renderer.cameraVelocityScale = 0.25f;
            renderer.maxParticleSize = 0.75f;
            s += renderer.renderMode + " " + R(renderer.lengthScale) + " " + R(renderer.velocityScale) + " "
                + R(renderer.cameraVelocityScale) + " " + R(renderer.maxParticleSize) + " " + (renderer.mesh == null);
            return s;
        }

        // Play, stop and clear as the play-state queries see them: a stopped
        // system plays on while it has particles.
        public static string States()
        {
            ParticleSystem ps = Make();
            ps.startLifetime = 100;
            string s = ps.isPlaying + " " + ps.isStopped + " " + ps.IsAlive() + ";";
            ps.Play();
            ps.Emit(4);
            s += ps.isPlaying + " " + ps.particleCount + ";";
            ps.Pause();
            s += ps.isPlaying + " " + ps.isPaused + ";";
            ps.Play();
            ps.Stop();
            s += ps.isPlaying + " " + ps.isStopped + " " + ps.IsAlive() + ";";
            ps.Clear();
            s += ps.isPlaying + " " + ps.isStopped + " " + ps.IsAlive() + " " + ps.particleCount;
            return s;
        }

        // A playing system emitting 100 a second; its count as a script sees it.
        public static void MakeEmitting()
        {
            ParticleSystem ps = Make();
            ps.startLifetime = 100;
            ps.emissionRate = 100;
            ps.Play();
        }

        public static string Count()
        {
            return s_Made.GetComponent<ParticleSystem>().particleCount.ToString();
        }

        // Values no file would hold: every call returns and the system stays
        // within its limit.
        public static string Unbounded()
        {
            ParticleSystem ps = Make();
            ps.maxParticles = 50;
            ps.Emit(int.MaxValue);
            string s = ps.particleCount + " ";
            ps.Simulate(float.NaN);
            ps.Simulate(1e30f);
            ps.Simulate(-5);
            ps.time = float.NaN;
            ps.emissionRate = 1e30f;
            ps.Simulate(1);
            s += (ps.particleCount <= 50) + " ";
            ps.maxParticles = -3;
            ps.Clear();
            ps.Emit(10);
            s += ps.particleCount + ";";
            try
            {
                ps.GetCollisionEvents(null, new ParticleSystem.CollisionEvent[1]);
                s += "no exception";
            }
            catch (System.NullReferenceException)
            {
                s += "null game object";
            }
            try
            {
                ps.GetParticles(null);
                s += " no exception";
            }
            catch (System.NullReferenceException)
            {
                s += " null array";
            }
            return s;
        }
    }
}
