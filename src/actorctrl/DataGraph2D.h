#pragma once
// A two-dimensional data graph: a small text resource ("graph" files, type
// "DataGraph2D") holding a curve of (x, y) points sorted by x, points of
// equal x in the order read, with an x scale and a y scale. The resource
// only stores the curve; how it is evaluated is up to the code that uses it.
//
// File format: lines separated by line feeds, each trimmed and lower-cased
// before it is read (so keys take any case and lines may end in CR LF); text
// after the last line feed is not read. The first line must be
// "version=1.0". Then, in any order: empty lines and "//" comments;
// "xscale=<n>" and "yscale=<n>" (0 stores 1); "begindata", lines of
// "x, y", "enddata" (several blocks add to one curve); other "key=value"
// lines are ignored. The first "yscale" other than 1 divides the y of the
// points read before it by the scale; later points and later scales leave
// the points alone.
#include <cstdint>
#include <vector>

#include "storage/Resource.h"
#include "storage/ResourceGenerator.h"

class CDataGraph2D : public CResource {
public:
    static constexpr uint16_t kResTypeID = 0x1101;

    struct SPoint {
        float x;
        float y;
    };

    CDataGraph2D() = default;
    ~CDataGraph2D() override = default;

    uint16_t GetResTypeID() const override { return kResTypeID; }
    // The curve stays until the resource goes.
    void Unload() override {}
    bool IsPurgeable() const override { return true; }

    const std::vector<SPoint>& GetPoints() const { return mPoints; }
    float GetXScale() const { return mfXScale; }
    float GetYScale() const { return mfYScale; }

private:
    friend class CDataGraph2DGenerator;
    // Before the first point whose x is greater, so after every point of
    // smaller or equal x; a point whose x is not a number goes last and
    // moves no other point.
    void InsertPoint(SPoint point);
    // The same as inserting each point in turn, in one sort and merge (a
    // long block in descending x would otherwise move the whole table on
    // every insertion).
    void InsertPoints(const std::vector<SPoint>& points);

    std::vector<SPoint> mPoints;
    float mfXScale = 1.0f;
    float mfYScale = 1.0f;
    // Points whose x is not a number are stored: the sorted search no
    // longer holds and inserting falls back to a walk from the front.
    bool mbHasUnorderedX = false;
};

class CDataGraph2DGenerator : public CStdResGenerator<CDataGraph2D> {
public:
    static constexpr uint32_t kClassID = 16153;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "DataGraph2D"; }
    uint16_t GetResTypeID() const override { return CDataGraph2D::kResTypeID; }
    const char* GetExtension() const override { return "graph"; }

    // 0; 1 for a text that breaks the format; the storage's code when the
    // item cannot be read.
    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;
};
