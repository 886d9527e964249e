// The resource and package commands: reports of the resource manager's heap,
// cache and packages, the caching and load-logging switches, packages and
// sandboxes, default resources, search paths, traces, loading ahead of use,
// reference counts, and the texture, mesh, visible-mesh and heap reports
// written to the development host (or the log).
//
// A type argument that reads as an integer is a resource-type number, any
// other an extension. Failures of the manager are logged and answer 0: the
// scripts that run these lines go on.
#include <cinttypes>
#include <string>
#include <utility>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassMetadata.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/StorageMedium.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/MeshNode.h"
#include "engine3d/Texture.h"
#include "game/VoskarGame.h"
#include "game/commands/HostReport.h"
#include "geometry/Mesh.h"
#include "god/AbsGameObjectDB.h"
#include "platform/host/ShownText.h"
#include "powers/XGClassDetails.h"

namespace {

// Line buffers of the reports (the heap report's is smaller).
constexpr size_t kReportBuffer = 1024;
constexpr size_t kHeapReportBuffer = 512;
// ShowReferenceCount counts its names with a byte.
constexpr uint32_t kMaxReferenceNames = 255;
constexpr uint32_t kSandboxPriority = 200;

std::string Text(const CValueList& args, uint32_t index) { return args.GetAt(index).ToString(); }

// Loads a resource and releases it at once: it is then loaded, and with
// caching on it rests in the cache for later users.
int32_t Bootstrap(CResourceManager& manager, const std::string& name)
{
    CResource* resource = nullptr;
    const int32_t result = manager.GetResource(name, resource, nullptr, nullptr);
    if (result == 0 && resource) manager.ReleaseResource(resource);
    return result;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The heap's size of a sub-mesh's arrays and of its collision records.
uint32_t SubMeshBytes(const CAbsSubMesh& subMesh)
{
    const uint32_t vertices = subMesh.GetNumActiveVertices();
    uint32_t bytes = vertices * 12 + subMesh.GetNumActivePrimitives() * 2;
    if (subMesh.HasNormals()) bytes += vertices * 12;
    if (subMesh.HasVertexColors() || subMesh.HasVertexAlpha()) bytes += vertices * 4;
    return bytes + subMesh.GetNumTexCoordSets() * vertices * 8;
}

uint32_t CollisionBytes(const CAbsSubMesh& subMesh)
{
    const uint32_t triangles = subMesh.GetNumCollisionTriangles();
    uint32_t bytes = triangles * 12;
    if (triangles >= 3) bytes += (2 * ((triangles + 7) / 8) - 1) * 32;
    return bytes;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reports, switches and the cache
// ---------------------------------------------------------------------------

int32_t CVoskarGame::ShowResHeap(CValueList&, std::string&, int32_t&)
{
    mResourceMgr.DumpHeap();
    return 0;
}

int32_t CVoskarGame::ShowResCache(CValueList&, std::string&, int32_t&)
{
    mResourceMgr.DumpCache(1);
    return 0;
}

int32_t CVoskarGame::ShowResLoads(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    mResourceMgr.SetLogLoads(args.GetAt(0).AsBool() ? 1 : 0);
    return 0;
}

int32_t CVoskarGame::FlushResCache(CValueList&, std::string&, int32_t&)
{
    LogString("Flushing resource cache...", kLogInfo);
    mResourceMgr.FlushCache(CResourceManager::kAllCategories, 0);
    LogString("Done.", kLogInfo);
    return 0;
}

int32_t CVoskarGame::ToggleResCache(CValueList&, std::string&, int32_t&)
{
    mResourceMgr.mucCaching = mResourceMgr.mucCaching ? 0 : 1;
    if (!mResourceMgr.mucCaching) mResourceMgr.FlushCache(CResourceManager::kAllCategories, 0);
    Log(kLogInfo, "Resource caching turned %s.", mResourceMgr.mucCaching ? "on" : "off");
    return 0;
}

int32_t CVoskarGame::ShowPackages(CValueList&, std::string&, int32_t&)
{
    mResourceMgr.DumpPackages();
    return 0;
}

// ---------------------------------------------------------------------------
// Packages and sandboxes
// ---------------------------------------------------------------------------

int32_t CVoskarGame::LoadSandbox(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return 0;
    std::string name = Text(args, 0);
    if (mResourceMgr.LoadPackage(name + ".pak", name, 0) == 0) {
        Log(kLogInfo, "Sandbox \"%s\" successfully loaded.", host::CShownText(name).c_str());
        mResourceMgr.SetPackagePriority(name, kSandboxPriority);
    }
    return 0;
}

int32_t CVoskarGame::UnloadSandbox(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const std::string name = Text(args, 0);
    if (mResourceMgr.UnloadPackage(name) == 0) Log(kLogInfo, "Sandbox \"%s\" unloaded.",
        host::CShownText(name).c_str());
    else Log(kLogError, "Failed to unload sandbox \"%s\"", host::CShownText(name).c_str());
    return 0;
}

int32_t CVoskarGame::LoadPackage(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() == 0 || args.GetCount() > 3) return kCommandWrongArgumentCount;
    const std::string file = NormalizedKey(Text(args, 0), 1);
    std::string name = args.GetCount() >= 2 ? NormalizedKey(Text(args, 1)) : std::string();
    const bool locked = args.GetCount() == 3 && NormalizedKey(Text(args, 2)) == "lock";
    // The manager reports its own failures.
    if (mResourceMgr.LoadPackage(file, name, locked ? 1 : 0) == 0)
        Log(kLogInfo, "Package \"%s\" successfully loaded.", host::CShownText(name).c_str());
    return 0;
}

namespace {

// The one-name package commands: the manager's operation, then the
// confirmation or the failure with the name as typed.
int32_t PackageCommand(CValueList& args, int32_t (CResourceManager::*operation)(const std::string&),
                       CResourceManager& manager, const char* done, const char* failed)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const std::string name = Text(args, 0);
    if ((manager.*operation)(name) == 0) Log(kLogInfo, "Package \"%s\" %s.", host::CShownText(name).c_str(), done);
    else Log(kLogError, "Failed to %s package \"%s\"", failed, host::CShownText(name).c_str());
    return 0;
}

}  // namespace

int32_t CVoskarGame::UnloadPackage(CValueList& args, std::string&, int32_t&)
{
    return PackageCommand(args, &CResourceManager::UnloadPackage, mResourceMgr, "unloaded", "unload");
}

int32_t CVoskarGame::LockPackage(CValueList& args, std::string&, int32_t&)
{
    return PackageCommand(args, &CResourceManager::LockPackage, mResourceMgr, "locked", "lock");
}

int32_t CVoskarGame::UnlockPackage(CValueList& args, std::string&, int32_t&)
{
    return PackageCommand(args, &CResourceManager::UnlockPackage, mResourceMgr, "unlocked", "unlock");
}

int32_t CVoskarGame::SetPackagePriority(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 2) return kCommandWrongArgumentCount;
    const std::string name = Text(args, 0);
    const uint32_t priority = args.GetAt(1).AsULong();
    if (mResourceMgr.SetPackagePriority(name, priority) == 0)
        Log(kLogInfo, "Priority of package \"%s\" set to %" PRIu32, host::CShownText(name).c_str(), priority);
    else
        Log(kLogError, "Failed to set priority of package \"%s\"", host::CShownText(name).c_str());
    return 0;
}

