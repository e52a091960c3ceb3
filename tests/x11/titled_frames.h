// A PM program of the test's own, in a child process: frames with the given
// titles on an X display, through the layer's X11 driver.
#ifndef TESTS_X11_TITLED_FRAMES_H
#define TESTS_X11_TITLED_FRAMES_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace x11test {

// The child's id; it shows the frames until it is ended.
pid_t StartTitledFrames(const std::string &displayName, const std::vector<std::string> &titles);

}  // namespace x11test

#endif
