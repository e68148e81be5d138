#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quorvel::test {

// A private folder under /tmp for the files of one test, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/quorvel-data-test-XXXXXX";
        if (::mkdtemp(pattern)) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }

    // Writes `bytes` exactly as given and returns the file's path.
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string file = path_ + "/" + name;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        return file;
    }

private:
    std::string path_;
};

}  // namespace quorvel::test
