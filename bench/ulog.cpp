// ULog reading speed and memory: opening a real log, opening a synthetic log of about
// 220 MB, and extracting one field of it. Run from a Release build.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "adapters/px4/ulog_reader.hpp"
#include "bench/process_memory.hpp"
#include "tools/ulog_writer.hpp"

namespace {

using quorvel::adapters::px4::ULogReader;
using quorvel::bench::proc_status_bytes;
using quorvel::bench::reset_peak_rss;
using quorvel::tools::ULogBytes;
using quorvel::tools::ULogWriter;

// The synthetic log is written until the writer's position reaches 220 MiB (230,686,720 bytes);
// the last pass of the loop may run slightly past it, so the exact length is kept in size_.
constexpr std::uint64_t kSyntheticBytes = 220ull << 20;

// A log shaped like a PX4 flight log: topics of PX4's sizes at PX4's relative rates. With
// `appended`, its last tenth is data appended after the log was closed: the flag bits say
// so and give where it starts, and the part before ends in a cut-off record.
class SyntheticLog {
public:
    // Writes the whole log once, at construction, into a folder named after the process id, so
    // runs in parallel processes do not share a file.
    explicit SyntheticLog(bool appended = false) {
        folder_ = std::filesystem::temp_directory_path() /
                  ("quorvel-ulog-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        path_ = (folder_ / (appended ? "appended.ulg" : "synthetic.ulg")).string();
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        ULogWriter log(1'000'000);
        log.flag_bits(appended ? 1 : 0);
        std::uint64_t appended_at = 0;
        // A topic is written only on ticks divisible by `every`: sensor_combined on each tick,
        // battery_status on every 40th.
        struct Topic { const char* name; const char* fields; int every; };
        const Topic topics[] = {
            {"sensor_combined", "uint64_t timestamp;float[3] gyro_rad;float[3] accelerometer_m_s2;uint32_t[3] dt;uint8_t[4] _padding0", 1},
            {"vehicle_attitude", "uint64_t timestamp;uint64_t timestamp_sample;float[4] q;float[4] delta_q_reset;uint8_t[8] _padding0", 2},
            {"vehicle_local_position", "uint64_t timestamp;float[38] values", 4},
            {"actuator_outputs", "uint64_t timestamp;uint32_t noutputs;float[16] output;uint8_t[4] _padding0", 4},
            {"estimator_states", "uint64_t timestamp;float[49] states;uint8_t[4] _padding0", 8},
            {"battery_status", "uint64_t timestamp;float voltage_v;float current_a;float[38] more", 40},
        };
        for (const Topic& topic : topics) log.format(std::string(topic.name) + ":" + topic.fields);
        for (std::uint16_t id = 0; id < std::size(topics); ++id) log.subscribe(id, 0, topics[id].name);
        // Bytes per sample of each topic, in the order of topics, matching the sums of their
        // format fields: sensor_combined is 8 + 12 + 12 + 12 + 4 = 48.
        const std::size_t sizes[] = {48, 56, 160, 80, 208, 168};
        for (std::uint64_t tick = 0; log.position() < kSyntheticBytes; ++tick) {
            for (std::uint16_t id = 0; id < std::size(topics); ++id) {
                if (tick % topics[id].every != 0) continue;
                ULogBytes sample;
                // The tick is 64-bit, so the timestamp takes the first 8 bytes; floats then fill
                // the rest exactly, since each size minus 8 is a multiple of 4 (48 - 8 = 40, ten
                // floats).
                sample.put(1'000'000 + tick * 1000);
                while (sample.size() < sizes[id]) sample.put(static_cast<float>(tick % 1000) * 0.01f);
                log.data(id, sample);
            }
            // Runs at most once, the first time the position passes 207,618,048 bytes (9/10 of the
            // target); appended_at being nonzero afterwards stops it running again.
            if (appended && appended_at == 0 && log.position() > kSyntheticBytes / 10 * 9) {
                log.raw(std::vector<std::uint8_t>{0x30, 0x00, 'D', 0x00});  // cut off
                appended_at = log.position();
            }
            // Writes the buffer out whenever it passes 1 MiB rather than holding the whole log in
            // memory.
            if (log.bytes().size() > (1u << 20)) log.flush(out);
        }
        log.flush(out);
        size_ = log.position();
        // appended_at is only known once the data is written, so its 8 bytes are patched into the
        // file afterwards, in host byte order, at offset 35.
        if (appended) {
            // The offset of the appended data, in the flag bits record after the header.
            constexpr std::streamoff kFirstAppendedOffset = 16 + 3 + 16;
            out.seekp(kFirstAppendedOffset);
            out.write(reinterpret_cast<const char*>(&appended_at), sizeof appended_at);
        }
    }
    // Removes the folder and whatever is in it, errors ignored; for the static instances this runs
    // at process exit.
    ~SyntheticLog() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::string& path() const { return path_; }
    std::uint64_t size() const { return size_; }

private:
    std::filesystem::path folder_;
    std::string path_;
    std::uint64_t size_ = 0;
};

// A function-local static, so the 220 MB file is written on the first call only, and only when a
// case that needs it actually runs.
SyntheticLog& synthetic_log() {
    static SyntheticLog log;  // written once, removed at exit
    return log;
}

SyntheticLog& appended_synthetic_log() {
    static SyntheticLog log(true);
    return log;
}

// Each iteration samples the resident set size, restarts the peak mark, opens the log and reads
// the peak again. The result is the largest peak increase over file size across iterations: a 220
// MiB file with a peak 264 MiB above the start gives 1.2.
void open_log(benchmark::State& state, const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // A missing file makes the case skipped, not failed.
    if (error) {
        state.SkipWithError(("no such log: " + path).c_str());
        return;
    }
    double peak_over_size = 0.0;
    for (auto _ : state) {
        const std::uint64_t before = proc_status_bytes("VmRSS:");
        reset_peak_rss();
        ULogReader reader;
        if (!reader.open(path)) {
            state.SkipWithError(reader.last_error().c_str());
            return;
        }
        // Reading the metadata keeps the open from being treated as unused work.
        benchmark::DoNotOptimize(reader.metadata().message_count);
        const std::uint64_t peak = proc_status_bytes("VmHWM:");
        peak_over_size = std::max(peak_over_size, static_cast<double>(peak - before) / size);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["peak_mem_over_file_size"] = peak_over_size;
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
}

// The real logs come from the test-data folder, which most checkouts lack: without it the
// cases are reported as skipped instead of failing the run.
bool register_real_log_case(const char* name, const char* file) {
    const std::string path = std::string(QUORVEL_TESTDATA_DIR) + "/ulog/" + file;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        std::fprintf(stderr, "%s skipped: no test log at %s\n", name, path.c_str());
        return false;
    }
    // The path is captured by value, because the lambda runs long after this function has
    // returned.
    benchmark::RegisterBenchmark(name, [path](benchmark::State& state) { open_log(state, path); })
        ->Unit(benchmark::kMillisecond);
    return true;
}

// These run during static initialization, so the real-log cases are registered before the
// benchmark main lists and runs them.
const bool small_log_case = register_real_log_case("BM_OpenRealSmallLog", "sample_log_small.ulg");
const bool tagged_log_case = register_real_log_case(
    "BM_OpenRealTaggedLog", "sample_logging_tagged_and_default_params.ulg");

void BM_OpenSyntheticLog(benchmark::State& state) {
    open_log(state, synthetic_log().path());
}
// A fixed five iterations, since each one parses the whole 220 MB file.
BENCHMARK(BM_OpenSyntheticLog)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenAppendedDataLog(benchmark::State& state) {
    open_log(state, appended_synthetic_log().path());
}
BENCHMARK(BM_OpenAppendedDataLog)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ExtractOneField(benchmark::State& state) {
    ULogReader reader;
    if (!reader.open(synthetic_log().path())) {
        state.SkipWithError(reader.last_error().c_str());
        return;
    }
    const auto* series = reader.data_for("sensor_combined");
    for (auto _ : state) {
        // Element 2 of the accelerometer array, the same element the packed case reads by hand.
        auto columns = series->extract_array_element("accelerometer_m_s2", 2);
        benchmark::DoNotOptimize(columns.second.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * series->samples.size()));
    state.counters["samples"] = static_cast<double>(series->samples.size());
}
BENCHMARK(BM_ExtractOneField)->Unit(benchmark::kMillisecond);

// The same column read from the topic's samples packed one after another, as a reader that
// builds one record array per topic holds them (pyulog's layout): the reference for a
// gather from samples scattered through the file.
void BM_ExtractOneFieldPacked(benchmark::State& state) {
    ULogReader reader;
    if (!reader.open(synthetic_log().path())) {
        state.SkipWithError(reader.last_error().c_str());
        return;
    }
    const auto* series = reader.data_for("sensor_combined");
    const auto* field = [&]() -> const quorvel::adapters::px4::ULogField* {
        for (const auto& f : series->format->fields)
            if (f.name == "accelerometer_m_s2") return &f;
        return nullptr;
    }();
    if (field == nullptr || series->samples.empty()) {
        state.SkipWithError("no accelerometer_m_s2 in sensor_combined");
        return;
    }
    // The stride is taken from the first sample, so every sample of the topic is taken to have
    // that size.
    const std::size_t stride = series->samples[0].data.size();
    // Adds two floats to the field's offset to reach element 2 of the array.
    const std::size_t offset = field->offset + 2 * sizeof(float);
    std::vector<std::uint8_t> rows;
    rows.reserve(series->samples.size() * stride);
    // The packed copy is built before timing starts; only the gather loop below is measured.
    for (const auto sample : series->samples) rows.insert(rows.end(), sample.data.begin(), sample.data.end());
    const std::size_t n = rows.size() / stride;
    for (auto _ : state) {
        // Fresh output columns on each iteration, as an extraction hands back new columns.
        std::vector<float> times(n), values(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* row = rows.data() + i * stride;
            std::uint64_t timestamp;
            float value;
            // memcpy reads from the byte buffer at any alignment; the timestamp sits at the start
            // of each row.
            std::memcpy(&timestamp, row, sizeof timestamp);
            std::memcpy(&value, row + offset, sizeof value);
            // Times are converted by the series itself and narrowed to float, so both cases do the
            // same per-sample work.
            times[i] = static_cast<float>(series->seconds_since_start(timestamp));
            values[i] = value;
        }
        benchmark::DoNotOptimize(values.data());
        benchmark::DoNotOptimize(times.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_ExtractOneFieldPacked)->Unit(benchmark::kMillisecond);

}  // namespace
