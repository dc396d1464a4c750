// The text renderer's font remaps: markup that names a font draws with the
// font it is remapped to. Only the remap table is here; the renderer's glyph
// data and cached texts are not, so copying glyphs and flushing the cache have
// nothing to work on yet. Invariants: every name given must be a font asset
// (anything else is the renderer's "not recognised" error); a remap that is
// stored anew flushes the cached texts, the same remap again does nothing.
#include "krs/krs.h"

namespace game {
using namespace krs;
KRS_SCRIPTS(divurari_flush_everything)
namespace KRS_FILE {
KRS_VARS(__divurari_font_remaps)
KRS_BUILTINS(asset_get_type, show_error, variable_struct_get, variable_struct_set, variable_struct_exists, is_string)

constexpr int kAssetFont = 6;

void RequireFont(const Value& fontName)
{
    if (!is_string(fontName) || asset_get_type(fontName) != kAssetFont)
        show_error(KRS_TEXT("Font \"") + fontName + KRS_TEXT("\" not recognised"), true);
}

} // namespace KRS_FILE

KRS_FUNCTION(divurari_font_set_remap, fontName, remapName)
{
    KRS_LINE(1);
    RequireFont(fontName);
    const Value remaps = global[var::__divurari_font_remaps];
    const Value current = variable_struct_get(remaps, fontName);
    if (current.IsUndefined() && remapName.IsUndefined()) return undefined;
    if (!current.IsUndefined() && !remapName.IsUndefined() && current == remapName) return undefined;
    KRS_LINE(6);
    variable_struct_set(remaps, fontName, remapName);
    divurari_flush_everything();
    return undefined;
}

KRS_FUNCTION(divurari_font_get_remap, fontName)
{
    KRS_LINE(11);
    RequireFont(fontName);
    const Value remap = variable_struct_get(global[var::__divurari_font_remaps], fontName);
    return remap.IsUndefined() ? fontName : remap;
}

// Frees the cached text elements and models; the renderer keeps none yet.
KRS_FUNCTION(divurari_flush_everything)
{
    KRS_LINE(17);
    return undefined;
}

// Copies the source font's glyphs into the target; the renderer holds no glyph data yet.
KRS_FUNCTION(divurari_super_glyph_copy_all, targetFontName, sourceFontName, overwrite)
{
    KRS_LINE(22);
    RequireFont(targetFontName);
    RequireFont(sourceFontName);
    (void)overwrite;
    return undefined;
}

KRS_GLOBAL_SCRIPT(DivurariFontRemap)
{
    KRS_LINE(1);
    global[var::__divurari_font_remaps] = NewStruct();
    KRS_BIND(divurari_font_set_remap);
    KRS_BIND(divurari_font_get_remap);
    KRS_BIND(divurari_flush_everything);
    KRS_BIND(divurari_super_glyph_copy_all);
}

} // namespace game
