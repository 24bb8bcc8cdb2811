namespace KorvaBench
{
    // A class of the size of a window's scripts: a dozen methods and fields
    // set by their initialisers, so making an instance runs a constructor of
    // real work. (Not a script component: the bench's runtime has none of
    // the engine's own constructors.)
    public class ConstructedScript
    {
        public int count = 3;
        public float speed = 1.5f;
        public string label = "window";
        public bool shown = true;
        int clicks;

        void Awake() { clicks = 0; }
        void OnEnable() { shown = true; }
        void OnDisable() { shown = false; }
        void Start() { count += 1; }
        public void Click() { ++clicks; }
        public int Clicks() { return clicks; }
        public void SetLabel(string text) { label = text; }
        public string Label() { return label; }
        public void Show() { shown = true; }
        public void Hide() { shown = false; }
        public void Faster(float by) { speed += by; }
        public float Speed() { return speed; }
    }
}
