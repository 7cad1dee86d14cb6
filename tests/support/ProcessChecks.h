#pragma once
// What the test process holds right now, so that a fixture can tell what a test left behind.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace velmora::testsupport {

inline std::set<std::string> openDescriptors() {
    std::set<std::string> fds;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        auto target = std::filesystem::read_symlink(entry.path(), ec);
        // The directory listing holds one descriptor of its own.
        if (ec || target.filename() == "fd") continue;
        fds.insert(entry.path().filename().string() + " -> " + target.string());
    }
    return fds;
}

inline std::set<std::string> childProcesses() {
    std::set<std::string> children;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "children");
        std::string pid;
        while (in >> pid) children.insert(pid);
    }
    return children;
}

} // namespace velmora::testsupport
