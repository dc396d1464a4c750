#include "platform/profiler.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/console.h"

namespace Profiler {
namespace {

struct StackEntry {
    uint32_t kind;
    uint32_t id;
    int64_t node;
    uint64_t start; // profiler time: clock minus excluded
};

struct State {
    uint64_t excluded = 0;
    std::vector<StackEntry> stack;
    std::vector<Node> nodes;
    bool initialised = false;
    bool enabled = false;
    bool paused = false;
    bool frameOpen = false;
    bool collectRecords = false;
    bool dumpToFile = false;
    std::string dumpPath;
    uint64_t lastDumpTime = 0;
    std::vector<std::string> scriptNames;
    bool scriptNamesBuilt = false;
    int32_t dumpInterval = 0;
    int32_t frameCount = 0;
    uint32_t builtinCount = 0;
    uint32_t codeCount = 0;
    uint64_t lastFrameStart = 0;
    uint64_t totalFrameTime = 0;
    uint64_t betweenFrames = 0;
    uint64_t rootStart = 0;
    uint64_t totalStepTime = 0;
    uint64_t lastStepTime = 0;
    int32_t currentNode = 0;
    std::vector<int32_t> records;
};

State s_state;
uint64_t s_previousExcluded = 0;
Sources s_sources;

uint64_t Clock() { return uint64_t(Timing_Time()); }

// Takes the time between construction and destruction out of every measure.
class ExcludedScope {
public:
    ExcludedScope() : m_t0(Clock()) {}
    ~ExcludedScope() { s_state.excluded += Clock() - m_t0; }
    uint64_t t0() const { return m_t0; }
    ExcludedScope(const ExcludedScope&) = delete;
    ExcludedScope& operator=(const ExcludedScope&) = delete;

private:
    uint64_t m_t0;
};

uint32_t MakeKey(uint32_t kind, uint32_t id) { return (kind << 28) + (id & 0x0FFFFFFFu); }

void ResetTree()
{
    State& p = s_state;
    p.stack.clear();
    p.nodes.clear();
    p.nodes.reserve(128);
    p.nodes.push_back({0, 0, 0, -1, -1, 0});
    p.currentNode = 0;
}

int32_t FindOrAddNode(uint32_t kind, uint32_t id)
{
    State& p = s_state;
    const uint32_t key = MakeKey(kind, id);
    int32_t last = -1;
    for (int32_t child = p.nodes[size_t(p.currentNode)].firstChild; child >= 0;
         child = p.nodes[size_t(child)].nextSibling) {
        if (p.nodes[size_t(child)].key == key) return child;
        last = child;
    }
    // The table doubles when its count reaches capacity - 1.
    if (p.nodes.size() + 1 >= p.nodes.capacity()) p.nodes.reserve(p.nodes.capacity() * 2);
    const int32_t index = int32_t(p.nodes.size());
    p.nodes.push_back({key, 0, 0, -1, -1, 0});
    if (last < 0)
        p.nodes[size_t(p.currentNode)].firstChild = index;
    else
        p.nodes[size_t(last)].nextSibling = index;
    return index;
}

void PushEntry(uint32_t kind, uint32_t id, uint64_t t0)
{
    State& p = s_state;
    const int32_t node = FindOrAddNode(kind, id);
    p.currentNode = node;
    if (p.stack.size() == p.stack.capacity()) p.stack.reserve(p.stack.capacity() + 10);
    p.stack.push_back({kind, id, node, t0 - p.excluded});
}

void PopEntry(uint64_t t0)
{
    State& p = s_state;
    if (p.stack.empty()) return;
    const StackEntry top = p.stack.back();
    p.stack.pop_back();
    Node& node = p.nodes[size_t(top.node)];
    node.calls += 1;
    const uint32_t d = uint32_t(t0 - p.excluded - top.start);
    node.time += d;
    node.frameTime += int32_t(d);
    p.currentNode = p.stack.empty() ? 0 : int32_t(p.stack.back().node);
}

const char* const kMarkerNames[] = {"HandleCollision",
                                    "Collision_Instance",
                                    "Compute_BoundingBox",
                                    "PreciseCollision",
                                    "HandleStep",
                                    "HandleInstanceMovement",
                                    "PhysicsWorldUpdate",
                                    "UpdateActiveLists",
                                    "HandleAlarm",
                                    "HandleMouse",
                                    "HandleOther",
                                    "ParticleSystem_UpdateAll",
                                    "DrawRoom",
                                    "DrawTheRoom",
                                    "GraphicsFlush",
                                    "SpriteDraw",
                                    "SpriteDrawSimple",
                                    "SoundTick",
                                    "ProcessMessages",
                                    "Mainloop_Process",
                                    "RoomSpeedSync",
                                    "DoAStep",
                                    "RoundTrip",
                                    "ProfileCode",
                                    "TickDebugger",
                                    "Start_Frame",
                                    "End_Frame"};

const char* const kPlatformNames[] = {
    "Win32", "MacOSX", "PSP",    "iOS",  "Android", "Symbian", "Linux", "WindowsPhone", "Tizen",      "Windows8Native",
    "WiiU",  "3DS",    "PSVita", "BB10", "PS4",     "XboxOne", "PS3",   "Xbox360",      "Windows UWP"};

void AppendU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void AppendF32(std::vector<uint8_t>& out, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    AppendU32(out, v);
}

// Writes one report line, cut to 1,021 characters.
void WriteLine(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteLine(std::string& out, const char* format, ...)
{
    char line[1022];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
    out += '\n';
}

// The report goes to a temporary name beside the file, synced, then renamed over it.
bool WriteWhole(const std::string& path, const std::string& text)
{
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    const bool ok = done == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace

bool g_thisFrame = false;

void SetSources(const Sources& sources) { s_sources = sources; }

void Init(const char* dumpFile, int32_t interval)
{
    State& p = s_state;
    p = State{};
    p.initialised = true;
    p.dumpToFile = dumpFile != nullptr;
    p.dumpInterval = interval;
    p.builtinCount = s_sources.builtinCount ? uint32_t(s_sources.builtinCount()) : 0;
    p.codeCount = s_sources.codeCount ? uint32_t(s_sources.codeCount()) : 0;
    p.stack.reserve(10);
    ResetTree();
    g_thisFrame = false;
    if (dumpFile != nullptr) {
        p.enabled = true;
        std::string path = dumpFile;
        std::string resolved;
        if (path.find('/') == std::string::npos && s_sources.resolveWritePath &&
            s_sources.resolveWritePath(dumpFile, &resolved))
            path = resolved;
        p.dumpPath = path;
    }
}

void SetActive(bool active)
{
    s_state.enabled = active;
    if (!active) g_thisFrame = false;
}

void SetPaused(bool paused)
{
    s_state.paused = paused;
    if (paused) g_thisFrame = false;
}

bool StartFrame()
{
    State& p = s_state;
    if (!p.initialised || !p.enabled || p.paused) {
        g_thisFrame = false;
        p.lastFrameStart = 0;
        return false;
    }
    g_thisFrame = true;
    p.frameOpen = true;
    s_previousExcluded = p.excluded;
    p.excluded = 0;
    p.stack.clear();
    p.currentNode = 0;
    const uint64_t t = Clock();
    if (p.lastFrameStart != 0) p.betweenFrames += t - p.lastFrameStart;
    p.lastFrameStart = t;
    return true;
}

bool ProfilingThisFrame() { return g_thisFrame; }

int64_t Overhead() { return int64_t(s_previousExcluded); }

void Push(int32_t kind, int32_t id)
{
    if (!g_thisFrame) return;
    ExcludedScope scope;
    PushEntry(uint32_t(kind), uint32_t(id), scope.t0());
}

void Pop()
{
    if (!g_thisFrame) return;
    ExcludedScope scope;
    PopEntry(scope.t0());
}

void BeginFrame()
{
    if (!g_thisFrame) return;
    State& p = s_state;
    ExcludedScope scope;
    p.rootStart = scope.t0() - p.excluded;
    p.lastStepTime = 0;
    PushEntry(kKindMarker, kMarkerDoAStep, scope.t0());
}

void PopFrame()
{
    if (!g_thisFrame) return;
    State& p = s_state;
    ExcludedScope scope;
    PopEntry(scope.t0());
    const uint64_t e = scope.t0() - p.excluded - p.rootStart;
    p.totalStepTime += e;
    p.lastStepTime = e;
}

void EndFrame()
{
    State& p = s_state;
    p.frameOpen = false;
    if (!g_thisFrame) return;
    ExcludedScope scope;
    p.frameCount += 1;
    const uint64_t t = scope.t0();
    const uint64_t frameTime = t - p.excluded - p.lastFrameStart;
    p.totalFrameTime += frameTime;
    if (p.collectRecords) {
        p.records.reserve(p.records.size() + 3 + 3 * p.nodes.size());
        p.records.push_back(int32_t(frameTime));
        p.records.push_back(int32_t(p.lastStepTime));
        p.records.push_back(int32_t(p.nodes.size()));
        if (p.nodes.size() > 1) {
            for (Node& n : p.nodes) {
                p.records.push_back(int32_t((n.key >> 28) * 100000 + (n.key & 0x0FFFFFFFu)));
                p.records.push_back(n.frameTime);
                n.frameTime = 0;
                p.records.push_back(n.nextSibling * 65536 + (n.firstChild & 0xFFFF));
            }
        }
    }
    if (p.dumpToFile && p.dumpInterval > 0) {
        if (p.lastDumpTime == 0) {
            p.lastDumpTime = t;
        } else if (t - p.lastDumpTime > uint64_t(p.dumpInterval) * 1000000u) {
            DumpToFile();
            p.lastDumpTime = t;
        }
    }
}

void WriteProfileData(std::vector<uint8_t>& reply)
{
    State& p = s_state;
    if (p.frameOpen || p.frameCount == 0) {
        AppendU32(reply, 0);
        return;
    }
    AppendU32(reply, uint32_t(p.frameCount));
    AppendF32(reply, float(double(p.totalFrameTime) / 1000.0));
    AppendF32(reply, float(double(p.totalStepTime) / 1000.0));
    AppendF32(reply, float(double(p.betweenFrames) / 1000.0));
    AppendU32(reply, uint32_t(p.nodes.size()));
    if (p.nodes.size() > 1) {
        for (const Node& n : p.nodes) {
            AppendU32(reply, (n.key >> 28) * 100000 + (n.key & 0x0FFFFFFFu));
            AppendU32(reply, uint32_t(n.calls));
            AppendU32(reply, uint32_t(n.time));
            AppendU32(reply, uint32_t(n.firstChild));
            AppendU32(reply, uint32_t(n.nextSibling));
        }
    }
    if (p.collectRecords) {
        AppendU32(reply, 1);
        for (int32_t r : p.records) AppendU32(reply, uint32_t(r));
        p.records.clear();
    } else {
        AppendU32(reply, 0);
    }
    p.frameCount = 0;
    p.totalFrameTime = p.totalStepTime = p.betweenFrames = 0;
    ResetTree();
}

std::string NodeName(uint32_t key)
{
    const State& p = s_state;
    const uint32_t kind = key >> 28;
    const uint32_t id = key & 0x0FFFFFFFu;
    const char* name = nullptr;
    if (kind == uint32_t(kKindMarker)) {
        if (id < std::size(kMarkerNames)) return std::string("[") + kMarkerNames[id] + "]";
    } else if (kind == uint32_t(kKindCode)) {
        if (id < p.codeCount && id < p.scriptNames.size() && !p.scriptNames[id].empty()) return p.scriptNames[id];
    } else if (kind == uint32_t(kKindBuiltin)) {
        if (id < p.builtinCount && s_sources.builtinName) name = s_sources.builtinName(int32_t(id));
    }
    return name != nullptr ? name : "<?>";
}

void DumpToFile()
{
    State& p = s_state;
    g_OutputConsole->Output("Dumping profile data to %s\n", p.dumpPath.c_str());
    if (!p.scriptNamesBuilt) {
        if (s_sources.codeNames) p.scriptNames = s_sources.codeNames();
        p.scriptNamesBuilt = true;
    }
    struct Entry {
        uint32_t key;
        uint64_t calls;
        uint64_t time;
    };
    std::vector<Entry> merged;
    for (size_t i = 1; i < p.nodes.size(); ++i) {
        const Node& n = p.nodes[i];
        auto same = std::find_if(merged.begin(), merged.end(), [&](const Entry& e) { return e.key == n.key; });
        if (same != merged.end()) {
            same->calls += n.calls;
            same->time += n.time;
        } else {
            merged.push_back({n.key, n.calls, n.time});
        }
    }
    std::stable_sort(merged.begin(), merged.end(), [](const Entry& a, const Entry& b) { return a.time > b.time; });

    const int32_t os = s_sources.osType ? s_sources.osType() : 6;
    const char* platform = os >= 0 && os < int32_t(std::size(kPlatformNames)) ? kPlatformNames[os] : "?";
    const std::string game = s_sources.gameDataPath ? s_sources.gameDataPath() : std::string();
    // Averages over no frames or no calls read 0 rather than not-a-number.
    const double frames = p.frameCount > 0 ? double(p.frameCount) : 1.0;
    std::string text;
    WriteLine(text, "%s (%s)\n", game.c_str(), platform);
    WriteLine(text, "%-30s %d", "Frame Count:", p.frameCount);
    WriteLine(text, "%-30s %d", "Frame total ms:", int32_t(p.totalFrameTime / 1000));
    WriteLine(text, "%-30s %.2f", "Average frame time(ms):", double(p.totalFrameTime) / 1000.0 / frames);
    WriteLine(text, "%-30s %.2f", "Average step time(ms):", double(p.totalStepTime) / 1000.0 / frames);
    WriteLine(text, "%s", "");
    WriteLine(text, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    for (const Entry& e : merged) {
        const double calls = e.calls > 0 ? double(e.calls) : 1.0;
        WriteLine(text, "%-50s %-12.3f %-12.3f %.3f", NodeName(e.key).c_str(), double(e.time) / frames * 0.001,
                  double(e.time) / calls * 0.001, double(e.calls) / frames);
    }
    if (!WriteWhole(p.dumpPath, text)) g_OutputConsole->Output("...FAILED to open file\n");
}

void DumpIfRequested()
{
    const State& p = s_state;
    if (p.initialised && p.dumpToFile && !p.dumpPath.empty()) DumpToFile();
}

void Shutdown()
{
    State& p = s_state;
    if (!p.initialised) return;
    p = State{};
    g_thisFrame = false;
}

const std::vector<Node>& Nodes() { return s_state.nodes; }
size_t StackDepth() { return s_state.stack.size(); }
const std::string& DumpPath() { return s_state.dumpPath; }

} // namespace Profiler
