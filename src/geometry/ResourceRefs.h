#pragma once
// References that geometry resources (meshes, materials, textures) hold on
// each other. A reference is given back through "ResMgr", which decides
// whether the resource rests in its cache or goes; without a manager (data
// built in code) the last release destroys the resource through its
// generator. Named dependencies are found through "ResMgr" by name and type.
#include <cstdint>
#include <string>

class CPackage;
class CResource;

// Takes one reference (null is ignored).
void HoldResource(CResource* resource);
// Gives one reference back and nulls the pointer (null is ignored).
void GiveBackResource(CResource*& resource);
template <class T>
void GiveBack(T*& resource) {
    CResource* r = resource;
    GiveBackResource(r);
    resource = nullptr;
}
// The resource of that name from "ResMgr" (looking first in the package when
// one is given), with one reference taken; 0, or non-zero with out null when
// it cannot be had or is of another type (that one is given back).
int32_t AcquireNamedResource(const std::string& name, uint16_t type, CPackage* package, CResource*& out);
