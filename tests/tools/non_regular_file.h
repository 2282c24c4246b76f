// Files that are not regular files, made in a test's own folder: a device
// node with the numbers of the null device (whatever opens it by mistake
// writes nothing anywhere), a FIFO and a socket.
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

enum class NonRegular { Device, Fifo, Socket };

// What the tools call it.
inline const char* nonRegularKind(NonRegular kind) {
    switch (kind) {
    case NonRegular::Device:
        return "a character device";
    case NonRegular::Fifo:
        return "a FIFO";
    case NonRegular::Socket:
        return "a socket";
    }
    return "";
}

// Makes one at `path`; false with the reason in `why` (only the superuser
// may make a device node).
inline bool makeNonRegular(NonRegular kind, const std::string& path, std::string* why) {
    int made = -1;
    if (kind == NonRegular::Device) {
        made = mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3));
    } else if (kind == NonRegular::Fifo) {
        made = mkfifo(path.c_str(), 0666);
    } else {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) {
            *why = "the socket's path is too long: " + path;
            return false;
        }
        std::strcpy(address.sun_path, path.c_str());
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        made = fd < 0 ? -1 : bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        if (fd >= 0) close(fd); // the socket file stays
    }
    if (made == 0) return true;
    *why = kind == NonRegular::Device
               ? "mknod is not permitted here: " + std::string(std::strerror(errno))
               : "cannot make " + std::string(nonRegularKind(kind)) + ": " + std::strerror(errno);
    return false;
}

// What identifies a file without opening it: its type, device numbers and
// inode, or where a link points.
inline std::string fileIdentity(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return "missing";
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        ssize_t n = readlink(path.c_str(), target, sizeof target);
        return "link to " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    return std::to_string(st.st_mode & S_IFMT) + " " + std::to_string(st.st_rdev) + " " + std::to_string(st.st_ino) +
           " " + std::to_string(st.st_size);
}
