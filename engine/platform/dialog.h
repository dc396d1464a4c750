// Dialogs of the engine: the "Code Error" box and the script dialogs (message,
// question, text input, login, open and save file choosers), modal or modeless.
//
// Backends: headless (prints the box and answers from scripted queues; the default,
// and what tests use), SDL2 (desktop message boxes; built only when SDL2 is found)
// and the desktop provider (zenity, run from an argument vector and never through a
// shell, falling back to SDL2 for message and question). Only one modeless dialog is
// open at a time; a modal dialog never touches it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

// The one record of the error box: the text (UTF-8, owned by the caller of the box)
// and whether the Ignore button shows.
struct ErrorDialogRecord {
    char* text = nullptr;
    uint8_t canIgnore = 0;
};

// End codes of the error box.
inline constexpr int kErrorDialogIgnore = 0;
inline constexpr int kErrorDialogAbort = 1;

enum class DialogKind : uint8_t { Message, Question, Input, Login, OpenFile, SaveFile };

// What a script dialog shows. Texts are UTF-8 and borrowed for the call; null means none.
struct DialogRequest {
    DialogKind kind = DialogKind::Message;
    const char* title = nullptr;
    const char* text = nullptr;             // message, question or prompt
    const char* defaultText = nullptr;      // input default, login user name, initial file name
    const char* password = nullptr;         // login password default
    const char* filter = nullptr;           // file choosers: "description|pattern|..."
    const char* folder = nullptr;           // file choosers: initial folder
    const char* defaultExtension = nullptr; // save chooser: added to a name without one
};

// The player's answer: accepted is OK / Yes / a chosen file; text the input, user
// name or path; password the login password.
struct DialogAnswer {
    bool accepted = false;
    bool dismissed = false; // closed by Escape or the close box rather than a button
    std::string text;
    std::string password;
};

class DialogBackend {
public:
    virtual ~DialogBackend() = default;
    // Runs the error box modally; kErrorDialogAbort or kErrorDialogIgnore.
    virtual int RunErrorDialog(ErrorDialogRecord& record) = 0;
    // A plain notice; by default a line on standard output.
    virtual void ShowMessage(const char* text);
    // Runs a script dialog modally. False when the backend cannot show that kind (it
    // then warns once); the answer then stays not accepted.
    virtual bool RunDialog(const DialogRequest& request, DialogAnswer& answer);
    // Opens the one modeless dialog; false when it cannot be shown. By default the
    // dialog runs modally here and its answer waits for the next poll.
    virtual bool BeginModeless(const DialogRequest& request);
    // True once the open modeless dialog has been answered (the answer is moved out).
    virtual bool PollModeless(DialogAnswer& answer);

protected:
    bool m_modelessAnswered = false;
    DialogAnswer m_modelessAnswer;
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

    // Script dialogs answer from their own queue, modal and modeless alike; an
    // empty queue cancels a modal dialog and leaves a modeless one waiting.
    bool RunDialog(const DialogRequest& request, DialogAnswer& answer) override;
    bool BeginModeless(const DialogRequest& request) override;
    bool PollModeless(DialogAnswer& answer) override;
    void QueueDialogAnswer(DialogAnswer answer);
    // Every script dialog shown, oldest first, with its texts copied.
    struct Shown {
        DialogKind kind;
        bool modeless;
        std::string title, text, defaultText, filter, folder, defaultExtension;
    };
    std::deque<Shown> shown;
    void ClearDialogs();

private:
    static constexpr int kMaxQueued = 16;
    int m_answers[kMaxQueued] = {};
    int m_head = 0;
    int m_count = 0;
    std::deque<DialogAnswer> m_dialogAnswers;
    bool m_modelessOpen = false;
};
HeadlessDialogBackend& Dialog_Headless();

// The SDL2 message-box backend, or null when the engine was built without SDL2.
DialogBackend* Dialog_Sdl2();

// The desktop provider: zenity when it is on the PATH, else the fallback (SDL2 when
// built with it) for message and question; other kinds warn once and cancel.
DialogBackend& Dialog_Desktop();

// The argument vector that runs a dialog in zenity (argv[0] is "zenity"); texts are
// passed as arguments, never through a shell.
std::deque<std::string> Dialog_ZenityArguments(const DialogRequest& request);
