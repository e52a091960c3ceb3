// Every kernel of ExpandBgrRow the processor runs, the plain one included, on
// random rows of many lengths, each ending at an unreadable page, written to
// every alignment.
#include "bgr_rows.h"
#include "gpi_test_support.h"
#include "pm_cpu.h"

#include <random>
#include <string>

namespace {

// The mask test asks for all of the bits in needs, so a kernel that relies on two instruction sets
// is skipped when only one is present, and one that needs none runs anywhere.
bool Runs(const BgrRowKernelChoice &choice) { return (PmCpuFeatures() & choice.needs) == choice.needs; }

TEST(BgrRowKernels, EveryKernelGivesThePlainPixels)
{
    // A fixed seed repeats the same rows on each run on a given processor, so a failure can be
    // reproduced.
    std::mt19937 random(7);
    std::vector<LONG> counts;
    for (LONG count = 0; count <= 70; ++count)
        counts.push_back(count);
    // The lengths from 0 to 70 take in the empty row and each remainder a block of 8, 16 or 32
    // pixels can leave; these add longer rows.
    counts.insert(counts.end(), {255, 256, 1001});
    for (size_t k = 0; k < kBgrRowKernelCount; ++k) {
        const BgrRowKernelChoice &choice = kBgrRowKernels[k];
        if (!Runs(choice))
            continue;
        for (LONG count : counts)
            for (uint32_t flip : {0u, 0x00FFFFFFu})
                for (size_t offset = 0; offset < 8; ++offset) {
                    SCOPED_TRACE(testing::Message() << choice.name << ": count " << count << " flip " << flip
                                                    << " offset " << offset);
                    std::vector<BYTE> bytes(size_t(count) * 3);
                    for (BYTE &b : bytes)
                        b = BYTE(random());
                    GuardedBlock src(bytes);
                    // The filler around the pixels shows stray writes. With count 2 and offset 3
                    // the buffer has 15 bytes: the pixels take 3 to 10, and 0 to 2 and 11 to 14
                    // must stay 0xA5.
                    std::vector<BYTE> out(4 * size_t(count) + offset + 4, 0xA5);
                    ExpandBgrRowWith(choice.kernel, src.Data(), out.data() + offset, count, flip);
                    std::vector<BYTE> expected(out.size(), 0xA5);
                    for (LONG x = 0; x < count; ++x) {
                        // Source bytes 10 20 30 (hex) give 0x00302010, or 0x00CFDFEF with the
                        // colour bits flipped; the top byte stays 0 either way.
                        const uint32_t pixel = (uint32_t(bytes[3 * x + 2]) << 16 | uint32_t(bytes[3 * x + 1]) << 8 |
                                                bytes[3 * x]) ^ flip;
                        // Most offsets leave the pixel unaligned, so it is copied as bytes and not
                        // stored through a uint32_t pointer.
                        std::memcpy(expected.data() + offset + 4 * x, &pixel, 4);
                    }
                    ASSERT_EQ(out, expected);
                }
    }
}

// The fastest kernel of those the processor's instruction sets allow.
TEST(BgrRowKernels, TheFastestKernelIsChosen)
{
    const struct {
        ULONG features;
        std::string kernel;
    } cases[] = {
#if defined(__x86_64__) || defined(__i386__)
        {PM_CPU_SSE2 | PM_CPU_SSSE3 | PM_CPU_AVX2, "avx2"},
        {PM_CPU_SSE2 | PM_CPU_SSSE3, "ssse3"},
        {PM_CPU_SSE2 | PM_CPU_AVX2, "avx2"},
        {PM_CPU_SSE2, "plain"},
#else
        {PM_CPU_SSE2 | PM_CPU_SSSE3 | PM_CPU_AVX2, "plain"},
#endif
        {0, "plain"},
    };
    for (const auto &c : cases) {
        // The choice is a bare function pointer, so its name is looked up in the table. A pointer
        // that is not there leaves the name empty and fails the comparison.
        BgrRowKernel *chosen = BgrRowKernelFor(c.features);
        std::string name;
        for (size_t k = 0; k < kBgrRowKernelCount; ++k)
            if (kBgrRowKernels[k].kernel == chosen)
                name = kBgrRowKernels[k].name;
        EXPECT_EQ(name, c.kernel) << "features " << c.features;
    }
}

}  // namespace
