// A server and two clients as separate processes on 127.0.0.1: the clients
// get players 1 and 2 and their view-id batches in order, and the server's
// messages come in the order the players arrive and leave.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Platform/Network/NetTypes.h"

namespace
{
class SessionProcess
{
public:
    explicit SessionProcess(const std::vector<std::string>& args)
    {
        // Close-on-exec, so that a later child does not hold this child's
        // input open.
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        m_Pid = fork();
        if (m_Pid == 0)
        {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            std::vector<char*> argv;
            argv.push_back((char*)KORVA_NETSESSION_EXE);
            for (const std::string& a : args)
                argv.push_back((char*)a.c_str());
            argv.push_back(nullptr);
            execv(KORVA_NETSESSION_EXE, argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_In = in[1];
        m_Out = out[0];
    }
    ~SessionProcess()
    {
        CloseInput();
        if (m_Pid > 0 && !m_Reaped)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
        if (m_Out >= 0)
            close(m_Out);
    }

    // The next line that starts with prefix (earlier lines are kept in
    // Lines()); empty after ten seconds or at the end of the output.
    std::string WaitFor(const std::string& prefix)
    {
        const uint64_t end = NetKit::GetTimeMS() + 10000;
        while (NetKit::GetTimeMS() < end)
        {
            size_t newline;
            while ((newline = m_Buffer.find('\n')) != std::string::npos)
            {
                const std::string line = m_Buffer.substr(0, newline);
                m_Buffer.erase(0, newline + 1);
                m_Lines.push_back(line);
                if (line.compare(0, prefix.size(), prefix) == 0)
                    return line;
            }
            pollfd p = {m_Out, POLLIN, 0};
            if (poll(&p, 1, 50) > 0)
            {
                char chunk[512];
                const ssize_t n = read(m_Out, chunk, sizeof chunk);
                if (n <= 0)
                    return "";
                m_Buffer.append(chunk, (size_t)n);
            }
        }
        return "";
    }
    void CloseInput()
    {
        if (m_In >= 0)
            close(m_In);
        m_In = -1;
    }
    int Wait()
    {
        int status = 0;
        waitpid(m_Pid, &status, 0);
        m_Reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Messages() const
    {
        std::string text;
        for (const std::string& line : m_Lines)
            if (line.compare(0, 4, "MSG ") == 0)
                text += (text.empty() ? "" : " ") + line.substr(4);
        return text;
    }

private:
    pid_t m_Pid = -1;
    int m_In = -1, m_Out = -1;
    bool m_Reaped = false;
    std::string m_Buffer;
    std::vector<std::string> m_Lines;
};
} // namespace

TEST(NetworkSessionProcesses, ServerAndTwoClientsGetPlayersAndBatchesInOrder)
{
    SessionProcess server({"server", "2"});
    const std::string portLine = server.WaitFor("PORT ");
    ASSERT_FALSE(portLine.empty());
    const std::string port = portLine.substr(5);

    SessionProcess first({"client", port});
    EXPECT_EQ("PLAYER 1", first.WaitFor("PLAYER "));
    // The first client's batches are 1 and 2: its first id is 50.
    EXPECT_EQ("VIEWID 50", first.WaitFor("VIEWID "));
    ASSERT_EQ("MSG OnPlayerConnected(1)", server.WaitFor("MSG OnPlayerConnected"));

    SessionProcess second({"client", port});
    EXPECT_EQ("PLAYER 2", second.WaitFor("PLAYER "));
    EXPECT_EQ("VIEWID 150", second.WaitFor("VIEWID "));
    ASSERT_EQ("MSG OnPlayerConnected(2)", server.WaitFor("MSG OnPlayerConnected"));

    first.CloseInput();
    EXPECT_EQ(0, first.Wait());
    ASSERT_EQ("MSG OnPlayerDisconnected(1)", server.WaitFor("MSG OnPlayerDisconnected")) << server.Messages();
    second.CloseInput();
    EXPECT_EQ(0, second.Wait());
    ASSERT_EQ("MSG OnPlayerDisconnected(2)", server.WaitFor("MSG OnPlayerDisconnected"));
    EXPECT_EQ(0, server.Wait());

    EXPECT_EQ("OnServerInitialized(0) OnPlayerConnected(1) OnPlayerConnected(2) OnPlayerDisconnected(1) "
              "OnPlayerDisconnected(2)",
              server.Messages());
    EXPECT_EQ("OnConnectedToServer", first.Messages());
    EXPECT_EQ("OnConnectedToServer", second.Messages());
}
