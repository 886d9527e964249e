#pragma once
// Writes uncompressed TGA images: 32-bit true colour from 0xAABBGGRR pixels
// (screenshots, converted textures) and 8-bit colour-mapped with a 32-bit
// map of 256 entries. Pixels are given row 0 at the top; the images are
// written top-left first, which every reader honours.
// Part of the GL stand-in: its one user in the program is the front
// buffer's screen shot (the tools and tests write textures with it too).
#include <cstddef>
#include <cstdint>
#include <vector>

class CStorage;

namespace TgaWriter {

// The image as bytes; empty when a side is 0 or above 65535.
std::vector<uint8_t> Encode32(uint32_t width, uint32_t height, const uint32_t* pixels);
// The same image made in pieces (a file written without a copy of the
// whole image): its size in bytes (0 when it cannot be encoded), and the
// count bytes of it from offset written to out.
size_t Encoded32Size(uint32_t width, uint32_t height);
void Encode32Piece(uint32_t width, uint32_t height, const uint32_t* pixels, size_t offset, uint8_t* out,
                   size_t count);
std::vector<uint8_t> Encode8(uint32_t width, uint32_t height, const uint8_t* indices, const uint32_t* palette256);

// 0, or the store's failure (1 for an image that cannot be encoded).
int32_t Write32(CStorage& out, uint32_t width, uint32_t height, const uint32_t* pixels);

} // namespace TgaWriter
