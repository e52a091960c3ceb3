// The command-line grammar and the -r region: the input, cut at NUL bytes, is
// the argument vector; each argument is also read as a region option.
#include "command_line.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> arguments(1, "pelmark");
    std::string current;
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back((char)data[i]);
        }
    }
    arguments.push_back(current);

    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    DisplayRegion region = {0, 0, 0, 0};
    const char *path = nullptr;
    ReadCommandLine((int)arguments.size(), argv.data(), &region, &path);
    for (const std::string &argument : arguments) {
        ReadRegionOption(argument.c_str(), &region);
        (void)RegionNumber(argument.c_str());
    }
    return 0;
}
