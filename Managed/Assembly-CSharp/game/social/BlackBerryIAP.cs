using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using KorvaEngine;

// The second-store purchase bridge. This platform has no native half: every
// request reports failure code 3 through its failure event at once and
// returns 0, and the native entry points are declared but never called. The
// handlers turn answers delivered by method name into result events.
public partial class BlackBerryIAP : MonoBehaviour
{
    public enum RequestTypes
    {
        Purchase = 0,
        Price = 1,
        ExistingPurchases = 2,
        IsSubscriptionValid = 3,
        CancelSubscription = 4,
    }

    // Answer member keys (A to R).
    public const string KeyRequestId = "requestId";        // A
    public const string KeyDigitalGood = "digitalGoodId";  // B
    public const string KeyPurchaseId = "purchaseId";      // C
    public const string KeyDate = "date";                  // D
    public const string KeyLicense = "licenseKey";         // E
    public const string KeySku = "sku";                    // F
    public const string KeyState = "state";                // G
    public const string KeyStartDate = "startDate";        // H
    public const string KeyEndDate = "endDate";            // I
    public const string KeyInitialPeriod = "initialPeriod";// J
    public const string KeyPrice = "price";                // K
    public const string KeyRenewalPrice = "renewalPrice";  // L
    public const string KeyCancelled = "cancelled";        // M
    public const string KeyActive = "active";              // N
    public const string KeyPurchases = "purchases";        // O
    public const string KeySubscriptions = "subscriptions";// P
    public const string KeyErrorCode = "errorCode";        // Q
    public const string KeyErrorText = "errorText";        // R

    public const int UnsupportedCode = 3;

    static readonly Dictionary<int, RequestTypes> pendingRequestTypes;
    static readonly Dictionary<int, string> pendingPriceItems;
    static readonly string unsupportedMessage;

    static BlackBerryIAP()
    {
        pendingRequestTypes = new Dictionary<int, RequestTypes>();
        pendingPriceItems = new Dictionary<int, string>();
        unsupportedMessage = "In-app payments of this store are not available on this platform.";
    }

    public static string UnsupportedMessage
    {
        get { return unsupportedMessage; }
    }

    public class PurchaseEventArgs
    {
        public string memberB = "";
        public string spareText = "";
        public int requestId;
    }

    public class PriceEventArgs
    {
        public string itemText = "";
        public string memberK = "";
        public string memberL = "";
        public string memberJ = "";
        public string spareText = "";
        public int requestId;
    }

    public class PurchaseRecord
    {
        public string memberC = "";
        public string memberD = "";
        public string memberE = "";
        public string memberB = "";
        public string memberF = "";
    }

    public class ExtendedPurchaseRecord : PurchaseRecord
    {
        public string memberH = "";
        public string memberI = "";
        public string memberJ = "";
        public int memberG = 5;
    }

    public class ExistingPurchasesEventArgs
    {
        public List<PurchaseRecord> purchases = new List<PurchaseRecord>();
        public List<ExtendedPurchaseRecord> extendedPurchases = new List<ExtendedPurchaseRecord>();
        public string spareText = "";
        public int requestId;
    }

    public class IsSubscriptionActiveEventArgs
    {
        public string spareText = "";
        public int requestId;
        public bool memberN;
    }

    public class CancelSubscriptionEventArgs
    {
        public string memberC = "";
        public string spareText = "";
        public int requestId;
        public bool memberM;
    }

    public class ErrorEventArgs
    {
        public string errorText = "";
        public int errorCode = UnsupportedCode;
        public int requestId;

        public ErrorEventArgs(int code, string text)
        {
            errorCode = code;
            errorText = text;
        }

        public ErrorEventArgs(int code, int id, string text)
        {
            errorCode = code;
            requestId = id;
            errorText = text;
        }
    }