int32_t CVoskarGame::SetPackageResPath(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 3) return kCommandWrongArgumentCount;
    const std::string name = Text(args, 0);
    const CValue& type = args.GetAt(1);
    const std::string paths = Text(args, 2);
    CValueList items;
    items.Split(paths, ';', 1, 0);
    std::vector<std::string> directories;
    items.GetStringArray(directories);
    const int32_t result = type.IsInteger()
                               ? mResourceMgr.SetPackageResPathById(name, type.AsUShort(), directories)
                               : mResourceMgr.SetPackageResPath(name, type.ToString(), directories);
    // The type is shown as typed: a number or an extension.
    if (result == 0)
        Log(kLogInfo, "Search path of package \"%s\" (Res = \"%s\") set to %s", host::CShownText(name).c_str(),
            host::CShownText(type.ToString()).c_str(), paths.c_str());
    else
        Log(kLogError, "Failed to set search path of package \"%s\" (Res = \"%s\")", host::CShownText(name).c_str(),
            host::CShownText(type.ToString()).c_str());
    return 0;
}

// ---------------------------------------------------------------------------
// Default resources
// ---------------------------------------------------------------------------

namespace {

int32_t SetDefault(CResourceManager& manager, const CValue& type, const std::string& name)
{
    return type.IsInteger() ? manager.SetDefaultResourceByType(name, type.AsUShort())
                            : manager.SetDefaultResourceByExtension(name, type.ToString());
}

}  // namespace

