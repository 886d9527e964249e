#pragma once
// The metabase keeps the class information of every class scripts may derive
// from or instantiate: the native game-object classes bound at start-up and
// the script classes read from class libraries (pack files whose "q8tn"
// items are class files). It gives each script class an ID of its own (from
// 226000, in the order class files are first read, never reused), links
// every class to its base (a class whose base is not bound yet waits for
// it), registers script classes with the game-object database and makes a
// CScriptClass factory for each. It owns the class information, the script
// classes and the open libraries until Close. Class names are compared
// trimmed and lower-cased; variable names exactly. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/EventSource.h"
#include "core/NamedObjectCache.h"
#include "core/ZOVObject.h"

class CBinPackage;
class CCatalogManager;
class CClassInfo;
class CScriptClass;
class CStorage;
class CValue;

// A class was bound for the first time (kind 0) or read again (kind 1).
struct CClassInfoEvent {
    enum : uint8_t { kBound = 0, kReadAgain = 1 };
    CClassInfo* pClassInfo = nullptr;
    uint8_t ucKind = 0;
};
using CClassInfoSink = CEventSink<CClassInfoEvent>;
using CClassInfoSource = CEventSource<CEventSink<CClassInfoEvent>, CClassInfoEvent>;

// One open class library.
struct CClassLibraryRecord {
    CClassLibraryRecord();
    ~CClassLibraryRecord();
    CClassLibraryRecord(const CClassLibraryRecord&) = delete;
    CClassLibraryRecord& operator=(const CClassLibraryRecord&) = delete;

    std::string title;  // normalised file title, the key of the library table
    std::string path;   // as opened, lower-cased with '/' separators
    uint32_t useCount = 0;
    uint8_t openFlag = 1;
    std::unique_ptr<CBinPackage> package;
};

class CMetabase : public CZOVObject, public CClassInfoSource {
public:
    static constexpr uint32_t kClassID = 26000;
    static constexpr uint32_t kFirstScriptClassID = 226000;
    // What ReadClassFile answers for a file that ends inside its class
    // record, or names a class the program defines: the item is skipped.
    static constexpr int32_t kResultClassSkipped = 3;

    CMetabase();
    ~CMetabase() override;
    CMetabase(const CMetabase&) = delete;
    CMetabase& operator=(const CMetabase&) = delete;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }
    // Deletes the script classes, the class information and the libraries,
    // and forgets the classes waiting for a base. The library directories stay.
    void Cleanup() override;
    void Close() { Cleanup(); }

    // Reads "ClassLibs" (directories separated by ';') of "Config". 0.
    int32_t ReadConfiguration();
    // 0 bound (the metabase owns the information from then on); 1 when the
    // name is bound already or, for a script class, names a class of the
    // program or its factory cannot be made (the information is not taken
    // in the first two cases).
    int32_t BindClass(CClassInfo* classInfo, bool native);
    // Reads every class file of one library. 0; 1 when the library cannot
    // be found or opened; otherwise the first failure of the package or of
    // a class file (a skipped class is none). A class file that cannot be opened or read is passed
    // over with a warning naming the library, the item and why, and the
    // others are read; a library that exists and does not open as a pack is
    // warned of too. Out of memory (100) stops at once.
    int32_t LoadClassLibraries(const std::string& fileName, bool releaseAfterLoad, bool reuseOpen);
    // Every script class with stale defaults rebuilds them. 0.
    int32_t RebindScriptClasses();
    CClassInfo* FindClass(const std::string& className) const;
    // 0 with a copy of the default of the class's (or nearest base's)
    // variable of exactly that name; 1 (value untouched) otherwise.
    int32_t GetClassVariable(const std::string& className, const std::string& variableName, CValue& value) const;

    CClassLibraryRecord* OpenLibrary(const std::string& path, bool reuseOpen);
    void ReleaseLibrary(const std::string& title);
    CClassLibraryRecord* FindLibrary(const std::string& title) const;
    // 0 with the class read (or none for a skipped item); 1 for a file that
    // is not a class file (header, version 6 or more); 100 out of memory;
    // kResultClassSkipped. On a failure, why (when given) says what is wrong.
    int32_t ReadClassFile(CStorage& storage, CClassInfo*& classInfo, std::string* why = nullptr);
    // 0 when the header text matches (its filler byte is then skipped), else 1.
    int32_t ReadClassFileHeader(CStorage& storage);
    void OnBaseClassChanged(CClassInfo* classInfo, const std::string& oldBaseClassName);
    // Marks the class's script-class defaults stale; nothing for natives.
    void InvalidateScriptClass(CClassInfo* classInfo);
    uint32_t AllocateClassID() { return mNextClassID++; }

    const std::vector<std::string>& GetLibraryDirectories() const { return mLibraryDirectories; }
    // "CatalogMgr", kept only while the class manager still names it (a
    // withdrawn or destroyed manager is never answered), or none.
    CCatalogManager* GetCatalogManager();
    CScriptClass* FindScriptClass(const std::string& className) const;
    bool IsWaitingForBase(const CClassInfo* classInfo) const;

private:
    // Links the class to the bound class its base name names and answers
    // it; without one, or when the link would close a cycle (warned), the
    // class waits in the pending-base table and the answer is null.
    CClassInfo* LinkToBase(CClassInfo* classInfo);
    // True when linking classInfo under base would make a loop.
    static bool WouldCloseCycle(const CClassInfo* classInfo, const CClassInfo* base);
    void RemoveFromPending(const CClassInfo* classInfo);
    // Marks stale every script class whose chain runs through the class.
    void InvalidateDependents(const CClassInfo* classInfo);
    void WarnCycle(const CClassInfo* classInfo);
    // Each variable flagged as a catalog text gets its item's text as its
    // default (an unknown item an empty text); nothing without a catalog
    // manager.
    void ApplyCatalogTexts(CClassInfo* classInfo);

    uint32_t mNextClassID = kFirstScriptClassID;
    std::map<std::string, std::unique_ptr<CClassInfo>> mClasses;
    std::multimap<std::string, CClassInfo*> mPendingBase;
    std::map<std::string, std::unique_ptr<CScriptClass>> mScriptClasses;
    std::vector<std::string> mLibraryDirectories;
    std::map<std::string, std::unique_ptr<CClassLibraryRecord>> mLibraries;
    uint8_t mbLoading = 0;
    CNamedObjectCache<CCatalogManager> mCatalogMgr{"CatalogMgr"};
};

// The start-up the game application runs at its stage 130: reads the
// configuration, binds the native classes scripts may extend (named as the
// game-object database reports them), loads the library "Common.pak" (read,
// then released) and resolves every script class's defaults. 0; 100 when
// memory runs out.
int32_t StartMetabase(CMetabase& metabase);
