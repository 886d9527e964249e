#include "media/sound/ConfigSetting.h"

#include "core/ClassManager.h"
#include "core/Configuration.h"
#include "core/Value.h"

bool ReadConfigSetting(const std::string& key, const std::string& valueName, std::string& text)
{
    CConfiguration* config = FindNamedObject<CConfiguration>("Config");
    if (!config) return false;
    CValue value;
    if (config->GetValue(key, valueName, value, kConfigBoth) != 0) return false;
    text = value.ToString();
    return true;
}

std::string ReadGameDirectory()
{
    std::string directory;
    ReadConfigSetting(std::string(), "GameDir", directory);
    if (!directory.empty() && directory.back() != '/') directory += '/';
    return directory;
}
