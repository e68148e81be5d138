// CSV reading speed and memory: parse_csv on a generated logger-style file of about 100 MB
// (a timestamp column and nine numeric columns), and, on the same file in the same run,
// Python's csv module and numpy's loadtxt doing the same work (timestamps turned into
// seconds, every other cell into a float). Run from a Release build; the Python comparisons
// use Debian's /usr/bin/python3 when present and are skipped when python3 or python3-numpy
// (installed by hand for this comparison only) is missing.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "bench/process_memory.hpp"
#include "data/csv_reader.hpp"

// Passed to posix_spawnp so the Python child runs with this process's environment.
extern char** environ;

namespace {

using quorvel::bench::proc_status_bytes;
using quorvel::bench::reset_peak_rss;

constexpr std::size_t kFileBytes = 100'000'000;

void append_number(std::string& out, double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 7).ptr;
    out.append(text, end);
}

// "time,..." then rows at 1 kHz: an ISO-8601 time with microseconds and nine readings of the
// shapes loggers write (slow and fast sines, counters, small and large magnitudes).
class GeneratedCsv {
public:
    // The folder name carries the process id, so two runs at once write separate files.
    GeneratedCsv() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("quorvel-csv-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        path_ = (folder_ / "logger.csv").string();
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        std::string block = "time,altitude_m,speed_m_s,accel_x,accel_y,accel_z,voltage_v,"
                            "current_a,rpm,counter\n";
        std::size_t written = 0;
        // The check runs before each row, so the loop stops at the first row that brings the total
        // to at least kFileBytes, and the file ends less than one row past it.
        for (std::uint64_t row = 0; written + block.size() < kFileBytes; ++row) {
            // Rows sit 1000 microseconds apart plus a jitter of 0 to 999 from (row * 7919) % 1000,
            // so stamps always increase while their last digits vary; row 1 gives 1000 + 919 =
            // 1919.
            const std::uint64_t micros = row * 1000 + (row * 7919) % 1000;
            const std::uint64_t second_of_day = 58800 + micros / 1'000'000;
            char stamp[40];
            std::snprintf(stamp, sizeof stamp, "2026-12-14T%02u:%02u:%02u.%06uZ",
                          static_cast<unsigned>(second_of_day / 3600 % 24),
                          static_cast<unsigned>(second_of_day / 60 % 60),
                          static_cast<unsigned>(second_of_day % 60),
                          static_cast<unsigned>(micros % 1'000'000));
            block += stamp;
            // The row's time in seconds at 1 kHz, which drives the sine and cosine readings and
            // the slow voltage drift.
            const double t = static_cast<double>(row) * 0.001;
            const double readings[] = {
                120.0 + 30.0 * std::sin(t * 0.05), 12.5 * std::cos(t * 0.3),
                0.02 * std::sin(t * 40.0),         -9.81 + 0.5 * std::sin(t * 13.0),
                1e-4 * std::cos(t * 7.0),          16.8 - t * 1e-4,
                35.0 + 3.0 * std::sin(t * 2.0),    6000.0 + 250.0 * std::sin(t),
                static_cast<double>(row),
            };
            for (double reading : readings) {
                block += ',';
                append_number(block, reading);
            }
            block += '\n';
            // The block is flushed whenever it passes 1 MiB, so memory stays near one megabyte
            // plus a row however large the file.
            if (block.size() > (1u << 20)) {
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
                written += block.size();
                block.clear();
            }
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        written += block.size();
        // The real byte count, which every rate and size counter uses instead of kFileBytes.
        size_ = written;
    }
    // Errors are ignored, so a cleanup failure at exit cannot throw from the destructor.
    ~GeneratedCsv() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::string& path() const { return path_; }
    std::size_t size() const { return size_; }

private:
    std::filesystem::path folder_;
    std::string path_;
    std::size_t size_ = 0;
};

GeneratedCsv& generated_csv() {
    // The first benchmark to call this builds the file, every later one shares it, and it is
    // destroyed at program exit.
    static GeneratedCsv file;  // written once, removed at exit
    return file;
}

// parse_csv's rates, for the ratios reported by the Python comparisons that run after it:
// by elapsed time and by the process's CPU time (which a loaded machine disturbs less).
double g_quorvel_mb_per_s = 0.0;
// Both stay zero until BM_ParseCsv finishes, and python_comparison leaves out its ratios while
// they are zero.
double g_quorvel_cpu_mb_per_s = 0.0;

// CPU time of every thread of this process, in seconds.
double process_cpu_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_ParseCsv(benchmark::State& state) {
    const GeneratedCsv& file = generated_csv();
    double peak_bytes = 0.0;
    double column_bytes = 0.0;
    const auto started = std::chrono::steady_clock::now();
    const double cpu_started = process_cpu_seconds();
    for (auto _ : state) {
        // Peak growth is VmHWM after the parse minus VmRSS before it, and peak_bytes keeps the
        // largest over the iterations.
        const std::uint64_t before = proc_status_bytes("VmRSS:");
        reset_peak_rss();
        quorvel::CsvData data = quorvel::parse_csv(file.path());
        if (!data.error.empty()) {
            state.SkipWithError(data.error.c_str());
            return;
        }
        const std::uint64_t peak = proc_status_bytes("VmHWM:");
        peak_bytes = std::max(peak_bytes, static_cast<double>(peak - before));
        // The parsed data's size as four-byte floats; a million rows of ten columns gives 40 MB.
        column_bytes = static_cast<double>(data.num_rows * data.num_cols * sizeof(float));
        benchmark::DoNotOptimize(data.columns.data());
    }
    // Elapsed time covers the whole loop, including the memory reads, so the rate is iterations
    // times file size over all of it.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double megabytes = static_cast<double>(state.iterations() * file.size()) / 1e6;
    g_quorvel_mb_per_s = megabytes / seconds;
    g_quorvel_cpu_mb_per_s = megabytes / (process_cpu_seconds() - cpu_started);
    state.counters["cpu_MB_per_s"] = g_quorvel_cpu_mb_per_s;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
    state.counters["columns_MB"] = column_bytes / 1e6;
    state.counters["peak_MB"] = peak_bytes / 1e6;
    // A value of 1.0 means the peak equals the file plus its parsed columns held at once.
    state.counters["peak_over_file_plus_columns"] =
        peak_bytes / (static_cast<double>(file.size()) + column_bytes);
    // kIsRate makes the library divide this count of megabytes by the measured time.
    state.counters["MB_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * file.size()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseCsv)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Debian's interpreter, where python3-numpy is installed, before any other on the PATH.
const char* python_program() {
    // Otherwise posix_spawnp searches the PATH for "python3".
    return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

struct PythonRun {
    double seconds = 0.0;
    double peak_kb = 0.0;
    double cpu_seconds = 0.0;
};

// Runs `python3 -c script path`; the script prints "<seconds> <peak RSS in kB> <CPU seconds>".
std::optional<PythonRun> run_python(const std::string& script,
                                                    const std::string& path) {
    // The child's stdout becomes the pipe's write end and it does not inherit the read end; the
    // parent closes its write end so the read loop sees end of file once the child exits.
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    // argv needs mutable char pointers, so args holds writable copies; argv[0] stays "python3"
    // even when /usr/bin/python3 runs.
    std::string args[] = {"python3", "-c", script, path};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, python_program(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[256];
        ssize_t got = 0;
        // The output is read to the end before waitpid, so a child cannot stall on a full pipe.
        while ((got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
            output.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(pipe_fds[0]);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A missing numpy makes the script's import fail with a nonzero exit, which gives nothing and
    // so skips the benchmark.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    std::istringstream fields(output);
    PythonRun run;
    if (!(fields >> run.seconds >> run.peak_kb >> run.cpu_seconds)) return std::nullopt;
    return run;
}

void python_comparison(benchmark::State& state, const std::string& script) {
    const GeneratedCsv& file = generated_csv();
    double peak_kb = 0.0;
    double seconds = 0.0;
    double cpu_seconds = 0.0;
    for (auto _ : state) {
        const auto result = run_python(script, file.path());
        if (!result) {
            state.SkipWithError("python3 (with numpy for loadtxt) is not available");
            return;
        }
        // The manual time is the script's own measurement, taken after its imports, so interpreter
        // start-up is left out.
        state.SetIterationTime(result->seconds);
        seconds += result->seconds;
        cpu_seconds += result->cpu_seconds;
        // ru_maxrss is in kilobytes on Linux; only the last run's value is kept.
        peak_kb = result->peak_kb;
    }
    const double megabytes = static_cast<double>(state.iterations() * file.size()) / 1e6;
    state.counters["cpu_MB_per_s"] = megabytes / cpu_seconds;
    if (g_quorvel_mb_per_s > 0.0) {
        // parse_csv's rate over Python's; 500 MB/s against 20 MB/s gives 25.
        state.counters["parse_csv_times_faster"] = g_quorvel_mb_per_s / (megabytes / seconds);
        state.counters["parse_csv_times_faster_cpu"] =
            g_quorvel_cpu_mb_per_s / (megabytes / cpu_seconds);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    state.counters["MB_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * file.size()) / 1e6, benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peak_kb * 1024.0 / 1e6;
}

// Both scripts do the work parse_csv does: timestamps to seconds from the first one, every
// other cell to a float, all columns kept in memory.
const char* const kPythonCsv = R"(
import csv, datetime, resource, sys, time
start = time.perf_counter()
cpu_start = time.process_time()
with open(sys.argv[1], newline='') as f:
    rows = csv.reader(f)
    names = next(rows)
    columns = [[] for _ in names]
    base = None
    for row in rows:
        stamp = datetime.datetime.fromisoformat(row[0]).timestamp()
        if base is None:
            base = stamp
        columns[0].append(stamp - base)
        for k in range(1, len(names)):
            columns[k].append(float(row[k]))
elapsed = time.perf_counter() - start
cpu = time.process_time() - cpu_start
print(elapsed, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss, cpu)
)";

// loadtxt reads into float64 first so the timestamps keep their precision; the first column is
// then replaced by offsets from the first stamp, taken in float64 before narrowing to float32.
const char* const kNumpyLoadtxt = R"(
import datetime, resource, sys, time
import numpy as np
start = time.perf_counter()
cpu_start = time.process_time()
to_seconds = lambda text: datetime.datetime.fromisoformat(text).timestamp()
table = np.loadtxt(sys.argv[1], delimiter=',', skiprows=1, dtype=np.float64, encoding='utf-8',
                   converters={0: to_seconds})
columns = table.astype(np.float32)
columns[:, 0] = (table[:, 0] - table[0, 0]).astype(np.float32)
elapsed = time.perf_counter() - start
cpu = time.process_time() - cpu_start
print(elapsed, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss, cpu)
)";

void BM_PythonCsvModule(benchmark::State& state) {
    python_comparison(state, kPythonCsv);
}
// One iteration, since each run parses the whole 100 MB file in Python.
BENCHMARK(BM_PythonCsvModule)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_NumpyLoadtxt(benchmark::State& state) {
    python_comparison(state, kNumpyLoadtxt);
}
BENCHMARK(BM_NumpyLoadtxt)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
