using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using KorvaEngine;
using S = ProtocolNames.Social;

namespace Socialnet
{
    // The social network for development runs. Dialogs and feeds go to the
    // web implementation, whose class would come by name through the remote
    // loader; this program never loads one, so they have no target. Login is
    // done by hand in the token dialog: the developer pastes a user access
    // token, which a batch request to the network then checks. The pasted
    // token lives in memory for the run only: it is neither logged nor
    // stored.
    public class DeveloperSocialnet : SocialnetBase
    {
        public const string PayLine = "Socialnet: the developer implementation takes no payments";
        public const string EventLine = "Socialnet: app event (developer implementation): ";
        public const string PurchaseLine = "Socialnet: app purchase (developer implementation): ";
        public const string DeepLinkLine = "Socialnet: the developer implementation has no deep link";
        public const string DeepLinkText = "{\"url\":\"\"}";
        public const string WrongAppPrefix = "Socialnet: the token was issued to another application; expected ";
        public const string CheckFailedPrefix = "Socialnet: the token check's answer is unreadable: ";

        SocialnetBase webImplementation;

        public SocialnetBase WebImplementation { get { return webImplementation; } }

        protected override void OnPlatformAwake()
        {
            StartCoroutine(SocialnetFront.RemoteLoader.LoadClass(WebSocialnetLoader.WebClassName, OnWebImplementationLoaded));
        }

        public void OnWebImplementationLoaded(ISocialnet implementation)
        {
            webImplementation = implementation as SocialnetBase;
        }

        public override int DialogMode
        {
            get { return 0; }
            set { }
        }

        public override bool LimitEventUsage
        {
            get { return limitEventUsage; }
            set { limitEventUsage = value; }
        }

        public override void Init(InitCallback onInitComplete, string appId, bool cookie, bool logging, bool status,
                                  bool extraSwitch, string channelUrl, string authResponse, bool frictionlessRequests,
                                  HideGameCallback onHideGame)
        {
            StartCoroutine(DeferredInit(onInitComplete, appId, cookie, logging, status, extraSwitch, channelUrl,
                                        authResponse, frictionlessRequests, onHideGame));
        }

        // Waits frame by frame, without a limit, for the web implementation,
        // then initialises it with the same arguments and runs the callback.
        internal IEnumerator DeferredInit(InitCallback onInitComplete, string appId, bool cookie, bool logging,
                                        bool status, bool extraSwitch, string channelUrl, string authResponse,
                                        bool frictionlessRequests, HideGameCallback onHideGame)
        {
            yield return null;
            while (webImplementation == null)
                yield return null;
            webImplementation.Init(onInitComplete, appId, cookie, logging, status, extraSwitch, channelUrl,
                                   authResponse, frictionlessRequests, onHideGame);
            if (onInitComplete != null)
                onInitComplete();
        }

        public override void Login(string scope, SocialnetCallback callback)
        {
            AddAuthCallback(callback);
            ComponentFactory.GetComponent<DeveloperTokenDialog>();
        }

        public override void Logout()
        {
            isLoggedIn = false;
            userId = "";
            accessToken = "";
            if (webImplementation != null)
            {
                webImplementation.UserId = "";
                webImplementation.AccessToken = "";
            }
        }

        // The login listeners are the web implementation's when there is
        // one; without it (always, in this program) they are kept here, so
        // the token dialog's answer reaches them.
        public override void AddAuthCallback(SocialnetCallback callback)
        {
            if (webImplementation != null)
                webImplementation.AddAuthCallback(callback);
            else
                base.AddAuthCallback(callback);
        }

        public override void AppRequest(string message, string actionType, string objectId, string[] to,
                                        string filters, string[] excludeIds, int? maxRecipients, string data,
                                        string title, SocialnetCallback callback)
        {
            Web().AppRequest(message, actionType, objectId, to, filters, excludeIds, maxRecipients, data, title,
                             callback);
        }

        public override void FeedRequest(string toId, string link, string linkName, string linkCaption,
                                         string linkDescription, string picture, string mediaSource, string actionName,
                                         string actionLink, string reference, Dictionary<string, string[]> properties,
                                         SocialnetCallback callback)
        {
            Web().FeedRequest(toId, link, linkName, linkCaption, linkDescription, picture, mediaSource, actionName,
                              actionLink, reference, properties, callback);
        }

        // The forwarding target; without one, the runtime's null-reference
        // error with a message that says why.
        SocialnetBase Web()
        {
            if (webImplementation == null)
                throw new NullReferenceException("Socialnet: the developer implementation has no web implementation to forward to");
            return webImplementation;
        }

