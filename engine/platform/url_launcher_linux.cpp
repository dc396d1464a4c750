// The system URL launcher: posix_spawnp of "xdg-open" with the URL as argv[1].
// The child is reaped by a detached waiter thread, so it never lingers as a
// zombie and the caller never waits for the desktop.
#include "platform/url_launcher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace {

class XdgOpenLauncher final : public UrlLauncher {
public:
    bool Open(const std::string& url, const std::string& workingFolder, std::string& error) override
    {
        char program[] = "xdg-open";
        std::string argument = url;
        char* argv[] = {program, argument.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
        pid_t child = 0;
        const int rc = posix_spawnp(&child, program, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            error = std::strerror(rc);
            return false;
        }
        std::thread([child] {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
        return true;
    }
};

XdgOpenLauncher s_system;
UrlLauncher* s_launcher = &s_system;

} // namespace

UrlLauncher& Url_GetLauncher() { return *s_launcher; }

void Url_SetLauncher(UrlLauncher* launcher) { s_launcher = launcher ? launcher : &s_system; }
