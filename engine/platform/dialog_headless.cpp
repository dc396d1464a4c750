// Headless dialogs: no display. The error box is printed to standard output with
// its line ends as "\n", and the answer comes from a queue (Abort when empty), so
// tests and unattended runs never block.
#include "platform/dialog.h"

#include <cstdio>
#include <utility>

namespace {

DialogBackend* g_Backend = nullptr;

} // namespace

DialogBackend& Dialog_GetBackend() { return g_Backend ? *g_Backend : Dialog_Headless(); }

void Dialog_SetBackend(DialogBackend* backend) { g_Backend = backend; }

void DialogBackend::ShowMessage(const char* text)
{
    std::fprintf(stdout, "%s\n", text ? text : "");
    std::fflush(stdout);
}

void Dialog_ShowMessage(const char* text) { Dialog_GetBackend().ShowMessage(text); }

bool DialogBackend::RunDialog(const DialogRequest& request, DialogAnswer& answer)
{
    static bool warned = false;
    if (!warned) {
        std::fprintf(stderr, "dialog kind %d cannot be shown here\n", int(request.kind));
        warned = true;
    }
    answer = DialogAnswer();
    return false;
}

bool DialogBackend::BeginModeless(const DialogRequest& request)
{
    m_modelessAnswer = DialogAnswer();
    RunDialog(request, m_modelessAnswer);
    m_modelessAnswered = true;
    return true;
}

bool DialogBackend::PollModeless(DialogAnswer& answer)
{
    if (!m_modelessAnswered) return false;
    m_modelessAnswered = false;
    answer = std::move(m_modelessAnswer);
    m_modelessAnswer = DialogAnswer();
    return true;
}

HeadlessDialogBackend& Dialog_Headless()
{
    static HeadlessDialogBackend backend;
    return backend;
}

int HeadlessDialogBackend::RunErrorDialog(ErrorDialogRecord& record)
{
    if (record.text) {
        for (const char* p = record.text; *p; ++p) {
            if (*p != '\r') fputc(*p, stdout);
        }
        fputc('\n', stdout);
        fflush(stdout);
    }
    if (m_count == 0) return kErrorDialogAbort;
    int answer = m_answers[m_head];
    m_head = (m_head + 1) % kMaxQueued;
    --m_count;
    // Ignore is not offered when the box cannot be ignored.
    return (answer == kErrorDialogIgnore && !record.canIgnore) ? kErrorDialogAbort : answer;
}

void HeadlessDialogBackend::QueueAnswer(int answer)
{
    if (m_count == kMaxQueued) return;
    m_answers[(m_head + m_count) % kMaxQueued] = answer;
    ++m_count;
}

static HeadlessDialogBackend::Shown CopyShown(const DialogRequest& request, bool modeless)
{
    auto text = [](const char* t) { return std::string(t ? t : ""); };
    return {request.kind,
            modeless,
            text(request.title),
            text(request.text),
            text(request.defaultText),
            text(request.filter),
            text(request.folder),
            text(request.defaultExtension)};
}

bool HeadlessDialogBackend::RunDialog(const DialogRequest& request, DialogAnswer& answer)
{
    shown.push_back(CopyShown(request, false));
    if (m_dialogAnswers.empty()) {
        answer = DialogAnswer();
    } else {
        answer = std::move(m_dialogAnswers.front());
        m_dialogAnswers.pop_front();
    }
    return true;
}

bool HeadlessDialogBackend::BeginModeless(const DialogRequest& request)
{
    shown.push_back(CopyShown(request, true));
    m_modelessOpen = true;
    return true;
}

bool HeadlessDialogBackend::PollModeless(DialogAnswer& answer)
{
    if (!m_modelessOpen || m_dialogAnswers.empty()) return false;
    answer = std::move(m_dialogAnswers.front());
    m_dialogAnswers.pop_front();
    m_modelessOpen = false;
    return true;
}

void HeadlessDialogBackend::QueueDialogAnswer(DialogAnswer answer) { m_dialogAnswers.push_back(std::move(answer)); }

void HeadlessDialogBackend::ClearDialogs()
{
    m_dialogAnswers.clear();
    shown.clear();
    m_modelessOpen = false;
}

void HeadlessDialogBackend::ClearAnswers()
{
    m_head = 0;
    m_count = 0;
}

#if !defined(KELVRIN_HAVE_SDL2)
DialogBackend* Dialog_Sdl2() { return nullptr; }
#endif
