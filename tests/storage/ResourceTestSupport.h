#pragma once
// Test kinds of resource for the resource manager's tests: "Meshes" (0x0501,
// "msh"), "Tex Texture" (0x0204, "tex") and a non-purgeable "Scene"
// (0x0F02, "scene"). A test resource keeps its item's text; a line
// "dep:<name>" makes it hold that resource as a dependency, released when
// it is cached and acquired again (from the given package first) when it
// comes back. An item beginning with "FAIL" cannot be read. The fixture
// registers the three generators' factories for the run; packs and zov.reg
// under a temporary host root come from PackHostFixture.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Configuration.h"
#include "core/Factory.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "storage/Package.h"
#include "storage/ResourceManager.h"
#include "storage/Storage.h"
#include "support/PackHostFixture.h"

namespace restest {

// Live test resources, to tell a leak or a double destruction.
inline int g_alive = 0;

template <uint16_t Type, bool Purgeable>
class CTestResource : public CResource {
public:
    CTestResource() { ++g_alive; }
    ~CTestResource() override
    {
        DropDependencies();
        --g_alive;
    }

    uint16_t GetResTypeID() const override { return Type; }
    void Unload() override
    {
        DropDependencies();
        text.clear();
        depNames.clear();
        SetSize(static_cast<uint32_t>(sizeof(*this)));
    }
    bool IsPurgeable() const override { return Purgeable; }
    bool ReleaseDependencies() override
    {
        DropDependencies();
        return true;
    }
    void LoadDependencies(CPackage* package) override
    {
        ++dependencyLoads;
        lastPackage = package;
        for (const std::string& name : depNames) {
            CResource* dep = nullptr;
            if (manager && manager->GetResource(name, dep, nullptr, package) == 0) deps.push_back(dep);
        }
    }

    std::string text;
    std::vector<std::string> depNames;
    std::vector<CResource*> deps;
    CResourceManager* manager = nullptr;
    CPackage* lastPackage = nullptr;
    int dependencyLoads = 0;

private:
    void DropDependencies()
    {
        for (CResource*& dep : deps)
            if (manager) manager->ReleaseResource(dep);
        deps.clear();
    }
};

using CTestMesh = CTestResource<0x0501, true>;
using CTestTexture = CTestResource<0x0204, true>;
using CTestScene = CTestResource<0x0F02, false>;

template <class T, uint16_t Type>
class CTestGenerator : public CStdResGenerator<T> {
public:
    uint32_t GetClassID() const override { return 0x7E000000u + Type; }
    bool IsKindOf(uint32_t id) const override { return id == GetClassID() || CResourceGenerator::IsKindOf(id); }
    const char* GetTypeName() const override
    {
        return Type == 0x0501 ? "Meshes" : Type == 0x0204 ? "Tex Texture" : "Scene";
    }
    uint16_t GetResTypeID() const override { return Type; }
    const char* GetExtension() const override { return Type == 0x0501 ? "msh" : Type == 0x0204 ? "tex" : "scene"; }

    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t) override
    {
        T* typed = static_cast<T*>(resource);
        std::string text(item.GetSize(), '\0');
        uint32_t count = item.GetSize();
        if (count && item.Read(text.data(), count) != 0) return 1;
        text.resize(count);
        if (text.rfind("FAIL", 0) == 0) return 1;
        typed->text = text;
        typed->manager = manager;
        typed->AddSize(count);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            if (line.rfind("dep:", 0) == 0) typed->depNames.push_back(line.substr(4));
            start = end + 1;
        }
        typed->LoadDependencies(package);
        return 0;
    }
};

using CTestMeshGenerator = CTestGenerator<CTestMesh, 0x0501>;
using CTestTextureGenerator = CTestGenerator<CTestTexture, 0x0204>;
using CTestSceneGenerator = CTestGenerator<CTestScene, 0x0F02>;

constexpr uint32_t kMeshGeneratorID = 0x7E000501;
constexpr uint32_t kTextureGeneratorID = 0x7E000204;
constexpr uint32_t kSceneGeneratorID = 0x7E000F02;

// Runs the start-up registration before the factories below are made, so
// that they register at once (and unregister when the fixture goes).
struct StartupRegistration {
    StartupRegistration()
    {
        EnlistStorageClasses();
        RegisterStaticClasses();
        SetStorageMedium(kMediumHost);
        SetLogEcho(1);
        g_alive = 0;
    }
};

struct ResourceFixture : testing::Test, StartupRegistration, PackHostFixture {
    CStdObjectFactory<CTestMeshGenerator, kMeshGeneratorID> meshFactory{"CTestMeshGenerator", "CResourceGenerator"};
    CStdObjectFactory<CTestTextureGenerator, kTextureGeneratorID> textureFactory{"CTestTextureGenerator",
                                                                                 "CResourceGenerator"};
    CStdObjectFactory<CTestSceneGenerator, kSceneGeneratorID> sceneFactory{"CTestSceneGenerator",
                                                                           "CResourceGenerator"};

    ResourceFixture()
    {
        meshFactory.AddCategory("Resource");
        textureFactory.AddCategory("Resource");
        sceneFactory.AddCategory("Resource");
    }

    // The three test generators loaded into a manager without configuring it.
    static void LoadTestGenerators(CResourceManager& manager)
    {
        ASSERT_EQ(manager.LoadGenerator(kMeshGeneratorID, nullptr), 0);
        ASSERT_EQ(manager.LoadGenerator(kTextureGeneratorID, nullptr), 0);
        ASSERT_EQ(manager.LoadGenerator(kSceneGeneratorID, nullptr), 0);
    }

    static std::string LoadedPackage(CResourceManager& manager, const std::string& file, const std::string& name = "")
    {
        std::string packageName = name;
        EXPECT_EQ(manager.LoadPackage(file, packageName, 0), 0) << file;
        return packageName;
    }

    template <class T>
    static T* As(CResource* resource)
    {
        return dynamic_cast<T*>(resource);
    }
};

// The text of a test resource, or "<none>".
inline std::string TextOf(CResource* resource)
{
    if (auto* mesh = dynamic_cast<CTestMesh*>(resource)) return mesh->text;
    if (auto* texture = dynamic_cast<CTestTexture*>(resource)) return texture->text;
    if (auto* scene = dynamic_cast<CTestScene*>(resource)) return scene->text;
    return "<none>";
}

}  // namespace restest
