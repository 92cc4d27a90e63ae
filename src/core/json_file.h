// Reading and writing the launcher's JSON files, and the typed reads their loaders share.
//
// Every file is written the same way: an indent of 4 blanks, keys in ascending byte order, non-ASCII text
// as UTF-8 (invalid UTF-8 replaced, never an exception), no line end after the closing brace, and the
// whole file replaced atomically.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "platform/atomic_file.h"

class BackgroundWriter;

enum class JsonFileStatus
{
    Ok,
    Unreadable, // missing, not a regular file, unreadable or too large
    Invalid,    // read, but not valid JSON
};

// Reads and parses a whole file into `out` (left unchanged unless Ok). With `writer`, the file is read as
// the work queued on it will leave it (a write still waiting counts as done).
JsonFileStatus ReadJsonFile(const std::string& path, nlohmann::json& out, const BackgroundWriter* writer = nullptr);

// The text of `value` in the files' layout (4 blanks, sorted keys, UTF-8, no final line end).
std::string SerializeJson(const nlohmann::json& value);

// A JSON number as a signed 32-bit integer, a fractional part dropped toward zero ("2.7" gives 2).
// nullopt for anything that is not a number or lies outside the integer's range.
std::optional<int> JsonToInt(const nlohmann::json& value);

// A JSON number as a float; nullopt for anything that is not a number or lies outside float's range.
std::optional<float> JsonToFloat(const nlohmann::json& value);

// Reads `key` as a network port: written as plain digits (an unsigned JSON integer, no sign, fraction or
// exponent) from 1 to 65535. A missing key leaves `out` and gives true; anything else gives false.
bool ReadOptionalPort(const nlohmann::json& object, const char* key, int& out);

// Reads `key` of `object` into `out` when the key is present. False when it is present with another type
// (for numbers: also outside the target type's range); `out` is then left unchanged. A missing key is true.
bool ReadOptionalString(const nlohmann::json& object, const char* key, std::string& out);
bool ReadOptionalBool(const nlohmann::json& object, const char* key, bool& out);
bool ReadOptionalInt(const nlohmann::json& object, const char* key, int& out);
bool ReadOptionalFloat(const nlohmann::json& object, const char* key, float& out);
