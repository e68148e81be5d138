// Finding and starting the display program of a multi-process run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/display_program.hpp"
#include "render/process_support.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

bool wait_until_gone(pid_t pid) {
    for (int i = 0; i < 3000; ++i) {  // up to 30 s: a bound, not an expectation
        if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(DisplayProgram, SearchesOnlyTheProgramsFolderAndTheOneAbove) {
    test::TempDir root;
    const fs::path bin = root.path() / "bin";
    fs::create_directories(bin);
    const std::string exe = (bin / "viewer").string();
    const std::string beside = (bin / DISPLAY_PROGRAM_NAME).string();
    const std::string above = (root.path() / DISPLAY_PROGRAM_NAME).string();

    EXPECT_EQ(locate_display_program(exe), std::nullopt);  // no search path fallback

    test::write_script(root.path(), DISPLAY_PROGRAM_NAME, "exit 0\n");
    EXPECT_EQ(locate_display_program(exe), above);

    test::write_file(beside, "not executable");
    EXPECT_EQ(locate_display_program(exe), above);

    fs::permissions(beside, fs::perms::owner_all);
    EXPECT_EQ(locate_display_program(exe), beside);

    // A folder of that name is no program.
    fs::remove(beside);
    fs::create_directory(beside);
    EXPECT_EQ(locate_display_program(exe), above);

    // Without an absolute path there is no folder to look in: the current one is never used.
    const fs::path old_cwd = fs::current_path();
    fs::current_path(bin);
    EXPECT_EQ(locate_display_program("viewer"), std::nullopt);
    EXPECT_EQ(locate_display_program("./viewer"), std::nullopt);
    fs::current_path(old_cwd);
    EXPECT_EQ(locate_display_program(""), std::nullopt);
}

TEST(DisplayProgram, TheTestsStandInIsFoundBesideTheTestProgram) {
    const std::string self = own_executable_path();
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self[0], '/');
    const auto found = locate_display_program(self);
    ASSERT_TRUE(found);
    EXPECT_EQ(fs::path(*found).parent_path(), fs::path(self).parent_path());
}

TEST(DisplayProgram, StartsWithoutAShellAndIsReaped) {
    test::TempDir dir;
    const std::string args_file = dir.file("args");
    // The script writes each argument on a line of its own.
    test::write_script(dir.path(), "show-args",
                       "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + args_file + "'; done\n");
    const std::string odd_path = dir.file("a b;$(touch pwned)`x`.sock");
    pid_t pid = spawn_display_program(dir.file("show-args"), odd_path);
    ASSERT_GT(pid, 0);
    reap_in_background(pid);
    EXPECT_TRUE(wait_until_gone(pid)) << "left as a zombie";
    EXPECT_EQ(test::read_file(args_file), "--socket\n" + odd_path + "\n");
    EXPECT_FALSE(fs::exists(dir.file("pwned")));
    EXPECT_FALSE(fs::exists("pwned"));

    EXPECT_EQ(spawn_display_program(dir.file("missing"), odd_path), -1);
    // A bare name is not searched for on the program path.
    EXPECT_EQ(spawn_display_program("sh", odd_path), -1);
}

}  // namespace
}  // namespace quorvel
