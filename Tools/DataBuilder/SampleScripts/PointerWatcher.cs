using KorvaEngine;

// Prints each pointer message its game object receives, so a level that
// carries it shows the pointer reaching a screen-space GUI element.
public class PointerWatcher : MonoBehaviour
{
    void Say(string message)
    {
        Debug.Log("PointerWatcher " + message + " " + Time.frameCount);
    }

    void OnPointerEntered() { Say("entered"); }
    void OnPointerHover() { Say("hover"); }
    void OnPointerLeft() { Say("left"); }
    void OnPointerPressed() { Say("pressed"); }
    void OnPointerDragged() { Say("dragged"); }
    void OnPointerReleased() { Say("released"); }
    void OnPointerClicked() { Say("clicked"); }
}
