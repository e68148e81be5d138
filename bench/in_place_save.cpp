// An in-place save of 64 MiB over a file of 64 MiB: a writable file in a folder its saver
// cannot write, so it is rewritten in place with a copy of its previous content kept in the
// state folder, both in the temporary directory (which needs 256 MiB free). Run as root, the
// program becomes another user first, since root writes every folder.
//
// BM_InPlaceSave is the whole save, flushes included. BM_CommitCheck is one of the two byte
// comparisons the save makes before it reports success (the file against what the copy holds:
// its previous content before the cut, its new content at the end), on files the page cache
// holds, as they are at a save's end.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/atomic_file.hpp"
#include "files/write_stamp.hpp"

namespace {

constexpr std::size_t kBytes = std::size_t{64} << 20;
constexpr unsigned kOtherUser = 65533;

std::string content(char first) {
    std::string bytes(kBytes, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(first + (i * 7) % 26);
    return bytes;
}

void write_whole(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// `<tmp>/quorvel-bench-in-place-<pid>/{shut/file, state}`, made once and removed at exit.
struct Fixture {
    std::string root;
    std::string shut;
    std::string file;
    bool ready = false;

    Fixture() {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
             ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0))
            return;
        root = (std::filesystem::temp_directory_path() /
                ("quorvel-bench-in-place-" + std::to_string(::getpid())))
                   .string();
        shut = root + "/shut";
        file = shut + "/figure.quorvel";
        std::error_code ec;
        std::filesystem::create_directories(shut, ec);
        std::filesystem::create_directories(root + "/state", ec);
        if (ec) return;
        ::setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
        write_whole(file, content('p'));
        ::chmod(shut.c_str(), 0555);
        ready = true;
    }
    ~Fixture() {
        ::chmod(shut.c_str(), 0755);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

Fixture& fixture() {
    static Fixture made;
    return made;
}

void BM_InPlaceSave(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("cannot make a file that is saved in place");
        return;
    }
    const std::string next[2] = {content('A'), content('a')};
    std::size_t turn = 0;
    for (auto _ : state) {
        std::string error;
        if (!quorvel::write_file_atomically(f.file, next[turn++ % 2], &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_InPlaceSave)->Unit(benchmark::kMillisecond)->Iterations(6)->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_CommitCheck(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("no fixture");
        return;
    }
    const std::string copy_path = f.root + "/state/bench-copy";
    const std::string bytes = content('c');
    write_whole(copy_path, bytes);
    const std::string other = f.root + "/state/bench-file";
    write_whole(other, bytes);
    quorvel::CopyRegions copy;
    copy.fd = ::open(copy_path.c_str(), O_RDONLY | O_CLOEXEC);
    copy.image_at = 0;
    const int target = ::open(other.c_str(), O_RDONLY | O_CLOEXEC);
    for (auto _ : state) {
        if (!quorvel::holds_image(target, copy, {0, kBytes})) {
            state.SkipWithError("the bytes differ");
            break;
        }
    }
    ::close(target);
    ::close(copy.fd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_CommitCheck)->Unit(benchmark::kMillisecond);

}  // namespace
