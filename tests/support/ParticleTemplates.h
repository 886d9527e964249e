#pragma once
// Template models for fast particles, built in code: one quad (four
// vertices, two triangles) in the XZ plane, half extent 0.5, under a model
// node, with vertex colours, an additive material or the sprite flag as
// asked. The caller hands the model to a resource manager, which owns it.
#include <cstdint>

#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "geometry/Material.h"
#include "geometry/Model.h"
#include "geometry/SubMesh.h"

struct SQuadTemplate {
    bool colours = true;
    bool additive = false;
    bool sprite = false;
    uint32_t colour = 0xFF102030u;
};

inline CModel* MakeQuadTemplate(const char* name, const SQuadTemplate& form = {})
{
    auto* root = new CModelNode;
    auto* mesh = new CMeshNode;
    CAbsSubMesh* sub = mesh->GetMesh()->AddSubMesh();
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    if (form.colours) sub->EnableVertexColors(true);
    sub->AddTexCoordSet();
    for (int k = 0; k < 4; ++k) {
        sub->AddVertex(corners[k][0], 0.0f, corners[k][1]);
        sub->SetTexCoord(uint32_t(k), 0, corners[k][0] + 0.5f, corners[k][1] + 0.5f);
        if (form.colours) sub->SetVertexColor(uint32_t(k), form.colour);
    }
    sub->AddTriangle(0, 1, 2);
    sub->AddTriangle(0, 2, 3);
    auto* material = new CMaterial;
    material->SetAdditive(form.additive);
    material->UpdateRenderSetup();
    sub->SetMaterial(material);
    mesh->UpdateRadiusFromMesh();
    root->AddLODChild(mesh, 0.0f, 0.0f);
    if (form.sprite) root->SetFlags(kModelNodeSprite);
    auto* model = new CModel(CModel::kResTypePackedModel);
    model->SetName(name);
    model->SetRoot(root);
    return model;
}