    public static event Action<PurchaseEventArgs> PurchaseSucceeded;
    public static event Action<ErrorEventArgs> PurchaseFailed;
    public static event Action<PriceEventArgs> PriceSucceeded;
    public static event Action<ErrorEventArgs> PriceFailed;
    public static event Action<ExistingPurchasesEventArgs> ExistingPurchasesSucceeded;
    public static event Action<ErrorEventArgs> ExistingPurchasesFailed;
    public static event Action<IsSubscriptionActiveEventArgs> IsSubscriptionActiveSucceeded;
    public static event Action<ErrorEventArgs> IsSubscriptionActiveFailed;
    public static event Action<CancelSubscriptionEventArgs> CancelSubscriptionSucceeded;
    public static event Action<ErrorEventArgs> CancelSubscriptionFailed;

    // The native half's entry points: declared, never called here, and not
    // among the registered plug-in entries.
    [DllImport("__Internal")]
    static extern int RequestPurchaseImpl(string a, string b, string c, string d, string e, string f, string g);
    [DllImport("__Internal")]
    static extern int RequestPriceImpl(string item);
    [DllImport("__Internal")]
    static extern int RequestExistingPurchasesImpl();
    [DllImport("__Internal")]
    static extern int RequestIsSubscriptionValidImpl(string item);
    [DllImport("__Internal")]
    static extern int RequestCancelSubscriptionImpl(string item);
    [DllImport("__Internal")]
    static extern bool SetConnectionModeImpl(bool mode);

    static int Unsupported(Action<ErrorEventArgs> failed)
    {
        if (failed != null)
            failed(new ErrorEventArgs(UnsupportedCode, unsupportedMessage));
        return 0;
    }

    public static int RequestPurchase(string a, string b, string c, string d, string e, string f, string g)
    {
        return Unsupported(PurchaseFailed);
    }

    public static int RequestPrice(string item)
    {
        return Unsupported(PriceFailed);
    }

    public static int RequestExistingPurchases()
    {
        return Unsupported(ExistingPurchasesFailed);
    }

    public static int RequestIsSubscriptionValid(string item)
    {
        return Unsupported(IsSubscriptionActiveFailed);
    }

    public static int RequestCancelSubscription(string item)
    {
        return Unsupported(CancelSubscriptionFailed);
    }

    public static void SetConnectionMode(bool mode)
    {
    }

    // Answer handlers, called by method name with the answer's JSON text.
    public void OnPurchaseSuccess(string text) { HandlePurchaseSuccess(text); }
    public void OnPriceSuccess(string text) { HandlePriceSuccess(text); }
    public void OnCancelSubscriptionSuccess(string text) { HandleCancelSubscriptionSuccess(text); }
    public void OnIsSubscriptionActiveSuccess(string text) { HandleIsSubscriptionActiveSuccess(text); }
    public void OnExistingPurchasesSuccess(string text) { HandleExistingPurchasesSuccess(text); }
    public void OnRequestError(string text) { HandleRequestError(text); }

    // The root of an answer; a text that is not a JSON object is refused
    // with a clear error rather than read as empty members.
    static JSONNode Root(string text)
    {
        JSONNode root = JSONReader.Parse(text ?? "");
        if (!(root is JSONObject))
            throw new FormatException("The store's answer is not a JSON object.");
        return root;
    }

    public static void HandlePurchaseSuccess(string text)
    {
        Action<PurchaseEventArgs> succeeded = PurchaseSucceeded;
        if (succeeded == null)
            return;
        JSONNode root = Root(text);
        PurchaseEventArgs args = new PurchaseEventArgs();
        args.requestId = root[KeyRequestId].AsInt;
        args.memberB = root[KeyDigitalGood];
        succeeded(args);
    }

    internal static void HandlePriceSuccess(string text)
    {
        Action<PriceEventArgs> succeeded = PriceSucceeded;
        if (succeeded == null)
            return;
        JSONNode root = Root(text);
        PriceEventArgs args = new PriceEventArgs();
        args.requestId = root[KeyRequestId].AsInt;
        args.memberK = root[KeyPrice];
        args.memberL = root[KeyRenewalPrice];
        args.memberJ = root[KeyInitialPeriod];
        string item;
        if (pendingPriceItems.TryGetValue(args.requestId, out item))
        {
            args.itemText = item;
            pendingPriceItems.Remove(args.requestId);
        }
        succeeded(args);
    }

