#include "powers/DetailVariables.h"

#include <new>

#include "storage/Storage.h"

int32_t ReadDetailVariables(CStorage& storage, uint8_t majorVersion, uint8_t minorVersion, XGVariableMap& variables)
{
    variables.clear();
    uint8_t count = 0;
    const int32_t countResult = storage.ReadByte(count);
    if (countResult != 0) return countResult;
    for (uint8_t i = 0; i < count; ++i) {
        std::unique_ptr<CVariableInfo> variable(new (std::nothrow) CVariableInfo());
        if (!variable) return 100;
        const int32_t result = variable->Read(storage, majorVersion, minorVersion);
        if (result != 0) return result;
        AddDetailVariable(variables, std::move(variable));
    }
    return 0;
}

void AddDetailVariable(XGVariableMap& variables, std::unique_ptr<CVariableInfo> variable)
{
    if (!variable) return;
    std::string name = variable->GetName();
    variables[std::move(name)] = std::move(variable);
}

int32_t WriteDetailVariables(CStorage& storage, const XGVariableMap& variables)
{
    if (variables.size() > 255) return 1;
    int32_t result = WriteByteRecord(storage, static_cast<uint8_t>(variables.size()));
    for (auto it = variables.begin(); result == 0 && it != variables.end(); ++it) result = it->second->Write(storage);
    return result;
}

bool CloneDetailVariables(const XGVariableMap& variables, XGVariableMap& out)
{
    out.clear();
    try {
        for (const auto& [name, variable] : variables) {
            std::unique_ptr<CMetadataEntity> clone(variable->Clone());
            auto* copy = dynamic_cast<CVariableInfo*>(clone.get());
            if (!copy) {
                out.clear();
                return false;
            }
            std::unique_ptr<CVariableInfo>& slot = out[name];
            clone.release();
            slot.reset(copy);
        }
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
    return true;
}
