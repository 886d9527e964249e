#include "engine3d/PanelDrawList.h"

uint32_t CPanelDrawList::CountPass(uint8_t pass) const {
    uint32_t n = 0;
    for (const SDrawItem& item : items)
        if (item.pass == pass) ++n;
    return n;
}
