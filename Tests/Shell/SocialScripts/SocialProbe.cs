using System;
using System.Collections.Generic;
using KorvaEngine;
using Socialnet;

// A level script for the social network in the running player: it
// initialises the front (the compiled device loader hands over the device
// implementation), signs in through the SDK glue, reads the profile with a
// graph request and posts a text, printing each callback's result; then it
// tries the remote loader (which must fetch nothing), shares through the
// facade and quits. The token is never printed.
public class SocialProbe : MonoBehaviour
{
    float m_Started;
    int m_Pending = -1;

    Diffusion m_Diffusion;
    int m_Shares;

    void Start()
    {
        m_Started = Time.realtimeSinceStartup;
        if (Environment.GetEnvironmentVariable("SOCIAL_PROBE_MODE") == "developer")
        {
            gameObject.AddComponent<DeveloperProbe>();
            enabled = false;
            return;
        }
        if (Environment.GetEnvironmentVariable("SOCIAL_PROBE_MODE") == "share")
        {
            StartSharing();
            return;
        }
        DeploymentSettings deployment = DeploymentSettings.Load();
        SdkSettings.SetGraphUrl(deployment.RequireText(ProtocolNames.Deployment.SocialAddress) + "/api");
        Console.WriteLine("SocialProbe before init logged in " + SocialnetFront.IsLoggedIn + " user '" +
                          SocialnetFront.UserId + "'");
        try
        {
            SocialnetFront.Login("profile", null);
        }
        catch (NullReferenceException e)
        {
            Console.WriteLine("SocialProbe early login: " + e.Message);
        }
        // The settings asset: none in the data, so the defaults, made once.
        SocialnetAppSettings first = SocialnetAppSettings.Instance;
        Console.WriteLine("SocialProbe settings once " + ReferenceEquals(first, SocialnetAppSettings.Instance) +
                          " app id '" + SocialnetAppSettings.AppId + "' valid " + SocialnetAppSettings.IsValidAppId +
                          " suffix '" + SocialnetAppSettings.UrlSuffix + "' switches " + SocialnetAppSettings.Cookie + " " +
                          SocialnetAppSettings.Logging + " " + SocialnetAppSettings.Status + " " +
                          SocialnetAppSettings.ExtraSwitch + " " + SocialnetAppSettings.FrictionlessRequests);
        SocialnetFront.Init(OnInit);
        gameObject.AddComponent<WebSocialnetLoader>();
    }

    void OnInit()
    {
        Console.WriteLine("SocialProbe init complete, implementation " + SocialnetFront.GetImplementation().GetType().Name);
        SocialnetFront.Login("profile", OnLogin);
    }

    void OnLogin(SocialnetResult result)
    {
        Dictionary<string, object> state = (Dictionary<string, object>)SocialnetJson.Parse(result.Text);
        Console.WriteLine("SocialProbe login " + SocialnetFront.IsLoggedIn + " user " + SocialnetFront.UserId +
                          " state user " + state[SocialnetBase.UserIdMember] + " token length " +
                          SocialnetFront.AccessToken.Length);
        m_Pending = 2;
        SocialnetFront.ApiRequest("profile", RequestVerb.Get, r =>
        {
            Console.WriteLine("SocialProbe graph error '" + r.Error + "' text " + r.Text);
            Done();
        });
        SocialnetFront.FeedRequest("", "", "", "", "probe post", "", "", "", "", "", null, r =>
        {
            Console.WriteLine("SocialProbe feed " + r.Text);
            Done();
        });
    }

    void Done()
    {
        if (--m_Pending == 0)
        {
            Console.WriteLine("SocialProbe remote loads failed " + SocialnetFront.RemoteLoader.FailedDownloads);
            CheckAnswersAndBridge();
            Application.Quit();
        }
    }

    // Glue answers reach a callback only for a pending id, once; malformed
    // answers only log. The bridge implementation ends every request in one
    // error line.
    void CheckAnswersAndBridge()
    {
        IOSSocialnet device = (IOSSocialnet)SocialnetFront.GetImplementation();
        int calls = 0;
        string id = device.RegisterCallback(r => { calls++; Console.WriteLine("SocialProbe answer " + r.Text); });
        device.OnRequestComplete(id + ",{}");
        device.OnRequestComplete(id + ",{\"again\":1}");
        device.OnRequestComplete("999,{}");
        device.OnRequestComplete(",{}");
        device.OnRequestComplete("no comma");
        Console.WriteLine("SocialProbe answer calls " + calls);
        device.OnLogin("");
        Console.WriteLine("SocialProbe after a cancelled login logged in " + device.IsLoggedIn);

        BridgeSocialnet bridge = ComponentFactory.GetComponent<BridgeSocialnet>();
        try
        {
            bridge.Init(null, "", true, true, true, false, "", "", true, null);
        }
        catch (ArgumentException)
        {
            Console.WriteLine("SocialProbe bridge refused an empty app id");
        }
        bridge.Login("profile", r => Console.WriteLine("SocialProbe bridge callback ran"));
        bridge.DialogMode = 2;
        Console.WriteLine("SocialProbe bridge dialog mode " + bridge.DialogMode + " key text '" +
                          SocialnetFront.BridgeInfo.KeyText + "'");
    }

    // Shares six times through the facade on the object "Diffusion"; the
    // shell answers each sheet in turn. Each result reaches this object
    // (the receiver) and the callbacks; the next share follows it.
    void StartSharing()
    {
        GameObject host = new GameObject(Diffusion.ObjectName);
        m_Diffusion = host.AddComponent<Diffusion>();
        m_Diffusion.receiver = gameObject;
        m_Diffusion.defaultText = "I reached level 7";
        m_Diffusion.defaultUrl = "korva.test/level/7";
        m_Diffusion.activityMask = 64 | 4096;
        m_Diffusion.onCompleted = a => Console.WriteLine("SocialProbe completed callback " + (int)a);
        m_Diffusion.onCancelled = () => Console.WriteLine("SocialProbe cancelled callback");
        m_Diffusion.ShareCurrent();
    }

    void OnShareCompleted(DiffusionPlatform activity)
    {
        Console.WriteLine("SocialProbe share completed " + (int)activity);
        NextShare();
    }

    void OnShareCancelled()
    {
        Console.WriteLine("SocialProbe share cancelled");
        NextShare();
    }

    void NextShare()
    {
        if (++m_Shares == 6)
        {
            Application.Quit();
            return;
        }
        m_Diffusion.Share("share " + m_Shares, null);
    }

    void Update()
    {
        if (Time.realtimeSinceStartup - m_Started > 60f)
        {
            Console.WriteLine("SocialProbe gave up waiting");
            Application.Quit();
        }
    }
}
