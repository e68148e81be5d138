/*
 * Test helpers for the ULog tests. `TempFolder` gives each test its own scratch directory, which
 * is deleted with its contents on destruction. `ULogFileTest` writes bytes or a `ULogWriter`'s
 * output into that folder and opens the file with its reader. `sample` builds one record of the
 * common `t` format, and `real_log` builds the path of a real log in the test data folder.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "adapters/px4/ulog_reader.hpp"
#include "tools/ulog_writer.hpp"

namespace quorvel::adapters::px4::testing {

// A test's own scratch folder, removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder() {
        // The process id plus a counter shared within the process keeps folder names apart, both
        // between tests and between test processes running at once.
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("quorvel-ulog-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        // The `error_code` overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const std::string path = file(name);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // The stream closes when `out` leaves scope, before the path is returned, so a reader
        // opening that path sees every byte.
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

private:
    std::filesystem::path path_;
};

// Fixture whose reader opens logs written into a scratch folder.
class ULogFileTest : public ::testing::Test {
protected:
    bool open(const std::vector<std::uint8_t>& bytes, const std::string& name = "log.ulg") {
        return reader.open(folder.write(name, bytes));
    }
    bool open(const tools::ULogWriter& writer) { return open(writer.bytes()); }

    TempFolder folder;
    ULogReader reader;
};

// A sample of the format "t:uint64_t timestamp;float x" that most fixtures use.
inline tools::ULogBytes sample(std::uint64_t timestamp, float x) {
    return tools::ULogBytes().put(timestamp).put(x);
}

inline std::string real_log(const std::string& name) {
    return std::string(QUORVEL_TESTDATA_DIR) + "/ulog/" + name;
}

}  // namespace quorvel::adapters::px4::testing
