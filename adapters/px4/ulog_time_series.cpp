/*
 * Reads samples out of the shared file image and turns one field of every sample of a series into
 * columns of times and values as doubles. Each sample's location packs its file offset above 16
 * bits of size. The public extract methods find the field in the series' format, add any array
 * element offset, and dispatch on the field's type to a templated gather that may split the work
 * across up to four threads.
 */
#include "adapters/px4/ulog_time_series.hpp"

#include <algorithm>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#include "adapters/px4/little_endian.hpp"

namespace quorvel::adapters::px4 {

ULogSample ULogSampleList::operator[](std::size_t index) const {
    const std::uint64_t location = locations_[index];
    // The upper 48 bits are the byte offset into the image and the low 16 bits the sample size, so
    // a sample is at most 65535 bytes; its first eight bytes are the timestamp.
    const std::uint8_t* bytes = image_.get() + (location >> 16);
    const std::size_t size = location & 0xffff;
    return {load_le<std::uint64_t>(bytes), {bytes, size}};
}

namespace {

const ULogField* find_field(const ULogMessageFormat* format, const std::string& name,
                            std::int64_t min_array_size) {
    // A missing format, or one marked unreadable, yields no field, which the callers turn into
    // empty columns.
    if (format == nullptr || !format->readable) {
        return nullptr;
    }
    for (const ULogField& field : format->fields) {
        // The first field of that name wins; min_array_size lets an element lookup refuse an array
        // too short for its index.
        if (field.name == name && field.array_size >= min_array_size) {
            return &field;
        }
    }
    return nullptr;
}

// Below this many samples one thread gathers the columns alone.
constexpr std::size_t kSamplesPerThread = 1u << 17;
constexpr unsigned kMaxThreads = 4;

// Fills one time and one value per sample, the value read as `Raw` at `offset`. A sample
// costs a cache miss (its bytes lie among other topics' records), so large series are
// gathered by a few threads at once, each over its own range of samples.
template <typename Out, typename Raw>
void fill_columns(const ULogTimeSeries& series, std::size_t offset,
                  ULogTimeSeries::Columns<Out>& columns) {
    auto& [times, values] = columns;
    const std::size_t n = series.samples.size();
    times.resize(n);
    values.resize(n);
    Out* time = times.data();
    Out* value = values.data();
    const auto gather = [&](std::size_t first, std::size_t last) {
        series.samples.for_each_bytes(first, last, [&](std::size_t i, const std::uint8_t* bytes,
                                                       std::size_t size) {
            time[i] = static_cast<Out>(series.seconds_since_start(load_le<std::uint64_t>(bytes)));
            Out v{};
            if constexpr (!std::is_void_v<Raw>) {
                // Written so that neither side can wrap: a 16-byte sample with a double at offset
                // 12 fails 8 <= 4 and keeps the value 0.
                if (offset <= size && sizeof(Raw) <= size - offset) {
                    const std::uint8_t* at = bytes + offset;
                    if constexpr (std::is_same_v<Raw, bool>) {
                        v = *at != 0 ? Out{1} : Out{0};  // any non-zero byte is true
                    } else {
                        v = static_cast<Out>(load_le<Raw>(at));
                    }
                }
            }
            value[i] = v;
        });
    };
    // One thread per 131072 samples, at least one and at most four: 300000 samples give two, the
    // helper taking [150000, 300000) and this thread [0, 150000).
    const unsigned threads = static_cast<unsigned>(
        std::min<std::size_t>(kMaxThreads, std::max<std::size_t>(1, n / kSamplesPerThread)));
    std::vector<std::jthread> helpers;
    try {
        for (unsigned t = 1; t < threads; ++t) {
            helpers.emplace_back(gather, n * t / threads, n * (t + 1) / threads);
        }
    } catch (const std::system_error&) {
        // No thread to be had: this one gathers what the helpers would have.
        gather(n * (helpers.size() + 1) / threads, n);
    }
    // The jthreads in helpers join when the function returns, so the columns are complete before
    // extract hands them back.
    gather(0, n / threads);
}

template <typename Out>
ULogTimeSeries::Columns<Out> extract(const ULogTimeSeries& series, const ULogField* field,
                                     std::size_t element_offset) {
    ULogTimeSeries::Columns<Out> columns;
    if (field == nullptr) {
        return columns;
    }
    // Saturates rather than wraps so that a huge crafted offset reads as "too short".
    std::size_t offset = field->offset + element_offset;
    if (offset < field->offset) {
        offset = SIZE_MAX;
    }
    switch (field->type) {
        case ULogFieldType::Int8: fill_columns<Out, std::int8_t>(series, offset, columns); break;
        case ULogFieldType::UInt8: fill_columns<Out, std::uint8_t>(series, offset, columns); break;
        case ULogFieldType::Int16: fill_columns<Out, std::int16_t>(series, offset, columns); break;
        case ULogFieldType::UInt16: fill_columns<Out, std::uint16_t>(series, offset, columns); break;
        case ULogFieldType::Int32: fill_columns<Out, std::int32_t>(series, offset, columns); break;
        case ULogFieldType::UInt32: fill_columns<Out, std::uint32_t>(series, offset, columns); break;
        case ULogFieldType::Int64: fill_columns<Out, std::int64_t>(series, offset, columns); break;
        case ULogFieldType::UInt64: fill_columns<Out, std::uint64_t>(series, offset, columns); break;
        case ULogFieldType::Float: fill_columns<Out, float>(series, offset, columns); break;
        case ULogFieldType::Double: fill_columns<Out, double>(series, offset, columns); break;
        case ULogFieldType::Bool: fill_columns<Out, bool>(series, offset, columns); break;
        // Char, Nested and any other kind still get their times, but every value stays zero.
        default: fill_columns<Out, void>(series, offset, columns); break;
    }
    return columns;
}

}  // namespace

ULogTimeSeries::Columns<double> ULogTimeSeries::extract_field(const std::string& field_name) const {
    // Only the field's first element is read, at element offset 0.
    return extract<double>(*this, find_field(format, field_name, 1), 0);
}

ULogTimeSeries::Columns<double> ULogTimeSeries::extract_field_double(
    const std::string& field_name) const {
    // Same lookup and extraction as extract_field.
    return extract<double>(*this, find_field(format, field_name, 1), 0);
}

ULogTimeSeries::Columns<double> ULogTimeSeries::extract_array_element(
    const std::string& field_name, int element_index) const {
    if (element_index < 0) {
        return {};
    }
    // Index 2 needs an array of at least three elements; the 64-bit addition keeps INT_MAX from
    // overflowing.
    const ULogField* field = find_field(format, field_name, std::int64_t{element_index} + 1);
    if (field == nullptr) {
        return {};
    }
    const std::size_t element_offset =
        static_cast<std::size_t>(element_index) * ulog_field_size(field->type);
    return extract<double>(*this, field, element_offset);
}

}  // namespace quorvel::adapters::px4
