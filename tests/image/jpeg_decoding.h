// Decoding a test's JPEG files: through djpeg, and through the reader with
// the band count given, its messages caught.
#ifndef TESTS_IMAGE_JPEG_DECODING_H
#define TESTS_IMAGE_JPEG_DECODING_H

#include "jpeg_bands.h"
#include "jpeg_fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace pelmark_test {

// What djpeg makes of the file, top row first.
inline Pnm Djpeg(const std::string &jpegPath)
{
    const std::string pnmPath = jpegPath + ".pnm";
    remove(pnmPath.c_str());
    const std::string command = "djpeg -pnm -outfile '" + pnmPath + "' '" + jpegPath + "' 2>/dev/null";
    (void)std::system(command.c_str());
    return ParsePnm(ReadWholeFile(pnmPath));
}

struct Decoded {
    int result = 0;
    int bandsUsed = 0;
    std::string messages;
    ReaderOutput out;
};

inline void DecodeWith(const std::string &path, int bands, Decoded &d)
{
    testing::internal::CaptureStderr();
    d.result = ReadJpegFileInBands(&d.out.attrs, path.c_str(), &d.out.bits, &d.out.header,
                                   &d.out.info, bands, &d.bandsUsed);
    d.messages = testing::internal::GetCapturedStderr();
}

} // namespace pelmark_test

#endif
