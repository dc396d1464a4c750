// Hands a URL to the desktop's default handler. The system launcher runs
// "xdg-open" with the URL as its one argument (an argument vector, never a
// shell), in the working folder given, and does not wait for it. Tests install a recording launcher, so no
// test ever starts a browser.
#pragma once

#include <string>

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // Whether the handler could be started in the working folder (empty: this
    // process's); on failure `error` says why.
    virtual bool Open(const std::string& url, const std::string& workingFolder, std::string& error) = 0;
};

// The launcher in use: the system one unless a test installed another.
UrlLauncher& Url_GetLauncher();
// Installs a launcher; null restores the system one.
void Url_SetLauncher(UrlLauncher* launcher);
