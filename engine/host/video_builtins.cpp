// Video builtins over the player; the frame surface and buffer live here.
#include "host/video_builtins.h"

#include <cstring>
#include <strings.h>

#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/sandbox.h"
#include "platform/console.h"
#include "render/surfaces.h"
#include "render/video_player.h"
#include "script/args.h"
#include "script/array.h"
#include "script/builtin_result.h"
#include "script/function_registry.h"

namespace {

struct FrameTarget {
    int32_t surface = -1;
    int32_t buffer = -1;
    int32_t width = -1;
    int32_t height = -1;
};

FrameTarget s_target;

bool IsWebUrl(const char* name)
{
    if (strncasecmp(name, "http://", 7) != 0 && strncasecmp(name, "https://", 8) != 0) return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        if (*p < 0x20 || *p == 0x7F) return false;
    return true;
}

void FreeBuffer()
{
    if (s_target.buffer >= 0) Buffer_Free(s_target.buffer);
    s_target.buffer = -1;
}

void SetFrameResult(RValue& result, double status, int32_t surface)
{
    Result_NewArray(result);
    RValue item;
    RValue_InitReal(&item, status);
    Array_AppendValue(&result, &item);
    RValue_InitRef(&item, REFTYPE_SURFACE, uint32_t(surface));
    Array_AppendValue(&result, &item);
    RValue_InitRef(&item, REFTYPE_SURFACE, uint32_t(-1));
    Array_AppendValue(&result, &item);
}

void F_VideoOpen(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, 0);
    const char* name = Arg_GetString(args, 0);
    char path[1024];
    if (LoadSave_FileExists(name)) {
        if (LoadSave_ResolveReadPath(path, sizeof path, name) != 0) return;
    } else if (LoadSave_SaveFileExists(name)) {
        if (LoadSave_ResolveWritePath(path, sizeof path, name) != 0) return;
    } else if (IsWebUrl(name)) {
        std::strncpy(path, name, sizeof path - 1);
        path[sizeof path - 1] = '\0';
    } else {
        g_MainConsole->Output("Unable to find file in bundle or save area, not opening video (%s)\n", name);
        return;
    }
    VideoPlayer_Open(path);
}

void F_VideoClose(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, 0);
    VideoPlayer_Close();
}

void F_VideoPause(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, 0);
    VideoPlayer_Pause();
}

void F_VideoResume(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, 0);
    VideoPlayer_Resume();
}

void F_VideoEnableLoop(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, 0);
    VideoPlayer_SetLooping(Arg_GetReal(args, 0));
}

void F_VideoSeekTo(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, 0);
    VideoPlayer_SeekTo(Arg_GetReal(args, 0));
}

void F_VideoSetVolume(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, 0);
    VideoPlayer_SetVolume(Arg_GetReal(args, 0));
}

void F_VideoGetDuration(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, VideoPlayer_GetDuration());
}

void F_VideoGetPosition(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, VideoPlayer_GetPosition());
}

void F_VideoGetStatus(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, VideoPlayer_GetStatus());
}

void F_VideoGetFormat(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, VideoPlayer_GetFormat());
}

void F_VideoGetVolume(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, VideoPlayer_GetVolume());
}

void F_VideoIsLooping(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, VideoPlayer_IsLooping());
}

void F_VideoDraw(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    const bool haveSurface = GR_Surface_Exists(s_target.surface);
    if (VideoPlayer_GetStatus() == 3) {
        SetFrameResult(result, 0, haveSurface ? s_target.surface : -1);
        return;
    }
    if (VideoPlayer_IsClosed() != 0.0) {
        Video_FreeFrameTarget();
        SetFrameResult(result, -1, -1);
        return;
    }
    if (!haveSurface) {
        s_target.surface = GR_Surface_Create(1, 1, -1, kSurfaceRGBA8);
        s_target.width = s_target.height = 1;
        FreeBuffer();
        s_target.buffer = Buffer_Create(4, BUFFER_FIXED, 1);
    }
    const int32_t width = int32_t(VideoPlayer_GetWidth()), height = int32_t(VideoPlayer_GetHeight());
    if (width > 0 && height > 0 && (width != s_target.width || height != s_target.height)) {
        GR_Surface_Free(s_target.surface, false);
        FreeBuffer();
        s_target.surface = GR_Surface_Create(width, height, -1, kSurfaceRGBA8);
        s_target.buffer = Buffer_Create(width * height * 4, BUFFER_FIXED, 1);
        s_target.width = width;
        s_target.height = height;
    }
    IBuffer* buffer = Buffer_Get(s_target.buffer);
    const int32_t read =
        buffer && buffer->data ? VideoPlayer_ReadFrame(buffer->data, s_target.width, s_target.height) : 0;
    if (read == 1) GR_Surface_UploadPixels(s_target.surface, buffer->data, s_target.width, s_target.height);
    if (read == 0)
        SetFrameResult(result, -1, -1);
    else
        SetFrameResult(result, 0, s_target.surface);
}

} // namespace

void Video_FreeFrameTarget()
{
    if (s_target.surface >= 0) GR_Surface_Free(s_target.surface, false);
    s_target.surface = -1;
    FreeBuffer();
    s_target.width = s_target.height = -1;
}

void Video_AddFunctions()
{
    Function_Add("video_open", F_VideoOpen, 1, false);
    Function_Add("video_close", F_VideoClose, 0, false);
    Function_Add("video_draw", F_VideoDraw, 0, false);
    Function_Add("video_set_volume", F_VideoSetVolume, 1, false);
    Function_Add("video_pause", F_VideoPause, 0, false);
    Function_Add("video_resume", F_VideoResume, 0, false);
    Function_Add("video_enable_loop", F_VideoEnableLoop, 1, false);
    Function_Add("video_seek_to", F_VideoSeekTo, 1, false);
    Function_Add("video_get_duration", F_VideoGetDuration, 0, false);
    Function_Add("video_get_position", F_VideoGetPosition, 0, false);
    Function_Add("video_get_status", F_VideoGetStatus, 0, false);
    Function_Add("video_get_format", F_VideoGetFormat, 0, false);
    Function_Add("video_is_looping", F_VideoIsLooping, 0, false);
    Function_Add("video_get_volume", F_VideoGetVolume, 0, false);
}
