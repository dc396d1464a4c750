// Headless dialogs: no display. The error box is printed to standard output with
// its line ends as "\n", and the answer comes from a queue (Abort when empty), so
// tests and unattended runs never block.
#include "platform/dialog.h"

#include <cstdio>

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

void HeadlessDialogBackend::ClearAnswers()
{
    m_head = 0;
    m_count = 0;
}

#if !defined(KELVRIN_HAVE_SDL2)
DialogBackend* Dialog_Sdl2() { return nullptr; }
#endif
