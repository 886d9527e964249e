// The game-object database's reports for the developers' console: the class
// tree, all objects, the objects of a class, the objects by machine and Net
// ID, and one object with its properties. Every line goes to the log at the
// information level.
#include <algorithm>
#include <cinttypes>

#include "core/Log.h"
#include "core/Utilities.h"
#include "god/GameObject.h"
#include "god/GameObjectDB.h"
#include "god/GameObjectDBTables.h"
#include "platform/host/ShownText.h"

namespace {
void BlankLine() { LogString("", kLogInfo); }

const std::string kClassIndent = "    ";
}  // namespace

std::string CGameObjectDB::ClassHeader(const SClassEntry* entry, bool withScriptMark) const
{
    const std::string id = std::to_string(entry->classID);
    if (entry->classID == CGameObject::kClassID) return "Abstract Class: \"CGameObject\", (" + id + ")";
    if (entry->pClass) {
        const bool script = withScriptMark && entry->pClass->HasCategory("Script");
        return "Class: \"" + host::ShownText(entry->pClass->GetClassName()) + "\", (" + id + (script ? "*" : "") + ")";
    }
    if (!entry->name.empty()) return "Abstract Class: \"" + host::ShownText(entry->name) + "\", (" + id + ")";
    return "Abstract Class: " + id;
}

void CGameObjectDB::DumpClassTree(SClassEntry* entry, const std::string& indent)
{
    if (entry->bDumpMark) return;  // never twice, whatever the tree holds
    LogInfo("%s%s", indent.c_str(), ClassHeader(entry, true).c_str());
    entry->bDumpMark = true;
    for (SClassEntry* derived : entry->derived) DumpClassTree(derived, indent + kClassIndent);
}

int32_t CGameObjectDB::DumpClasses()
{
    SClassEntry* root = FindClass(CGameObject::kClassID);
    if (!root) return 1;
    for (auto& item : mClasses) item.second->bDumpMark = false;

    BlankLine();
    LogInfo("Game Object Database Classes - ");
    BlankLine();
    DumpClassTree(root, kClassIndent);

    BlankLine();
    LogInfo("Classes Not Derived From CGameObject - ");
    BlankLine();
    bool any = false;
    for (auto& [classID, entry] : mClasses) {
        if (!entry->bDumpMark) {
            LogInfo("    Class %d, (Name: \"%s\", Base Class: %d)", static_cast<int>(classID),
                host::CShownText(entry->pClass ? entry->pClass->GetClassName() : "Unknown").c_str(),
                static_cast<int>(entry->baseClassID));
            any = true;
        }
        entry->bDumpMark = false;
    }
    if (!any) LogInfo("    None");
    BlankLine();
    return 0;
}

void CGameObjectDB::DumpObjects()
{
    BlankLine();
    LogInfo("Game Object Database - ");
    BlankLine();
    std::vector<std::string> names;
    GetObjectNames(names);
    long topLevel = 0;
    if (names.empty()) {
        LogInfo("     None");
    } else {
        for (const std::string& name : names) {
            CGameObject* object = FindObjectByName(name);
            if (!object) continue;
            LogInfo("     %s   (NetID: 0x%08" PRIX32 ", Class: %s)", name.c_str(), object->GetNetID(),
                    object->GetDispatchName().c_str());
            if (!object->GetParent()) ++topLevel;
            OnDumpObject(1, object);
        }
    }
    BlankLine();
    LogInfo("%ld total GameObjects, %ld of which are top-level.", static_cast<long>(names.size()), topLevel);
}

