// Hands a fuzz input to code that only reads files: one file on a memory file
// system, made once and rewritten for every input.
#ifndef FUZZ_FUZZ_INPUT_FILE_H
#define FUZZ_FUZZ_INPUT_FILE_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// An anonymous memory file, reached through /proc/self/fd. The new bytes are
// written over the old ones and the file is cut only when it shrinks, so that
// its pages are kept from one input to the next.
inline const char *MemoryFileWith(const uint8_t *data, size_t size)
{
    static int fd = -1;
    static std::string path;
    static size_t held = 0;
    if (fd < 0) {
        fd = memfd_create("pelmark-fuzz", 0);
        if (fd < 0) {
            perror("memfd_create");
            abort();
        }
        path = "/proc/self/fd/" + std::to_string(fd);
    }
    if ((size != 0 && pwrite(fd, data, size, 0) != (ssize_t)size)
        || (size < held && ftruncate(fd, (off_t)size) != 0)) {
        perror("memory file");
        abort();
    }
    held = size;
    return path.c_str();
}

// A file on /dev/shm (or /tmp) whose name ends in the given suffix, for code that
// chooses by the name.
inline const char *NamedFileWith(const char *suffix, const uint8_t *data, size_t size)
{
    static std::string paths[4];
    static std::string suffixes[4];
    size_t slot = 0;
    while (slot < 4 && !suffixes[slot].empty() && suffixes[slot] != suffix)
        slot++;
    if (slot == 4)
        abort();
    if (suffixes[slot].empty()) {
        const char *folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        suffixes[slot] = suffix;
        paths[slot] = std::string(folder) + "/pelmark-fuzz-" + std::to_string(getpid()) + suffix;
    }
    FILE *f = fopen(paths[slot].c_str(), "wb");
    if (f == nullptr || (size != 0 && fwrite(data, 1, size, f) != size)) {
        perror(paths[slot].c_str());
        abort();
    }
    fclose(f);
    return paths[slot].c_str();
}

#endif
