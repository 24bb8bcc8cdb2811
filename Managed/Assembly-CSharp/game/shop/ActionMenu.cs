using KorvaEngine;

// The player action menu: a popup of choices about another player. Each
// button closes the menu and reports its code to the close callback the
// opener set: 2 sends the player a request, 3 shows the player's details,
// 4 opens the request dialog; 0 (the close button and the back key) and 1
// report without an action.
public class ActionMenu : PopupBase
{
    public void SetCloseCallback(ChoiceCallback callback) { SetResultCallback(callback); }

    public void OnChoice0() { CloseWith(0); }

    internal void OnChoice1() { CloseWith(1); }

    public void OnChoice2() { CloseWith(2); }

    public void OnChoice3() { CloseWith(3); }

    public void OnChoice4() { CloseWith(4); }
}
