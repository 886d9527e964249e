#include "hud/FontResource.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "core/Log.h"
#include "core/ValueList.h"
#include "engine3d/Texture.h"
#include "geometry/ResourceRefs.h"
#include "platform/host/ShownText.h"
#include "storage/FileProblem.h"
#include "storage/Storage.h"

namespace {

constexpr uint8_t kFontErrorLevel = 6;

// The value of a key (the last entry when the file repeats it); the empty
// value when absent.
const CValue& Lookup(const CKeyValueMap& lines, const std::string& key)
{
    static const CValue kEmpty;
    auto range = lines.equal_range(key);
    const CValue* found = &kEmpty;
    for (auto it = range.first; it != range.second; ++it) found = &it->second;
    return *found;
}

// The decimal index after the prefix ("texture12" -> 12): false when the
// rest is not all digits or does not fit 32 bits.
bool IndexAfter(const std::string& key, const std::string& prefix, uint64_t& index)
{
    if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0) return false;
    if (key.size() - prefix.size() > 10) return false;
    index = 0;
    for (size_t i = prefix.size(); i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9') return false;
        index = index * 10 + uint64_t(key[i] - '0');
    }
    return index <= 0xFFFFFFFFull;
}

// The names of Texture0 .. Texture(count - 1) in index order, absent and
// empty entries left out. Walks the file's lines, not the count, so a huge
// count costs nothing.
std::vector<std::string> TextureNames(const CKeyValueMap& lines, uint32_t count)
{
    std::vector<std::pair<uint64_t, std::string>> named;
    for (const auto& [key, value] : lines) {
        uint64_t index = 0;
        if (!IndexAfter(key, "texture", index) || index >= count) continue;
        // A repeated key: the last entry stands, as Lookup reads it.
        std::string name = Lookup(lines, key).ToString();
        if (name.empty()) continue;
        if (std::none_of(named.begin(), named.end(), [&](const auto& n) { return n.first == index; }))
            named.emplace_back(index, std::move(name));
    }
    std::sort(named.begin(), named.end());
    std::vector<std::string> names;
    names.reserve(named.size());
    for (auto& entry : named) names.push_back(std::move(entry.second));
    return names;
}

enum class EGlyphEntry { kOK, kMissing, kBad, kTextureOutOfRange };

// Where each of the eight fields of a "Char" entry starts (fields are
// separated by commas; more are ignored): false when there are fewer.
bool FindGlyphFields(const std::string& text, const char* (&fields)[8])
{
    const char* at = text.c_str();
    const char* const end = at + text.size();
    for (int i = 0; i < 8; ++i) {
        if (at > end) return false;
        fields[i] = at;
        const void* comma = std::memchr(at, ',', static_cast<size_t>(end - at));
        at = comma ? static_cast<const char*>(comma) + 1 : end + 1;
    }
    return true;
}

// Each reads its field up to the comma that ends it (blanks before the
// number are skipped; the rest of the field is ignored).
uint32_t UnsignedField(const char* field) { return static_cast<uint32_t>(std::strtoul(field, nullptr, 10)); }

float FloatField(const char* field)
{
    while (*field == ' ' || *field == '\t') ++field;
    // The quick reader takes the plain forms; the C library reads the rest
    // (a sign '+', hexadecimal, a number beyond the floats' range).
    float value = 0.0f;
    const auto [end, error] = std::from_chars(field, field + std::strcspn(field, ","), value);
    if (error == std::errc() && end != field) return value;
    return std::strtof(field, nullptr);
}

EGlyphEntry ReadGlyph(const CValue& entry, uint32_t numTextures, SFontGlyph& glyph)
{
    const std::string& text = entry.AsString();
    if (entry.IsEmpty() || text.empty()) return EGlyphEntry::kMissing;
    const char* fields[8];
    if (!FindGlyphFields(text, fields)) return EGlyphEntry::kBad;
    glyph.texture = UnsignedField(fields[0]);
    glyph.a = UnsignedField(fields[1]);
    glyph.b = UnsignedField(fields[2]);
    glyph.c = UnsignedField(fields[3]);
    glyph.leftU = FloatField(fields[4]);
    glyph.originV = FloatField(fields[5]);
    glyph.rightU = FloatField(fields[6]);
    glyph.farV = FloatField(fields[7]);
    // A coordinate that is no number would reach the renderer as one.
    for (float f : {glyph.leftU, glyph.originV, glyph.rightU, glyph.farV})
        if (!std::isfinite(f)) return EGlyphEntry::kBad;
    if (glyph.texture >= numTextures) return EGlyphEntry::kTextureOutOfRange;
    return EGlyphEntry::kOK;
}

} // namespace

CFontResource::CFontResource() { SetSize(kBaseSize); }

CFontResource::~CFontResource() { ReleaseTextures(); }

