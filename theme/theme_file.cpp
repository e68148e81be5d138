#include "theme/theme_file.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>

#include "core/json_depth.hpp"

namespace quorvel::ui {
namespace {

// --- Writing ----------------------------------------------------------------------------

// Appends what printf would make of the value with "%.6f" (fixed) or "%g" (general),
// always in the "C" locale.
void append_number(std::string& out, double value, std::chars_format format) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, 6);
    out.append(buffer, result.ptr);
}

void append_color(std::string& out, const Color& c) {
    out += '[';
    append_number(out, c.r, std::chars_format::fixed);
    out += ", ";
    append_number(out, c.g, std::chars_format::fixed);
    out += ", ";
    append_number(out, c.b, std::chars_format::fixed);
    out += ", ";
    append_number(out, c.a, std::chars_format::fixed);
    out += ']';
}

void append_quoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char ch : text) {
        switch (ch) {
            case '\n': out += "\\n"; break;
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            default: out += ch;
        }
    }
    out += '"';
}

void append_member(std::string& out, std::string_view indent, std::string_view key) {
    out += indent;
    append_quoted(out, key);
    out += ": ";
}

void append_float_member(std::string& out, std::string_view key, float value) {
    append_member(out, "  ", key);
    append_number(out, value, std::chars_format::general);
    out += ",\n";
}

void append_bool_member(std::string& out, std::string_view key, bool value) {
    append_member(out, "  ", key);
    out += value ? "true" : "false";
    out += ",\n";
}

// --- Reading ----------------------------------------------------------------------------

bool is_space(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// The double quote that closes the string opened at `open`, escapes stepped over; npos
// when the string never closes.
std::size_t string_end(std::string_view text, std::size_t open) {
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i;
        }
    }
    return std::string_view::npos;
}

// The opening quote of the first string that spells `key` and stands as a key: strings are
// skipped whole, and one right after a colon is a value. So a theme named "use_blur", or
// holding "use_blur" in quotes, is never taken for that key. npos when there is none.
std::size_t find_key(std::string_view text, std::string_view key) {
    char before = '\0';  // the last non-blank character before the current one
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '"') {
            if (!is_space(text[i])) before = text[i];
            continue;
        }
        const std::size_t close = string_end(text, i);
        if (close == std::string_view::npos) break;
        if (before != ':' && text.substr(i + 1, close - i - 1) == key) return i;
        i = close;
        before = '"';
    }
    return std::string_view::npos;
}

// Reads a finite float at `pos` the way strtof would in the "C" locale (leading white
// space and a plus sign allowed); on success moves `pos` past it. Infinities and NaN
// count as unreadable: they are no colour or setting.
std::optional<float> read_float(std::string_view text, std::size_t& pos) {
    std::size_t at = pos;
    while (at < text.size() && is_space(text[at])) ++at;
    if (at < text.size() && text[at] == '+' && at + 1 < text.size() && text[at + 1] != '-') ++at;
    float value = 0.0f;
    const char* first = text.data() + at;
    const auto result = std::from_chars(first, text.data() + text.size(), value);
    if (result.ec != std::errc{} || !std::isfinite(value)) return std::nullopt;
    pos = static_cast<std::size_t>(result.ptr - text.data());
    return value;
}

// The float after the first colon that follows the key.
// `found` tells whether the key occurs at all.
std::optional<float> read_keyed_float(std::string_view text, std::string_view key, bool& found) {
    const std::size_t at = find_key(text, key);
    found = at != std::string_view::npos;
    if (!found) return std::nullopt;
    std::size_t colon = text.find(':', at);
    if (colon == std::string_view::npos) return std::nullopt;
    ++colon;
    return read_float(text, colon);
}

// False when the text opens an object that it never closes, as a file cut short does.
// Braces inside strings do not count; text without any brace has nothing to close.
bool outer_object_closes(std::string_view text) {
    int depth = 0;
    bool opened = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '"') {
            i = string_end(text, i);
            if (i == std::string_view::npos) break;
        } else if (ch == '{') {
            ++depth;
            opened = true;
        } else if (ch == '}' && depth > 0) {
            if (--depth == 0) return true;
        }
    }
    return !opened;
}

// The string value after the first "name" key: from the next double quote to the
// closing one, with the escapes the writer produces decoded. nullopt when a quote is
// missing.
std::optional<std::string> read_name(std::string_view text) {
    const std::size_t at = find_key(text, "name");
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t open = text.find('"', at + std::string_view("\"name\"").size());
    if (open == std::string_view::npos) return std::nullopt;
    std::string name;
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '"') return name;
        if (ch == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            name += next == 'n' ? '\n' : next;
        } else {
            name += ch;
        }
    }
    return std::nullopt;
}

// The text of the "colors" object: from the first brace after the key to its matching
// brace (or the end of the text when the braces never balance). Empty when absent.
std::string_view colors_object(std::string_view text) {
    const std::size_t key = find_key(text, "colors");
    if (key == std::string_view::npos) return {};
    const std::size_t open = text.find('{', key);
    if (open == std::string_view::npos) return {};
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{') ++depth;
        if (text[i] == '}' && --depth == 0) return text.substr(open, i - open + 1);
    }
    return text.substr(open);
}

