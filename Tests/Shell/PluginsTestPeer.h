#pragma once

// A local peer for the platform plug-ins' tests: started by its fixture
// script in a fresh state folder with an optional scenario, stopped at the
// end; its deployment file and its record of requests read back.
#include <cstdlib>
#include <string>
#include <vector>

#include "Assets/Plugins/iOS/PlatformJson.h"
#include "Tests/Shell/ShellTestSupport.h"

class PluginsTestPeer
{
public:
    PluginsTestPeer(const char* peer, const std::string& scenarioText)
    {
        const std::string folder = MakeTempFolder("korva-plugins-peer");
        state = folder + "/state";
        std::string scenario;
        if (!scenarioText.empty())
        {
            WriteTextFile(folder + "/scenario.json", scenarioText);
            scenario = " --scenario " + folder + "/scenario.json";
        }
        started = std::system((std::string(KORVA_PYTHON) + " " + std::string(KORVA_SOURCE_DIR) + "/Tools/Peers/peer_ctl.py start " + peer +
                               " --state " + state + " --protocol " + KORVA_PROTOCOL_JSON + " --tls " +
                               KORVA_PEERS_TLS_DIR + scenario + " > " + folder + "/start.log 2>&1")
                                  .c_str()) == 0;
        log = ReadText(folder + "/start.log");
        if (started && !PlatformJson::Parse(ReadText(state + "/deployment.json"), &deployment))
            log += "the peer's deployment file is not JSON";
    }
    ~PluginsTestPeer()
    {
        StopPeer(state);
    }
    PluginsTestPeer(const PluginsTestPeer&) = delete;
    PluginsTestPeer& operator=(const PluginsTestPeer&) = delete;

    // The peer's records in order, those of one service when it is named.
    std::vector<PlatformJson> Requests(const std::string& service = "") const
    {
        std::vector<PlatformJson> out;
        for (PlatformJson& record : ReadJsonLines(state + "/requests.jsonl"))
            if (service.empty() || record.TextOf("service") == service)
                out.push_back(std::move(record));
        return out;
    }
    std::string Setting(const std::string& name) const { return deployment.TextOf(name); }

    std::string state, log;
    PlatformJson deployment;
    bool started = false;
};
