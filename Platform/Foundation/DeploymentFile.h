#pragma once

#include <map>
#include <string>
#include <vector>

// A JSON object whose members are texts or lists of texts, as the deployment
// file and the peers' flat answers hold them; members of other kinds are
// kept as absent.
class FlatJsonObject
{
public:
    // False (and nothing kept) when the text is not one JSON object.
    bool Parse(const std::string& text);

    // The text of a member, or "" when it is absent or not a text.
    std::string Text(const std::string& name) const;
    bool Has(const std::string& name) const { return m_Texts.count(name) != 0; }
    // The texts of a list member; empty when absent.
    std::vector<std::string> Texts(const std::string& name) const;

private:
    std::map<std::string, std::string> m_Texts;
    std::map<std::string, std::vector<std::string>> m_Lists;
};

// The deployment's settings as native code reads them: the file the
// environment variable KORVA_DEPLOYMENT_FILE names, else deployment.json in
// the application's library folder. Values are never logged: an error names
// the file and what is wrong with it only.
namespace DeploymentFile
{
// The file the settings come from ("" when neither is known).
std::string DefaultPath();
// False with `error` set when the file cannot be read or is not one JSON
// object.
bool Read(const std::string& path, FlatJsonObject* settings, std::string* error);
} // namespace DeploymentFile

// A JSON string literal of the text (quotes included).
std::string JsonQuote(const std::string& text);
