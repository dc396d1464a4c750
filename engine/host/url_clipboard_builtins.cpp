// URL, clipboard and window-handle builtins. The clipboard and the focus go
// through the window backend in use (SDL2 on a desktop, in-process headless).
#include "host/url_clipboard_builtins.h"

#include <cstring>
#include <strings.h>

#include "data/file_paths.h"
#include "data/sandbox.h"
#include "host/command_line.h"
#include "platform/console.h"
#include "platform/url_launcher.h"
#include "platform/window.h"
#include "render/display.h"
#include "render/gpu_device.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"

namespace {

constexpr size_t kFileUrlLimit = 1024;

bool StartsWithNoCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// Quotes and control characters never reach the handler: its helper scripts
// and the programs behind them re-parse the text.
bool HasUnsafeCharacter(const char* url)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(url); *p; ++p)
        if (*p < 0x20 || *p == 0x7F || *p == '"' || *p == '\'' || *p == '`') return true;
    return false;
}

bool HasAllowedScheme(const char* url)
{
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://") || StartsWithNoCase(url, "mailto:") ||
           StartsWithNoCase(url, "file:/");
}

void PutPointer(RValue& result, void* pointer)
{
    RValue_Free(&result);
    result.ptr = pointer;
    result.flags = 0;
    result.kind = VALUE_PTR;
}

// A name without a scheme: the save-area copy first, then the one beside the game data.
// Answers the URL to open, or an empty text when the name exists nowhere.
std::string FileUrl(const char* name)
{
    char path[kFileUrlLimit];
    path[0] = '\0';
    if (LoadSave_SaveFileExists(name)) {
        if (LoadSave_ResolveWritePath(path, sizeof path, name) != 0) path[0] = '\0';
    } else if (LoadSave_FileExists(name)) {
        if (LoadSave_ResolveReadPath(path, sizeof path, name) != 0) path[0] = '\0';
    } else {
        return {};
    }
    if (path[0] == '\0') return "file:/";
    // Resolved paths are absolute: "file:" and the path is "file:/" and the path below the root.
    std::string url = std::string("file:") + path;
    if (url.size() >= kFileUrlLimit) url.resize(kFileUrlLimit - 1);
    return url;
}

void UrlOpen(RValue& result, int32_t argc, RValue* args, const char* builtin)
{
    if (g_RunnerOptions.wallpaper) Code_RaiseError("Error :: %s invalid in a Live Wallpaper\n", builtin);
    Result_SetNumber(result, 0);
    if (argc != 1) {
        Code_RaiseError("Illegal argument count");
        return;
    }
    if (args[0].Kind() != VALUE_STRING) {
        Code_RaiseError("Illegal argument type");
        return;
    }
    const char* text = RValue_StringText(&args[0]);
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr || colon == text + 1) {
        const std::string url = FileUrl(text);
        if (url.empty()) {
            Code_RaiseError("Protocol missing from URL. Should start with http, https, mailto etc or reference a "
                            "saved or included file.");
            return;
        }
        // A name that resolved to nothing goes on as it is, and OpenURL refuses it.
        Result_SetNumber(result, OpenURL(url != "file:/" ? url.c_str() : text));
        return;
    }
    if (StartsWithNoCase(text, "file:/") || !HasAllowedScheme(text)) {
        Code_RaiseError("Requested URI protocol is not supported.");
        return;
    }
    Result_SetNumber(result, OpenURL(text));
}

void F_UrlOpen(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    UrlOpen(result, argc, args, "url_open");
}

// target and options are ignored: the handler decides where a page opens.
void F_UrlOpenExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    UrlOpen(result, argc > 0 ? 1 : argc, args, "url_open_ext");
}

void F_UrlOpenFull(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    UrlOpen(result, argc > 0 ? 1 : argc, args, "url_open_full");
}

void F_UrlGetDomain(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetStringCopy(&result, "localhost");
}

} // namespace

std::string Url_Normalise(const char* url)
{
    std::string s = url;
    for (char& c : s)
        if (c == '\\') c = '/';
    size_t i = 0;
    while (i + 1 < s.size()) {
        if (s[i] == '/' && s[i + 1] == '/') {
            if (i == 0 || s[i - 1] != ':') {
                s.erase(i, 1);
                continue;
            }
        }
        ++i;
    }
    return s;
}

int32_t OpenURL(const char* url)
{
    if (HasUnsafeCharacter(url)) {
        g_MainConsole->Output("OpenURL: refused a URL holding quotes or control characters.\n");
        return 1;
    }
    const std::string normalised = Url_Normalise(url);
    if (!HasAllowedScheme(normalised.c_str())) {
        g_MainConsole->Output("OpenURL: refused a URL that is not http, https, mailto or a file.\n");
        return 1;
    }
    std::string error;
    // The handler starts where this process stands, as a shell would start it.
    if (!Url_GetLauncher().Open(normalised, Runner_GetCurrentDirectory(), error)) {
        g_MainConsole->Output("OpenURL: xdg-open failed (%s)\n", error.c_str());
        return 1;
    }
    return 0;
}

void Url_AddFunctions()
{
    Function_Add("url_open", F_UrlOpen, 1, false);
    Function_Add("url_open_ext", F_UrlOpenExt, 2, false);
    Function_Add("url_open_full", F_UrlOpenFull, 3, false);
    Function_Add("url_get_domain", F_UrlGetDomain, 1, false);
}

void F_WindowHasFocus(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    WindowBackend& window = Window_Backend();
    Result_SetNumber(result, window.Handle() != nullptr && window.IsForeground() ? 1 : 0);
}

void F_WindowHandle(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { PutPointer(result, Window_Main()); }

void F_WindowDevice(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { PutPointer(result, GR_D3D_Device()); }

void F_ClipboardHasText(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, Window_Backend().ClipboardHasText() ? 1 : 0);
}

void F_ClipboardGetText(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetStringCopy(&result, Window_Backend().ClipboardText().c_str());
}

void F_ClipboardSetText(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    Window_Backend().SetClipboardText(Arg_GetString(args, 0));
}
