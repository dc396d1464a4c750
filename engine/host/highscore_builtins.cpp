// High-score builtins: lazy loading, and the list drawn through the text seam.
#include "host/highscore_builtins.h"

#include <cstdio>

#include "data/sandbox.h"
#include "graphics/text_draw.h"
#include "platform/console.h"
#include "rooms/high_scores.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/function_registry.h"
#include "script/string.h"

namespace {

bool s_loaded = false;

void EnsureLoaded()
{
    if (!s_loaded) HighScore_Load();
}

void F_HighscoreClear(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    s_loaded = true;
    HighScore_Clear();
}

void F_HighscoreAdd(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    EnsureLoaded();
    const int32_t score = Arg_GetInt32(args, 1);
    HighScore_Insert(Arg_GetString(args, 0), score);
}

// Places outside 1 to 10 answer 0 and the empty string.
void F_HighscoreValue(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    EnsureLoaded();
    const HighScoreEntry* e = HighScore_Entry(Arg_GetInt32(args, 0));
    Result_SetNumber(result, e ? e->score : 0);
}

void F_HighscoreName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    EnsureLoaded();
    const HighScoreEntry* e = HighScore_Entry(Arg_GetInt32(args, 0));
    RValue_SetStringCopy(&result, e && e->hasName ? e->name.c_str() : "");
}

void F_DrawHighscore(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    EnsureLoaded();
    const int32_t x1 = Arg_GetInt32(args, 0), y1 = Arg_GetInt32(args, 1);
    const int32_t x2 = Arg_GetInt32(args, 2), y2 = Arg_GetInt32(args, 3);
    const int32_t step = (y2 - y1) / 10;
    int32_t y = y1;
    for (int32_t place = 1; place <= kHighScorePlaces; ++place, y += step) {
        const HighScoreEntry* e = HighScore_Entry(place);
        if (e->hasName) GR_Text_Draw(float(x1), float(y), e->name.c_str());
        char score[16];
        std::snprintf(score, sizeof score, "%d", e->score);
        GR_Text_Draw(float(x2 - GR_Text_Width(score)), float(y), score);
    }
}

} // namespace

void HighScore_Load()
{
    s_loaded = true;
    int size = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile(kHighScoreFile, &size);
    HighScore_Deserialise(bytes, bytes ? size_t(size) : 0);
    if (bytes) LoadSave_FreeBlock(bytes);
}

bool HighScore_Loaded() { return s_loaded; }

void HighScore_Reset()
{
    s_loaded = false;
    HighScore_Clear();
    HighScore_ForgetChanges();
}

bool HighScore_SaveAtShutdown()
{
    if (HighScore_Save()) return true;
    g_MainConsole->Output("Unable to save the high-score table to \"%s\"\n", kHighScoreFile);
    return false;
}

void HighScore_AddFunctions()
{
    Function_Add("highscore_clear", F_HighscoreClear, 0, false);
    Function_Add("highscore_add", F_HighscoreAdd, 2, false);
    Function_Add("highscore_value", F_HighscoreValue, 1, false);
    Function_Add("highscore_name", F_HighscoreName, 1, false);
    Function_Add("draw_highscore", F_DrawHighscore, 4, false);
}
