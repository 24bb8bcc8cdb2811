#include "Classes/DeploymentDefaults.h"

#include <cstdlib>
#include <string>

#include "Generated/ProtocolNames.h"
#include "Platform/Foundation/DeploymentFile.h"
#include "Platform/Foundation/SystemLog.h"

void ApplyDeploymentDefaults()
{
    const char* named = std::getenv("KORVA_DEPLOYMENT_FILE");
    if (!named || !*named)
        return;
    FlatJsonObject file;
    std::string error;
    if (!DeploymentFile::Read(named, &file, &error))
        return; // the services that need the file report it themselves
    namespace D = ProtocolNames::Deployment;
    const struct
    {
        const char* member;
        const char* variable;
    } kSettings[] = {{D::CaFile, "KORVA_URL_CA_FILE"}, {D::StoreKeyFile, "KORVA_STORE_KEY_FILE"}};
    for (const auto& setting : kSettings)
    {
        const char* set = std::getenv(setting.variable);
        const std::string value = file.Text(setting.member);
        if ((!set || !*set) && !value.empty())
            setenv(setting.variable, value.c_str(), 1);
    }
}