        public override void Pay(string product, string action, int quantity, int? quantityMin, int? quantityMax,
                                 string requestId, string pricepointId, string testCurrency,
                                 SocialnetCallback callback)
        {
            SocialnetLog.Info(PayLine);
        }

        public override void AppEventsLogEvent(string logEvent, float? valueToSum, Dictionary<string, object> parameters)
        {
            SocialnetLog.Log(EventLine + logEvent);
        }

        public override void AppEventsLogPurchase(float logPurchase, string currency, Dictionary<string, object> parameters)
        {
            SocialnetLog.Log(PurchaseLine + logPurchase.ToString(CultureInfo.InvariantCulture) + " " + currency);
        }

        public override void PublishInstall(string appId, SocialnetCallback callback)
        {
        }

        public override void GetDeepLink(SocialnetCallback callback)
        {
            SocialnetLog.Info(DeepLinkLine);
            if (callback != null)
                callback(new SocialnetResult(DeepLinkText, null));
        }

        // The token check's answer: a list whose elements' body members hold
        // the user map, then the application map. The user id when the
        // application is this one; otherwise null and why in error (the
        // wrong application's line, or the unreadable answer's with the
        // cause).
        public static string ReadCheckAnswer(string text, string appId, out string error)
        {
            error = null;
            try
            {
                List<object> list = SocialnetJson.Parse(text) as List<object>;
                if (list == null)
                    throw new FormatException("the answer is no list");
                List<string> bodies = new List<string>();
                foreach (object element in list)
                {
                    Dictionary<string, object> map = element as Dictionary<string, object>;
                    object body;
                    if (map != null && map.TryGetValue(S.BatchBody, out body) && body is string)
                        bodies.Add((string)body);
                }
                if (bodies.Count < 2)
                    throw new FormatException("the answer has " + bodies.Count + " bodies of 2");
                Dictionary<string, object> user = SocialnetJson.Parse(bodies[0]) as Dictionary<string, object>;
                Dictionary<string, object> app = SocialnetJson.Parse(bodies[1]) as Dictionary<string, object>;
                if (user == null || app == null)
                    throw new FormatException("a body is no map");
                object id;
                string appText = app.TryGetValue(S.AppIdMember, out id) && id != null ? Convert.ToString(id, CultureInfo.InvariantCulture) : null;
                if (appText != appId)
                {
                    error = WrongAppPrefix + appId;
                    return null;
                }
                object uid;
                if (!user.TryGetValue(S.UserId, out uid) || !(uid is string) || ((string)uid).Length == 0)
                    throw new FormatException("the user map has no user id");
                return (string)uid;
            }
            catch (Exception e)
            {
                error = CheckFailedPrefix + e.Message;
                return null;
            }
        }

        // The token check's answer (after the dialog's confirm).
        public void LoginAnswer(SocialnetResult result)
        {
            DeveloperTokenDialog dialog = ComponentFactory.GetComponent<DeveloperTokenDialog>(ComponentFactory.IfNotExist.ReturnNull);
            if (dialog != null)
                Destroy(dialog);
            if (!string.IsNullOrEmpty(result.Error))
            {
                LoginError(result.Error);
                return;
            }
            string error;
            string user = ReadCheckAnswer(result.Text, SocialnetFront.AppId, out error);
            if (user == null)
            {
                LoginError(error);
                return;
            }
            userId = user;
            if (webImplementation != null)
            {
                webImplementation.UserId = user;
                webImplementation.AccessToken = accessToken;
            }
            isLoggedIn = true;
            OnAuthResponse(new SocialnetResult("", null));
        }

        public void CancelLogin()
        {
            OnAuthResponse(new SocialnetResult("", null));
        }

        public void LoginError(string text)
        {
            SocialnetLog.Error(text);
            userId = "";
            accessToken = "";
            if (webImplementation != null)
            {
                webImplementation.UserId = "";
                webImplementation.AccessToken = "";
            }
            DeveloperTokenDialog dialog = ComponentFactory.GetComponent<DeveloperTokenDialog>(ComponentFactory.IfNotExist.ReturnNull);
            if (dialog != null)
                Destroy(dialog);
        }
    }

    public class DeveloperSocialnetLoader : SocialnetFront.CompiledLoader
    {
        protected override ISocialnet Implementation
        {
            get { return ComponentFactory.GetComponent<DeveloperSocialnet>(); }
        }
    }

