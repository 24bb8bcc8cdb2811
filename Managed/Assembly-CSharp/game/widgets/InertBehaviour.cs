using KorvaEngine;

// A receiver for prefab controls: two entries that do nothing.
public class InertBehaviour : MonoBehaviour
{
    internal void OnIgnoredA() { }
    internal void OnIgnoredB() { }
}
