#include "adapters/px4/ulog_time_series.hpp"

#include <type_traits>

#include "adapters/px4/little_endian.hpp"

namespace quorvel::adapters::px4 {

ULogSample ULogSampleList::operator[](std::size_t index) const {
    const std::uint64_t location = locations_[index];
    const std::uint8_t* bytes = image_.get() + (location >> 16);
    const std::size_t size = location & 0xffff;
    return {load_le<std::uint64_t>(bytes), {bytes, size}};
}

namespace {

const ULogField* find_field(const ULogMessageFormat* format, const std::string& name,
                            std::int64_t min_array_size) {
    if (format == nullptr) {
        return nullptr;
    }
    for (const ULogField& field : format->fields) {
        if (field.name == name && field.array_size >= min_array_size) {
            return &field;
        }
    }
    return nullptr;
}

// Appends one time and one value per sample, the value read as `Raw` at `offset`.
template <typename Out, typename Raw>
void append_columns(const ULogTimeSeries& series, std::size_t offset,
                    ULogTimeSeries::Columns<Out>& columns) {
    auto& [times, values] = columns;
    for (const ULogSample sample : series.samples) {
        times.push_back(static_cast<Out>(series.seconds_since_start(sample.timestamp)));
        Out value{};
        if constexpr (!std::is_void_v<Raw>) {
            const std::size_t size = sample.data.size();
            if (offset <= size && sizeof(Raw) <= size - offset) {
                const std::uint8_t* at = sample.data.data() + offset;
                if constexpr (std::is_same_v<Raw, bool>) {
                    value = *at != 0 ? Out{1} : Out{0};  // any non-zero byte is true
                } else {
                    value = static_cast<Out>(load_le<Raw>(at));
                }
            }
        }
        values.push_back(value);
    }
}

template <typename Out>
ULogTimeSeries::Columns<Out> extract(const ULogTimeSeries& series, const ULogField* field,
                                     std::size_t element_offset) {
    ULogTimeSeries::Columns<Out> columns;
    if (field == nullptr) {
        return columns;
    }
    columns.first.reserve(series.samples.size());
    columns.second.reserve(series.samples.size());
    // Saturates rather than wraps so that a huge crafted offset reads as "too short".
    std::size_t offset = field->offset + element_offset;
    if (offset < field->offset) {
        offset = SIZE_MAX;
    }
    switch (field->type) {
        case ULogFieldType::Int8: append_columns<Out, std::int8_t>(series, offset, columns); break;
        case ULogFieldType::UInt8: append_columns<Out, std::uint8_t>(series, offset, columns); break;
        case ULogFieldType::Int16: append_columns<Out, std::int16_t>(series, offset, columns); break;
        case ULogFieldType::UInt16: append_columns<Out, std::uint16_t>(series, offset, columns); break;
        case ULogFieldType::Int32: append_columns<Out, std::int32_t>(series, offset, columns); break;
        case ULogFieldType::UInt32: append_columns<Out, std::uint32_t>(series, offset, columns); break;
        case ULogFieldType::Int64: append_columns<Out, std::int64_t>(series, offset, columns); break;
        case ULogFieldType::UInt64: append_columns<Out, std::uint64_t>(series, offset, columns); break;
        case ULogFieldType::Float: append_columns<Out, float>(series, offset, columns); break;
        case ULogFieldType::Double: append_columns<Out, double>(series, offset, columns); break;
        case ULogFieldType::Bool: append_columns<Out, bool>(series, offset, columns); break;
        default: append_columns<Out, void>(series, offset, columns); break;
    }
    return columns;
}

}  // namespace

ULogTimeSeries::Columns<float> ULogTimeSeries::extract_field(const std::string& field_name) const {
    return extract<float>(*this, find_field(format, field_name, 1), 0);
}

ULogTimeSeries::Columns<double> ULogTimeSeries::extract_field_double(
    const std::string& field_name) const {
    return extract<double>(*this, find_field(format, field_name, 1), 0);
}

ULogTimeSeries::Columns<float> ULogTimeSeries::extract_array_element(const std::string& field_name,
                                                                     int element_index) const {
    if (element_index < 0) {
        return {};
    }
    const ULogField* field = find_field(format, field_name, std::int64_t{element_index} + 1);
    if (field == nullptr) {
        return {};
    }
    const std::size_t element_offset =
        static_cast<std::size_t>(element_index) * ulog_field_size(field->type);
    return extract<float>(*this, field, element_offset);
}

}  // namespace quorvel::adapters::px4
