#pragma once
// What the shapes built in code share: the start of every rebuild (the mesh
// emptied, sub-mesh 0 given a material of its own the first time) and the
// colour word of the box and the sphere, whose "color" and "transparency"
// properties share one 32-bit word (low 24 bits the colour, top byte the
// transparency) and reach the mesh only while the object has one.
#include <cstdint>
#include <string>

#include "core/PropertySet.h"

class CAbsSubMesh;
class CAnimatedMesh;

// Empties the mesh and answers its sub-mesh 0 to write into. A sub-mesh
// without a material gets a new one from the resource manager ("ResMgr"),
// two-sided and unlit as asked; without the manager it stays without.
CAbsSubMesh* BeginProceduralMesh(CAnimatedMesh& mesh, bool twoSided, bool unlit);
// The same with the new material's drawing bits given whole: each of
// unlit, two-sided, additive, alpha-blended and fogged is set as it is in
// materialFlags.
CAbsSubMesh* BeginProceduralMesh(CAnimatedMesh& mesh, uint32_t materialFlags);

class CProceduralColour {
public:
    explicit CProceduralColour(uint32_t word) : mWord(word) {}

    uint32_t GetWord() const { return mWord; }
    // Stores the whole word and puts it on every vertex of the mesh, when
    // there is one.
    void SetWord(uint32_t word, CAnimatedMesh* mesh);
    // Puts the word on every vertex of the mesh.
    void Apply(CAnimatedMesh& mesh) const;

    // "color" reads back as the colour with the top byte 0xFF, "transparency"
    // as the top byte. False for other names.
    bool GetProperty(const std::string& name, CValue& value) const;
    // "color" replaces the low 24 bits, "transparency" the top byte; the
    // change is kept and applied only with a mesh, else dropped. False for
    // other names.
    bool SetProperty(const std::string& name, const CValue& value, CAnimatedMesh* mesh);
    // Both keys, with their read-back values.
    void GetProperties(CPropertyMap& properties) const;
    static void AddPropertyNames(CPropertyNameSet& names);

private:
    uint32_t mWord;
};
