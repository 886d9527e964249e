// Applying a scene description to the running game (CScene::Load): most keys
// become command lines for the parts that own them ("ropt" and "setenv" of
// the 3D engine, "loadscene" and "loadpackage" of the viewer and resource
// commands, "cleargamedb", "gob+" and "call" of the game's database), run
// through the script engine; the rest are settings of the scene itself.
#include <cstdint>
#include <string>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "craft/TargetManager.h"
#include "god/AbsGameObjectDB.h"
#include "platform/host/ShownText.h"
#include "script/ConsoleScript.h"
#include "script/ScriptEngine.h"
#include "script/scene/Scene.h"
#include "storage/ResourceManager.h"

namespace {

const char* const kCommonScene = "common.scene";
constexpr int kEnvironmentDrawOrder = 600;
constexpr int kTerrainDrawOrder = 500;
constexpr int kWaterDrawOrder = 300;

const char* const kWorldLimitMinima[] = {"worldlimitminx", "worldlimitminy", "worldlimitminz"};
const char* const kWorldLimitMaxima[] = {"worldlimitmaxx", "worldlimitmaxy", "worldlimitmaxz"};
constexpr float kWorldLimit = 25000.0f;

// Keys that take one command, run at the end of the key's turn: the key and
// the command's first words.
struct SSingleCommand {
    const char* key;
    const char* command;
    bool colour;
};
const SSingleCommand kSingleCommands[] = {
    {"enablefog", "ropt fogenable, ", false},  {"fogtype", "ropt fogmode, ", false},
    {"fogcolor", "ropt fogcolor, ", true},     {"fogdensity", "ropt fogdensity, ", false},
    {"fogstart", "ropt fogstart, ", false},    {"fogend", "ropt fogend, ", false},
    {"enableambient", "ropt ambient, ", false}, {"ambientcolor", "ropt ambcolor, ", true},
    {"backcolor", "ropt bgcolor, ", true},
};

bool BeginsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The items of a list value, as trimmed texts.
CValueList Items(const std::string& text, char separator)
{
    CValueList items;
    items.Split(text, separator, 1, 0);
    return items;
}

std::string Item(const CValueList& items, uint32_t index) { return items.GetAt(index).ToString(); }

// "r, g, b" of a colour: three parts, each cut to 8 bits, or one number
// packing red in its low byte.
std::string ColourText(const CValue& value)
{
    CValueList parts;
    parts.Split(value.ToString(), ',', 1, 1);
    uint32_t red, green, blue;
    if (parts.GetCount() == 3) {
        red = parts.GetAt(0).AsULong() & 0xFF;
        green = parts.GetAt(1).AsULong() & 0xFF;
        blue = parts.GetAt(2).AsULong() & 0xFF;
    } else {
        const uint32_t packed = value.AsULong();
        red = packed & 0xFF;
        green = (packed >> 8) & 0xFF;
        blue = (packed >> 16) & 0xFF;
    }
    return std::to_string(red) + ", " + std::to_string(green) + ", " + std::to_string(blue);
}

// The property's value when the scene has it (not empty).
bool FindText(CScene& scene, const char* key, std::string& text)
{
    const CValue& value = scene.GetProperty(key);
    if (value.IsEmpty()) return false;
    text = value.ToString();
    return true;
}

}  // namespace

int32_t CScene::RunCommand(const std::string& line)
{
    CScriptEngine* engine = FindNamedObject<CScriptEngine>("ScriptEngine");
    if (!engine) return 1;
    std::string errorText;
    int32_t errorArgument = 0;
    return engine->ExecuteLine(line, errorText, errorArgument, nullptr);
}

int32_t CScene::ApplyWorldLimitDefaults()
{
    std::string terrain;
    m_bTerrain = FindText(*this, "terrain", terrain) && !terrain.empty();
    for (const char* key : kWorldLimitMinima)
        if (GetProperty(key).IsEmpty()) AddProperty(key, CValue(-kWorldLimit));
    for (const char* key : kWorldLimitMaxima)
        if (GetProperty(key).IsEmpty()) AddProperty(key, CValue(kWorldLimit));
    return 0;
}

