// Scratch files of the tests, all in the build tree's test folder.
#ifndef TESTS_SUPPORT_TEMP_FILES_H
#define TESTS_SUPPORT_TEMP_FILES_H

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace pelmark_test {

inline std::string TempPath(const std::string &name)
{
    std::filesystem::create_directories(PELMARK_TEST_TMP_DIR);
    return std::string(PELMARK_TEST_TMP_DIR) + "/" + name;
}

// Writes the bytes to TempPath(name); the path, whether or not that worked.
inline std::string WriteTempFile(const std::string &name, const std::vector<uint8_t> &bytes)
{
    const std::string path = TempPath(name);
    FILE *f = fopen(path.c_str(), "wb");
    if (f != nullptr) {
        if (!bytes.empty())
            fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    return path;
}

} // namespace pelmark_test

#endif
