using System;
using System.Collections.Generic;
using System.IO;
using GameJson;

// The deployment's settings: the servers' addresses, the hosts a server may
// hand out, the CA file and the keys. One JSON object in a file outside the
// data folder, read once at start: the file KORVA_DEPLOYMENT_FILE names,
// else deployment.json in the application's library folder. The values are
// never logged or shown; an error names the file and the setting only.
public sealed class DeploymentSettings
{
    public const string FileVariable = "KORVA_DEPLOYMENT_FILE";
    public const string FileName = "deployment.json";

    public sealed class Error : Exception
    {
        public Error(string message) : base(message) {}
    }

    readonly JsonData m_Root;
    readonly string m_File;

    DeploymentSettings(string file, JsonData root)
    {
        m_File = file;
        m_Root = root;
    }

    public string File { get { return m_File; } }

    // The file the settings come from: the variable's file, else the one in
    // the library folder, which lies beside the documents folder.
    public static string DefaultFile(string variableValue, string documentsFolder)
    {
        if (!string.IsNullOrEmpty(variableValue))
            return variableValue;
        if (string.IsNullOrEmpty(documentsFolder))
            return null;
        string home = Path.GetDirectoryName(documentsFolder.TrimEnd('/'));
        return string.IsNullOrEmpty(home) ? null : Path.Combine(Path.Combine(home, "Library"), FileName);
    }

    public static DeploymentSettings Load()
    {
        return Read(DefaultFile(Environment.GetEnvironmentVariable(FileVariable),
            KorvaEngine.Application.persistentDataPath));
    }

    public static DeploymentSettings Read(string file)
    {
        if (string.IsNullOrEmpty(file))
            throw new Error("the deployment file cannot be found: no " + FileVariable + " and no library folder");
        string text;
        try
        {
            text = System.IO.File.ReadAllText(file);
        }
        catch (Exception e)
        {
            throw new Error("the deployment file " + file + " cannot be read: " + e.GetType().Name);
        }
        JsonData root;
        try
        {
            root = JsonText.Parse(text);
        }
        catch (JsonError)
        {
            // The parser's message quotes the text, which holds keys.
            throw new Error("the deployment file " + file + " is not JSON");
        }
        if (root == null || !root.IsObject())
            throw new Error("the deployment file " + file + " does not hold one JSON object");
        return new DeploymentSettings(file, root);
    }

    // The text of a setting, or null when the file lacks it.
    public string GetText(string name)
    {
        if (!m_Root.HasKey(name))
            return null;
        JsonData value = m_Root.Find(name);
        if (value == null || value.GetKind() == JsonKind.None)
            return null;
        if (!value.IsString())
            throw new Error("the setting " + name + " of " + m_File + " must be a text");
        return value.ToText();
    }

    // A setting the caller cannot do without.
    public string RequireText(string name)
    {
        string text = GetText(name);
        if (string.IsNullOrEmpty(text))
            throw new Error("the deployment file " + m_File + " lacks the setting " + name);
        return text;
    }

    // A list of texts; empty when the file lacks it.
    public List<string> GetTexts(string name)
    {
        List<string> texts = new List<string>();
        if (!m_Root.HasKey(name))
            return texts;
        JsonData value = m_Root.Find(name);
        if (value == null || !value.IsArray())
            throw new Error("the setting " + name + " of " + m_File + " must be a list of texts");
        foreach (JsonData element in value.AsElements())
        {
            if (element == null || !element.IsString())
                throw new Error("the setting " + name + " of " + m_File + " must be a list of texts");
            texts.Add(element.ToText());
        }
        return texts;
    }

    // The hosts a server may hand out; none when the file lists none.
    public HostAllowList AllowedHosts()
    {
        return new HostAllowList(GetTexts(ProtocolNames.Deployment.AllowedHosts));
    }
}
