using KorvaEngine;

// A receiver for prefab controls: two entries that do nothing.
public class InertBehaviour : MonoBehaviour
{
    public void OnIgnoredA() { }
    public void OnIgnoredB() { }
}
