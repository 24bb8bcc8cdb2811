using KorvaEngine;

// An effect that has been loaded and spawned, or null when it did not load.
public delegate void EffectLoadedCallback(Effect effect);

// A short visual flourish: a prefab under the effect folder that plays its
// particle system or its frame animation once, plays the sound named after
// it, tells its owner once when its life time is over (or when it ends
// earlier) and then destroys itself.
public class Effect : MonoBehaviour
{
    public const string EffectFolder = ProtocolNames.Cards.EffectFolder;
    public const string SoundFolder = ProtocolNames.Cards.EffectSoundFolder;
    // How far the particles move towards the camera so they draw above the UI.
    public const float ParticleLift = 575f;

    public GameObject replacementPrefab;
    public UIImageFlipbook frameAnimation;
    public ParticleSystem particles;
    public SimpleCallback finishHandler;
    public SimpleCallback timedHandler;
    public float speedFactor = 0.5f;
    public float duration = 0.5f;
    public float handlerDelay;
    public bool replaceFlag;
    public Vector3 scale = new Vector3(1f, 1f, 1f);
    public bool loops;
    public bool alive = true;
    public float lifeTimer;
    public bool stopRequested;

    static AssetCallback s_SoundLoaded;

    public static void LoadByName(string name, EffectLoadedCallback callback)
    {
        AssetLoader.Instance().LoadAsync(EffectFolder + name, NamedPrefabs.EffectLoader(callback));
    }

    // How many replacements one spawn follows: a flagged prefab whose
    // replacement is itself (a copy's reference to its own prefab becomes a
    // reference to the copy) or a ring of flagged prefabs would spawn forever.
    public const int MaxReplacements = 8;

    // A new instance of the prefab with its effect component; a flagged
    // prefab is never returned, its replacement is spawned in its place.
    public static Effect Spawn(GameObject prefab) { return SpawnFollowing(prefab, 0); }

    static Effect SpawnFollowing(GameObject prefab, int replacements)
    {
        if (prefab == null)
            return null;
        GameObject copy = Object.Instantiate(prefab) as GameObject;
        if (copy == null)
            return null;
        copy.name = prefab.name;
        Effect effect = copy.GetComponent<Effect>();
        if (effect == null)
            return copy.AddComponent<Effect>();
        if (effect.replaceFlag)
        {
            GameObject replacement = effect.replacementPrefab;
            Object.Destroy(copy);
            if (replacement == copy || replacement == prefab || replacements >= MaxReplacements)
            {
                Debug.LogWarning(ProtocolNames.Cards.EffectReplacementLoop + prefab.name);
                return null;
            }
            return SpawnFollowing(replacement, replacements + 1);
        }
        return effect;
    }

    public void AddFinishHandler(SimpleCallback handler) { finishHandler = (SimpleCallback)System.Delegate.Combine(finishHandler, handler); }

    public void AddTimerHandler(SimpleCallback handler) { timedHandler = (SimpleCallback)System.Delegate.Combine(timedHandler, handler); }

    public void Stop() { stopRequested = true; }

    void Start() { OnStart(); }

    void Update() { OnFrame(); }

    public void OnStart()
    {
        duration *= speedFactor;
        alive = true;
        Transform own = transform;
        ParticleSystem ownParticles = particleSystem;
        if (ownParticles != null)
        {
            particles = ownParticles;
            ScreenStack stack = ScreenStack.Instance();
            Vector3 s = stack.uiRoot != null ? stack.uiRoot.transform.localScale : new Vector3(1f, 1f, 1f);
            own.localScale = new Vector3(Inverse(s.x), Inverse(s.y), Inverse(s.z));
        }
        else
        {
            own.localScale = new Vector3(1f, 1f, 1f);
            particles = GetComponentInChildren<ParticleSystem>();
        }
        if (particles != null)
        {
            Vector3 p = own.localPosition;
            own.localPosition = new Vector3(p.x, p.y, p.z - ParticleLift);
            loops = particles.loop;
            particles.Play(true);
        }
        frameAnimation = GetComponent<UIImageFlipbook>();
        if (frameAnimation != null)
        {
            loops = frameAnimation.GetRepeats();
            own.localScale = scale;
        }
        lifeTimer = duration;
        if (s_SoundLoaded == null)
            s_SoundLoaded = OnSoundLoaded;
        AssetLoader.Instance().LoadAsyncTyped(SoundFolder + gameObject.name, typeof(AudioClip), s_SoundLoaded);
    }

    // A zero scale of the UI root leaves the particles at scale 1 instead of
    // an infinite one.
    static float Inverse(float v) { return v != 0f ? 1f / v : 1f; }

    public static void OnSoundLoaded(Object asset)
    {
        if (asset == null)
            return;
        AudioClip clip = asset as AudioClip;
        if (clip != null)
            UIToolbox.PlayClip(clip, 1f, 1f);
    }

    public void OnFrame() { Step(Time.deltaTime); }

    // One frame of the effect's life with the frame's elapsed time.
    public void Step(float deltaTime)
    {
        if (!alive)
            return;
        if (stopRequested)
        {
            End();
            return;
        }
        if (timedHandler != null && handlerDelay > 0f)
        {
            handlerDelay -= deltaTime;
            if (handlerDelay <= 0f)
            {
                handlerDelay = 0f;
                SimpleCallback timed = timedHandler;
                timedHandler = null;
                timed();
            }
        }
        if (lifeTimer > 0f)
        {
            lifeTimer -= deltaTime;
            if (lifeTimer <= 0f)
                HandOverFinish();
        }
        bool ended;
        if (frameAnimation != null)
            ended = !frameAnimation.IsPlaying();
        else
            ended = particles != null && !particles.isPlaying;
        if (ended)
            End();
    }

    void End()
    {
        alive = false;
        HandOverFinish();
        Object.Destroy(gameObject);
    }

    // The finish handler runs once, on a later frame, from the configuration's
    // coroutine.
    void HandOverFinish()
    {
        SimpleCallback finish = finishHandler;
        finishHandler = null;
        if (finish != null)
            GameConfig.Instance.Delay(finish);
    }
}

// An effect that also shows a number (damage or gain).
public class NumberEffect : Effect
{
    public UITextWidget numberLabel;

    public void SetNumber(int value)
    {
        if (numberLabel == null)
            return;
        numberLabel.SetRightToLeft(false);
        string digits = value.ToString(System.Globalization.CultureInfo.InvariantCulture);
        numberLabel.SetText(value < 1 ? digits : ProtocolNames.Cards.NumberPrefix + digits);
    }
}