// Reads the array after a colour key: the next "[" of the object, then four numbers
// separated by commas and spaces. An unreadable number is 0; no array at all gives
// opaque black. `complete` is false when not all four numbers could be read.
Color read_color(std::string_view object, std::size_t pos, bool& complete) {
    complete = false;
    const std::size_t open = object.find('[', pos);
    if (open == std::string_view::npos) return {};
    pos = open + 1;
    float channels[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    complete = true;
    for (float& channel : channels) {
        while (pos < object.size() && (object[pos] == ',' || object[pos] == ' ')) ++pos;
        if (const auto value = read_float(object, pos)) {
            channel = *value;
        } else {
            complete = false;
        }
    }
    return {channels[0], channels[1], channels[2], channels[3]};
}

// true when "true" follows the key before any "false"; false otherwise.
bool read_bool_after(std::string_view text, std::size_t key_at) {
    const std::size_t yes = text.find("true", key_at);
    const std::size_t no = text.find("false", key_at);
    return yes != std::string_view::npos && (no == std::string_view::npos || yes < no);
}

void read_colors(std::string_view text, Theme& theme, std::vector<std::string>& notes) {
    const std::string_view object = colors_object(text);
    std::string missing;
    for (const ThemeColorField& field : theme_color_fields) {
        const std::size_t at = find_key(object, field.name);
        if (at == std::string_view::npos) {
            missing += missing.empty() ? "" : ", ";
            missing += field.name;
            continue;
        }
        bool complete = false;
        theme.colors.*field.member =
            read_color(object, at + field.name.size() + 2, complete);
        if (!complete) {
            notes.push_back("colour '" + std::string(field.name) +
                            "' is not four numbers; unreadable channels are 0");
        }
    }
    if (!missing.empty()) notes.push_back("colours missing, left opaque black: " + missing);

    bool found = false;
    if (const auto glow = read_keyed_float(object, "glow_intensity", found)) {
        theme.colors.glow_intensity = *glow;
    } else if (found) {
        notes.push_back("unreadable value of 'glow_intensity', kept the default");
    }
}

}  // namespace

std::string format_theme_file(const Theme& theme) {
    std::string out;
    out.reserve(4096);
    out += "{\n";
    append_member(out, "  ", "name");
    append_quoted(out, theme.name);
    out += ",\n";
    out += "  \"version\": 1,\n";

    append_member(out, "  ", "colors");
    out += "{\n";
    for (const ThemeColorField& field : theme_color_fields) {
        append_member(out, "    ", field.name);
        append_color(out, theme.colors.*field.member);
        out += ",\n";
    }
    append_member(out, "    ", "glow_intensity");
    append_number(out, theme.colors.glow_intensity, std::chars_format::general);
    out += "\n  },\n";

    append_float_member(out, "opacity_panel", theme.opacity_panel);
    append_float_member(out, "opacity_tooltip", theme.opacity_tooltip);
    append_float_member(out, "shadow_intensity", theme.shadow_intensity);
    append_float_member(out, "border_width", theme.border_width);
    append_float_member(out, "animation_speed", theme.animation_speed);
    append_bool_member(out, "enable_animations", theme.enable_animations);
    append_bool_member(out, "use_blur", theme.use_blur);

    const DataPalette& palette = theme.data_palette;
    out += "  \"data_palette\": {\n";
    append_member(out, "    ", "name");
    append_quoted(out, palette.name);
    out += ",\n";
    out += "    \"colorblind_safe\": ";
    out += palette.colorblind_safe ? "true" : "false";
    out += ",\n";
    out += "    \"colors\": [\n";
    for (std::size_t i = 0; i < palette.colors.size(); ++i) {
        out += "      ";
        append_color(out, palette.colors[i]);
        if (i + 1 < palette.colors.size()) out += ',';
        out += '\n';
    }
    out += "    ]\n";
    out += "  }\n";
    out += "}\n";
    return out;
}

ThemeFileReadResult parse_theme_file(std::string_view text) {
    ThemeFileReadResult result;
    if (text.empty()) {
        result.error = "the file is empty";
        return result;
    }
    if (json_too_deep(text)) {
        result.error = "the file is " + json_too_deep_reason();
        return result;
    }
    if (!outer_object_closes(text)) {
        result.error = "the file is cut short: its outer object never closes";
        return result;
    }
    std::optional<std::string> name = read_name(text);
    if (!name || name->empty()) {
        result.error = "the file holds no theme name";
        return result;
    }

    bool found = false;
    if (const auto version = read_keyed_float(text, "version", found)) {
        if (*version > static_cast<float>(theme_file_version)) {
            result.error = "the file is of version ";
            append_number(result.error, *version, std::chars_format::general);
            result.error += ", later than the supported version " +
                            std::to_string(theme_file_version);
            return result;
        }
    } else if (found) {
        result.notes.push_back("unreadable value of 'version', read as version 1");
    }

    Theme theme;
    theme.name = std::move(*name);
    read_colors(text, theme, result.notes);

    const std::pair<std::string_view, float Theme::*> numbers[] = {
        {"opacity_panel", &Theme::opacity_panel},
        {"opacity_tooltip", &Theme::opacity_tooltip},
        {"shadow_intensity", &Theme::shadow_intensity},
        {"border_width", &Theme::border_width},
        {"animation_speed", &Theme::animation_speed},
    };
    for (const auto& [key, member] : numbers) {
        if (const auto value = read_keyed_float(text, key, found)) {
            theme.*member = *value;
        } else if (found) {
            result.notes.push_back("unreadable value of '" + std::string(key) +
                                   "', kept the default");
        }
    }

    const std::pair<std::string_view, bool Theme::*> flags[] = {
        {"enable_animations", &Theme::enable_animations},
        {"use_blur", &Theme::use_blur},
    };
    for (const auto& [key, member] : flags) {
        const std::size_t at = find_key(text, key);
        if (at != std::string_view::npos) theme.*member = read_bool_after(text, at);
    }

    result.theme = std::move(theme);
    return result;
}

}  // namespace quorvel::ui