int32_t CScene::Load(CScene* outer)
{
    CResourceManager* resources = FindNamedObject<CResourceManager>("ResMgr");
    EnsureName();
    const bool common = GetNameText() == kCommonScene;
    m_bTerrainFailed = false;
    CSceneChangeSource& events = outer ? static_cast<CSceneChangeSource&>(*outer) : *this;

    if (!common) {
        SendSceneEvent(CSceneChangeEvent::kGoingAway, events);
        // Clearing the database takes the main scene's name; it comes back.
        const std::string name = GetNameText();
        RunCommand("cleargamedb");
        SetName(name);
        CResource* resource = nullptr;
        if (resources && resources->GetResource(kCommonScene, resource, nullptr, nullptr) == 0 && resource) {
            if (auto* commonScene = dynamic_cast<CScene*>(resource)) {
                ClearObjectList();
                commonScene->Load(this);
            }
            resources->ReleaseResource(resource);
        }
    }
    if (GetPropertyCount() == 0) return 0;

    ApplyWorldLimitDefaults();
    if (common)
        CollectObjectLODs(true, outer);
    else
        CollectObjectLODs(false, nullptr);
    if (!common) SendSceneEvent(CSceneChangeEvent::kPropertiesComplete, events);

    std::string text;
    if (FindText(*this, "packages", text)) {
        const CValueList names = Items(text, ';');
        for (uint32_t i = 0; i < names.GetCount(); ++i) RunCommand("loadpackage " + Item(names, i));
    }

    CPropertyMap properties;
    GetProperties(properties);
    for (const auto& [name, value] : properties) ApplyKey(NormalizedKey(name), value, events);

    if (FindText(*this, "startscripts", text)) RunStartScripts(text);

    if (!common) SendSceneEvent(CSceneChangeEvent::kLoaded, events);
    if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD()) {
        uint32_t mark = 0;
        database->SetBookmark("scene_bookmark", mark);
    }
    return m_bTerrainFailed ? 1 : 0;
}

void CScene::ApplyKey(const std::string& key, const CValue& value, CSceneChangeSource& events)
{
    const std::string valueText = value.ToString();
    for (const SSingleCommand& single : kSingleCommands) {
        if (key != single.key) continue;
        RunCommand(single.command + (single.colour ? ColourText(value) : valueText));
        return;
    }
    if (key == "nearclip" || key == "farclip") {
        const std::string property = key == "nearclip" ? "near z, " : "far z, ";
        RunCommand("call _external, updateprop, " + property + valueText);
        RunCommand("call _external2, updateprop, " + property + valueText);
    } else if (key == "env") {
        const CValueList items = Items(valueText, '|');
        for (uint32_t i = 0; i < items.GetCount(); ++i) {
            const CValueList parts = Items(Item(items, i), ':');
            if (parts.GetCount() != 2) continue;
            const std::string name = Item(parts, 0);
            if (RunCommand("loadscene " + Item(parts, 1) + ", " + name + ", " + std::to_string(kEnvironmentDrawOrder)) ==
                0)
                RunCommand("setenv " + name + ", true");
        }
    } else if (key == "terrain") {
        SendSceneEvent(CSceneChangeEvent::kTerrainStarting, events);
        LoadTerrainItems(valueText, kTerrainDrawOrder, "terrain");
        SendSceneEvent(CSceneChangeEvent::kTerrainDone, events);
    } else if (BeginsWith(key, "water")) {
        LoadTerrainItems(valueText, kWaterDrawOrder, "water");
    } else if (BeginsWith(key, "object")) {
        const CValueList items = Items(valueText, '|');
        for (uint32_t i = 0; i < items.GetCount(); ++i) {
            const CValueList parts = Items(Item(items, i), ':');
            if (parts.GetCount() == 2) RunCommand("gob+ " + Item(parts, 1) + ", " + Item(parts, 0));
        }
    } else if (key == "models") {
        const CValueList items = Items(valueText, '|');
        for (uint32_t i = 0; i < items.GetCount(); ++i) {
            const CValueList parts = Items(Item(items, i), ':');
            if (parts.GetCount() == 2) RunCommand("loadscene " + Item(parts, 1) + ", " + Item(parts, 0));
        }
    } else if (key == "rendopts") {
        const CValueList items = Items(valueText, '|');
        for (uint32_t i = 0; i < items.GetCount(); ++i) {
            const CValueList parts = Items(Item(items, i), ',');
            if (parts.GetCount() == 2) RunCommand("ropt " + Item(parts, 0) + ", " + Item(parts, 1));
        }
    } else if (key == "maxtargetdistance") {
        if (CTargetManager* targets = FindNamedObject<CTargetManager>("TargetMgr"))
            targets->SetMaxTargetDistance(value.AsFloat());
    } else if (key == kRadialGravityCenterKey) {
        const CValueList parts = Items(valueText, ',');
        if (parts.GetCount() == 3)
            SetRadialGravityCenter(CVector3(parts.GetAt(0).AsFloat(), parts.GetAt(1).AsFloat(), parts.GetAt(2).AsFloat()));
    } else if (key == kRadialGravityValuesKey) {
        const CValueList parts = Items(valueText, ',');
        if (parts.GetCount() == 1) {
            const float strength = parts.GetAt(0).AsFloat();
            SetRadialGravityValues(0.0f, strength, 0.0f, strength);
        } else if (parts.GetCount() == 4) {
            SetRadialGravityValues(parts.GetAt(0).AsFloat(), parts.GetAt(1).AsFloat(), parts.GetAt(2).AsFloat(),
                                   parts.GetAt(3).AsFloat());
        }
    }
    // Every other key is read by others or is a list.
}

