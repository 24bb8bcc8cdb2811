using System;
using System.Collections;
using KorvaEngine;
using static ProbeSteps;
using Socialnet;

// The developer implementation in the running player: the front gets it from
// its compiled loader after the device one; its web implementation never
// loads, so its initialisation waits; logins go through the token dialog,
// whose pasted token the social-network peer checks (a good token, one
// issued to another application, an unknown one, and a cancel). The token
// is never printed.
public class DeveloperProbe : MonoBehaviour
{
    const string PastedToken = "dev-pasted-token-5d1f";
    int m_LoginCalls;
    bool m_InitRan;

    static void Say(string text) { Console.WriteLine("DeveloperProbe " + text); }

    IEnumerator Start()
    {
        DeploymentSettings deployment = DeploymentSettings.Load();
        SdkSettings.SetGraphUrl(deployment.RequireText(ProtocolNames.Deployment.SocialAddress) + "/api");
        string appKey = deployment.RequireText(ProtocolNames.Deployment.AppKey);
        bool deviceReady = false;
        SocialnetFront.Init(() => deviceReady = true, appKey, false, false, false, false, false, null, null);
        yield return StartCoroutine(Until(() => deviceReady));
        int failedBefore = SocialnetFront.RemoteLoader.FailedDownloads;
        ComponentFactory.GetComponent<DeveloperSocialnetLoader>();
        yield return StartCoroutine(Until(() => SocialnetFront.GetImplementation() is DeveloperSocialnet));
        DeveloperSocialnet developer = (DeveloperSocialnet)SocialnetFront.GetImplementation();
        // The front initialised it on hand-over: its initialisation waits for
        // a web implementation that is never fetched.
        developer.Init(() => m_InitRan = true, appKey, false, false, false, false, "", "", false, null);
        for (int i = 0; i < 30; ++i)
            yield return null;
        Say("implementation " + developer.GetType().Name + " web " + (developer.WebImplementation != null) +
            " remote loads failed " + (SocialnetFront.RemoteLoader.FailedDownloads - failedBefore) + " init ran " + m_InitRan);
        try
        {
            developer.FeedRequest("", "", "", "", "", "", "", "", "", "", null, null);
        }
        catch (NullReferenceException e)
        {
            Say("feed without a web implementation: " + e.Message);
        }

        // A good token: the dialog grows to its rows, the check names the
        // peer's user, and the login listener hears it.
        Application.CaptureScreenshot("developer_before.png");
        yield return null;
        yield return null;
        SocialnetFront.Login("", OnLogin);
        DeveloperTokenDialog dialog = null;
        yield return StartCoroutine(Until(() => (dialog = ComponentFactory.GetComponent<DeveloperTokenDialog>(ComponentFactory.IfNotExist.ReturnNull)) != null));
        for (int i = 0; i < 10; ++i)
            yield return null;
        Say("dialog height " + (dialog.WindowHeight != 200f));
        Application.CaptureScreenshot("developer_dialog.png");
        yield return null;
        yield return null;
        Say("screen " + Screen.width + " " + Screen.height + " window " + (int)dialog.WindowHeight);
        dialog.Token = PastedToken;
        dialog.Confirm();
        Say("checking " + dialog.Checking);
        yield return StartCoroutine(Until(() => m_LoginCalls == 1));
        Say("good token: logged in " + SocialnetFront.IsLoggedIn + " user " + SocialnetFront.UserId + " token kept " +
            (SocialnetFront.AccessToken == PastedToken) + " dialog gone " +
            (ComponentFactory.GetComponent<DeveloperTokenDialog>(ComponentFactory.IfNotExist.ReturnNull) == null));

        // The same token for a front configured with another application.
        SocialnetFront.Logout();
        SocialnetFront.Init(null, "another-app", false, false, false, false, false, null, null);
        yield return StartCoroutine(CheckOnce(PastedToken, "other app"));
        // An unknown token.
        SocialnetFront.Init(null, appKey, false, false, false, false, false, null, null);
        yield return StartCoroutine(CheckOnce("forged-token", "unknown token"));

        // Cancel: every listener gets the login state (logged out).
        SocialnetFront.Login("", OnLogin);
        int before = m_LoginCalls;
        yield return StartCoroutine(Until(() => ComponentFactory.GetComponent<DeveloperTokenDialog>(ComponentFactory.IfNotExist.ReturnNull) != null));
        ComponentFactory.GetComponent<DeveloperTokenDialog>(ComponentFactory.IfNotExist.ReturnNull).Cancel();
        yield return null;
        Say("cancel: listeners called " + (m_LoginCalls - before) + " logged in " + SocialnetFront.IsLoggedIn +
            " dialog gone " + (ComponentFactory.GetComponent<DeveloperTokenDialog>(ComponentFactory.IfNotExist.ReturnNull) == null));
        for (int i = 0; i < 5; ++i)
            yield return null;
        // A web implementation that arrives late: the waiting
        // initialisations go on to it and run their callbacks.
        Say("before a web implementation: init ran " + m_InitRan);
        developer.OnWebImplementationLoaded(ComponentFactory.GetComponent<IOSSocialnet>());
        for (int i = 0; i < 3; ++i)
            yield return null;
        Say("after a web implementation: init ran " + m_InitRan + " web " + (developer.WebImplementation != null));
        Say("done");
        Application.Quit();
    }

    IEnumerator CheckOnce(string token, string label)
    {
        int before = m_LoginCalls;
        SocialnetFront.Login("", OnLogin);
        DeveloperTokenDialog dialog = null;
        yield return StartCoroutine(Until(() => (dialog = ComponentFactory.GetComponent<DeveloperTokenDialog>(ComponentFactory.IfNotExist.ReturnNull)) != null));
        dialog.Token = token;
        dialog.Confirm();
        yield return StartCoroutine(Until(() => ComponentFactory.GetComponent<DeveloperTokenDialog>(ComponentFactory.IfNotExist.ReturnNull) == null));
        yield return null;
        Say(label + ": logged in " + SocialnetFront.IsLoggedIn + " user '" + SocialnetFront.UserId + "' token '" +
            (SocialnetFront.AccessToken.Length == 0 ? "" : "kept") + "' listeners called " + (m_LoginCalls - before));
    }

    void OnLogin(SocialnetResult result)
    {
        m_LoginCalls++;
    }

}
