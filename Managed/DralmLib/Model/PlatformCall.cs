using System;
using System.Collections.Generic;
using Dralm.Model;

namespace Dralm
{
    // Sends one platform service call: a POST of {"callPara":…,"serviceName":…}
    // to the service address. The answer, or the failure result when the
    // request failed, reaches the completion on the transport's thread.
    public class PlatformCall
    {
        public const string NoParameters = "a platform call needs a parameter dictionary";
        const string LogPrefix = "DralmLib: platform call to ";
        const string LogSent = "DralmLib: platform call sent";

        public readonly string bodyFormat = "{{\"callPara\":{1},\"serviceName\":{0}}}";
        public ServerResultMsg lastResult;

        public virtual ServerResultMsg ParseAnswer(string text)
        {
            lastResult = ServerResultMsg.FromJson(text);
            return lastResult;
        }

        public virtual string BuildBody(IDictionary<string, object> parameters, string serviceName)
        {
            if (parameters == null)
                throw new Exception(NoParameters);
            try
            {
                return string.Format(bodyFormat, Json.Serialize(serviceName), Json.Serialize(parameters));
            }
            catch (Exception)
            {
                return "";
            }
        }

        public void DoAction(string address, string serviceName, IDictionary<string, object> parameters,
                             Action<ServerResultMsg> completion)
        {
            string body = BuildBody(parameters, serviceName);
            // The body may carry account data: only the address is logged.
            PlatformLog.Text(LogPrefix + address);
            PlatformLog.Text(LogSent);
            HttpUtil.Post(address, body, delegate(string answer) {
                ServerResultMsg result = ParseAnswer(answer);
                if (completion != null)
                    completion(result);
            });
        }

        // A dictionary that is only ever added to enumerates in insertion
        // order, so the body keeps the order in which members were added.
        internal static IDictionary<string, object> NewParameters() { return new Dictionary<string, object>(); }
    }

    // A payment report: making one sends it.
    public sealed class PlatformReport
    {
        public const string ServiceName = "payReport";
        static readonly string[] s_ReportMembers = {"orderId", "amount", "currency", "reportTime"};

        public PlatformReport(string value1, string value2, string value3, string value4, string value5, string value6,
                              string value7, string value8, Action<ServerResultMsg> completion)
        {
            PlatformConfig config = PlatformManager.Instance.GetConfig();
            IDictionary<string, object> p = PlatformCall.NewParameters();
            p["udid"] = new DeviceInfoProvider().GetDeviceInfo().udid;
            p["userName"] = value2;
            p["productId"] = value4;
            p["gameRoleId"] = value3;
            p["clientType"] = config.ClientTypeName;
            p["gameName"] = config.gameName;
            p["releaseChannel"] = config.ReleaseChannelName;
            p["locale"] = config.LocaleName;
            p["payment_channel"] = value1;
            p[PayService.PayTypeMember] = value1;
            string[] values = {value5, value6, value7, value8};
            for (int i = 0; i < 4; ++i)
                p[s_ReportMembers[i]] = values[i];
            new PlatformCall().DoAction(PlatformConfig.serviceAddress, ServiceName, p, completion);
        }
    }

    // Asks the platform for its channel list and keeps the last one.
    public class ChannelListService
    {
        public const string ServiceName = "getChannelList";

        readonly ChannelListListener listener;
        readonly PlatformConfig config;
        public ChannelListRecord channelList;

        public ChannelListService(PlatformConfig configuration, ChannelListListener channelListener)
        {
            config = configuration;
            listener = channelListener;
        }

        public virtual void QueryChannelList(object state, Action<ServerResultMsg> completion)
        {
            IDictionary<string, object> p = PlatformCall.NewParameters();
            p["gameName"] = config.gameName;
            p["locale"] = config.LocaleName;
            p["udid"] = new DeviceInfoProvider().GetDeviceInfo().udid;
            new PlatformCall().DoAction(PlatformConfig.serviceAddress, ServiceName, p,
                                        delegate(ServerResultMsg result) { OnChannelListResult(ServiceName, result, state, completion); });
        }

        public void OnChannelListResult(string serviceName, ServerResultMsg result, object state, Action<ServerResultMsg> completion)
        {
            if (string.Equals(serviceName, ServiceName, StringComparison.Ordinal))
            {
                ParseChannelList(result);
                if (completion != null)
                    completion(result);
                else if (listener != null)
                    listener.OnChannelListReceived(result, state);
                return;
            }
            if (completion != null)
                completion(result);
        }

        void ParseChannelList(ServerResultMsg result)
        {
            if (result.returnObjs == "null")
                return;
            try
            {
                channelList = ChannelListRecord.FromDictionary(Json.Deserialize(result.returnObjs) as Dictionary<string, object>);
                if (channelList == null)
                    return;
                List<object> items = Json.Deserialize(channelList.entriesText) as List<object>;
                channelList.entries = new List<ChannelListEntry>();
                if (items == null)
                    return;
                foreach (object item in items)
                    channelList.entries.Add(ChannelListEntry.FromDictionary(item as Dictionary<string, object>));
            }
            catch (Exception)
            {
            }
        }
    }
}
