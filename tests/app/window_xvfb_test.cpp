// The run command on a display: under a private Xvfb server the executable
// opens a window of the game's size, and a window-close event from the X
// server ends the game cleanly. Skipped where Xvfb or Xlib is missing or the
// server does not start.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#if defined(KELVRIN_HAVE_X11)
#include <X11/Xlib.h>
#endif

extern char** environ;

namespace {

#if defined(KELVRIN_HAVE_X11)

pid_t Spawn(const std::vector<std::string>& arguments, char** env, int outFd, int closeFd)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    if (closeFd >= 0) posix_spawn_file_actions_addclose(&actions, closeFd);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Reads from fd until the text holds `until` (or the end of the stream).
bool ReadUntil(int fd, std::string* text, const char* until)
{
    char block[1024];
    while (text->find(until) == std::string::npos) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n <= 0) return false;
        text->append(block, size_t(n));
    }
    return true;
}

// A private X server on the first free display; stopped when it goes.
class Xvfb {
public:
    Xvfb()
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        m_pid = Spawn(
            {"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
            environ, -1, fds[0]);
        close(fds[1]);
        std::string number;
        if (m_pid > 0 && ReadUntil(fds[0], &number, "\n")) m_name = ":" + number.substr(0, number.find('\n'));
        close(fds[0]);
    }
    ~Xvfb()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

// The window's title: its UTF-8 _NET_WM_NAME, as SDL sets it.
std::string TitleOf(Display* display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return title;
}

Window FindWindowNamed(Display* display, Window parent, const char* name)
{
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        if (TitleOf(display, children[i]) == name) found = children[i];
        if (found == 0) found = FindWindowNamed(display, children[i], name);
    }
    if (children != nullptr) XFree(children);
    return found;
}

TEST(MarrowKeepOnXvfb, OpensAWindowOfTheGameSizeAndClosesOnAWindowCloseEvent)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
    const std::string program = std::filesystem::absolute("../app/marrow-keep").string();
    const std::string game = std::filesystem::absolute("../demo/data.win").string();
    ASSERT_TRUE(std::filesystem::exists(game)) << game;
    Xvfb server;
    if (server.Name().empty()) GTEST_SKIP() << "Xvfb did not start";
    Display* display = XOpenDisplay(server.Name().c_str());
    if (display == nullptr) GTEST_SKIP() << "cannot open display " << server.Name();

    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "SDL_VIDEODRIVER=", 16) != 0 &&
            std::strncmp(*e, "LSAN_OPTIONS=", 13) != 0)
            envText.push_back(*e);
    envText.push_back("DISPLAY=" + server.Name());
    // In sanitizer builds: the system-bus library that SDL opens keeps a block to the end.
    const std::filesystem::path suppressions = std::filesystem::temp_directory_path() / "kelvrin-lsan-dbus.txt";
    if (FILE* file = std::fopen(suppressions.c_str(), "w")) {
        std::fputs("leak:libdbus-1.so\n", file);
        std::fclose(file);
    }
    envText.push_back("LSAN_OPTIONS=suppressions=" + suppressions.string());
    std::vector<char*> env;
    for (std::string& e : envText) env.push_back(e.data());
    env.push_back(nullptr);

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = Spawn({program, "-game", game, "-normalprocesspriority"}, env.data(), out[1], out[0]);
    close(out[1]);
    ASSERT_GT(pid, 0);
    std::string text;
    const bool running = ReadUntil(out[0], &text, "Entering main loop.");
    Window window = running ? FindWindowNamed(display, DefaultRootWindow(display), "Marrow Keep") : 0;
    if (window != 0) {
        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
        EXPECT_EQ(attributes.width, 640);
        EXPECT_EQ(attributes.height, 360);

        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = window;
        close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        close.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &close);
        XFlush(display);
    } else {
        ADD_FAILURE() << "no window named Marrow Keep; output:\n" << text;
        kill(pid, SIGTERM);
    }
    ReadUntil(out[0], &text, "\x01"); // to the end of the output
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    XCloseDisplay(display);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_NE(text.find("###game_end###254\n"), std::string::npos) << text;
}

#else

TEST(MarrowKeepOnXvfb, OpensAWindowOfTheGameSizeAndClosesOnAWindowCloseEvent) { GTEST_SKIP() << "built without Xlib"; }

#endif

} // namespace
