using KorvaEngine;

// Sends one fixed message to the screens when pressed; while the screen
// stack is busy the stack logs it instead of sending.
public class ScreenMessageButton : MonoBehaviour
{
    public const string MessageName = ProtocolNames.Messages.ScreenButton;

    public void Send() { Messaging.Send(MessageName); }
}