void CScene::LoadTerrainItems(const std::string& itemsText, int drawOrder, const char* flagName)
{
    const CValueList items = Items(itemsText, '|');
    for (uint32_t i = 0; i < items.GetCount(); ++i) {
        const CValueList parts = Items(Item(items, i), ',');
        std::string name;
        if (parts.GetCount() >= 1) {
            const CValueList file = Items(Item(parts, 0), ':');
            if (file.GetCount() == 2) {
                name = Item(file, 0);
                if (RunCommand("loadscene " + Item(file, 1) + ", " + name + ", " + std::to_string(drawOrder)) == 0) {
                    RunCommand("call " + name + ", updateprop, " + flagName + ", true");
                    ApplyTerrainLODs(name);
                    m_bTerrain = true;
                } else if (drawOrder == kTerrainDrawOrder) {
                    // Flying over ground that is not there is no game.
                    m_bTerrainFailed = true;
                }
            }
        }
        if (parts.GetCount() >= 2) RunCommand("set " + name + ".terrainexplosionclass=" + NormalizedKey(Item(parts, 1)));
        if (parts.GetCount() >= 3) RunCommand("set " + name + ".terrainhititem=" + NormalizedKey(Item(parts, 2)));
    }
}

void CScene::RunStartScripts(const std::string& namesText)
{
    CResourceManager* resources = FindNamedObject<CResourceManager>("ResMgr");
    const CValueList names = Items(namesText, ';');
    for (uint32_t i = 0; i < names.GetCount(); ++i) {
        const std::string name = Item(names, i);
        CResource* resource = nullptr;
        if (resources) resources->GetResource(name, resource, nullptr, nullptr);
        auto* script = dynamic_cast<CConsoleScript*>(resource);
        // A name that finds another kind of resource is not run as a script.
        if (!script) {
            Log(kLogWarning, "Could not retrieve Console Script resource \"%s\".", host::CShownText(name).c_str());
        } else if (script->Run() != 0) {
            Log(kLogWarning, "Error encountered running Console Script resource \"%s\".",
                host::CShownText(name).c_str());
            Log(kLogWarning, "Error Line No.: %u, \"%s\"", static_cast<unsigned>(script->GetLastErrorLineNumber()),
                host::CShownText(script->GetLastErrorLine()).c_str());
        }
        if (resource) resources->ReleaseResource(resource);
    }
}
