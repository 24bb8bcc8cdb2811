using KorvaEngine;

// A receiver for controls of prefabs that need one: it holds an object and
// answers three messages with nothing.
public class InertComponent : MonoBehaviour
{
    public GameObject target;

    public void OnPress() { }
    public void OnClick() { }
    public void OnRelease() { }
}
