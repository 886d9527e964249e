#include "script/classes/Metabase.h"

#include <new>

#include "core/ClassManager.h"
#include "core/ClassMetadata.h"
#include "core/Configuration.h"
#include "core/FileExists.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "core/ValueList.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObject.h"
#include "god/GameObjectClass.h"
#include "media/catalog/CatalogManager.h"
#include "platform/host/ShownText.h"
#include "script/classes/ScriptClass.h"
#include "script/classes/StdScriptObject.h"
#include "storage/BinPackage.h"
#include "storage/Storage.h"

namespace {
constexpr const char* kClassFileHeader = "Brennvale Class File";
constexpr uint8_t kFirstRefusedMajorVersion = 6;
constexpr const char* kClassFileExtension = "q8tn";

// The file name without its directories.
std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The normalised file title: no directories, no extension.
std::string TitleOf(const std::string& path)
{
    std::string name = FileNameOf(path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return NormalizedKey(name);
}

// The lower-cased text after the last '.' of the file name; empty without one.
std::string ExtensionOf(const std::string& path)
{
    const std::string name = FileNameOf(path);
    const size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    MakeLower(extension);
    return extension;
}
}  // namespace

CClassLibraryRecord::CClassLibraryRecord() = default;
CClassLibraryRecord::~CClassLibraryRecord() = default;

CMetabase::CMetabase() = default;

CMetabase::~CMetabase() { Cleanup(); }

void CMetabase::Cleanup()
{
    // Script classes first: each takes its objects out of the database
    // while their class information still exists.
    mScriptClasses.clear();
    // Native class objects outlive the metabase; they must not keep a link
    // to information deleted here.
    if (CClassManager* manager = GetClassManager()) {
        for (const auto& [name, info] : mClasses) {
            auto* nativeClass = dynamic_cast<CGameObjectClass*>(manager->FindFactory(info->GetClassID()));
            if (nativeClass && nativeClass->GetClassInfo() == info.get()) nativeClass->SetClassInfo(nullptr);
        }
    }
    // The waiting classes are among those deleted now.
    mPendingBase.clear();
    mClasses.clear();
    for (auto& [title, record] : mLibraries) {
        if (record->package) record->package->Close();
    }
    mLibraries.clear();
}

int32_t CMetabase::ReadConfiguration()
{
    CConfiguration* config = FindNamedObject<CConfiguration>("Config");
    if (!config) return 0;
    CValue value;
    if (config->GetValue("", "ClassLibs", value, kConfigBoth) != 0) return 0;
    CValueList pieces;
    pieces.Split(value.ToString(), ';', 1, 0);
    mLibraryDirectories.clear();
    for (uint32_t i = 0; i < pieces.GetCount(); ++i) mLibraryDirectories.push_back(pieces.GetAt(i).ToString());
    return 0;
}

// ---------------------------------------------------------------------------
// Binding

bool CMetabase::WouldCloseCycle(const CClassInfo* classInfo, const CClassInfo* base)
{
    const CClassInfo* link = base;
    for (int depth = 0; link; ++depth) {
        if (link == classInfo || depth >= CScriptObjectPart::kMaxChainDepth) return true;
        link = link->GetBaseClass();
    }
    return false;
}

void CMetabase::WarnCycle(const CClassInfo* classInfo)
{
    Log(kLogWarning, "The base class \"%s\" of \"%s\" would make the class its own base; the class waits for its base.",
        host::CShownText(classInfo->GetBaseClassName()).c_str(), host::CShownText(classInfo->GetName()).c_str());
}

void CMetabase::RemoveFromPending(const CClassInfo* classInfo)
{
    for (auto it = mPendingBase.begin(); it != mPendingBase.end();) {
        if (it->second == classInfo) it = mPendingBase.erase(it);
        else ++it;
    }
}

CClassInfo* CMetabase::LinkToBase(CClassInfo* classInfo)
{
    // A class waits under one base name at most: the one it names now.
    RemoveFromPending(classInfo);
    classInfo->SetBaseClass(nullptr);
    const std::string baseKey = NormalizedKey(classInfo->GetBaseClassName());
    if (baseKey.empty()) return nullptr;
    const auto found = mClasses.find(baseKey);
    if (found != mClasses.end()) {
        CClassInfo* base = found->second.get();
        if (!WouldCloseCycle(classInfo, base)) {
            classInfo->SetBaseClass(base);
            return base;
        }
        WarnCycle(classInfo);
    }
    mPendingBase.emplace(baseKey, classInfo);
    return nullptr;
}

int32_t CMetabase::BindClass(CClassInfo* classInfo, bool native)
{
    if (!classInfo) return 1;
    const std::string key = NormalizedKey(classInfo->GetName());
    if (key.empty() || mClasses.count(key)) return 1;
    // A class file may not take over a class the program defines.
    CClassManager* manager = GetClassManager();
    if (!native && manager && manager->FindFactoryByName(key)) {
        Log(kLogWarning, "The class \"%s\" is defined by the program; the class file's definition is ignored.",
            host::CShownText(classInfo->GetName()).c_str());
        return 1;
    }
    mClasses[key] = std::unique_ptr<CClassInfo>(classInfo);

    if (CClassInfo* base = LinkToBase(classInfo)) {
        if (!native)
            CAbsGameObjectDB::RegisterGameObjectClass(base->GetClassID(), classInfo->GetClassID(),
                                                      classInfo->GetName().c_str());
        InvalidateScriptClass(classInfo);
    }

    // Adopt the classes that waited for this one (a class that names
    // itself as its base keeps waiting).
    std::vector<CClassInfo*> waiting;
    for (auto [it, last] = mPendingBase.equal_range(key); it != last;) {
        if (it->second == classInfo) {
            ++it;
            continue;
        }
        waiting.push_back(it->second);
        it = mPendingBase.erase(it);
    }
    for (CClassInfo* waiter : waiting) {
        if (WouldCloseCycle(waiter, classInfo)) {
            WarnCycle(waiter);
            mPendingBase.emplace(key, waiter);
            continue;
        }
        waiter->SetBaseClass(classInfo);
        CAbsGameObjectDB::RegisterGameObjectClass(classInfo->GetClassID(), waiter->GetClassID(),
                                                  waiter->GetName().c_str());
        InvalidateScriptClass(waiter);
    }

    if (native) {
        auto* nativeClass = manager ? dynamic_cast<CGameObjectClass*>(manager->FindFactory(classInfo->GetClassID()))
                                    : nullptr;
        if (nativeClass) {
            nativeClass->SetClassInfo(classInfo);
        } else if (classInfo->GetClassID() != CGameObject::kClassID) {
            // The root of the class tree is abstract: it has no class object
            // by design, so only another native class without one is news.
            Log(kLogWarning, "Could not find factory object for class \"%s\" (%ld)",
                host::CShownText(classInfo->GetName()).c_str(), static_cast<long>(classInfo->GetClassID()));
        }
    } else {
        auto* scriptClass = new (std::nothrow) CScriptClass(classInfo);
        if (!scriptClass) return 1;
        mScriptClasses[key].reset(scriptClass);
    }

    CClassInfoEvent event;
    event.pClassInfo = classInfo;
    event.ucKind = CClassInfoEvent::kBound;
    SendEvent(event);
    return 0;
}

void CMetabase::InvalidateScriptClass(CClassInfo* classInfo)
{
    CClassManager* manager = GetClassManager();
    if (!classInfo || !manager) return;
    if (auto* scriptClass = dynamic_cast<CScriptClass*>(manager->FindFactory(classInfo->GetClassID())))
        scriptClass->MarkStale();
}

void CMetabase::InvalidateDependents(const CClassInfo* classInfo)
{
    for (const auto& [key, scriptClass] : mScriptClasses) {
        const CClassInfo* link = scriptClass->GetClassInfo();
        for (int depth = 0; link && depth < CScriptObjectPart::kMaxChainDepth; ++depth) {
            if (link == classInfo) {
                scriptClass->MarkStale();
                break;
            }
            link = link->GetBaseClass();
        }
    }
}

int32_t CMetabase::RebindScriptClasses()
{
    for (const auto& [key, scriptClass] : mScriptClasses) {
        if (scriptClass->IsStale()) scriptClass->Rebind();
    }
    return 0;
}

void CMetabase::OnBaseClassChanged(CClassInfo* classInfo, const std::string& oldBaseClassName)
{
    Log(kLogWarning, "The base class of \"%s\" has been changed from \"%s\" to \"%s\".",
        host::CShownText(classInfo->GetName()).c_str(), host::CShownText(oldBaseClassName).c_str(),
        host::CShownText(classInfo->GetBaseClassName()).c_str());
    Log(kLogWarning, "Removing all Game Objects of this type.");
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (database) database->DestroyObjectsOfClass(classInfo->GetClassID(), true);

    CClassInfo* base = LinkToBase(classInfo);
    if (database) database->ChangeBaseClass(base ? base->GetClassID() : 0, classInfo->GetClassID());
    if (base) InvalidateScriptClass(classInfo);
}

// ---------------------------------------------------------------------------
// Lookups

CClassInfo* CMetabase::FindClass(const std::string& className) const
{
    const auto found = mClasses.find(NormalizedKey(className));
    return found == mClasses.end() ? nullptr : found->second.get();
}

CScriptClass* CMetabase::FindScriptClass(const std::string& className) const
{
    const auto found = mScriptClasses.find(NormalizedKey(className));
    return found == mScriptClasses.end() ? nullptr : found->second.get();
}

bool CMetabase::IsWaitingForBase(const CClassInfo* classInfo) const
{
    for (const auto& [key, waiter] : mPendingBase)
        if (waiter == classInfo) return true;
    return false;
}

int32_t CMetabase::GetClassVariable(const std::string& className, const std::string& variableName,
                                    CValue& value) const
{
    const CClassInfo* classInfo = FindClass(className);
    if (!classInfo) return 1;
    const CVariableInfo* variable = classInfo->FindVariable(variableName);
    if (!variable) return 1;
    value = variable->GetDefaultValue();
    return 0;
}

// ---------------------------------------------------------------------------
// Libraries

CClassLibraryRecord* CMetabase::FindLibrary(const std::string& title) const
{
    const auto found = mLibraries.find(NormalizedKey(title));
    return found == mLibraries.end() ? nullptr : found->second.get();
}

CClassLibraryRecord* CMetabase::OpenLibrary(const std::string& path, bool reuseOpen)
{
    const std::string key = TitleOf(path);
    if (CClassLibraryRecord* record = FindLibrary(key)) {
        if (reuseOpen || record->openFlag != 1) return record;
        return nullptr;
    }

    std::string chosen = path;
    if (!FileExists(path)) {
        for (const std::string& directory : mLibraryDirectories) {
            chosen = directory;
            if (chosen.empty() || chosen.back() != '/') chosen += '/';
            chosen += path;
            if (FileExists(chosen)) break;
        }
    }
    NormalizeKey(chosen, 1);

    std::unique_ptr<CBinPackage> package(new (std::nothrow) CBinPackage(chosen, true, false));
    if (!package) return nullptr;
    if (const int32_t result = package->Open(); result != 0) {
        // A library that is there and cannot be read as a pack is said;
        // one that is not there at all is the caller's to judge.
        if (FileExists(chosen))
            Log(kLogWarning, "Class library \"%s\" is refused: %s (pack result %d); none of its classes are read.",
                host::CShownText(chosen).c_str(),
                result == kStorageFileNotFound ? "it is empty" : "it is not a whole pack file",
                static_cast<int>(result));
        return nullptr;
    }
    std::unique_ptr<CClassLibraryRecord> record(new (std::nothrow) CClassLibraryRecord());
    if (!record) return nullptr;
    record->title = key;
    record->path = chosen;
    record->package = std::move(package);
    CClassLibraryRecord* opened = record.get();
    mLibraries[key] = std::move(record);
    return opened;
}

void CMetabase::ReleaseLibrary(const std::string& title)
{
    const auto found = mLibraries.find(NormalizedKey(title));
    if (found == mLibraries.end()) return;
    CClassLibraryRecord& record = *found->second;
    if (record.useCount != 0) --record.useCount;
    if (record.useCount != 0 || mbLoading) return;
    if (record.package) record.package->Close();
    mLibraries.erase(found);
}

int32_t CMetabase::LoadClassLibraries(const std::string& fileName, bool releaseAfterLoad, bool reuseOpen)
{
    CClassLibraryRecord* record = OpenLibrary(fileName, reuseOpen);
    if (!record) return 1;
    // The record may go during the reads (nothing releases it while the
    // loading flag is set, but keep what is needed afterwards).
    const std::string title = record->title;

    const std::string path = record->path;
    CBinPackage& package = *record->package;

    std::vector<std::string> names;
    int32_t result = package.GetItemNames(names);
    if (result != 0) {
        Log(kLogWarning, "Class library \"%s\" (%s): its item names cannot be read (pack result %d); none of its "
            "classes are read.", host::CShownText(title).c_str(), path.c_str(), static_cast<int>(result));
        return result;
    }
    // A damaged item is refused, said, and passed over: the classes that
    // read whole are kept. The first item that could not be opened or is
    // no class file gives the answer (a skipped class, as ever, does not).
    int32_t firstFailure = 0;
    for (const std::string& name : names) {
        if (ExtensionOf(name) != kClassFileExtension) continue;
        CStorage* item = nullptr;
        result = package.OpenItem(name, item);
        std::string why;
        if (result != 0) {
            why = "it cannot be opened (pack result " + std::to_string(result) + ")";
        } else {
            CClassInfo* classInfo = nullptr;
            mbLoading = 1;
            result = ReadClassFile(*item, classInfo, &why);
            mbLoading = 0;
            package.CloseItem(item);
            if (result == 100) return result;
            if (result == 0 && classInfo) {
                classInfo->SetOrigin(CClassInfo::kOriginClassFile);
                classInfo->SetSourcePath(title);
            }
        }
        if (result == 0) continue;
        Log(kLogWarning, "Class library \"%s\" (%s): class file \"%s\" is skipped: %s.",
            host::CShownText(title).c_str(), path.c_str(),
            host::CShownText(name).c_str(), why.c_str());
        if (firstFailure == 0 && result != kResultClassSkipped) firstFailure = result;
    }

    if (releaseAfterLoad) ReleaseLibrary(title);
    else ++record->useCount;
    return firstFailure;
}

// ---------------------------------------------------------------------------
// Class files

int32_t CMetabase::ReadClassFileHeader(CStorage& storage)
{
    std::string header;
    if (storage.ReadLine(header) != 0 || header != kClassFileHeader) return 1;
    uint8_t filler = 0;
    storage.ReadByte(filler);  // any value is accepted
    return 0;
}

int32_t CMetabase::ReadClassFile(CStorage& storage, CClassInfo*& classInfo, std::string* why)
{
    classInfo = nullptr;
    auto refuse = [why](int32_t result, const std::string& text) {
        if (why) *why = text;
        return result;
    };
    if (ReadClassFileHeader(storage) != 0) return refuse(1, "it is not a class file (no class-file header)");
    uint8_t majorVersion = 0;
    uint8_t minorVersion = 0;
    if (storage.ReadByte(majorVersion) != 0 || storage.ReadByte(minorVersion) != 0)
        return refuse(1, "it ends before its version");
    if (majorVersion >= kFirstRefusedMajorVersion)
        return refuse(1, "its version " + std::to_string(majorVersion) + "." + std::to_string(minorVersion) +
                             " is newer than this program reads");
    const std::string damaged = "its class record ends early or holds a value out of range";
    const std::string program = "its class is defined by the program";

    // The record is read whole into a scratch class first: a record that
    // ends early changes nothing, and a new class takes no ID for it.
    const uint32_t recordStart = storage.GetPosition();
    std::unique_ptr<CClassInfo> scratch(new (std::nothrow) CClassInfo());
    if (!scratch) return refuse(100, "out of memory");
    const int32_t readResult = scratch->Read(storage, majorVersion, minorVersion);
    if (readResult == 100) return refuse(100, "out of memory");
    if (readResult != 0) return refuse(kResultClassSkipped, damaged);

    const std::string key = NormalizedKey(scratch->GetName());
    // No script could name such a class, and CreateObjectByName("") would
    // find it.
    if (key.empty()) {
        Log(kLogWarning, "A class file names a class with a blank name (\"%s\"); the class is ignored.",
            host::CShownText(scratch->GetName()).c_str());
        return refuse(kResultClassSkipped, "its class has a blank name");
    }
    const auto found = mClasses.find(key);
    if (found == mClasses.end()) {
        CClassManager* manager = GetClassManager();
        if (manager && manager->FindFactoryByName(key)) {
            Log(kLogWarning, "The class \"%s\" is defined by the program; the class file's definition is ignored.",
                host::CShownText(scratch->GetName()).c_str());
            return refuse(kResultClassSkipped, program);
        }
        CClassInfo* fresh = scratch.get();
        fresh->SetClassID(AllocateClassID());
        if (BindClass(fresh, false) != 0) {
            // Entered in the table (the factory could not be made) or not.
            if (FindClass(fresh->GetName()) != fresh) return refuse(kResultClassSkipped, "its class cannot be bound");
            scratch.release();
            return refuse(100, "out of memory");
        }
        scratch.release();
        classInfo = fresh;
        ApplyCatalogTexts(fresh);
        return 0;
    }

    CClassInfo* known = found->second.get();
    if (!known->IsScripted()) {
        Log(kLogWarning, "The class \"%s\" is defined by the program; the class file's definition is ignored.",
            host::CShownText(scratch->GetName()).c_str());
        return refuse(kResultClassSkipped, program);
    }
    scratch.reset();
    const std::string oldBaseClassName = known->GetBaseClassName();
    if (storage.Seek(recordStart) != 0) return refuse(kResultClassSkipped, damaged);
    const int32_t againResult = known->Read(storage, majorVersion, minorVersion);
    if (againResult == 100) return refuse(100, "out of memory");
    if (againResult != 0) return refuse(kResultClassSkipped, damaged);
    if (known->GetBaseClassName() != oldBaseClassName) OnBaseClassChanged(known, oldBaseClassName);
    else LinkToBase(known);
    // Its variables may have changed: every class built on it rebuilds.
    InvalidateDependents(known);

    CClassInfoEvent event;
    event.pClassInfo = known;
    event.ucKind = CClassInfoEvent::kReadAgain;
    SendEvent(event);
    classInfo = known;
    ApplyCatalogTexts(known);
    return 0;
}

CCatalogManager* CMetabase::GetCatalogManager() { return mCatalogMgr.Get(); }

void CMetabase::ApplyCatalogTexts(CClassInfo* classInfo)
{
    constexpr uint8_t kCatalogTextFlag = 0x01;
    for (const auto& [name, variable] : classInfo->GetVariables()) {
        if (!(variable->GetFlags() & kCatalogTextFlag)) continue;
        CCatalogManager* catalogs = GetCatalogManager();
        if (!catalogs) return;
        std::string text;
        catalogs->GetItemText(variable->GetDefaultValue().ToString(), text);
        variable->SetDefaultValue(CValue(text));
    }
}
