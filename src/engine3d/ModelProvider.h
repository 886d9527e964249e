#pragma once
// What scene-graph objects need of the resource manager: a model found by
// name, with one reference taken, and the release of that reference. Unless
// another provider is installed, models come from the resource manager
// registered as "ResMgr" (without it, LoadModel answers 1).
#include <cstdint>
#include <string>

class CModel;

class CModelProvider {
public:
    virtual ~CModelProvider() = default;
    // 0 with the model; otherwise the lookup's failure result.
    virtual int32_t AcquireModel(const std::string& name, CModel*& model) = 0;
    virtual void ReleaseModel(CModel* model) = 0;
};

// Installs a provider; none restores the resource manager's.
void SetModelProvider(CModelProvider* provider);
// Never none.
CModelProvider* GetModelProvider();
