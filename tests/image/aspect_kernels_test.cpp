// Every set of the resampler's kernels the processor runs against the plain
// steps, on random rows of many lengths and alignments.
#include "aspect_kernels.h"
#include "pm_cpu.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Every bit in needs must be present, not just one of them; a set that needs nothing runs on any
// processor.
bool Runs(const AspectKernelChoice &choice) { return (PmCpuFeatures() & choice.needs) == choice.needs; }

// Covers the empty row and every length up to 100, so that each possible remainder after blocks of
// 16 or 32 bytes occurs. 1027 is a long row that leaves 3 bytes over after 32 blocks of 32.
std::vector<size_t> Lengths()
{
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 100; n++)
        lengths.push_back(n);
    lengths.insert(lengths.end(), {255, 256, 1027});
    return lengths;
}

// A multiplier hi * 2^16 + lo of at most 2^24, as every weight of at most
// one makes.
Multiplier RandomMultiplier(std::mt19937 &random)
{
    // The + 1 lets 2^24 itself occur, which splits into hi 256 and lo 0. Without it the weight of
    // exactly one would never be tried.
    const uint32_t t = random() % ((1u << 24) + 1);
    return {(uint16_t)(t >> 16), (uint16_t)(t & 0xFFFF)};
}

// Bytes that start offset into their vector, so that the kernels meet every
// alignment, and end where it ends.
struct Row {
    // The pointer at refers to this object's own vector, so a Row is built in place and used
    // there; a copy's pointer would still refer to the source's bytes.
    Row(size_t n, size_t offset, std::mt19937 &random) : bytes(offset + n)
    {
        for (uint8_t &b : bytes)
            b = (uint8_t)random();
        at = bytes.data() + offset;
    }
    std::vector<uint8_t> bytes;
    uint8_t *at;
};

TEST(AspectKernels, RowsBlendAsThePlainStepsDo)
{
    // A fixed seed makes a failing row come back on the next run.
    std::mt19937 random(5);
    for (size_t k = 0; k < kAspectKernelChoiceCount; k++) {
        const AspectKernelChoice &choice = kAspectKernelChoices[k];
        if (!Runs(choice))
            continue;
        for (size_t n : Lengths())
            for (size_t offset : {0, 1, 3, 7})
                for (bool perByte : {false, true}) {
                    SCOPED_TRACE(testing::Message() << choice.name << ": " << n << " bytes at " << offset
                                                    << (perByte ? ", weights per byte" : ", one weight"));
                    const Row lower(n, offset, random), upper(n, offset, random);
                    std::vector<uint16_t> weights[4];
                    for (std::vector<uint16_t> &w : weights)
                        w.resize(offset + n);
                    for (size_t i = offset; i < offset + n; i++) {
                        const Multiplier up = RandomMultiplier(random), down = RandomMultiplier(random);
                        weights[0][i] = up.hi;
                        weights[1][i] = up.lo;
                        weights[2][i] = down.hi;
                        weights[3][i] = down.lo;
                    }
                    // Null arrays stand for one pair of multipliers for the whole row. With
                    // weights per byte the four arrays are filled in and the pair is kept
                    // alongside, so both kinds of call carry valid values.
                    RowWeights w = {NULL, NULL, NULL, NULL, RandomMultiplier(random), RandomMultiplier(random)};
                    if (perByte)
                        w = {weights[0].data() + offset, weights[1].data() + offset, weights[2].data() + offset,
                             weights[3].data() + offset, w.up, w.down};
                    // The filler bytes before offset and the one after the row are compared too,
                    // so a kernel that writes outside its n bytes fails even when the blended
                    // bytes are right.
                    std::vector<uint8_t> out(offset + n + 1, 0xA5), expected(out);
                    choice.kernels.blendRows(lower.at, upper.at, out.data() + offset, n, w);
                    BlendRowsFrom(lower.at, upper.at, expected.data() + offset, n, w, 0);
                    ASSERT_EQ(out, expected);
                }
    }
}

// Table entries are 4 bytes wide and pixels 3, so the fourth byte of an entry must be dropped.
// Index 5 at x = 2, for example, copies table bytes 20 to 22 to output bytes 6 to 8 after the
// offset.
TEST(AspectKernels, PaletteRowsTakeTheEntriesBlueGreenRed)
{
    std::mt19937 random(9);
    std::vector<uint8_t> table(256 * 4);
    for (uint8_t &b : table)
        b = (uint8_t)random();
    for (size_t k = 0; k < kAspectKernelChoiceCount; k++) {
        const AspectKernelChoice &choice = kAspectKernelChoices[k];
        if (!Runs(choice))
            continue;
        for (size_t n : Lengths())
            for (size_t offset : {0, 1, 2}) {
                SCOPED_TRACE(testing::Message() << choice.name << ": " << n << " pixels at " << offset);
                const Row indexes(n, offset, random);
                // Leaves 4 filler bytes after the last pixel, which shows up a kernel that stores
                // a whole 4-byte entry or a full vector there.
                std::vector<uint8_t> out(offset + 3 * n + 4, 0xA5), expected(out);
                for (size_t x = 0; x < n; x++)
                    memcpy(expected.data() + offset + 3 * x, table.data() + 4 * (size_t)indexes.at[x], 3);
                choice.kernels.expandPalette(indexes.at, table.data(), (ULONG)n, out.data() + offset);
                ASSERT_EQ(out, expected);
            }
    }
}

// The fastest set of those the processor's instruction sets allow.
TEST(AspectKernels, TheFastestSetIsChosen)
{
    // AVX2 alone gives the plain set: a set is taken only when all the features it needs are
    // there, not just the newest one. On other processors the same bits must select nothing
    // faster.
    const struct {
        ULONG features;
        const char *set;
    } cases[] = {
#if defined(__x86_64__) || defined(__i386__)
        {PM_CPU_SSE2 | PM_CPU_SSSE3 | PM_CPU_AVX2, "avx2"},
        {PM_CPU_SSE2 | PM_CPU_SSSE3, "sse2"},
        {PM_CPU_AVX2, "plain"},
#else
        {PM_CPU_SSE2 | PM_CPU_SSSE3 | PM_CPU_AVX2, "plain"},
#endif
        {0, "plain"},
    };
    for (const auto &c : cases) {
        const AspectKernels *chosen = &AspectKernelsFor(c.features);
        std::string name;
        // Sets are recognised by address, so AspectKernelsFor has to return a reference into
        // kAspectKernelChoices. A reference to anything else leaves the name empty and fails the
        // comparison.
        for (size_t k = 0; k < kAspectKernelChoiceCount; k++)
            if (&kAspectKernelChoices[k].kernels == chosen)
                name = kAspectKernelChoices[k].name;
        EXPECT_EQ(name, c.set) << "features " << c.features;
    }
}

} // namespace
