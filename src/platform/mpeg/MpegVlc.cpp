#include "platform/mpeg/MpegVlc.h"

#include <iterator>

namespace {

const MpegVlc kAddress[] = {
    {0b1, 1, 1},             {0b011, 3, 2},           {0b010, 3, 3},           {0b0011, 4, 4},
    {0b0010, 4, 5},          {0b00011, 5, 6},         {0b00010, 5, 7},         {0b0000111, 7, 8},
    {0b0000110, 7, 9},       {0b00001011, 8, 10},     {0b00001010, 8, 11},     {0b00001001, 8, 12},
    {0b00001000, 8, 13},     {0b00000111, 8, 14},     {0b00000110, 8, 15},     {0b0000010111, 10, 16},
    {0b0000010110, 10, 17},  {0b0000010101, 10, 18},  {0b0000010100, 10, 19},  {0b0000010011, 10, 20},
    {0b0000010010, 10, 21},  {0b00000100011, 11, 22}, {0b00000100010, 11, 23}, {0b00000100001, 11, 24},
    {0b00000100000, 11, 25}, {0b00000011111, 11, 26}, {0b00000011110, 11, 27}, {0b00000011101, 11, 28},
    {0b00000011100, 11, 29}, {0b00000011011, 11, 30}, {0b00000011010, 11, 31}, {0b00000011001, 11, 32},
    {0b00000011000, 11, 33}, {0b00000001000, 11, kMpegAddressEscape},
};

const MpegVlc kTypeI[] = {
    {0b1, 1, kMpegMbIntra},
    {0b01, 2, kMpegMbIntra | kMpegMbQuant},
};

const MpegVlc kTypeP[] = {
    {0b1, 1, kMpegMbForward | kMpegMbPattern},
    {0b01, 2, kMpegMbPattern},
    {0b001, 3, kMpegMbForward},
    {0b00011, 5, kMpegMbIntra},
    {0b00010, 5, kMpegMbQuant | kMpegMbForward | kMpegMbPattern},
    {0b00001, 5, kMpegMbQuant | kMpegMbPattern},
    {0b000001, 6, kMpegMbQuant | kMpegMbIntra},
};

const MpegVlc kTypeB[] = {
    {0b10, 2, kMpegMbForward | kMpegMbBackward},
    {0b11, 2, kMpegMbForward | kMpegMbBackward | kMpegMbPattern},
    {0b010, 3, kMpegMbBackward},
    {0b011, 3, kMpegMbBackward | kMpegMbPattern},
    {0b0010, 4, kMpegMbForward},
    {0b0011, 4, kMpegMbForward | kMpegMbPattern},
    {0b00011, 5, kMpegMbIntra},
    {0b00010, 5, kMpegMbQuant | kMpegMbForward | kMpegMbBackward | kMpegMbPattern},
    {0b000011, 6, kMpegMbQuant | kMpegMbForward | kMpegMbPattern},
    {0b000010, 6, kMpegMbQuant | kMpegMbBackward | kMpegMbPattern},
    {0b000001, 6, kMpegMbQuant | kMpegMbIntra},
};

const MpegVlc kPattern[] = {
    {0b111, 3, 60},        {0b1101, 4, 4},        {0b1100, 4, 8},        {0b1011, 4, 16},
    {0b1010, 4, 32},       {0b10011, 5, 12},      {0b10010, 5, 48},      {0b10001, 5, 20},
    {0b10000, 5, 40},      {0b01111, 5, 28},      {0b01110, 5, 44},      {0b01101, 5, 52},
    {0b01100, 5, 56},      {0b01011, 5, 1},       {0b01010, 5, 61},      {0b01001, 5, 2},
    {0b01000, 5, 62},      {0b001111, 6, 24},     {0b001110, 6, 36},     {0b001101, 6, 3},
    {0b001100, 6, 63},     {0b0010111, 7, 5},     {0b0010110, 7, 9},     {0b0010101, 7, 17},
    {0b0010100, 7, 33},    {0b0010011, 7, 6},     {0b0010010, 7, 10},    {0b0010001, 7, 18},
    {0b0010000, 7, 34},    {0b00011111, 8, 7},    {0b00011110, 8, 11},   {0b00011101, 8, 19},
    {0b00011100, 8, 35},   {0b00011011, 8, 13},   {0b00011010, 8, 49},   {0b00011001, 8, 21},
    {0b00011000, 8, 41},   {0b00010111, 8, 14},   {0b00010110, 8, 50},   {0b00010101, 8, 22},
    {0b00010100, 8, 42},   {0b00010011, 8, 15},   {0b00010010, 8, 51},   {0b00010001, 8, 23},
    {0b00010000, 8, 43},   {0b00001111, 8, 25},   {0b00001110, 8, 37},   {0b00001101, 8, 26},
    {0b00001100, 8, 38},   {0b00001011, 8, 29},   {0b00001010, 8, 45},   {0b00001001, 8, 53},
    {0b00001000, 8, 57},   {0b00000111, 8, 30},   {0b00000110, 8, 46},   {0b00000101, 8, 54},
    {0b00000100, 8, 58},   {0b000000111, 9, 31},  {0b000000110, 9, 47},  {0b000000101, 9, 55},
    {0b000000100, 9, 59},  {0b000000011, 9, 27},  {0b000000010, 9, 39},  {0b000000001, 9, 0},
};

const MpegVlc kMotion[] = {
    {0b1, 1, 0},            {0b01, 2, 1},           {0b001, 3, 2},          {0b0001, 4, 3},
    {0b000011, 6, 4},       {0b0000101, 7, 5},      {0b0000100, 7, 6},      {0b0000011, 7, 7},
    {0b000001011, 9, 8},    {0b000001010, 9, 9},    {0b000001001, 9, 10},   {0b0000010001, 10, 11},
    {0b0000010000, 10, 12}, {0b0000001111, 10, 13}, {0b0000001110, 10, 14}, {0b0000001101, 10, 15},
    {0b0000001100, 10, 16},
};

const MpegVlc kDcLuma[] = {
    {0b100, 3, 0},        {0b00, 2, 1},          {0b01, 2, 2},           {0b101, 3, 3},
    {0b110, 3, 4},        {0b1110, 4, 5},        {0b11110, 5, 6},        {0b111110, 6, 7},
    {0b1111110, 7, 8},    {0b11111110, 8, 9},    {0b111111110, 9, 10},   {0b111111111, 9, 11},
};

const MpegVlc kDcChroma[] = {
    {0b00, 2, 0},         {0b01, 2, 1},          {0b10, 2, 2},           {0b110, 3, 3},
    {0b1110, 4, 4},       {0b11110, 5, 5},       {0b111110, 6, 6},       {0b1111110, 7, 7},
    {0b11111110, 8, 8},   {0b111111110, 9, 9},   {0b1111111110, 10, 10}, {0b1111111111, 10, 11},
};

template <size_t N>
constexpr MpegVlcTable Table(const MpegVlc (&entries)[N])
{
    return {entries, static_cast<int32_t>(N)};
}

}  // namespace

const MpegVlcTable kMpegAddressIncrement = Table(kAddress);
const MpegVlcTable kMpegMacroblockTypeI = Table(kTypeI);
const MpegVlcTable kMpegMacroblockTypeP = Table(kTypeP);
const MpegVlcTable kMpegMacroblockTypeB = Table(kTypeB);
const MpegVlcTable kMpegCodedBlockPattern = Table(kPattern);
const MpegVlcTable kMpegMotionCode = Table(kMotion);
const MpegVlcTable kMpegDcSizeLuma = Table(kDcLuma);
const MpegVlcTable kMpegDcSizeChroma = Table(kDcChroma);

bool MpegReadVlc(CMpegBitReader &bits, const MpegVlcTable &table, int16_t &value)
{
    for (int32_t i = 0; i < table.count; ++i) {
        const MpegVlc &entry = table.entries[i];
        if (bits.Peek(entry.length) == entry.code) {
            bits.Skip(entry.length);
            value = entry.value;
            return true;
        }
    }
    return false;
}
