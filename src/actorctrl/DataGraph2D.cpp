#include "actorctrl/DataGraph2D.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Utilities.h"
#include "core/ValueList.h"
#include "storage/Storage.h"

namespace {

// Walks the text one line-feed-terminated line at a time; a last line
// without its line feed is never handed out.
class CGraphLines {
public:
    explicit CGraphLines(const std::string& text) : mText(text) {}
    // The next whole line, normalised; false at the end of the text.
    bool Next(std::string& line)
    {
        const size_t end = mText.find('\n', mPos);
        if (end == std::string::npos) return false;
        line.assign(mText, mPos, end - mPos);
        mPos = end + 1;
        NormalizeKey(line);
        return true;
    }

private:
    const std::string& mText;
    size_t mPos = 0;
};

bool IsComment(const std::string& line) { return line.size() >= 2 && line[0] == '/' && line[1] == '/'; }

float ScaleValue(const CValue& value)
{
    const float scale = value.AsFloat();
    return scale == 0.0f ? 1.0f : scale;
}

}  // namespace

void CDataGraph2D::InsertPoint(SPoint point)
{
    if (std::isnan(point.x)) mbHasUnorderedX = true;
    auto greater = [&](const SPoint& stored) { return stored.x > point.x; };
    auto at = mbHasUnorderedX ? std::find_if(mPoints.begin(), mPoints.end(), greater)
                              : std::upper_bound(mPoints.begin(), mPoints.end(), point,
                                                 [](const SPoint& a, const SPoint& b) { return a.x < b.x; });
    mPoints.insert(at, point);
}

void CDataGraph2D::InsertPoints(const std::vector<SPoint>& points)
{
    const bool anyUnordered =
        std::any_of(points.begin(), points.end(), [](const SPoint& point) { return std::isnan(point.x); });
    if (mbHasUnorderedX || anyUnordered) {
        for (const SPoint& point : points) InsertPoint(point);
        return;
    }
    // A stable sort keeps equal x in file order, and the merge puts the
    // points already stored first: what inserting one at a time gives.
    auto lessX = [](const SPoint& a, const SPoint& b) { return a.x < b.x; };
    const auto stored = static_cast<std::ptrdiff_t>(mPoints.size());
    mPoints.insert(mPoints.end(), points.begin(), points.end());
    std::stable_sort(mPoints.begin() + stored, mPoints.end(), lessX);
    std::inplace_merge(mPoints.begin(), mPoints.begin() + stored, mPoints.end(), lessX);
}

int32_t CDataGraph2DGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item, CPackage*, uint8_t)
{
    auto* graph = dynamic_cast<CDataGraph2D*>(resource);
    if (!graph) return kResourceFailed;

    std::string text(item.GetSize(), '\0');
    int32_t result = item.SeekToStart();
    if (result != kStorageOK) return result;
    uint32_t count = static_cast<uint32_t>(text.size());
    if (count != 0) {
        result = item.Read(text.data(), count);
        if (result != kStorageOK) return result;
        text.resize(count);
    }

    // The first line is the version line, with or without its line feed.
    const size_t firstEnd = text.find('\n');
    std::string line = text.substr(0, firstEnd);
    NormalizeKey(line);
    CValueList fields;
    if (!text.empty()) {
        fields.Split(line, '=', 0, 1);
        const CValue& version = fields.GetAt(1);
        if (fields.GetCount() < 2 || fields.GetAt(0).ToString() != "version" || !version.IsNumeric() ||
            version.AsFloat() != 1.0f)
            return kResourceFailed;
    }
    if (firstEnd == std::string::npos) return 0;

    CGraphLines lines(text);
    lines.Next(line);  // the version line
    while (lines.Next(line)) {
        if (line.empty() || IsComment(line)) continue;
        fields.Split(line, '=', 0, 1);
        const std::string key = fields.GetAt(0).ToString();
        if (key == "begindata") {
            bool closed = false;
            bool malformed = false;
            std::vector<CDataGraph2D::SPoint> block;
            while (lines.Next(line)) {
                if (line == "enddata") {
                    closed = true;
                    break;
                }
                fields.Split(line, ',', 1, 1);
                if (fields.GetCount() != 2) {
                    malformed = true;
                    break;
                }
                block.push_back({fields.GetAt(0).AsFloat(), fields.GetAt(1).AsFloat()});
            }
            graph->InsertPoints(block);
            if (malformed || !closed) return kResourceFailed;
        } else if (key == "xscale") {
            if (fields.GetCount() != 2) return kResourceFailed;
            graph->mfXScale = ScaleValue(fields.GetAt(1));
        } else if (key == "yscale") {
            if (fields.GetCount() != 2) return kResourceFailed;
            const bool wasOne = graph->mfYScale == 1.0f;
            graph->mfYScale = ScaleValue(fields.GetAt(1));
            if (wasOne && graph->mfYScale != 1.0f) {
                const float factor = 1.0f / graph->mfYScale;
                for (CDataGraph2D::SPoint& point : graph->mPoints) point.y *= factor;
            }
        }
    }
    graph->SetSize(graph->GetSize() +
                   static_cast<uint32_t>(graph->mPoints.size() * sizeof(CDataGraph2D::SPoint)));
    return 0;
}
