// Modal dialogs of the engine: the "Code Error" box.
//
// Backends: headless (prints the box and answers from a queue; the default, and what
// tests use) and SDL2 (a desktop message box; built only when SDL2 is found).
#pragma once

#include <cstdint>

// The one record of the error box: the text (UTF-8, owned by the caller of the box)
// and whether the Ignore button shows.
struct ErrorDialogRecord {
    char* text = nullptr;
    uint8_t canIgnore = 0;
};

// End codes of the error box.
inline constexpr int kErrorDialogIgnore = 0;
inline constexpr int kErrorDialogAbort = 1;

class DialogBackend {
public:
    virtual ~DialogBackend() = default;
    // Runs the error box modally; kErrorDialogAbort or kErrorDialogIgnore.
    virtual int RunErrorDialog(ErrorDialogRecord& record) = 0;
    // A plain notice; by default a line on standard output.
    virtual void ShowMessage(const char* text);
};

// The backend the engine's dialogs go through (headless until another is set).
DialogBackend& Dialog_GetBackend();
// Installs a backend; null restores the headless one.
void Dialog_SetBackend(DialogBackend* backend);
// Shows a notice (UTF-8) through the current backend.
void Dialog_ShowMessage(const char* text);

// The headless backend: writes the box text to its stream (stdout by default) and
// answers with the next queued answer, Abort when none is queued.
class HeadlessDialogBackend final : public DialogBackend {
public:
    int RunErrorDialog(ErrorDialogRecord& record) override;
    void QueueAnswer(int answer);
    void ClearAnswers();

private:
    static constexpr int kMaxQueued = 16;
    int m_answers[kMaxQueued] = {};
    int m_head = 0;
    int m_count = 0;
};
HeadlessDialogBackend& Dialog_Headless();

// The SDL2 message-box backend, or null when the engine was built without SDL2.
DialogBackend* Dialog_Sdl2();
