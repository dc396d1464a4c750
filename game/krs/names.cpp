// Asset names of the game's code, looked up in the loaded game's asset tables.
#include "krs/names.h"

#include "script/assets.h"

namespace krs {

int32_t Asset::Index() const
{
    // Asset indices never change while a game runs: the first answer is kept.
    if (m_index < 0) {
        int32_t kind = -1;
        m_index = Asset_FindIndexByName(m_name, &kind);
    }
    return m_index;
}

} // namespace krs
