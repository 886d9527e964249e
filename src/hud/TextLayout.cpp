#include "hud/TextLayout.h"

#include "core/ClassManager.h"
#include "core/NamedObjectCache.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "core/ValueList.h"
#include "hud/FontManager.h"

CFontManager* FindFontManager()
{
    // Kept: every text change and layout asks for it.
    static CNamedObjectCache<CFontManager> cache("FontMgr");
    return cache.Get();
}

uint8_t RegisterFontProperty(const CValue& value, std::string& key)
{
    CFontManager* fonts = FindFontManager();
    if (!fonts) return 2;
    CValueList parts;
    parts.Split(value.ToString(), ',', 0, 0);
    if (parts.GetCount() != 2) return 2;
    std::string lineText = parts.GetAt(1).ToString();
    TrimLeft(lineText);
    TrimRight(lineText);
    CValue lines;
    lines.SetFromString(lineText);
    std::string registered;
    if (fonts->RegisterFont(parts.GetAt(0).ToString(), lines.AsULong(), registered, 0) != 0) return 2;
    key = registered;
    return 0;
}

bool ChooseFont(const CFontManager& fonts, std::string& key)
{
    if (key.empty()) key = fonts.GetCurrentFontKey();
    if (key.empty()) key = fonts.GetDefaultFontKey();
    return !key.empty();
}

bool ParseJustification(const CValue& value, uint8_t& justification)
{
    const std::string word = NormalizedKey(value.ToString());
    if (word == "left") justification = kJustifyLeft;
    else if (word == "center") justification = kJustifyCenter;
    else if (word == "right") justification = kJustifyRight;
    else return false;
    return true;
}

const char* JustificationWord(uint8_t justification)
{
    switch (justification) {
    case kJustifyCenter: return "center";
    case kJustifyRight: return "right";
    default: return "left";
    }
}

float JustifiedX(float x, float boxWidth, float textWidth, uint8_t justification)
{
    if (justification == kJustifyCenter) return x + 0.5f * (boxWidth - textWidth);
    if (justification == kJustifyRight) return x + (boxWidth - textWidth);
    return x;
}