    // The development login window, drawn by the immediate-mode GUI: the
    // token page's button, a field for the pasted token and the confirm and
    // cancel buttons. The token stays in this component's memory.
    public class DeveloperTokenDialog : MonoBehaviour
    {
        public const string Title = "Developer login";
        public const string Instruction = "Paste a user access token from the token page, then confirm.";
        public const string TokenPageButton = "Open the token page";
        public const string ConfirmButton = "Confirm";
        public const string CancelButton = "Cancel";
        public const string WindowStyleName = "developer_window";
        public const string SkinErrorPrefix = "Socialnet: the dialog skin could not be fetched: ";
        public const int Width = 592;

        string token = "";
        GUIStyle windowStyle;
        float windowHeight = 200;
        bool checking;

        static GUISkin skin;

        public static GUISkin Skin
        {
            get { return skin; }
            set { skin = value; }
        }

        public float WindowHeight { get { return windowHeight; } }
        public bool Checking { get { return checking; } }

        // The pasted text; set by the window's field, or by a caller that
        // pastes it for the developer.
        public string Token
        {
            get { return token; }
            set { token = value ?? ""; }
        }

        IEnumerator Start()
        {
            return FetchSkin();
        }

        // Fetches the window's skin once a run: a bundle whose main asset is
        // the skin. A failed fetch is logged and leaves the default skin.
        internal static IEnumerator FetchSkin()
        {
            if (skin != null)
                yield break;
            WWW download = new WWW(SdkSettings.DialogSkinUrl);
            yield return download;
            if (download.error != null)
            {
                SocialnetLog.Error(SkinErrorPrefix + download.error);
                download.Dispose();
                yield break;
            }
            AssetBundle bundle = download.assetBundle;
            if (bundle != null)
            {
                skin = bundle.mainAsset as GUISkin;
                bundle.Unload(false);
            }
            else
                skin = null;
            download.Dispose();
        }

        void OnGUI()
        {
            if (skin != null)
            {
                GUI.skin = skin;
                windowStyle = skin.FindStyleOrNull(WindowStyleName) ?? skin.window;
            }
            else
                windowStyle = GUI.skin.window;
            Rect area = new Rect(Screen.width / 2 - Width / 2, Screen.height / 2 - windowHeight / 2, Width, windowHeight);
            GUI.ModalWindow(GetInstanceID(), area, DrawContents, Title, windowStyle);
        }

        void DrawContents(int id)
        {
            GUI.enabled = !checking;
            AutoLayout.AddGap(10);
            AutoLayout.PlaceLabel(Instruction);
            if (AutoLayout.PlaceButton(TokenPageButton))
                Application.OpenURL(TokenPageAddress(SocialnetFront.AppId));
            AutoLayout.AddGap(10);
            token = AutoLayout.PlaceTextLine(token) ?? "";
            AutoLayout.AddGap(10);
            if (AutoLayout.PlaceButton(ConfirmButton))
                Confirm();
            if (AutoLayout.PlaceButton(CancelButton))
                Cancel();
            if (Event.current.type == EventType.Repaint)
                windowHeight = GUILayoutUtility.LastRect().yMax + windowStyle.padding.bottom;
            GUI.enabled = true;
        }

        public static string TokenPageAddress(string appId)
        {
            return SdkSettings.DeveloperTokenUrl + string.Format(S.TokenPageQuery, Uri.EscapeDataString(appId ?? ""));
        }

        // The check: the developer implementation takes the token, and one
        // batch request asks the network for the token's user and its
        // application.
        public void Confirm()
        {
            if (checking)
                return;
            DeveloperSocialnet developer = SocialnetFront.GetImplementation() as DeveloperSocialnet;
            if (developer == null)
                throw new InvalidOperationException("Socialnet: the token dialog needs the developer implementation");
            developer.AccessToken = token;
            Dictionary<string, string> form = new Dictionary<string, string>();
            form[S.BatchCalls] = S.BatchCallsValue;
            form[S.BatchFormat] = S.BatchFormatValue;
            form[S.AccessToken] = token;
            SocialnetFront.ApiRequest(S.BatchQuery, RequestVerb.Post, developer.LoginAnswer, form);
            checking = true;
        }

        public void Cancel()
        {
            DeveloperSocialnet developer = SocialnetFront.GetImplementation() as DeveloperSocialnet;
            if (developer != null)
                developer.CancelLogin();
            Destroy(this);
        }
    }
}
