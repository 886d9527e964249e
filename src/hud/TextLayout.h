#pragma once
// What the text widgets (the text list and the text fields) share: the
// font manager they draw with, the "font" property's "name, lines" text,
// the fallback to the manager's current or default font, the justification
// words and the justified x of a line.
#include <cstdint>
#include <string>

class CFontManager;
class CValue;

enum : uint8_t { kJustifyLeft = 1, kJustifyCenter = 2, kJustifyRight = 3 };

// "FontMgr", looked up at each use (none when it is not there).
CFontManager* FindFontManager();

// Registers the font a "font" value names ("Arial, 40": the name, a comma,
// the line count) and writes its key: 0, or 2 (refused) for a text that
// does not split into exactly two parts, or a font that cannot be
// registered; key is then unchanged.
uint8_t RegisterFontProperty(const CValue& value, std::string& key);

// An empty key becomes the font manager's current key, or else its default
// key. False when both are empty (key stays empty).
bool ChooseFont(const CFontManager& fonts, std::string& key);

// "left", "center" or "right", trimmed, in any case; false for another word.
bool ParseJustification(const CValue& value, uint8_t& justification);
// The lower-case word of a justification.
const char* JustificationWord(uint8_t justification);

// x moved for the justification within a box of that width.
float JustifiedX(float x, float boxWidth, float textWidth, uint8_t justification);
