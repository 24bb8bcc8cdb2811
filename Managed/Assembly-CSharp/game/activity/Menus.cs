using KorvaEngine;
using A = ProtocolNames.Activity;

// The row of buttons the activity pages share: each replaces the current
// page by a sibling page.
public class ActivityNavBar : MonoBehaviour
{
    public UIImageWidget barImage;
    public static ScreenCallback boardCallback;

    public void Highlight() { ActivityViews.SetImage(barImage, A.NavImage); }

    // The board's open callback, made once and reused.
    public static ScreenCallback BoardCallback()
    {
        if (boardCallback == null)
            boardCallback = screen => {
                EventBoardScreen board = screen != null ? screen.GetComponent<EventBoardScreen>() : null;
                if (board != null)
                    board.ShowTab(0);
            };
        return boardCallback;
    }

    internal static void ToPageA(GameObject sender)
    {
        ScreenStack.Instance().Back(sender);
        ScreenStack.Instance().Open(A.PageAPath);
    }

    internal static void ToBoard(GameObject sender)
    {
        ScreenStack.Instance().Back(sender);
        ScreenStack.Instance().OpenWithCallback(A.BoardPath, BoardCallback());
    }

    internal static void ToPageC(GameObject sender)
    {
        ScreenStack.Instance().Back(sender);
        ActivitySession.pageMode = 2;
        ScreenStack.Instance().Open(A.PageCPath);
    }

    public void GoToPageA() { ToPageA(gameObject); }
    public void GoToBoard() { ToBoard(gameObject); }
    public void GoToPageC() { ToPageC(gameObject); }
    public void GoBack() { ScreenStack.Instance().Back(gameObject); }
    internal void OnNothing() { }
    internal void OnNothingElse() { }
}

// The menu before the territory feature: its buttons open screens, raise a
// tutorial event, or ask the server for the side status, whose answer opens
// a screen or explains the refusal. The waiting blocker goes on every path.
public class FeatureMenu : MonoBehaviour
{
    public const int FeatureLevel = 18;

    public void NotifyGuide() { GameFlow.Instance().RunStep(17); }
    public void OpenFirst() { ScreenStack.Instance().Open(A.FeatureFirstPath); }
    public void OpenSecond() { ScreenStack.Instance().Open(A.FeatureSecondPath); }
    public void OpenThird() { ScreenStack.Instance().Open(A.FeatureThirdPath); }
    public void OnBackPressed() { ScreenStack.Instance().Back(gameObject); }

    public void RequestStatus()
    {
        ScreenStack.Instance().CloseTop(gameObject);
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Common, 1);
        HttpRequester.Instance().Send(RequestPaths.TerritoryExit, form, OnStatusAnswer);
    }

    void EndWait() { ScreenStack.Instance().ShowTopOnly(gameObject); }

    public void OnStatusAnswer(Response response)
    {
        string result = response != null ? response.GetKindText() : null;
        DebugConsole.Log(result);
        // A menu closed meanwhile: its screen's close ended the wait.
        if (this == null)
            return;
        if (response == null || response.IsEmpty() || !response.IsSuccess())
        {
            EndWait();
            return;
        }
        if (result == ProtocolNames.Codes.Side3)
        {
            EndWait();
            ScreenStack.Instance().Open(A.SideThreePath);
        }
        else if (result == ProtocolNames.Codes.Side1)
        {
            PlayerSession.Instance().RequestPlayer();
            if (ActivitySession.Level() < FeatureLevel)
            {
                EndWait();
                ActivityViews.Message(ProtocolNames.TextKeys.FeatureLowLevel, null);
            }
            else if (ActivitySession.GetUnlockValue() != 0)
            {
                MultipartForm form = new MultipartForm();
                form.AddField(ProtocolNames.Fields.Kind, 1);
                HttpRequester.Instance().Send(ProtocolNames.Paths.RecordRefresh, form, OnFollowUpAnswer);
            }
            else
            {
                EndWait();
                ActivityViews.Message(ProtocolNames.TextKeys.FeatureClosed, null);
            }
        }
        else if (result == ProtocolNames.Codes.Side2)
        {
            EndWait();
            ScreenStack.Instance().Open(A.SideTwoPath);
        }
        else
        {
            ActivityViews.Message(ProtocolNames.TextKeys.FeatureRefused, null);
            EndWait();
        }
    }

    public void OnFollowUpAnswer(Response response)
    {
        if (this == null)
            return;
        EndWait();
        if (response != null && response.IsSuccess())
            ScreenStack.Instance().Open(A.TerritoryScreenPath);
    }
}

// Six picture widgets filled with the numbered pages 2 to 7.
public class PicturePagesScreen : MonoBehaviour
{
    public UIWidget[] pictures;

    public void Close() { ScreenStack.Instance().Back(gameObject); }

    public void LoadPictures()
    {
        for (int n = 2; n <= 7; ++n)
        {
            int index = n - 1;
            AssetLoader.Instance().LoadAsync(A.PicturePrefix + ActivityRules.Decimal(n), asset => {
                if (pictures != null && index < pictures.Length && pictures[index] != null)
                    pictures[index].SetTexture(asset as Texture);
            });
        }
    }
}

// A button that hands its click to whoever above it answers the message.
public class MessageUpButton : MonoBehaviour
{
    public void OnClick() { SendMessageUpwards(A.UpMessage, SendMessageOptions.RequireReceiver); }
}

public class NavigationPanel : MonoBehaviour
{
    public void NotifyGuide() { GameFlow.Instance().RunStep(17); }
    public void OpenFirst() { ScreenStack.Instance().Open(A.NavFirstPath); }
    public void OpenSecond() { ScreenStack.Instance().Open(A.NavSecondPath); }
    public void Close() { ScreenStack.Instance().Back(gameObject); }
}

// Four scene references that only the scene data sets.
public class SceneRefHolder : MonoBehaviour
{
    public GameObject first;
    public GameObject second;
    public GameObject third;
    public GameObject fourth;
}