int32_t CVoskarGame::SetDefaultRes(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 2) return kCommandWrongArgumentCount;
    const std::string type = Text(args, 0);
    const std::string name = Text(args, 1);
    const int32_t result = SetDefault(mResourceMgr, args.GetAt(0), name);
    if (result == 0) {
        Log(kLogInfo, "The default resource for type \"%s\" has been set to \"%s\".", host::CShownText(type).c_str(),
            host::CShownText(name).c_str());
    } else {
        Log(kLogError, "Failed to set default resource. Err = %d", static_cast<int>(result));
        LogString("(Are you sure the resource exists? Is it of the specified type?)", kLogError);
    }
    return 0;
}

int32_t CVoskarGame::ClearDefaultRes(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const std::string type = Text(args, 0);
    // The manager's setter wants a package to hold the name, which the empty
    // name never is; clearing goes to the type's generator directly.
    const CValue& typeValue = args.GetAt(0);
    CResGeneratorRecord* record = typeValue.IsInteger() ? mResourceMgr.FindGeneratorByType(typeValue.AsUShort())
                                                        : mResourceMgr.FindGeneratorByExtension(NormalizedKey(type));
    const int32_t result = record && record->pGenerator ? 0 : 1;
    if (result == 0) record->pGenerator->SetDefaultResourceName(std::string());
    if (result == 0) {
        Log(kLogInfo, "The default resource for type \"%s\" has been cleared.", host::CShownText(type).c_str());
    } else {
        Log(kLogError, "Failed to clear default resource. Err = %d", static_cast<int>(result));
        LogString("(Did you specify a valid resource type or extension?)", kLogError);
    }
    return 0;
}

int32_t CVoskarGame::ShowDefaultRes(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const CValue& type = args.GetAt(0);
    std::string name;
    const int32_t result = type.IsInteger() ? mResourceMgr.GetDefaultResourceByType(type.AsUShort(), name)
                                            : mResourceMgr.GetDefaultResourceByExtension(type.ToString(), name);
    if (result != 0) {
        Log(kLogError, "Failed to retrieve the default resource. Err = %d", static_cast<int>(result));
        LogString("(Did you specify a valid resource type or extension?)", kLogError);
    } else if (!name.empty()) {
        Log(kLogInfo, "The default resource for type \"%s\" is \"%s\".", host::CShownText(type.ToString()).c_str(),
            host::CShownText(name).c_str());
    } else {
        Log(kLogInfo, "The default resource for type \"%s\" has not been set.",
            host::CShownText(type.ToString()).c_str());
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Tracing, loading ahead of use, reference counts
// ---------------------------------------------------------------------------

int32_t CVoskarGame::TraceResource(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() == 0 || args.GetCount() > 2) return kCommandWrongArgumentCount;
    const uint16_t type = args.GetCount() == 2 ? args.GetAt(1).AsUShort() : 0;
    mResourceMgr.TraceResource(Text(args, 0), type);
    return 0;
}

int32_t CVoskarGame::BootstrapResource(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const std::string name = Text(args, 0);
    const int32_t result = Bootstrap(mResourceMgr, name);
    if (result == 0) Log(kLogInfo, "Resource \"%s\" successfully boostrapped.", host::CShownText(name).c_str());
    else Log(kLogError, "Could not bootstrap resource \"%s\". Err = %d", host::CShownText(name).c_str(),
        static_cast<int>(result));
    return 0;
}

int32_t CVoskarGame::BootstrapClass(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) {
        LogString("You must specify a class name to BootstrapClass.", kLogWarning);
        return kCommandWrongArgumentCount;
    }
    const std::string name = Text(args, 0);
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CClassInfo* info = nullptr;
    if (database) {
        const uint32_t classID = database->GetClassIDByName(name);
        std::string className;
        bool isAbstract = false;
        bool isScriptClass = false;
        if (classID == 0 || database->GetClassInfo(classID, className, isAbstract, isScriptClass, &info) != 0)
            info = nullptr;
    }
    if (!info) {
        Log(kLogWarning, "No such class as %s.", host::CShownText(name).c_str());
        return 0;
    }
    // The model the class's objects will load, fetched now so the first
    // object does not wait for it; a failure only means it loads later.
    if (const auto* details = dynamic_cast<const CXGClassDetails*>(info->GetDetails());
        details && !details->GetModelName().empty())
        Bootstrap(mResourceMgr, details->GetModelName());
    // The class's variable table always exists, so nothing is made for it.
    return 0;
}

