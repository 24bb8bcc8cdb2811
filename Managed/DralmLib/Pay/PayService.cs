using System;
using System.Collections.Generic;
using System.Globalization;
using Dralm.Model;

namespace Dralm
{
    // The scripts' entry to payment: starts a payment of a pay type and asks
    // the platform for its pay channels and their products. Results arrive on
    // the transport's worker thread; callers that touch the engine move them
    // to the main thread themselves.
    public class PayService
    {
        public const string PayEvent = "payFinished";
        public const string ChannelsEvent = "channelsReceived";
        public const string ProductsEvent = "productsReceived";
        public const string UnsupportedPayType = "this pay type has no pay request on this platform";
        public const string ChannelsUnavailable = "the pay channels could not be loaded";
        public const string NoSuchChannel = "no pay channel has that id";
        public const string ChannelListMember = "payChannels";
        public const string ProductListMember = "products";
        public const string PayTypeMember = "payType";
        public const string NoticeService = "payNotice";
        public const string NoticeTextMember = "noticeText";

        readonly PayListener listener;
        readonly PlatformConfig config;
        public List<PayChannelRecord> payChannels;
        public bool channelsLoaded;

        public PayService() {}

        public PayService(PlatformConfig configuration, PayListener payListener)
        {
            config = configuration;
            listener = payListener;
        }

        public void Pay(PayType payType, string udid, string userName, string gameRoleId, string productId, object state,
                        Action<ServerResultMsg> completion)
        {
            PayRequest request = PayRequestFactory.CreatePayRequest(payType);
            if (request == null)
                throw new Exception(UnsupportedPayType);
            Dictionary<string, object> p = new Dictionary<string, object>();
            p["udid"] = udid;
            p["userName"] = userName;
            p["productId"] = productId;
            p["gameRoleId"] = gameRoleId;
            p["clientType"] = config.ClientTypeName;
            p["gameName"] = config.gameName;
            p["releaseChannel"] = config.ReleaseChannelName;
            p["payment_channel"] = payType.ToString();
            p[PayTypeMember] = payType.ToString();
            request.Parameters = p;
            request.Start(delegate(ServerResultMsg result) { Deliver(PayEvent, result, state, completion); });
        }

        public void PayForProduct(PayProductRecord product, string udid, string userName, string gameRoleId, object state,
                                  Action<ServerResultMsg> completion)
        {
            Pay(ParsePayType(product.channel.payTypeName), udid, userName, gameRoleId, product.productId, state, completion);
        }

        // One value name (case-sensitive) or a decimal number. A list of
        // names ("Alipay, Card"), which the runtime's parser would combine
        // into a third pay type, is refused like any other text.
        public static PayType ParsePayType(string name)
        {
            string text = name.Trim();
            if (text.IndexOf(',') >= 0)
                throw new ArgumentException("not one pay type: " + text);
            return (PayType)Enum.Parse(typeof(PayType), text, false);
        }

        public void GetPayChannels(object state, Action<ServerResultMsg> completion)
        {
            List<PayChannelRecord> channels = new List<PayChannelRecord>();
            payChannels = channels;
            IDictionary<string, object> p = PlatformCall.NewParameters();
            p["gameName"] = config.gameName;
            p["locale"] = config.LocaleName;
            new PlatformCall().DoAction(PlatformConfig.serviceAddress, "getPayChannel", p, delegate(ServerResultMsg result) {
                foreach (Dictionary<string, object> item in ListOf(result, ChannelListMember))
                    channels.Add(PayChannelRecord.FromDictionary(item));
                Deliver(ChannelsEvent, result, state, completion);
            });
        }

        public void GetPayChannelProducts(string channelId, object state, Action<ServerResultMsg> completion)
        {
            List<PayChannelRecord> channels = payChannels;
            if (channels == null)
            {
                if (!channelsLoaded)
                    GetPayChannels(null, delegate(ServerResultMsg loaded) {
                        channelsLoaded = true;
                        GetPayChannelProducts(channelId, state, completion);
                    });
                else
                    Deliver(ProductsEvent, new ServerResultMsg(-1, ChannelsUnavailable, "null"), state, completion);
                return;
            }
            channelsLoaded = false;
            bool matched = false;
            foreach (PayChannelRecord channel in channels.ToArray())
            {
                if (channel == null || !string.Equals(channel.channelId, channelId, StringComparison.Ordinal))
                    continue;
                matched = true;
                PayChannelRecord target = channel;
                List<PayProductRecord> products = new List<PayProductRecord>();
                target.products = products;
                IDictionary<string, object> p = PlatformCall.NewParameters();
                p["gameName"] = config.gameName;
                p["pcId"] = channelId;
                new PlatformCall().DoAction(PlatformConfig.serviceAddress, "getPayChannelProduct", p, delegate(ServerResultMsg result) {
                    foreach (Dictionary<string, object> item in ListOf(result, ProductListMember))
                    {
                        PayProductRecord product = PayProductRecord.FromDictionary(item);
                        product.channel = target;
                        products.Add(product);
                    }
                    Deliver(ProductsEvent, result, state, completion);
                });
            }
            if (!matched)
                Deliver(ProductsEvent, new ServerResultMsg(-1, NoSuchChannel, ""), state, completion);
        }