    internal static void HandleCancelSubscriptionSuccess(string text)
    {
        Action<CancelSubscriptionEventArgs> succeeded = CancelSubscriptionSucceeded;
        if (succeeded == null)
            return;
        JSONNode root = Root(text);
        CancelSubscriptionEventArgs args = new CancelSubscriptionEventArgs();
        args.requestId = root[KeyRequestId].AsInt;
        args.memberM = root[KeyCancelled].AsBool;
        args.memberC = root[KeyPurchaseId];
        succeeded(args);
    }

    internal static void HandleIsSubscriptionActiveSuccess(string text)
    {
        Action<IsSubscriptionActiveEventArgs> succeeded = IsSubscriptionActiveSucceeded;
        if (succeeded == null)
            return;
        JSONNode root = Root(text);
        IsSubscriptionActiveEventArgs args = new IsSubscriptionActiveEventArgs();
        args.requestId = root[KeyRequestId].AsInt;
        args.memberN = root[KeyActive].AsBool;
        succeeded(args);
    }

    static void FillRecord(PurchaseRecord record, JSONNode element)
    {
        record.memberC = element[KeyPurchaseId];
        record.memberD = element[KeyDate];
        record.memberE = element[KeyLicense];
        record.memberB = element[KeyDigitalGood];
        record.memberF = element[KeySku];
    }

    public static void HandleExistingPurchasesSuccess(string text)
    {
        Action<ExistingPurchasesEventArgs> succeeded = ExistingPurchasesSucceeded;
        if (succeeded == null)
            return;
        JSONNode root = Root(text);
        ExistingPurchasesEventArgs args = new ExistingPurchasesEventArgs();
        args.requestId = root[KeyRequestId].AsInt;
        JSONNode plain = root[KeyPurchases];
        for (int i = 0; i < plain.Count; i++)
        {
            PurchaseRecord record = new PurchaseRecord();
            FillRecord(record, plain[i]);
            args.purchases.Add(record);
        }
        JSONNode extended = root[KeySubscriptions];
        for (int i = 0; i < extended.Count; i++)
        {
            ExtendedPurchaseRecord record = new ExtendedPurchaseRecord();
            JSONNode element = extended[i];
            FillRecord(record, element);
            record.memberG = element[KeyState].AsInt;
            record.memberH = element[KeyStartDate];
            record.memberI = element[KeyEndDate];
            record.memberJ = element[KeyInitialPeriod];
            args.extendedPurchases.Add(record);
        }
        succeeded(args);
    }

    public static void HandleRequestError(string text)
    {
        JSONNode root = Root(text);
        int id = root[KeyRequestId].AsInt;
        int code = root[KeyErrorCode].AsInt;
        string message = root[KeyErrorText];
        RequestTypes kind;
        if (!pendingRequestTypes.TryGetValue(id, out kind))
            return;
        pendingRequestTypes.Remove(id);
        ErrorEventArgs args = new ErrorEventArgs(code, id, message);
        Action<ErrorEventArgs> failed = null;
        switch (kind)
        {
            case RequestTypes.Purchase: failed = PurchaseFailed; break;
            case RequestTypes.ExistingPurchases: failed = ExistingPurchasesFailed; break;
            case RequestTypes.IsSubscriptionValid: failed = IsSubscriptionActiveFailed; break;
            case RequestTypes.CancelSubscription: failed = CancelSubscriptionFailed; break;
            case RequestTypes.Price: failed = PriceFailed; break;
        }
        if (failed != null)
            failed(args);
        if (kind == RequestTypes.Price)
            pendingPriceItems.Remove(id);
    }

    // The pending maps, which only a native half would fill (tests fill them
    // to show the error path).
    public static void AddPendingRequest(int id, RequestTypes kind, string priceItem)
    {
        pendingRequestTypes[id] = kind;
        if (priceItem != null)
            pendingPriceItems[id] = priceItem;
    }

    public static bool IsPricePending(int id)
    {
        return pendingPriceItems.ContainsKey(id);
    }
}
