// A folder of its own for a test, and files written and read back through
// FileSystem.h alone (no Qt), so that the tests using them run on every
// system's implementation, the Windows build's under Wine too.
#pragma once

#include "FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace pelmaro::testfiles {

// An empty folder, removed with what it holds.
class Folder {
public:
    Folder() {
        static std::atomic<int> count{0};
        path_ =
            (std::filesystem::temp_directory_path() /
             ("pelmaro-test-" + std::to_string(fs::processId()) + '-' + std::to_string(count++)))
                .generic_string();
        removeAll(path_);
        std::filesystem::create_directories(path_);
    }
    ~Folder() { removeAll(path_); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + '/' + name; }
    // The names of what the folder holds, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> names;
        EXPECT_EQ(fs::listFolder(path_, names), 0);
        std::sort(names.begin(), names.end());
        return names;
    }

private:
#ifdef _WIN32
    // Windows' own calls on the "\\?\" form of the path, which reach paths
    // beyond MAX_PATH (the standard library's do not, in MinGW's runtime).
    static void removeAll(const std::string& path) {
        std::filesystem::path full = std::filesystem::absolute(path);
        full.make_preferred();
        removeTree(L"\\\\?\\" + full.wstring());
    }
    static void removeTree(const std::wstring& path) {
        WIN32_FIND_DATAW entry{};
        const HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &entry);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = entry.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    removeTree(path + L'\\' + name);
                else
                    ::DeleteFileW((path + L'\\' + name).c_str());
            } while (::FindNextFileW(search, &entry));
            ::FindClose(search);
        }
        ::RemoveDirectoryW(path.c_str());
    }
#else
    static void removeAll(const std::string& path) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
#endif

    std::string path_;
};

inline std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A new file holding `text`; fails the test when it cannot be made.
inline void writeFile(const std::string& path, const std::string& text) {
    fs::File file;
    ASSERT_EQ(fs::createNew(path, 0666, file), 0) << path;
    ASSERT_EQ(fs::writeAll(file, bytesOf(text)), 0) << path;
}

// What `path` holds, read in small pieces, or a text in <> saying why not.
inline std::string readWhole(const std::string& path) {
    fs::File file;
    if (fs::openRegular(path, file) != 0)
        return "<cannot open>";
    std::string text;
    std::vector<std::uint8_t> buffer(7);
    for (std::size_t got = 1; got != 0;) {
        if (fs::readSome(file, -1, buffer, got) != 0)
            return "<read error>";
        text.append(buffer.begin(), buffer.begin() + std::ptrdiff_t(got));
    }
    return text;
}

} // namespace pelmaro::testfiles
