// The desktop dialog provider: script dialogs run in zenity when it is on the PATH,
// started from an argument vector with posix_spawnp (never a shell), so no text a
// script gives can change the command. Without zenity, message and question fall back
// to the SDL2 boxes when built with SDL2; other kinds warn once and cancel.
// A modeless dialog is a running zenity child polled without blocking; one at a time.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dialog.h"

extern char** environ;

namespace {

bool ZenityOnPath()
{
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string folders(path);
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string candidate = folders.substr(start, end - start);
        if (!candidate.empty()) {
            candidate += "/zenity";
            if (access(candidate.c_str(), X_OK) == 0) return true;
        }
        start = end + 1;
    }
    return false;
}

// "description|pattern|..." as zenity's "description | pattern pattern" filters.
void AddFileFilters(std::deque<std::string>& args, const char* filter)
{
    if (filter == nullptr || *filter == '\0') return;
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = filter;; ++p) {
        if (*p == '|' || *p == '\0') {
            parts.push_back(part);
            part.clear();
            if (*p == '\0') break;
        } else {
            part += *p == ';' ? ' ' : *p;
        }
    }
    for (size_t i = 0; i + 1 < parts.size(); i += 2) args.push_back("--file-filter=" + parts[i] + " | " + parts[i + 1]);
}

// A running zenity: its pid and the read end of its standard output.
struct Child {
    pid_t pid = -1;
    int output = -1;
    std::string text;
};

bool Spawn(const DialogRequest& request, Child& child)
{
    std::deque<std::string> args = Dialog_ZenityArguments(request);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, "zenity", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (failed != 0) {
        close(pipeEnds[0]);
        return false;
    }
    child.pid = pid;
    child.output = pipeEnds[0];
    child.text.clear();
    return true;
}

void Drain(Child& child, bool block)
{
    if (child.output < 0) return;
    if (!block) fcntl(child.output, F_SETFL, fcntl(child.output, F_GETFL) | O_NONBLOCK);
    char chunk[512];
    for (;;) {
        const ssize_t got = read(child.output, chunk, sizeof chunk);
        if (got > 0) {
            child.text.append(chunk, size_t(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
}

// The child's answer once it has ended: exit 0 accepts, 1 (Cancel, No, Escape) does not.
void Finish(Child& child, int status, const DialogRequest& request, DialogAnswer& answer)
{
    Drain(child, true);
    close(child.output);
    child.output = -1;
    child.pid = -1;
    answer = DialogAnswer();
    answer.accepted = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::string& text = child.text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (answer.accepted && request.kind == DialogKind::Login) {
        const size_t split = text.find('\n');
        answer.text = text.substr(0, split);
        if (split != std::string::npos) answer.password = text.substr(split + 1);
    } else if (answer.accepted) {
        answer.text = text;
    }
    if (!text.empty()) explicit_bzero(text.data(), text.size());
    text.clear();
}

class DesktopDialogBackend final : public DialogBackend {
public:
    // The error box keeps the backend it had before script dialogs came to the desktop.
    int RunErrorDialog(ErrorDialogRecord& record) override { return Dialog_Headless().RunErrorDialog(record); }

    void ShowMessage(const char* text) override
    {
        DialogRequest request;
        request.text = text;
        DialogAnswer answer;
        RunDialog(request, answer);
    }

    bool RunDialog(const DialogRequest& request, DialogAnswer& answer) override
    {
        if (!ZenityOnPath()) return Fallback().RunDialog(request, answer);
        Child child;
        if (!Spawn(request, child)) return Fallback().RunDialog(request, answer);
        Drain(child, true);
        int status = 0;
        while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {}
        Finish(child, status, request, answer);
        return true;
    }

    bool BeginModeless(const DialogRequest& request) override
    {
        if (!ZenityOnPath() || m_child.pid >= 0) return DialogBackend::BeginModeless(request);
        m_request = request;
        return Spawn(request, m_child) || DialogBackend::BeginModeless(request);
    }

    bool PollModeless(DialogAnswer& answer) override
    {
        if (m_child.pid < 0) return DialogBackend::PollModeless(answer);
        Drain(m_child, false);
        int status = 0;
        if (waitpid(m_child.pid, &status, WNOHANG) != m_child.pid) return false;
        Finish(m_child, status, m_request, answer);
        return true;
    }

private:
    static DialogBackend& Fallback()
    {
        DialogBackend* sdl = Dialog_Sdl2();
        return sdl ? *sdl : Dialog_Headless();
    }

    Child m_child;
    DialogRequest m_request; // texts borrowed from the open request's record
};

} // namespace

std::deque<std::string> Dialog_ZenityArguments(const DialogRequest& request)
{
    auto text = [](const char* t) { return std::string(t ? t : ""); };
    std::deque<std::string> args{"zenity"};
    switch (request.kind) {
    case DialogKind::Message: args.insert(args.end(), {"--info", "--no-markup", "--text=" + text(request.text)}); break;
    case DialogKind::Question:
        args.insert(args.end(), {"--question", "--no-markup", "--ok-label=Yes", "--cancel-label=No",
                                 "--text=" + text(request.text)});
        break;
    case DialogKind::Input:
        args.insert(args.end(),
                    {"--entry", "--text=" + text(request.text), "--entry-text=" + text(request.defaultText)});
        break;
    case DialogKind::Login:
        // One answer line each; the user name cannot hold a line feed.
        args.insert(args.end(),
                    {"--forms", "--text=", "--add-entry=Username", "--add-password=Password", "--separator=\n"});
        break;
    case DialogKind::OpenFile:
    case DialogKind::SaveFile: {
        args.push_back("--file-selection");
        if (request.kind == DialogKind::SaveFile) args.insert(args.end(), {"--save", "--confirm-overwrite"});
        std::string start = text(request.folder);
        if (!start.empty() && start.back() != '/') start += '/';
        start += text(request.defaultText);
        if (!start.empty()) args.push_back("--filename=" + start);
        AddFileFilters(args, request.filter);
        break;
    }
    }
    if (request.title != nullptr) args.push_back("--title=" + text(request.title));
    return args;
}

DialogBackend& Dialog_Desktop()
{
    static DesktopDialogBackend backend;
    return backend;
}
