#pragma once
// A program of ours in a child process, its input and output on pipes:
// the tests wait for its output lines and close its input to end it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Network/NetTypes.h"

class SessionProcess
{
public:
    SessionProcess(const char* program, const std::vector<std::string>& args)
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
            argv.push_back((char*)program);
            for (const std::string& a : args)
                argv.push_back((char*)a.c_str());
            argv.push_back(nullptr);
            execv(program, argv.data());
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
    // Lines()); empty after ten seconds or at the end of the output. While
    // it waits, pump runs every few milliseconds (the test's own peers
    // must keep being serviced).
    std::string WaitFor(const std::string& prefix, const std::function<void()>& pump = nullptr)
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
            if (pump)
                pump();
            pollfd p = {m_Out, POLLIN, 0};
            if (poll(&p, 1, pump ? 1 : 50) > 0)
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
    const std::vector<std::string>& Lines() const { return m_Lines; }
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