int32_t CVoskarGame::ShowReferenceCount(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() == 0) {
        LogString("Please provide a resource id.", kLogInfo);
        return 0;
    }
    const uint32_t count = args.GetCount() < kMaxReferenceNames ? args.GetCount() : kMaxReferenceNames;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string name = Text(args, i);
        CResource* resource = nullptr;
        if (mResourceMgr.IsResourceLoaded(NormalizedKey(name)) &&
            mResourceMgr.GetResource(name, resource, nullptr, nullptr) == 0 && resource) {
            // Less the reference just taken to look.
            Log(kLogInfo, "%s has a reference count of %d.", name.c_str(), resource->GetRefCount() - 1);
            mResourceMgr.ReleaseResource(resource);
        } else {
            Log(kLogInfo, "Sorry, %s is not loaded (refcount is 0).", name.c_str());
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Reports to the development host
// ---------------------------------------------------------------------------

int32_t CVoskarGame::DumpTextures(CValueList& args, std::string&, int32_t&)
{
    CHostReport report(kReportBuffer);
    if (args.GetCount() == 1 && !report.Open(Text(args, 0))) return 1;

    struct Row {
        std::string name;
        uint32_t width, height, depth, size;
    };
    std::vector<Row> rows;
    uint32_t total = 0;
    mResourceMgr.WalkResources([&](const CResource& resource) {
        const std::string& name = resource.GetNameText();
        if (!Contains(name, ".tga") && !Contains(name, ".tex")) return;
        const CTexture* texture = dynamic_cast<const CTexture*>(&resource);
        if (!texture) return;  // another kind under such a name has no bitmap
        const uint32_t size = texture->width * texture->height * texture->depth / 8;
        total += size;
        // The palettes are counted in the total only.
        if (texture->depth == 4) total += 64;
        else if (texture->depth == 8) total += 1024;
        rows.push_back({name, texture->width, texture->height, texture->depth, size});
    });

    report.Line("Texture Dump:");
    report.Line("Name,Width,Height,Depth,Size");
    for (const Row& row : rows)
        report.NamedLine("", row.name,
                         ReportFields(",%" PRIu32 ",%" PRIu32 ",%" PRIu32 ",%" PRIu32, row.width, row.height,
                                      row.depth, row.size));
    report.Line("");
    report.Line(ReportFields("Total texture size: %" PRIu32 " bytes.", total));
    if (report.IsOpen() && !report.Close()) return 1;
    return 0;
}

int32_t CVoskarGame::DumpMeshes(CValueList& args, std::string&, int32_t&)
{
    CHostReport report(kReportBuffer);
    if (args.GetCount() == 1 && !report.Open(Text(args, 0))) return 1;

    std::vector<std::pair<std::string, std::string>> rows;  // name, fields
    uint32_t collisionTotal = 0;
    uint32_t meshTotal = 0;
    mResourceMgr.WalkResources([&](const CResource& resource) {
        const std::string& name = resource.GetNameText();
        if (!Contains(name, ".msh")) return;
        const CMesh* mesh = dynamic_cast<const CMesh*>(&resource);
        if (!mesh) return;
        uint32_t flushed = 0, size = 0, collision = 0;
        for (uint32_t i = 0; i < mesh->GetNumSubMeshes(); ++i) {
            const CAbsSubMesh* subMesh = mesh->GetSubMesh(i);
            if (!subMesh) continue;
            if (subMesh->IsFlushed()) ++flushed;
            size += SubMeshBytes(*subMesh);
            collision += CollisionBytes(*subMesh);
        }
        meshTotal += size;
        collisionTotal += collision;
        rows.emplace_back(name, ReportFields(",%" PRIu32 ",%" PRIu32 ",%" PRIu32 ",%" PRIu32 ",%" PRIu32
                                             ",%" PRIu32,
                                             mesh->GetNumSubMeshes(), flushed, mesh->GetFaceCount(), size,
                                             collision, size + collision));
    });

    report.Line("Mesh Dump:");
    report.Line("Name,Submesh,Flushed,Faces,Size,Collision,Total");
    for (const auto& [name, fields] : rows) report.NamedLine("", name, fields);
    report.Line("");
    report.Line(ReportFields("Total collision size: %" PRIu32 " bytes.", collisionTotal));
    report.Line(ReportFields("Total mesh size: %" PRIu32 " bytes.", meshTotal));
    report.Line(ReportFields("Total size: %" PRIu32 " bytes.", collisionTotal + meshTotal));
    if (report.IsOpen() && !report.Close()) return 1;
    return 0;
}

int32_t CVoskarGame::DumpVisible(CValueList& args, std::string&, int32_t&)
{
    CClassManager* classes = GetClassManager();
    CAbs3DEngine* engine = classes ? classes->FindNamedObject<CAbs3DEngine>("3DEngine") : nullptr;
    if (!engine) return 1;
    CHostReport report(kReportBuffer);
    if (args.GetCount() == 1 && !report.Open(Text(args, 0))) return 1;

    std::vector<CMeshNode*> nodes;
    engine->GetVisibleMeshNodes(nodes);
    report.Line("Visible Mesh Dump:");
    report.Line("Resource,Faces,X,Y,Z,Radius");
    for (CMeshNode* node : nodes) {
        const CMesh* source = node->GetAnimatedMesh()->GetSourceMesh();
        std::string name = source ? source->GetNameText() : std::string();
        if (name.empty()) name = "<dynamic>";
        node->Refresh(kNodeDirtyWorld);
        const float* position = node->GetWorldPosition();
        const float radius = node->GetBoundingSphere().radius;
        report.NamedLine("", name,
                         ReportFields(",%" PRIu32 ",%.2f,%.2f,%.2f,%.2f", node->GetMesh()->GetFaceCount(),
                                      static_cast<double>(position[0]), static_cast<double>(position[1]),
                                      static_cast<double>(position[2]), static_cast<double>(radius)));
    }
    if (!report.IsOpen()) return 0;
    report.Line("");
    report.Line("");
    return report.Close() ? 0 : 1;
}

int32_t CVoskarGame::DumpRHeapToFile(CValueList& args, std::string&, int32_t&)
{
    const std::string file = args.GetCount() >= 1 ? Text(args, 0) : std::string("rheap.csv");
    if (GetStorageMedium() != kMediumHost) return 1;
    CHostReport report(kHeapReportBuffer);
    if (!report.Open(file)) {
        LogString("Unable to open file!", kLogError);
        return 1;
    }
    Log(kLogInfo, "Writing to file %s", file.c_str());
    report.Line("Type, Name, Size, References");
    // Totals by extension, in the order the extensions were first met.
    std::vector<std::pair<std::string, uint32_t>> totals;
    mResourceMgr.WalkResources([&](const CResource& resource) {
        const CResourceGenerator* generator = resource.GetGenerator();
        const std::string extension = generator ? generator->GetExtension() : "";
        report.NamedLine(extension + ", ", GetPathFileTitle(resource.GetNameText()),
                         ReportFields(" (%p), %" PRIu32 ", %d", static_cast<const void*>(&resource),
                                      resource.GetSize(), static_cast<int>(resource.GetRefCount())));
        auto it = totals.begin();
        while (it != totals.end() && it->first != extension) ++it;
        if (it == totals.end()) totals.emplace_back(extension, resource.GetSize());
        else it->second += resource.GetSize();
    });
    report.Line("\r\nTotals by type:");
    for (const auto& [extension, bytes] : totals)
        report.NamedLine("", extension, ReportFields(", %" PRIu32, bytes));
    if (!report.Close()) return 1;
    Log(kLogInfo, "File written out to %s.", file.c_str());
    return 0;
}
