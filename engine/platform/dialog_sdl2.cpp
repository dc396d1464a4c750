// SDL2 dialogs for the desktop. The error box is an SDL message box titled
// "Code Error" with Abort, Ignore (when allowed), Copy and Clear; Copy and Clear act
// and show the box again, as the buttons of a modal dialog would. Script messages and
// questions are SDL message boxes too; a question closed without Yes or No reports
// itself dismissed. Other script dialogs are not offered here.
// Needs SDL2 (video subsystem for the clipboard); built only when SDL2 is found.
#include "platform/dialog.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kButtonCopy = 1063;
constexpr int kButtonClear = 1064;

constexpr int kButtonYes = 1066;
constexpr int kButtonNo = 1067;

class Sdl2DialogBackend final : public DialogBackend {
public:
    bool RunDialog(const DialogRequest& request, DialogAnswer& answer) override
    {
        if (request.kind != DialogKind::Message && request.kind != DialogKind::Question) {
            return DialogBackend::RunDialog(request, answer);
        }
        answer = DialogAnswer();
        SDL_MessageBoxButtonData buttons[2];
        int count = 0;
        if (request.kind == DialogKind::Message) {
            buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"};
        } else {
            buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kButtonYes, "Yes"};
            buttons[count++] = {0, kButtonNo, "No"};
        }
        SDL_MessageBoxData box = {};
        box.flags = SDL_MESSAGEBOX_INFORMATION;
        box.title = request.title ? request.title : "";
        box.message = request.text && *request.text ? request.text : " ";
        box.numbuttons = count;
        box.buttons = buttons;
        int pressed = -1;
        if (SDL_ShowMessageBox(&box, &pressed) != 0) {
            fprintf(stderr, "dialog unavailable (%s)\n", SDL_GetError());
            return false;
        }
        answer.accepted = pressed == 1 || pressed == kButtonYes;
        answer.dismissed = pressed != 1 && pressed != kButtonYes && pressed != kButtonNo;
        return true;
    }

    int RunErrorDialog(ErrorDialogRecord& record) override
    {
        // Let a window that is still settling draw itself before the box takes over.
        for (int i = 0; i < 2; ++i) {
            SDL_Delay(100);
            SDL_PumpEvents();
        }
        for (;;) {
            SDL_MessageBoxButtonData buttons[4];
            int count = 0;
            buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kErrorDialogAbort, "Abort"};
            if (record.canIgnore) buttons[count++] = {0, kErrorDialogIgnore, "Ignore"};
            buttons[count++] = {0, kButtonCopy, "Copy"};
            buttons[count++] = {0, kButtonClear, "Clear"};

            SDL_MessageBoxData box = {};
            box.flags = SDL_MESSAGEBOX_ERROR;
            box.title = "Code Error";
            box.message = record.text ? record.text : " ";
            box.numbuttons = count;
            box.buttons = buttons;

            int pressed = -1;
            if (SDL_ShowMessageBox(&box, &pressed) != 0) {
                fprintf(stderr, "Code Error box unavailable (%s):\n%s\n", SDL_GetError(), box.message);
                return kErrorDialogAbort;
            }
            switch (pressed) {
            case kButtonCopy:
                if (record.text) {
                    if (!SDL_WasInit(SDL_INIT_VIDEO)) SDL_InitSubSystem(SDL_INIT_VIDEO);
                    SDL_SetClipboardText(record.text);
                }
                break;
            case kButtonClear: record.text = nullptr; break;
            case kErrorDialogIgnore: return kErrorDialogIgnore;
            default: // Abort, or the box closed
                return kErrorDialogAbort;
            }
        }
    }
};

} // namespace

DialogBackend* Dialog_Sdl2()
{
    static Sdl2DialogBackend backend;
    return &backend;
}
