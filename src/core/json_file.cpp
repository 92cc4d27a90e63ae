/*
 * Loads JSON files and converts their members into C++ types without exceptions. ReadJsonFile
 * reads from the BackgroundWriter's queued view when one is given, and from disk otherwise; parse
 * errors become a status. SerializeJson fixes the layout every file is written in. JsonToInt and
 * JsonToFloat range-check numbers; the ReadOptional family builds on them. In that family a
 * missing key is true and leaves the target alone, so loaders can chain calls with && and stop at
 * the first member of the wrong type.
 */
#include "core/json_file.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/background_writer.h"
#include "core/input_file.h"

// Our JSON files are a few kilobytes; this only keeps a hostile file from taking all memory.
static constexpr std::uint64_t kJsonFileLimit = 16ull * 1024 * 1024;

JsonFileStatus ReadJsonFile(const std::string& path, nlohmann::json& out, const BackgroundWriter* writer)
{
    std::string text;
    // A result that is neither None nor Removed means the queued state is in `text`, so the disk
    // is not read at all.
    const PendingFile pending = writer ? writer->Pending(path, text) : PendingFile::None;
    if (pending == PendingFile::Removed ||
        (pending == PendingFile::None && !ReadInputFile(path, kJsonFileLimit, "ConfigManager", "a settings file", text)))
        return JsonFileStatus::Unreadable;
    // With exceptions off, broken JSON yields a discarded value instead of throwing, so it becomes
    // Invalid and `out` is untouched.
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded())
        return JsonFileStatus::Invalid;
    out = std::move(parsed);
    return JsonFileStatus::Ok;
}

std::string SerializeJson(const nlohmann::json& value)
{
    // Objects are std::map based, so dump emits keys sorted by bytes ("10" before "9"); the
    // replace handler writes U+FFFD for invalid UTF-8 instead of throwing.
    return value.dump(4, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
}

std::optional<int> JsonToInt(const nlohmann::json& value)
{
    constexpr std::int64_t kMin = std::numeric_limits<int>::min();
    constexpr std::int64_t kMax = std::numeric_limits<int>::max();
    // Checked before the signed case because an unsigned number also counts as an integer, and
    // get<int64_t> on 10000000000000000000 would wrap; here it gives nullopt.
    if (value.is_number_unsigned())
    {
        const std::uint64_t number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(kMax))
            return std::nullopt;
        return static_cast<int>(number);
    }
    if (value.is_number_integer())
    {
        const std::int64_t number = value.get<std::int64_t>();
        if (number < kMin || number > kMax)
            return std::nullopt;
        return static_cast<int>(number);
    }
    if (value.is_number_float())
    {
        // Truncation goes toward zero: -2.7 gives -2, and 2147483647.9 gives 2147483647, which
        // still fits.
        const double number = std::trunc(value.get<double>());
        // (NaN and the infinities fail both comparisons or one of them)
        if (!(number >= static_cast<double>(kMin) && number <= static_cast<double>(kMax)))
            return std::nullopt;
        return static_cast<int>(number);
    }
    return std::nullopt;
}

std::optional<float> JsonToFloat(const nlohmann::json& value)
{
    if (!value.is_number())
        return std::nullopt;
    const double number = value.get<double>();
    // The test is written in negated form so NaN fails it; 1e39 gives nullopt, while 1e-50 passes
    // and rounds to 0 in the cast.
    if (!(number >= -static_cast<double>(FLT_MAX) && number <= static_cast<double>(FLT_MAX)))
        return std::nullopt;
    return static_cast<float>(number);
}

bool ReadOptionalString(const nlohmann::json& object, const char* key, std::string& out)
{
    const auto it = object.find(key);
    if (it == object.end())
        return true;
    if (!it->is_string())
        return false;
    out = it->get<std::string>();
    return true;
}

bool ReadOptionalBool(const nlohmann::json& object, const char* key, bool& out)
{
    const auto it = object.find(key);
    if (it == object.end())
        return true;
    if (!it->is_boolean())
        return false;
    out = it->get<bool>();
    return true;
}

bool ReadOptionalInt(const nlohmann::json& object, const char* key, int& out)
{
    const auto it = object.find(key);
    if (it == object.end())
        return true;
    // Through JsonToInt a fractional value is accepted: {"n": 2.7} stores 2.
    const std::optional<int> value = JsonToInt(*it);
    if (value)
        out = *value;
    return value.has_value();
}

bool ReadOptionalPort(const nlohmann::json& object, const char* key, int& out)
{
    const auto it = object.find(key);
    if (it == object.end())
        return true;
    // 8080.0 (a float) and -1 (a signed integer) are both refused here, even though they are
    // numbers.
    if (!it->is_number_unsigned())
        return false;
    const std::uint64_t port = it->get<std::uint64_t>();
    if (port < 1 || port > 65535)
        return false;
    out = static_cast<int>(port);
    return true;
}

bool ReadOptionalFloat(const nlohmann::json& object, const char* key, float& out)
{
    const auto it = object.find(key);
    if (it == object.end())
        return true;
    const std::optional<float> value = JsonToFloat(*it);
    if (value)
        out = *value;
    return value.has_value();
}
