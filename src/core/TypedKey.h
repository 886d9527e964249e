#pragma once
// The key a name gives once typed as CValue::SetFromText types it and
// normalised as NormalizeKey does, for readers that type their property
// names: "Colour" gives "colour", "007" gives "7" and "TRUE" gives "true".
#include <string>
#include <string_view>

// A word (a text that does not start as a number may) is lowered and hashed
// in one pass, without a value on the way; other texts take the value's way.
void SetTypedKey(std::string& key, std::string_view text);
