#pragma once
// A model resource of one mesh holding one right triangle of the given side
// in its corner: the least a model-showing object (a gauge's segment, ...)
// needs. The caller hands it to a resource manager, which owns it then.
#include "engine3d/MeshNode.h"
#include "engine3d/WorldNode.h"
#include "geometry/Model.h"
#include "geometry/SubMesh.h"

inline CModel* MakeTriangleModel(const char* name, float side)
{
    auto* root = new CWorldNode;
    auto* mesh = new CMeshNode;
    CAbsSubMesh* sub = mesh->GetMesh()->AddSubMesh();
    sub->AddVertex(0, 0, 0);
    sub->AddVertex(side, 0, 0);
    sub->AddVertex(0, side, 0);
    sub->AddTriangle(0, 1, 2);
    mesh->UpdateRadiusFromMesh();
    root->AddChild(mesh);
    auto* model = new CModel(CModel::kResTypePackedModel);
    model->SetName(name);
    model->SetRoot(root);
    return model;
}
