// The interaction builtin table: dialogs, high scores, file dialogs and the
// keyboard and mouse builtins, registered in this fixed order.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

void Interaction_AddFunctions();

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
