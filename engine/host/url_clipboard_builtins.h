// URL opening, the clipboard and the window handles.
//
// url_open hands a URL to the desktop's handler (platform/url_launcher.h). Only
// http, https and mailto URLs go out, and a name without a scheme that exists in
// the save area or beside the game data, which goes as a "file:" URL; any other
// scheme, and any URL holding a quote or a control character, is refused.
// Backslashes become slashes and doubled slashes are reduced, except the pair
// after the scheme's ':'.
#pragma once

#include <cstdint>
#include <string>

struct RValue;
class CInstance;

// Starts the handler on a URL (UTF-8): 0 when it was started, 1 on failure (a
// refused URL included), with a line on the main console for each failure.
int32_t OpenURL(const char* url);
// The URL as OpenURL hands it on: backslashes as slashes, doubled slashes reduced.
std::string Url_Normalise(const char* url);

// Registers url_open, url_open_ext, url_open_full and url_get_domain.
void Url_AddFunctions();

void F_WindowHasFocus(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_WindowHandle(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_WindowDevice(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ClipboardHasText(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ClipboardGetText(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ClipboardSetText(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
