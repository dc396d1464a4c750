// The interaction builtin table: dialogs, high scores, file dialogs and the
// keyboard and mouse builtins, registered in this fixed order.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

void Interaction_AddFunctions();
// keyboard_check as compiled scripts call it: key 0 none held, 1 any held, 2-255 that key.
bool Keyboard_Check(int32_t key);

void F_ShowMessage(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ShowQuestion(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ShowError(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ShowInfo(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_LoadInfo(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GetInteger(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GetString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ShowMessageAsync(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ShowQuestionAsync(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GetStringAsync(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GetLoginAsync(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GetOpenFilename(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GetSaveFilename(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GetOpenFilenameExt(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GetSaveFilenameExt(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_KeyboardGetNumlock(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_KeyboardSetNumlock(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_KeyboardKeyPress(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_KeyboardKeyRelease(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_KeyboardCheckDirect(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_MouseCheckButton(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_MouseCheckButtonPressed(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_MouseCheckButtonReleased(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_KeyboardVirtualShow(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_KeyboardVirtualHide(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_KeyboardVirtualStatus(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_KeyboardVirtualHeight(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
