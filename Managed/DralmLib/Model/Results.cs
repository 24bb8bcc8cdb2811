using System;
using System.Collections.Generic;
using System.Globalization;

namespace Dralm.Model
{
    // The result of a platform service call.
    public sealed class ServerResultMsg
    {
        public const string DefaultMessage = "no readable answer from the platform";
        // Read when an answer has no "returnCode".
        internal const string MissingCode = "-9";
        internal const string ExtraMember = "returnExtra";

        public string returnMsg;
        public string returnObjs;
        public string extra;
        public int returnCode;

        public ServerResultMsg() {}

        public ServerResultMsg(int code, string message, string objects)
        {
            returnCode = code;
            returnMsg = message;
            returnObjs = objects;
        }

        public static ServerResultMsg FromJson(string text)
        {
            ServerResultMsg result = new ServerResultMsg(-1, DefaultMessage, "");
            try
            {
                Dictionary<string, object> members = Json.Deserialize(text) as Dictionary<string, object>;
                if (members == null)
                    return result;
                result.returnCode = int.Parse(TextOf(members, "returnCode", MissingCode), NumberStyles.Integer, CultureInfo.InvariantCulture);
                result.returnMsg = TextOf(members, "returnMsg", "");
                result.extra = members.ContainsKey(ExtraMember) ? Json.Serialize(members[ExtraMember]) : "";
                result.returnObjs = members.ContainsKey("returnObjs") ? Json.Serialize(members["returnObjs"]) : "";
            }
            catch (Exception)
            {
                // Reading stops here; the fields set so far stay.
            }
            return result;
        }

        // A member's text form; a present null member reads as the JSON null text.
        internal static string TextOf(Dictionary<string, object> members, string name, string absent)
        {
            object value;
            if (!members.TryGetValue(name, out value))
                return absent;
            if (value == null)
                return "null";
            return value is string ? (string)value : Convert.ToString(value, CultureInfo.InvariantCulture);
        }
    }
}

namespace Dralm.Plugin
{
    // The answer of a signed platform client.
    public sealed class CMSPResult
    {
        public string message;
        public string data;
        public string raw;
        public int code = -1;

        public static CMSPResult FromJson(string text)
        {
            CMSPResult result = new CMSPResult {raw = text};
            if (string.IsNullOrEmpty(text))
                return result;
            try
            {
                Dictionary<string, object> members = Json.Deserialize(text) as Dictionary<string, object>;
                if (members == null)
                    return result;
                result.code = int.Parse(Dralm.Model.ServerResultMsg.TextOf(members, "code", Dralm.Model.ServerResultMsg.MissingCode),
                                        NumberStyles.Integer, CultureInfo.InvariantCulture);
                result.message = Dralm.Model.ServerResultMsg.TextOf(members, "message", "");
                result.data = members.ContainsKey("data") ? Json.Serialize(members["data"]) : "";
            }
            catch (Exception)
            {
            }
            return result;
        }
    }
}