void CGameObjectDB::DumpClassObjects(SClassEntry* entry, const std::string& indent, bool showEmptyClasses,
                                     bool showClassLines)
{
    const std::string header = indent + ClassHeader(entry, false);
    std::vector<std::string> names;
    if (entry->pClass) GetObjectsOfClass(entry->classID, names, false);
    const bool visible = showEmptyClasses || (entry->pClass && !names.empty());
    if (showClassLines && visible) {
        BlankLine();
        LogInfo("%s", header.c_str());
    }
    if (entry->pClass) {
        for (const std::string& name : names) {
            LogInfo("%s       %s", indent.c_str(), name.c_str());
            OnDumpObject(3, FindObjectByName(name));
        }
        if (names.empty() && visible) LogInfo("%s       None", indent.c_str());
    }
    const std::string childIndent = showClassLines ? indent + "     " : indent;
    const std::vector<SClassEntry*> derived = entry->derived;
    for (SClassEntry* child : derived) DumpClassObjects(child, childIndent, showEmptyClasses, showClassLines);
}

int32_t CGameObjectDB::DumpObjectsOfClass(const std::string& className, bool showEmptyClasses, bool showClassLines)
{
    SClassEntry* entry = FindClassByName(className);
    if (!entry) return 1;
    BlankLine();
    LogInfo("Game Object Database - ");
    DumpClassObjects(entry, kClassIndent, showEmptyClasses, showClassLines);
    return 0;
}

int32_t CGameObjectDB::DumpByNetID()
{
    std::vector<uint32_t> netIDs;
    for (const auto& entry : mNetIDs) netIDs.push_back(entry.first);
    std::sort(netIDs.begin(), netIDs.end());
    BlankLine();
    LogInfo("Game Object Database (by NetID) - ");
    for (size_t i = 0; i < netIDs.size(); ++i) {
        const uint32_t machine = netIDs[i] >> 24;
        if (i == 0 || machine != (netIDs[i - 1] >> 24)) {
            BlankLine();
            if (machine == mMachineID) LogInfo("    This Machine: 0x%02" PRIX32, machine);
            else LogInfo("    Machine: 0x%02" PRIX32, machine);
        }
        CGameObject* object = FindObjectByNetID(netIDs[i]);
        if (object)
            LogInfo("        %s  (0x%08" PRIX32 ")", host::CShownText(object->GetFullName()).c_str(),
                    object->GetNetID());
        OnDumpObject(2, object);
    }
    return 0;
}

void CGameObjectDB::DumpObject(CGameObject* object, const std::string& indent, bool withChildren)
{
    CPropertyMap info;
    object->GetDebugInfo(info);
    auto text = [&info](const char* key) {
        const auto found = info.find(key);
        return found == info.end() ? std::string() : found->second.AsString();
    };
    BlankLine();
    LogInfo("%sName: %s", indent.c_str(), host::CShownText(text("Name")).c_str());
    LogInfo("%sClass: %s", indent.c_str(), host::CShownText(text("Class")).c_str());
    LogInfo("%sParent: %s", indent.c_str(), host::CShownText(text("Parent")).c_str());
    std::vector<std::string> keys;
    for (const auto& entry : info) {
        if (entry.first != "Name" && entry.first != "Parent" && entry.first != "Class") keys.push_back(entry.first);
    }
    std::sort(keys.begin(), keys.end());
    for (const std::string& key : keys)
        LogInfo("%s%s: %s", indent.c_str(), key.c_str(), host::CShownText(text(key.c_str())).c_str());
    if (!withChildren) return;
    if (const CGameObject::ChildSet* children = object->GetChildren()) {
        const std::vector<CGameObject*> copy(children->begin(), children->end());
        for (CGameObject* child : copy) DumpObject(child, indent + "     ", true);
    }
}

int32_t CGameObjectDB::DumpObjectByName(const std::string& name, bool withChildren)
{
    if (CGameObject* object = FindObjectByName(name)) DumpObject(object, std::string(), withChildren);
    return 0;
}

int32_t CGameObjectDB::DumpObjectByNetID(uint32_t netID, bool withChildren)
{
    if (CGameObject* object = FindObjectByNetID(netID)) DumpObject(object, std::string(), withChildren);
    return 0;
}
