// Inside the settings store: the file operations a flush makes (replaceable, so tests can
// fail or interrupt each one) and the reader of the file's text (fuzzed on its own).
#pragma once

#include <sys/types.h>

#include <string>

namespace e2d::detail {

// Each with its POSIX meaning and return value.
struct SettingsIo {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
};

// Tests only: replaces the operations and returns the previous ones (at first the real
// ones, which a replacement may call on).
SettingsIo setSettingsIoForTest(const SettingsIo& io);

// Reads the text of a settings file: "" when it is valid, else what is wrong with it.
// `canonical`, when given, receives the text a flush of the values read would write.
std::string parseSettingsText(const std::string& text, std::string* canonical);

}  // namespace e2d::detail