void CFontResource::Unload()
{
    mGlyphs.clear();
    mGlyphs.shrink_to_fit();
    ReleaseTextures();
    mTextureNames.clear();
    mFirstCode = 1;
    mLastCode = 0;
}

bool CFontResource::ReleaseDependencies()
{
    ReleaseTextures();
    return true;
}

void CFontResource::LoadDependencies(CPackage*) { LoadTextures(); }

const SFontGlyph* CFontResource::GetGlyph(uint32_t code) const
{
    if (code < mFirstCode || code > mLastCode) return nullptr;
    const uint32_t index = code - mFirstCode;
    return index < mGlyphs.size() ? &mGlyphs[index] : nullptr;
}

CTexture* CFontResource::GetTexture(uint32_t index) const
{
    return index < mTextures.size() ? mTextures[index] : nullptr;
}

void CFontResource::LoadTextures()
{
    ReleaseTextures();
    mTextures.reserve(mTextureNames.size());
    for (const std::string& name : mTextureNames) {
        CResource* texture = nullptr;
        AcquireNamedResource(name, CTexture::kResType, nullptr, texture);
        mTextures.push_back(static_cast<CTexture*>(texture));
    }
}

void CFontResource::ReleaseTextures()
{
    for (CTexture*& texture : mTextures) GiveBack(texture);
    mTextures.clear();
}

int32_t CFontGenerator::CreateResource(CResourceManager* manager, CResource*& out, const std::string& name,
                                      CResCreateArgs* args)
{
    const int32_t result = CStdResGenerator<CFontResource>::CreateResource(manager, out, name, args);
    if (result == 0) out->SetSize(CFontResource::kBaseSize);
    return result;
}

int32_t CFontGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item, CPackage* package,
                                     uint8_t)
{
    auto* font = static_cast<CFontResource*>(resource);
    CKeyValueMap lines;
    const int32_t read = ReadKeyValueLines(item, lines);
    if (read != 0) return read;
    font->Unload();
    font->EnsureName();
    const char* name = font->GetNameText().c_str();

    if (Lookup(lines, "filetype").ToString() != "font" || Lookup(lines, "version").AsFloat() != 1.0f) {
        Log(kFontErrorLevel, "\"%s\" is not a font file.", host::CShownText(name).c_str());
        return kResourceFailed;
    }
    const uint32_t first = Lookup(lines, "startchar").AsULong();
    const uint32_t last = Lookup(lines, "endchar").AsULong();
    // A range beyond 16-bit codes is refused before anything is allocated.
    if (last < first || uint64_t(last) - first + 1 > CFontResource::kMaxGlyphs) {
        Log(kFontErrorLevel, "Illegal character range %u to %u in font file \"%s\".", first, last,
            host::CShownText(name).c_str());
        return kResourceFailed;
    }
    const CValue& height = Lookup(lines, "height");
    const CValue& textureCount = Lookup(lines, "numtextures");
    if (const bool tall = height.AsULong() > CFontResource::kMaxHeight;
        tall || textureCount.AsULong() > CFontResource::kMaxTextures) {
        Log(kFontErrorLevel, "Font file %s: %s=%s is beyond the font format's %llu.",
            DescribePackItem(font->GetNameText(), package).c_str(), tall ? "Height" : "NumTextures",
            (tall ? height : textureCount).ToString().c_str(),
            static_cast<unsigned long long>(tall ? CFontResource::kMaxHeight : CFontResource::kMaxTextures));
        return kResourceFailed;
    }
    font->mHeight = height.AsULong();
    font->mTextureNames = TextureNames(lines, textureCount.AsULong());
    font->LoadTextures();

    const uint32_t count = last - first + 1;
    try {
        font->mGlyphs.resize(count);
    } catch (const std::bad_alloc&) {
        return kResourceOutOfMemory;
    }
    const uint32_t numTextures = static_cast<uint32_t>(font->mTextureNames.size());
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t code = first + i;
        switch (ReadGlyph(Lookup(lines, "char" + std::to_string(code)), numTextures, font->mGlyphs[i])) {
        case EGlyphEntry::kOK:
            continue;
        case EGlyphEntry::kMissing:
            Log(kFontErrorLevel, "Missing entry for character %u in font \"%s\".", code,
                host::CShownText(name).c_str());
            break;
        case EGlyphEntry::kBad:
            Log(kFontErrorLevel, "Bad entry for character %u in font \"%s\".", code, host::CShownText(name).c_str());
            break;
        case EGlyphEntry::kTextureOutOfRange:
            Log(kFontErrorLevel, "Texture index out of range for character %u in font \"%s\".", code,
                host::CShownText(name).c_str());
            break;
        }
        return kResourceFailed;
    }
    font->mFirstCode = first;
    font->mLastCode = last;
    font->SetSize(CFontResource::kBaseSize + CFontResource::kGlyphSize * count);
    return 0;
}