        // The object elements of the JSON array held as text under a member
        // of the result's payload; nothing when the payload is not that shape.
        static List<Dictionary<string, object>> ListOf(ServerResultMsg result, string member)
        {
            List<Dictionary<string, object>> found = new List<Dictionary<string, object>>();
            try
            {
                Dictionary<string, object> payload = Json.Deserialize(result.returnObjs) as Dictionary<string, object>;
                object listText;
                if (payload == null || !payload.TryGetValue(member, out listText) || !(listText is string))
                    return found;
                List<object> items = Json.Deserialize((string)listText) as List<object>;
                if (items != null)
                    foreach (object item in items)
                        if (item is Dictionary<string, object>)
                            found.Add((Dictionary<string, object>)item);
            }
            catch (Exception e)
            {
                PlatformLog.Text("DralmLib: unreadable " + member + " list: " + e.Message);
            }
            return found;
        }

        public void Deliver(string eventName, ServerResultMsg result, object state, Action<ServerResultMsg> completion)
        {
            if (completion != null)
            {
                completion(result);
                return;
            }
            if (listener == null)
                return;
            if (eventName == PayEvent)
                listener.OnPayFinished(state, result);
            else if (eventName == ChannelsEvent)
                listener.OnChannelsReceived(state, result);
            else if (eventName == ProductsEvent)
                listener.OnProductsReceived(state, result);
        }

        public void PayWithMerchantOrder(PayType payType, string userName, string gameRoleId, string productId,
                                         string merchantOrderId, string merchantNotifyUrl, Dictionary<string, string> extra,
                                         Action<ServerResultMsg> completion)
        {
            PayRequest request = PayRequestFactory.CreatePayRequest(payType);
            if (request == null)
                throw new Exception(UnsupportedPayType);
            Dictionary<string, object> p = new Dictionary<string, object>();
            p["udid"] = new DeviceInfoProvider().GetDeviceInfo().udid;
            p["userName"] = userName;
            p["gameRoleId"] = gameRoleId;
            p["productId"] = productId;
            p[PayTypeMember] = payType.ToString();
            p["merchantOrderId"] = merchantOrderId;
            p["merchantNotifyUrl"] = merchantNotifyUrl;
            p["clientType"] = config.ClientTypeName;
            p["gameName"] = config.gameName;
            p["releaseChannel"] = config.ReleaseChannelName;
            p["payment_channel"] = payType.ToString();
            if (extra != null)
                foreach (KeyValuePair<string, string> member in extra)
                    p[member.Key] = member.Value;
            request.Parameters = p;
            request.Start(delegate(ServerResultMsg result) { Deliver(PayEvent, result, null, completion); });
        }

        public void NotifyChannel(PayType payType, string text, string productId, Dictionary<string, object> parameters,
                                  Action<ServerResultMsg> completion)
        {
            parameters[NoticeTextMember] = text;
            parameters["productId"] = productId;
            parameters[PayTypeMember] = payType.ToString();
            switch ((int)payType)
            {
            case 1:
            case 3:
            case 5:
            case 7:
            case 9:
                new PlatformCall().DoAction(PlatformConfig.noticeAddress, NoticeService, parameters,
                                            delegate(ServerResultMsg result) { Json.Deserialize(result.returnObjs); });
                break;
            case 4:
                new PlatformCall().DoAction(PlatformConfig.noticeAddress, NoticeService, new Dictionary<string, object>(), completion);
                break;
            }
        }

        public void SubmitReport(string value1, string value2, string value3, string value4, string value5, string value6,
                                 string value7, string value8, Action<ServerResultMsg> completion)
        {
            new PlatformReport(value1, value2, value3, value4, value5, value6, value7, value8, completion);
        }
    }
}
