#pragma once
// The media managers' settings, read through the configuration service
// "Config" from both trees.
#include <string>

// The setting's text; false when there is no service or no such value.
bool ReadConfigSetting(const std::string& key, const std::string& valueName, std::string& text);
// "GameDir" of the root key with "/" at its end, or empty when it is not
// set.
std::string ReadGameDirectory();
