// File access of the library (existence, whole-file text with a UTF-8 byte
// order mark skipped) and the constructor of its class records. Invariant: the
// buffer a read makes is deleted on every path that made it.
#include "libs/loc/loc.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(superClass, marker, index, name, __class__, cmn_loc_std_type_markerValue)
KRS_BUILTINS(file_exists, directory_exists, buffer_load, buffer_get_size, buffer_peek, buffer_seek, buffer_read,
             buffer_delete)
} // namespace KRS_FILE

KRS_FUNCTION(cmn_loc_std_filesys_exists, path)
{
    KRS_LINE(1);
    if (file_exists(path)) return true;
    return bool(directory_exists(path));
}

KRS_FUNCTION(cmn_loc_std_file_getContent, path)
{
    KRS_LINE(7);
    if (!cmn_loc_std_filesys_exists(path)) return undefined;
    Value buf = buffer_load(path);
    if (buf == -1) return undefined;
    KRS_LINE(10);
    Value size = buffer_get_size(buf);
    if (size >= 3 && buffer_peek(buf, 0, loc::kU8) == 239 && buffer_peek(buf, 1, loc::kU8) == 187 &&
        buffer_peek(buf, 2, loc::kU8) == 191) {
        buffer_seek(buf, loc::kSeekRelative, 3);
        size -= 3;
    }
    KRS_LINE(16);
    Value text = size <= 0 ? KRS_TEXT("") : buffer_read(buf, loc::kString);
    buffer_delete(buf);
    return text;
}

KRS_CONSTRUCTOR(cmn_loc_std_class, classIndex, className)
{
    KRS_LINE(22);
    InitStatic(var::superClass, undefined);
    InitStatic(var::marker, undefined);
    InitStatic(var::index, undefined);
    InitStatic(var::name, undefined);
    InitStatic(var::__class__, KRS_TEXT("class"));
    KRS_LINE(27);
    self[var::superClass] = undefined;
    self[var::marker] = global[var::cmn_loc_std_type_markerValue];
    self[var::index] = classIndex;
    self[var::name] = className;
    return undefined;
}

} // namespace game
