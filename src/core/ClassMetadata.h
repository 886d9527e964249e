#pragma once
// Metadata of classes that scripts define: CClassInfo describes one class
// (ID, name, base, origin, scripted flag, variables with their defaults and
// an optional details record), CVariableInfo one variable, and
// CClassInfoDetails is the base of the per-class detail records the game
// attaches. Each can be cloned, and written to and read from a storage as
// the class files hold them. A class owns its variables and its details;
// its base class is only linked.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/Value.h"
#include "core/ZOVObject.h"

class CStorage;
class CClassInfo;

class CMetadataEntity {
public:
    CMetadataEntity() = default;
    CMetadataEntity(const CMetadataEntity&) = delete;
    CMetadataEntity& operator=(const CMetadataEntity&) = delete;

    virtual void Clear();
    // A new copy, or null when memory runs out.
    virtual CMetadataEntity* Clone() const = 0;
    virtual int32_t Write(CStorage& storage) const = 0;
    // The versions of the file being read are passed on to nested reads.
    virtual int32_t Read(CStorage& storage, uint8_t majorVersion, uint8_t minorVersion) = 0;
    virtual ~CMetadataEntity();
};

// Record: name; type byte; flags byte; type name (type 5 only); default
// value as a tagged value.
class CVariableInfo : public CMetadataEntity {
public:
    static constexpr uint8_t kTypeNamed = 5;  // the type carries a type name

    CVariableInfo();
    ~CVariableInfo() override;

    void Reset();
    void Clear() override;
    CMetadataEntity* Clone() const override;
    int32_t Write(CStorage& storage) const override;
    // The first failing read answers its code (data that ends before the
    // default value's kind byte is one); the type name is kept as read.
    int32_t Read(CStorage& storage, uint8_t majorVersion, uint8_t minorVersion) override;
    int32_t Load(CStorage& storage, uint8_t majorVersion, uint8_t minorVersion)
    {
        return Read(storage, majorVersion, minorVersion);
    }

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    uint8_t GetType() const { return m_type; }
    void SetType(uint8_t type) { m_type = type; }
    uint8_t GetFlags() const { return m_flags; }
    void SetFlags(uint8_t flags) { m_flags = flags; }
    // Empty when none was set.
    const std::string& GetTypeName() const;
    bool HasTypeName() const { return m_pTypeName != nullptr; }
    // Stores the name trimmed and lower-cased.
    void SetTypeName(const std::string& typeName);
    const CValue& GetDefaultValue() const { return m_defaultValue; }
    void SetDefaultValue(const CValue& value) { m_defaultValue = value; }

private:
    std::string m_name;
    uint8_t m_type = 0;
    uint8_t m_flags = 0;
    std::unique_ptr<std::string> m_pTypeName;
    CValue m_defaultValue;
};

// The base of the detail records; created through the class manager by the
// class ID a class record names, and linked to the class it belongs to. The
// factory of every details class carries the category kCategory: a class
// record can create nothing else.
class CClassInfoDetails : public CMetadataEntity, public CZOVObject {
public:
    static constexpr const char* kCategory = "ClassDetails";

    CClassInfo* GetClassInfo() const { return m_pClassInfo; }
    void SetClassInfo(CClassInfo* classInfo) { m_pClassInfo = classInfo; }

private:
    CClassInfo* m_pClassInfo = nullptr;
};

// Record: name; base-class name; variable count byte; the variables; the
// details class ID (4 bytes, 0 for none) and then the details' own record.
class CClassInfo : public CMetadataEntity {
public:
    static constexpr uint8_t kOriginClassFile = 2;
    // Walks up the base chain stop after this many links: a longer chain is
    // a loop made by a wrong SetBaseClass.
    static constexpr int kMaxBaseDepth = 1024;

    CClassInfo();
    ~CClassInfo() override;

    // Empties everything but the class ID; the scripted flag becomes 1.
    void Reset();
    void Clear() override;
    // A deep copy: variables and details are cloned, the base is shared.
    CMetadataEntity* Clone() const override;
    int32_t Write(CStorage& storage) const override;
    // Variables named "readonlyprops" are dropped. 100 when memory runs out,
    // the code of the first failing read, else 0 (whatever the details'
    // own read answers). A details class ID whose factory is not of the
    // details category creates nothing: the class is read without details.
    int32_t Read(CStorage& storage, uint8_t majorVersion, uint8_t minorVersion) override;
    int32_t Load(CStorage& storage, uint8_t majorVersion, uint8_t minorVersion)
    {
        return Read(storage, majorVersion, minorVersion);
    }

    // The ID of the first class that is not scripted, from this class up
    // through its bases; 0 when the chain ends first.
    uint32_t GetNativeClassID() const;
    // A variable of exactly that name, in this class or the nearest base.
    CVariableInfo* FindVariable(const std::string& name) const;
    // Takes ownership; a variable of the same name is replaced.
    void AddVariable(std::unique_ptr<CVariableInfo> variable);
    const std::map<std::string, std::unique_ptr<CVariableInfo>>& GetVariables() const { return m_variables; }

    uint32_t GetClassID() const { return m_classID; }
    void SetClassID(uint32_t classID) { m_classID = classID; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetBaseClassName() const { return m_baseClassName; }
    void SetBaseClassName(const std::string& name) { m_baseClassName = name; }
    CClassInfo* GetBaseClass() const { return m_pBaseClass; }
    void SetBaseClass(CClassInfo* baseClass) { m_pBaseClass = baseClass; }
    uint8_t GetOrigin() const { return m_origin; }
    void SetOrigin(uint8_t origin) { m_origin = origin; }
    const std::string& GetSourcePath() const { return m_sourcePath; }
    void SetSourcePath(const std::string& path) { m_sourcePath = path; }
    bool IsScripted() const { return m_scripted != 0; }
    void SetScripted(uint8_t scripted) { m_scripted = scripted; }
    CClassInfoDetails* GetDetails() const { return m_pDetails; }
    // Takes ownership of the details (the previous ones are destroyed) and
    // links them to this class.
    void SetDetails(CClassInfoDetails* details);

private:
    void DestroyDetails();

    uint32_t m_classID = 0;
    std::string m_name;
    std::string m_baseClassName;
    CClassInfo* m_pBaseClass = nullptr;
    uint8_t m_origin = 0;
    std::string m_sourcePath;
    std::map<std::string, std::unique_ptr<CVariableInfo>> m_variables;
    uint8_t m_scripted = 1;
    CClassInfoDetails* m_pDetails = nullptr;
};
